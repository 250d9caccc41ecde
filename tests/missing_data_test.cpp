// The one line a player gets when data/ is missing or incomplete: what is missing and
// where the game looked, against the data the build made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "shell/data_check.h"
#include "support/files.h"
#include "world/stage/stage_file.h"

namespace vorlank {
namespace {

namespace fs = std::filesystem;

constexpr const char* BUILT_DATA = "data";  // the tests run in the build directory
constexpr const char* SHOWN = "/home/player/.local/share/vorlank";

class MissingDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vorlank-missing-data-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(fs::is_directory(BUILT_DATA)) << "run from the build directory";
    }
    void TearDown() override { fs::remove_all(dir); }
    void copy_built_data() { fs::copy(BUILT_DATA, dir / "data", fs::copy_options::recursive); }
    std::string line() { return missing_data_line(dir.string(), SHOWN); }
    static bool matches(const std::string& text, const std::string& pattern) {
        return std::regex_match(text, std::regex(pattern));
    }
    fs::path dir;
};

TEST_F(MissingDataTest, CompleteDataSaysNothing) {
    copy_built_data();
    EXPECT_EQ(line(), "");
}

// The music of a stage is named inside its stage file, and is looked for all the same.
TEST_F(MissingDataTest, AStagesOwnMusicIsLookedFor) {
    copy_built_data();
    const std::vector<uint8_t> bytes = test::read_file((dir / "data/stg_00").string());
    StageData stage{};
    ASSERT_TRUE(decode_stage(bytes.data(), bytes.size(), stage));
    const std::string music = "bgm" + std::to_string(stage.music_number) + ".ogg";
    ASSERT_NE(music, "bgm4.ogg") << "the first stage plays the menu's music: pick another stage";
    ASSERT_TRUE(fs::remove(dir / "data" / music));
    EXPECT_PRED2(matches, line(),
                 ("vorlank: " + std::string(SHOWN) + "/data lacks 1 of the game's [0-9]+ files \\(" + music +
                  "\\); the game runs without them"));
}

TEST_F(MissingDataTest, EachWayOfMissingNamesItAndTheDirectory) {
    const std::string whole = ": the game runs without its pictures, sounds and stages";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string expected;
    };
    const Case cases[] = {
        {"no data/", [](const fs::path&) {}, std::string("vorlank: there is no data directory in ") + SHOWN + whole},
        {"link left by an uninstall",
         [](const fs::path& d) { fs::create_directory_symlink("/nonexistent/vorlank/data", d / "data"); },
         std::string("vorlank: ") + SHOWN +
             "/data links to /nonexistent/vorlank/data, which is missing (is the game still installed?)" + whole},
        {"a file in its place", [](const fs::path& d) { std::ofstream(d / "data") << "x"; },
         std::string("vorlank: ") + SHOWN + "/data is not a directory" + whole},
        {"empty data/", [](const fs::path& d) { fs::create_directory(d / "data"); },
         std::string("vorlank: ") + SHOWN + "/data has none of the game's 47 files" + whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "data");
        c.make(dir);
        EXPECT_EQ(line(), c.expected);
    }
}

TEST_F(MissingDataTest, IncompleteDataListsWhatIsMissingInLoadingOrder) {
    copy_built_data();
    fs::remove(dir / "data/stg_12");
    fs::remove(dir / "data/3.wav");
    fs::remove(dir / "data/img_font0");
    // A directory where a file belongs is there but no file: its loader names it, with why.
    fs::create_directory(dir / "data/img_font0");
    // stg_12's music is no longer known, so the count of the game's files is not fixed.
    EXPECT_PRED2(matches, line(),
                 ("vorlank: " + std::string(SHOWN) +
                  "/data lacks 2 of the game's [0-9]+ files \\(3.wav, "
                  "stg_12\\); the game runs without them"));
    for (const char* name : {"img_chara0", "img_title", "0.wav", "bgm4.ogg", "icon.bmp"})
        fs::remove(dir / "data" / name);
    EXPECT_PRED2(matches, line(),
                 ("vorlank: " + std::string(SHOWN) +
                  "/data lacks 7 of the game's [0-9]+ files \\(img_chara0, img_title, "
                  "0.wav, 3.wav, bgm4.ogg and 2 others\\); the game runs without them"));
}

}  // namespace
}  // namespace vorlank
