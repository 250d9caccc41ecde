// Whole runs through the game with the headless runner's own script reader and player:
// the menu, the stage start, the results, the save file across two starts, the ranking,
// and the determinism that replays rely on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/save.h"
#include "core/scene.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "play.h"
#include "screens/screens_state.h"
#include "screens/title_scene.h"
#include "script.h"
#include "shell/snapshot.h"
#include "support/test_support.h"
#include "world/player/player.h"
#include "world/stage/stage_file.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

namespace headless = media::headless;
using runner::Script;

constexpr uint8_t HELD_NONE = 0;
// A frame's input is one byte with one bit per button, at the position given by the button's
// index.
constexpr uint8_t HELD_UP = 1u << BUTTON_UP;
constexpr uint8_t HELD_JUMP = 1u << BUTTON_JUMP;
// After this many empty frames from the start the scene is the title, but its entry frame has not
// been played yet; tests that need the entry done play one more.
constexpr int LOGO_FRAMES = 140;
constexpr int WIPE_FRAMES = 20;

// The music calls in order, whether or not the build has made the music files yet.
std::vector<std::string> music_calls() {
    std::vector<std::string> calls;
    // Each call is a copy, so cutting the marker off leaves the log itself unchanged.
    for (std::string call : headless::music_log()) {
        const size_t none = call.find(" (none)");
        if (none != std::string::npos) call.erase(none);
        calls.push_back(call);
    }
    return calls;
}

// A script that does not parse fails the test with the reader's own message, but the test goes on
// with whatever was read.
Script parsed(const std::string& text) {
    Script script;
    std::string error;
    EXPECT_TRUE(runner::parse_script(text, script, error)) << error;
    return script;
}

TEST(RunnerScript, ReadsOptionsAndRunLengthFrames) {
    // The seed is above the largest signed 32-bit value, so it must be read as unsigned. Comments
    // and blank lines are allowed, even before the magic line.
    const Script script = parsed(
        "# a comment before the magic\n"
        "vorlank-script 1\n"
        "seed 4000000000\n"
        "difficulty 2\n"
        "start gameplay\n"
        "stage 1   # trailing comment\n"
        "\n"
        "2 -\n"
        "1 JR\n"
        "3 LUDA\n");
    EXPECT_EQ(script.seed, 4000000000u);
    EXPECT_EQ(script.difficulty, 2);
    EXPECT_EQ(script.start, runner::StartPoint::gameplay);
    EXPECT_EQ(script.stage, 1);
    // Each frame line is expanded to one byte per frame: 2 + 1 + 3 gives six entries, the first
    // two empty.
    const std::vector<uint8_t> expected = {0, 0, 0b010010, 0b101101, 0b101101, 0b101101};
    EXPECT_EQ(script.frames, expected);
    EXPECT_EQ(runner::button_letters(0b101101), "LUDA");
    // No buttons are written as "-", the same sign the reader accepts, so the letters can go back
    // into a script.
    EXPECT_EQ(runner::button_letters(0), "-");
}

