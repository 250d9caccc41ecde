// Virtual buttons: keyboard keys and joystick inputs mapped onto 64 hold counters.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t BUTTON_COUNT = 64;
constexpr int32_t BINDINGS_PER_BUTTON = 4;
constexpr int32_t HOLD_CAP = 3600;
constexpr int32_t BIND_NONE = -1;
constexpr int32_t JOY_CODE_BASE = 512;
constexpr int32_t JOY_CODE_STRIDE = 64;
constexpr int32_t JOY_LEFT = 0, JOY_RIGHT = 1, JOY_UP = 2, JOY_DOWN = 3;
constexpr int32_t JOY_BUTTON_BASE = 8;
constexpr int32_t JOY_BUTTONS = 12;
constexpr int32_t JOYSTICK_COUNT = 4;
constexpr int32_t AXIS_THRESHOLD = 16384;

// SDL 1.2 key codes of the keys the game reads from key events rather than buttons.
constexpr int32_t KEY_TAB = 9, KEY_RETURN = 13, KEY_ESCAPE = 27, KEY_SPACE = 32;
constexpr int32_t KEY_N = 110, KEY_Y = 121, KEY_Z = 122;
constexpr int32_t KEY_KP_ENTER = 271, KEY_RIGHT = 275, KEY_LEFT = 276, KEY_F11 = 292;

constexpr int32_t BUTTON_LEFT = 0, BUTTON_RIGHT = 1, BUTTON_UP = 2, BUTTON_DOWN = 3;
constexpr int32_t BUTTON_JUMP = 4, BUTTON_ATTACK = 5;

struct VirtualButton {
    int32_t hold = -1;  // -1 up, 0 pressed this frame, then frames held up to HOLD_CAP
    int32_t bindings[BINDINGS_PER_BUTTON] = {BIND_NONE, BIND_NONE, BIND_NONE, BIND_NONE};  // input codes
};
static_assert(BINDINGS_PER_BUTTON == 4, "an unbound button lists one BIND_NONE per binding");

void open_joysticks();
void reset_bindings();
void update_buttons();

}  // namespace vorlank
