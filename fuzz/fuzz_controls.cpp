// The controls file: any text binds only inputs the game knows (never Escape), touches
// none of the buttons past the six it names, says at most one line per line of text, and
// says it in printable ASCII alone, whatever bytes the text or the file's name holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/input.h"
#include "platform/platform_state.h"

namespace {

constexpr int32_t GAME_BUTTONS = vorlank::BUTTON_ATTACK + 1;  // the ones the file names
constexpr int32_t LAST_JOY_CODE = vorlank::JOY_CODE_BASE + vorlank::JOY_CODE_STRIDE * vorlank::JOYSTICK_COUNT;

bool printable_ascii(const std::string& s) {
    for (const unsigned char c : s)
        if (c < 0x20 || c >= 0x7f) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorlank;
    const std::string text(reinterpret_cast<const char*>(data), size);
    reset_bindings();
    VirtualButton defaults[BUTTON_COUNT];
    for (int32_t b = 0; b < BUTTON_COUNT; ++b) defaults[b] = buttons[b];

    const std::vector<std::string> problems = apply_controls_text(text,
                                                                  "config/\x1b]0;\x9b"
                                                                  "controls");
    size_t lines = 0;
    for (const char c : text) lines += c == '\n';
    if (problems.size() > lines + 1) abort();
    for (const std::string& problem : problems)
        if (!printable_ascii(problem)) abort();
    for (int32_t b = 0; b < BUTTON_COUNT; ++b) {
        for (int32_t i = 0; i < BINDINGS_PER_BUTTON; ++i) {
            const int32_t code = buttons[b].bindings[i];
            if (b >= GAME_BUTTONS && code != defaults[b].bindings[i]) abort();
            if (code == KEY_ESCAPE || code < BIND_NONE || code >= LAST_JOY_CODE) abort();
        }
    }
    // The same text read again says the same.
    reset_bindings();
    if (apply_controls_text(text,
                            "config/\x1b]0;\x9b"
                            "controls") != problems)
        abort();
    return 0;
}
