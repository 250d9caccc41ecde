// The controls file: names to input codes, lines to bindings, and the file on disk.
#include "platform/controls.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/platform_state.h"
#include "support/files.h"

namespace vorlank {
namespace {

namespace fs = std::filesystem;

// Gives the file back byte for byte, so comparisons also catch a changed space or line ending.
std::string text_of(const fs::path& path) {
    const std::vector<uint8_t> bytes = test::read_file(path.string());
    return {bytes.begin(), bytes.end()};
}

void write_text(const fs::path& path, const std::string& text) {
    test::write_file(path.string(), std::vector<uint8_t>(text.begin(), text.end()));
}

// Copies every slot of the button, so a result kept from before a load can be compared afterwards,
// unused slots included.
std::vector<int32_t> bindings_of(int32_t button) {
    return {buttons[button].bindings, buttons[button].bindings + BINDINGS_PER_BUTTON};
}

TEST(ControlsTest, NamesGiveTheInputCodesOfTheDefaults) {
    struct Case {
        const char* name;
        int32_t code;
    };
    // Letter case does not matter in a name. Joystick codes start at 512 with 64 to a stick, the
    // directions first and the buttons from 8 on: joy3-button1 is 512 + 192 + 9 = 713. A plain joy
    // is the stick at offset 0, and joy4 is already out of range.
    const Case cases[] = {
        {"Left", 276},
        {"left", 276},
        {"RIGHT", 275},
        {"z", 122},
        {"Z", 122},
        {"x", 120},
        {"7", 55},
        {"Space", 32},
        {"F1", 282},
        {"F15", 296},
        {"KP8", 264},
        {"KPEnter", 271},
        {"LShift", 304},
        {",", 44},
        {"joy-left", 512},
        {"joy-down", 515},
        {"joy-button0", 520},
        {"joy-button11", 531},
        {"joy3-button1", 512 + 3 * 64 + 9},
        {"joy4-left", BIND_NONE},
        {"joy-button12", BIND_NONE},
        {"F16", BIND_NONE},
        {"F0", BIND_NONE},
        {"Shift", BIND_NONE},
        {"", BIND_NONE},
        {"zz", BIND_NONE},
        {"joy-", BIND_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(input_code_for_name(c.name), c.code) << '"' << c.name << '"';
}

TEST(ControlsTest, TheDefaultFileBindsWhatTheGameBindsWithoutIt) {
    reset_bindings();
    std::vector<std::vector<int32_t>> defaults;
    for (int32_t b = 0; b < BUTTON_COUNT; ++b) defaults.push_back(bindings_of(b));
    for (int32_t b = 0; b < BUTTON_COUNT; ++b)
        for (int32_t& code : buttons[b].bindings) code = 999;  // anything the file leaves alone shows
    // The text is expected to bind only buttons 0 to 5, so the rest get their defaults back before
    // the comparison. A 999 left in any slot of the first six fails the test.
    for (int32_t b = 6; b < BUTTON_COUNT; ++b)
        for (int32_t i = 0; i < BINDINGS_PER_BUTTON; ++i) buttons[b].bindings[i] = defaults[b][i];
    EXPECT_TRUE(apply_controls_text(DEFAULT_CONTROLS_TEXT, "controls").empty());
    for (int32_t b = 0; b < BUTTON_COUNT; ++b) EXPECT_EQ(bindings_of(b), defaults[b]) << "button " << b;
}

TEST(ControlsTest, ABadLineIsNamedAndItsButtonKeepsItsDefaults) {
    reset_bindings();
    const std::vector<int32_t> jump_default = bindings_of(BUTTON_JUMP);
    const std::vector<int32_t> left_default = bindings_of(BUTTON_LEFT);
    const std::string text =
        "# my keys\n"
        "attack  c  LCtrl   # fire\n"
        "jump    Spaec\n"
        "left    a  Escape\n"
        "fly     f\n"
        "attack  v\n"
        "down    s joy-down joy1-down joy2-down joy3-down\n"
        "up      \x1b[2J\x9b\x7f\xc3\xa9\n"
        "right\n"
        "\n";
    const std::vector<std::string> problems = apply_controls_text(text, "/home/p/.config/vorlank/controls");
    const std::vector<std::string> expected = {
        "/home/p/.config/vorlank/controls:3: unknown key or joystick input \"Spaec\"; jump keeps its defaults",
        "/home/p/.config/vorlank/controls:4: Escape always quits the game and cannot play a button; left keeps its "
        "defaults",
        "/home/p/.config/vorlank/controls:5: unknown button \"fly\" (left, right, up, down, jump or attack)",
        "/home/p/.config/vorlank/controls:6: attack is already bound on line 2",
        "/home/p/.config/vorlank/controls:7: more than four inputs for down; down keeps its defaults",
        "/home/p/.config/vorlank/controls:8: unknown key or joystick input \"\\x1b[2J\\x9b\\x7f\\xc3\\xa9\"; up keeps "
        "its defaults",
        "/home/p/.config/vorlank/controls:9: no inputs for right; right keeps its defaults",
    };
    EXPECT_EQ(problems, expected);
    // A good line replaces all the slots: the two after c and LCtrl (306) are empty, and the v of
    // the second attack line was not added.
    EXPECT_EQ(bindings_of(BUTTON_ATTACK), (std::vector<int32_t>{'c', 306, BIND_NONE, BIND_NONE}));
    EXPECT_EQ(bindings_of(BUTTON_JUMP), jump_default);
    // One refused input drops the whole line, so the valid a before Escape is not bound either.
    EXPECT_EQ(bindings_of(BUTTON_LEFT), left_default);
}

// The bindings are global, so each test starts from a reset. The directory name carries the
// process id to keep parallel runs apart, and SetUp only clears it: a test that needs the
// directory creates it.
class ControlsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vorlank-controls-" + std::to_string(getpid()));
        fs::remove_all(dir);
        reset_bindings();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ControlsFileTest, AMissingFileIsWrittenWithTheDefaultsAndAnExistingOneIsRead) {
    // None of these directories exists yet, so the load has to create them as well as the file.
    const fs::path path = dir / "config" / "vorlank" / "controls";
    load_controls(path.string());
    EXPECT_EQ(text_of(path), DEFAULT_CONTROLS_TEXT);
    EXPECT_EQ(buttons[BUTTON_JUMP].bindings[0], 'z');

    write_text(path, "jump  Up\n");
    load_controls(path.string());
    EXPECT_EQ(buttons[BUTTON_JUMP].bindings[0], 273);
    EXPECT_EQ(text_of(path), "jump  Up\n");  // the player's file is never rewritten
}

// A link that leads nowhere says so; the link is left for the player to mend.
TEST_F(ControlsFileTest, ADanglingOrLoopingLinkIsNamed) {
    fs::create_directories(dir);
    struct Case {
        const char* what;
        const char* link_to;
        const char* reason;
    };
    const Case cases[] = {
        {"dangling", "gone/controls", "No such file or directory"},
        {"looping", "controls", "Too many levels of symbolic links"},
    };
    // The byte 0x85 in the name checks that paths are escaped in messages too.
    const fs::path path = dir / "controls\x85";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The word controls only marks the looping case: the link then points to its own full
        // name. Relative targets start from the link's directory, so the dangling one leads to
        // gone/controls inside dir.
        fs::create_symlink(std::string(c.link_to) == "controls" ? path.filename() : fs::path(c.link_to), path);
        testing::internal::CaptureStderr();
        load_controls(path.string());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  dir.string() + "/controls\\x85: a link that leads to no file: " + c.reason +
                      "; the default controls are kept\n");
        EXPECT_EQ(buttons[BUTTON_JUMP].bindings[0], 'z');
        EXPECT_TRUE(fs::is_symlink(path));
        // Writing the defaults through the link would first need this directory, so its absence
        // shows that nothing was created at the target.
        EXPECT_FALSE(fs::exists(dir / "gone"));
        // create_symlink fails on an existing name, so the link must go before the next case.
        fs::remove(path);
    }
}

TEST_F(ControlsFileTest, WhatIsNotASmallRegularFileLeavesTheDefaults) {
    fs::create_directories(dir);
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const fs::path big = dir / "big";
    // The file opens with a valid line and is 8 bytes over the limit. Had it been read even in
    // part, jump would be on Up (273) instead of z.
    write_text(big, "jump Up\n" + std::string(CONTROLS_FILE_LIMIT, '#'));
    for (const fs::path& path : {fifo, big, dir}) {
        // Reset for each path, so that a binding changed by one cannot show up in the next.
        reset_bindings();
        load_controls(path.string());  // a FIFO must not block here
        EXPECT_EQ(buttons[BUTTON_JUMP].bindings[0], 'z') << path;
    }
}

}  // namespace
}  // namespace vorlank