TEST(RunnerScript, NamesTheLineAndTheProblem) {
    struct Case {
        const char* text;
        // Only the start of the message is compared, so its wording may go on freely after the
        // line number and the problem.
        const char* error_start;
    };
    const Case cases[] = {
        {"", "line 0: the script is empty"},
        {"seed 3\n", "line 1: the script must start"},
        {"vorlank-script 2\n", "line 1: version 2 is not known"},
        {"vorlank-script 1\n10 JX\n", "line 2: buttons 'JX'"},
        {"vorlank-script 1\n10 JJ\n", "line 2: buttons 'JJ'"},
        {"vorlank-script 1\n0 J\n", "line 2: frame count '0'"},
        {"vorlank-script 1\n5x J\n", "line 2: frame count '5x'"},
        {"vorlank-script 1\n1 -\nseed 4\n", "line 3: option 'seed' after the first frame line"},
        {"vorlank-script 1\nspeed 4\n", "line 2: unknown option 'speed'"},
        {"vorlank-script 1\nseed 1\nseed 2\n", "line 3: option 'seed' given twice"},
        {"vorlank-script 1\ndifficulty 3\n", "line 2: difficulty must be"},
        {"vorlank-script 1\nstart menu\n", "line 2: start must be"},
        {"vorlank-script 1\nstage 4\n", "line 2: stage must be"},
        {"vorlank-script 1\n1 J R\n", "line 2: expected two words"},
        {"vorlank-script 1\n16777216 -\n1 -\n", "line 3: more than 16777216 frames"},
    };
    for (const Case& c : cases) {
        Script script;
        std::string error;
        EXPECT_FALSE(runner::parse_script(c.text, script, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << "got '" << error << "' for:\n" << c.text;
    }
}

// Each test plays in a scratch directory of its own with the build's data linked in,
// so the save file starts missing.
class RunScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept before the directory changes, since the data link and the path of the runner
        // program are both built from it.
        old_dir_ = std::filesystem::current_path();
        data_ = old_dir_ / "data";
        ASSERT_TRUE(std::filesystem::exists(data_ / "stg_00")) << "run from the build directory";
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/vorlank_run_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // A link is enough because the game opens its data by relative path. Removing the scratch
        // directory later deletes the link, not the data behind it.
        std::filesystem::create_directory_symlink(data_, dir_ / "data");
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Goes back first, so that the process does not stand in a directory that is being
        // deleted.
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
    }

    // A fresh program start: every global back to its start value, then the game's start-up.
    void start_game(const Script& script) {
        // Only memory is reset. The save file stays in the scratch directory, so a second start
        // within one test reads what the first one left.
        test::reset_game_state(script.seed);
        runner::begin_run(script);
    }

    void hold(uint8_t held, int frames) {
        for (int f = 0; f < frames; ++f) runner::play_frame(held);
    }
    // Presses once: one frame held, one released.
    void press(uint8_t held) {
        runner::play_frame(held);
        // The released frame lets the next press of the same button count as new; without it two
        // presses in a row would be one long hold.
        runner::play_frame(HELD_NONE);
    }
    // Plays empty frames until the scene is the wanted one; false if it never comes.
    bool wait_for_scene(int32_t wanted, int limit) {
        // The scene is checked before each frame, so nothing is played if it is already the wanted
        // one, and on success the new scene has not yet run its entry frame.
        for (int f = 0; f < limit && scene != wanted; ++f) runner::play_frame(HELD_NONE);
        return scene == wanted;
    }

    SaveData saved_file() {
        std::ifstream file("save", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A file of the wrong size is reported here but still decoded, into a record that starts
        // zeroed.
        EXPECT_EQ(bytes.size(), static_cast<size_t>(SAVE_FILE_SIZE));
        SaveData data{};
        decode_save(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), data);
        return data;
    }

    // Completes a run at once (stage index 3) with this score and leaves the results
    // for the logo, which writes the save file.
    void complete_run(int32_t run_difficulty, int32_t run_score) {
        Script script;
        script.difficulty = run_difficulty;
        script.start = runner::StartPoint::gameplay;
        script.stage = 3;
        start_game(script);
        // Set after the start, which resets the run's score, and before the one frame that takes
        // the finished run to the results.
        score = run_score;
        runner::play_frame(HELD_NONE);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(scene, SCENE_RESULTS);
        // The page needs 20 frames to arrive and ignores presses until then, so a shorter wait
        // would lose the jump below.
        hold(HELD_NONE, 20);  // the page arrives
        press(HELD_JUMP);
        ASSERT_TRUE(wait_for_scene(SCENE_LOGO, WIPE_FRAMES + 1));
        runner::play_frame(HELD_NONE);  // the logo's entry writes the file
    }

    std::filesystem::path old_dir_, data_, dir_;
};

TEST_F(RunScenarioTest, FirstStartOffersEasyAndNormalAndConfirmingEasyStartsStageZero) {
    start_game(parsed("vorlank-script 1\n"));
    hold(HELD_NONE, LOGO_FRAMES);
    ASSERT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(std::filesystem::file_size("save"), static_cast<uintmax_t>(SAVE_FILE_SIZE));
    runner::play_frame(HELD_NONE);  // the title's entry
    // Index 1 is NORMAL, the highest difficulty offered before anything is cleared.
    EXPECT_EQ(highest_unlocked, 1);
    for (int d = 0; d < DIFFICULTIES; ++d) {
        EXPECT_EQ(save_data.high_scores[d][0], 3000);
        EXPECT_EQ(save_data.high_scores[d][1], 2000);
        EXPECT_EQ(save_data.high_scores[d][2], 1000);
    }
    press(HELD_JUMP);  // opens the menu
    // From EASY the cycle goes up to the ranking, then NORMAL, then EASY again, so three presses
    // end where they began. With HARD offered the third press would stop on NORMAL.
    press(HELD_UP);
    press(HELD_UP);
    press(HELD_UP);
    EXPECT_EQ(difficulty, 0) << "the cycle without HARD has three entries";
    headless::clear_music_log();
    press(HELD_JUMP);
    ASSERT_TRUE(wait_for_scene(SCENE_GAMEPLAY, WIPE_FRAMES));
    runner::play_frame(HELD_NONE);  // the stage start
    EXPECT_EQ(stage_number, 0);
    EXPECT_EQ(player.hearts, 3);
    EXPECT_EQ(score, 0);
    // The track number is taken from the loaded stage, so the test does not depend on which music
    // the stage uses.
    const std::string stage_music = "load data/bgm" + std::to_string(stage_data.music_number) + ".ogg";
    const std::vector<std::string> expected = {"fade 250", "halt", "free", stage_music};
    const std::vector<std::string> log = music_calls();
    // Checked first because the comparison below takes the first four entries; calls after them
    // are left open.
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4), expected);
}

