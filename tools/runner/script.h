// The runner's script: the options that change a run, then the buttons held in every
// frame, stored as run-length lines in a text file (format in README.md).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vorlank::runner {

constexpr const char* SCRIPT_MAGIC = "vorlank-script";
constexpr int32_t SCRIPT_VERSION = 1;
// About three days of play: a guard against a typo asking for billions of frames.
constexpr uint64_t SCRIPT_MAX_FRAMES = 1u << 24;

// Bit b of a frame's byte holds virtual button b (BUTTON_LEFT .. BUTTON_ATTACK).
constexpr char BUTTON_LETTERS[] = "LRUDJA";
constexpr int32_t SCRIPT_BUTTONS = 6;
// The keys that press them: the default bindings (SDL 1.2 key codes), by virtual button.
constexpr int KEY_FOR_BUTTON[SCRIPT_BUTTONS] = {
    276,  // BUTTON_LEFT: Left arrow
    275,  // BUTTON_RIGHT: Right arrow
    273,  // BUTTON_UP: Up arrow
    274,  // BUTTON_DOWN: Down arrow
    122,  // BUTTON_JUMP: Z
    120,  // BUTTON_ATTACK: X
};

enum class StartPoint { logo, title, gameplay };

struct Script {
    uint32_t seed = 1;
    int32_t difficulty = 0;
    StartPoint start = StartPoint::logo;
    int32_t stage = 0;  // stage_index of a run started directly (StartPoint::gameplay)
    std::vector<uint8_t> frames;
};

// Fills script from the text; on a problem returns false with error set to
// "line N: what is wrong".
bool parse_script(const std::string& text, Script& script, std::string& error);
// parse_script on the text of a file, "-" for standard input; a file that cannot be
// read gives the error "cannot be read".
bool read_script_file(const char* path, Script& script, std::string& error);
// The letters of one frame's buttons, "-" for none.
std::string button_letters(uint8_t held);

}  // namespace vorlank::runner
