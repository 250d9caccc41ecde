// The play-test bot, vorlank-playtest, on a fair stage and on one with a fade-in next to
// the player.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stagefmt/stage_text.h"
#include "support/stages.h"

namespace vorlank {
namespace {

using test::bytes_of;
using test::compiled;
using test::read_text;

// A stage the newcomer should clear without a hit: a gap to jump, a pit to flap over, a
// wall to climb and a walker that fades in well ahead; `cell` moves the walker closer.
std::string newcomer_stage(int32_t cell) {
    return R"(sheet 0
background 0
music 1
time 90
shape 1 ground 64 32 ground
shape 2 wall 16 64 wall
limit set left now 0 0
limit set top now 0 0
limit set bottom now 0 256
object ground 64 224
object ground 192 224
object ground 320 224
object ground 512 224
object ground 640 224
object wall 688 128
object ground 768 224
object ground 1088 224
object ground 1216 224
object ground 1344 224
table 1 t
  quota 1
  par 1
  entry 0 walker )" +
           std::to_string(cell) + R"( 0 face-left
end
formation t 900 168
pan goal right 1240 136
limit set right now 1408 0
)";
}

// Plays the stage as stg_00 of a data directory of its own; returns the exit status.
int run_playtest(const std::string& stage_text, const std::string& options, std::string& output) {
    const std::filesystem::path dir = "playtest_test_data";
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> bytes = bytes_of(compiled(stage_text).data);
    std::ofstream(dir / "stg_00", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string log = "playtest_test.log";
    const int status =
        std::system(("tools/playtest/vorlank-playtest " + options + " " + dir.string() + " >" + log).c_str());
    output = read_text(log);
    std::remove(log.c_str());
    std::filesystem::remove_all(dir);
    return status;
}

TEST(PlaytestToolTest, TheNewcomerClearsAFairStageAndTheCheckCatchesAFadeInNextToIt) {
    // The checker's rules agree: the fair stage keeps them all, the other fails the fade-in.
    const std::vector<std::string> fair = check_stage_play(compiled(newcomer_stage(9)), "fair.stage");
    EXPECT_TRUE(fair.empty()) << fair[0];
    const std::vector<std::string> unfair = check_stage_play(compiled(newcomer_stage(3)), "unfair.stage");
    ASSERT_EQ(unfair.size(), 1u);
    EXPECT_NE(unfair[0].find("can fade in within 48 px of the player"), std::string::npos) << unfair[0];

    std::string out;
    EXPECT_EQ(run_playtest(newcomer_stage(9), "--stage 0 --seeds 2 --check", out), 0) << out;
    EXPECT_NE(out.find("stg_00 (EASY 1): cleared 2 of 2"), std::string::npos) << out;
    EXPECT_NE(out.find("hearts lost: 0.00 per run\n"), std::string::npos) << out;
    EXPECT_NE(out.find("fade-ins within 48 px of the player: 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("all checks hold"), std::string::npos) << out;

    // The newcomer walks into a walker that fades in 72 px ahead of the origin.
    EXPECT_NE(run_playtest(newcomer_stage(3), "--stage 0 --seeds 1 --check", out), 0) << out;
    EXPECT_NE(out.find("fade-ins within 48 px of the player: 1: walker x 972 (seed 1)"), std::string::npos) << out;
    EXPECT_NE(out.find("FAIL stg_00 (EASY 1): 1 fade-ins within 48 px of the player"), std::string::npos) << out;

    EXPECT_NE(std::system("tools/playtest/vorlank-playtest --seeds 0 data 2>/dev/null"), 0);
}

}  // namespace
}  // namespace vorlank