TEST_F(RunScenarioTest, CompletedRunsEnterTheTableAndUnlockHardOnTheNextStart) {
    // 2500 lands between 3000 and 2000, so the old third score drops out.
    complete_run(0, 2500);
    SaveData saved = saved_file();
    EXPECT_EQ(saved.cleared[0], 1);
    EXPECT_EQ(saved.cleared[1], 0);
    EXPECT_EQ(saved.high_scores[0][0], 3000);
    EXPECT_EQ(saved.high_scores[0][1], 2500);
    EXPECT_EQ(saved.high_scores[0][2], 2000);
    EXPECT_EQ(saved.high_scores[1][1], 2000) << "only the run's own table changes";

    start_game(parsed("vorlank-script 1\nstart title\n"));
    runner::play_frame(HELD_NONE);
    EXPECT_EQ(highest_unlocked, 1) << "EASY alone does not unlock HARD";

    // A score of 0 still sets the cleared flag, and that flag, not the table, is what unlocks
    // HARD.
    complete_run(1, 0);
    saved = saved_file();
    EXPECT_EQ(saved.cleared[1], 1);
    EXPECT_EQ(saved.high_scores[1][2], 1000) << "a score of 0 enters no table";

    // The menu starts on NORMAL here, so a single press down must reach HARD.
    start_game(parsed("vorlank-script 1\ndifficulty 1\n"));
    hold(HELD_NONE, LOGO_FRAMES + 1);
    ASSERT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(highest_unlocked, 2);
    press(HELD_JUMP);
    press(1u << BUTTON_DOWN);
    EXPECT_EQ(difficulty, 2) << "HARD follows NORMAL once offered";
}

TEST_F(RunScenarioTest, RankingIsReachedFromTheMenuWithTheTitleMusicPlaying) {
    start_game(parsed("vorlank-script 1\nstart title\n"));
    runner::play_frame(HELD_NONE);
    press(HELD_JUMP);
    press(HELD_UP);
    EXPECT_EQ(difficulty, MENU_RANKING);
    headless::clear_music_log();
    press(HELD_JUMP);
    ASSERT_TRUE(wait_for_scene(SCENE_RANKING, WIPE_FRAMES));
    // Longer than the 20 frames of a wipe, so the opening is over and a late music call would have
    // shown up.
    hold(HELD_NONE, 30);
    EXPECT_TRUE(headless::music_log().empty()) << "no fade, no new stream on the way in";

    press(HELD_JUMP);
    EXPECT_EQ(headless::music_log(), (std::vector<std::string>{"fade 250"})) << "the ranking fades it on leaving";
    ASSERT_TRUE(wait_for_scene(SCENE_LOGO, WIPE_FRAMES));
    ASSERT_TRUE(wait_for_scene(SCENE_TITLE, LOGO_FRAMES + 1));
    runner::play_frame(HELD_NONE);
    const std::vector<std::string> log = music_calls();
    ASSERT_GE(log.size(), 4u);
    // The log was last cleared before the ranking was entered, so entry 0 is its fade and the
    // title's reload of the music follows from entry 1.
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.begin() + 4),
              (std::vector<std::string>{"halt", "free", "load data/bgm4.ogg"}));
}

// Hopping and slashing along the first stage: it hits enemies, is hit, dies and goes
// back to the title, so the random draws, the score and the scene changes all take part.
std::string play_script_text() {
    std::string text = "vorlank-script 1\nseed 12345\nstart gameplay\n120 -\n";
    // Each pass adds 20 frames, so the whole script is 120 + 80 * 20 = 1720 frames long.
    for (int i = 0; i < 80; ++i) text += "6 RJ\n6 R\n1 RA\n6 -\n1 A\n";
    return text;
}

TEST_F(RunScenarioTest, SameSeedAndScriptEndInTheSameStateBitForBit) {
    const Script script = parsed(play_script_text());
    // The seed comes from the script, so both starts begin with the same random state; a global
    // missed by the reset would show as a difference between the two runs.
    start_game(script);
    runner::play_script(script);
    GameSnapshot first{};
    save_snapshot(first);
    EXPECT_GT(score, 0) << "the script fights, so the state compared is a rich one";

    start_game(script);
    runner::play_script(script);
    GameSnapshot second{};
    save_snapshot(second);
    // Null means the snapshots are equal; otherwise this names the part that differs.
    const char* difference = snapshot_difference(first, second);
    EXPECT_EQ(difference, nullptr) << "differs in " << difference;
    EXPECT_EQ(first.clock_ticks, second.clock_ticks);

    // A changed frame is seen: the comparison is not blind. The change falls in the idle
    // lead-in, where the player stands under control; later on a hurt stun can swallow a
    // one-frame change without a trace.
    Script changed = script;
    // Frame 110 lies within the 120 idle frames that open the script.
    changed.frames[110] = 1u << BUTTON_LEFT;
    start_game(changed);
    runner::play_script(changed);
    GameSnapshot third{};
    save_snapshot(third);
    EXPECT_NE(snapshot_difference(first, third), nullptr);
}

TEST_F(RunScenarioTest, RestoredSnapshotContinuesExactlyAsTheOriginal) {
    const Script script = parsed(play_script_text());
    // The idle lead-in and 29 full passes, 120 + 29 * 20, so the snapshot is taken in the middle
    // of play with 1020 frames still to come.
    const size_t middle = 700;
    start_game(script);
    for (size_t f = 0; f < middle; ++f) runner::play_frame(script.frames[f]);
    GameSnapshot at_middle{};
    save_snapshot(at_middle);
    for (size_t f = middle; f < script.frames.size(); ++f) runner::play_frame(script.frames[f]);
    GameSnapshot original_end{};
    save_snapshot(original_end);
    // Shows that the second part changes the state; otherwise a restore that did nothing could
    // pass the final comparison.
    ASSERT_NE(snapshot_difference(at_middle, original_end), nullptr);
    EXPECT_NE(at_middle.platform.random_state, original_end.platform.random_state)
        << "the continuation draws random numbers";

    restore_snapshot(at_middle);
    // The headless clock is set back separately, so the continuation sees the same times as the
    // first pass.
    headless::set_ticks(at_middle.clock_ticks);
    GameSnapshot restored{};
    save_snapshot(restored);
    // Checked before any frame is replayed, which tells a faulty restore apart from a continuation
    // that drifts.
    EXPECT_EQ(snapshot_difference(at_middle, restored), nullptr);
    for (size_t f = middle; f < script.frames.size(); ++f) runner::play_frame(script.frames[f]);
    GameSnapshot replayed_end{};
    save_snapshot(replayed_end);
    const char* difference = snapshot_difference(original_end, replayed_end);
    EXPECT_EQ(difference, nullptr) << "differs in " << difference;
}

// The runner program itself: the options and the printed end state.
TEST_F(RunScenarioTest, RunnerProgramStopsOnItsConditionAndPrintsTheState) {
    const std::filesystem::path runner_program = old_dir_ / "tools/runner/vorlank-run";
    ASSERT_TRUE(std::filesystem::exists(runner_program));
    {
        // The block closes the stream, so the script is completely written before the program
        // opens it.
        std::ofstream script_file("menu.txt");
        // Three frames open the menu on NORMAL, release the button and confirm. The program plays
        // on after the script's end until its limit of 100 frames.
        script_file << "vorlank-script 1\nstart title\ndifficulty 1\n1 J\n1 -\n1 J\n";
    }
    // Confirming NORMAL starts stage 10; nothing clears it within 100 frames.
    std::FILE* pipe = popen((runner_program.string() + " --frames 100 menu.txt").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    // pclose waits for the program and gives its exit status, so 0 means that it ended normally.
    EXPECT_EQ(pclose(pipe), 0);
    // The line break in each entry pins the end of the value: "frames 100" alone would also match
    // 1000.
    for (const char* line : {"scene gameplay\n", "difficulty 1\n", "stage_index 0\n", "stage_number 10\n", "score 0\n",
                             "hearts 3\n", "frames 100\n", "dead 0\n", "ended_by frames\n"}) {
        EXPECT_NE(output.find(line), std::string::npos) << "no '" << line << "' in:\n" << output;
    }

    {
        std::ofstream script_file("done.txt");
        script_file << "vorlank-script 1\nstart gameplay\nstage 3\n";
    }
    pipe = popen((runner_program.string() + " --frames 50 --until results done.txt").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    output.clear();
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    EXPECT_EQ(pclose(pipe), 0);
    // Searched as one string, so these four lines must also follow each other in this order.
    EXPECT_NE(output.find("scene results\ndifficulty 0\nstage_index 3\nstage_number 92\n"), std::string::npos)
        << output;
    // Stage index 3 is past the last stage, so the first frame already reaches the results, and
    // the condition ends the run long before the limit of 50.
    EXPECT_NE(output.find("frames 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ended_by until\n"), std::string::npos) << output;

    {
        std::ofstream script_file("bad.txt");
        script_file << "vorlank-script 1\n3 Q\n";
    }
    const int status = std::system((runner_program.string() + " bad.txt 2>/dev/null").c_str());
    // Q is no button letter. The program must refuse the script with exit status 2, which
    // WEXITSTATUS takes out of the wait status that system returns.
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace vorlank
