// Virtual buttons: the keyboard and joysticks sampled once per frame into hold counters.
#include "platform/input.h"

#include "platform/media/media.h"
#include "platform/platform_state.h"

namespace vorlank {

namespace {

constexpr int32_t JOY_AXES = 2;
// Joystick codes run from 512 to 1023. From 768 up they decode to index 4 or more, which
// joystick_input_active rejects.
constexpr int32_t JOY_CODE_END = JOY_CODE_BASE + 8 * JOY_CODE_STRIDE;  // joysticks 4..7 never exist

// The devices opened at start-up: the media layer's handles, not game state.
void* joystick_handles[JOYSTICK_COUNT];

// The joysticks as sampled at the start of one update_buttons; nothing keeps it longer.
struct JoystickSample {
    int16_t axes[JOYSTICK_COUNT][JOY_AXES];
    uint8_t buttons[JOYSTICK_COUNT][JOY_BUTTONS];
};

struct DefaultBinding {
    int32_t button;
    int32_t key;
    int32_t joystick_sub_code;
};

// Keys are SDL 1.2 key codes; joystick inputs are those of joystick 0.
constexpr DefaultBinding DEFAULT_BINDINGS[] = {
    {BUTTON_LEFT, 276, JOY_LEFT},               // Left arrow
    {BUTTON_RIGHT, 275, JOY_RIGHT},             // Right arrow
    {BUTTON_UP, 273, JOY_UP},                   // Up arrow
    {BUTTON_DOWN, 274, JOY_DOWN},               // Down arrow
    {BUTTON_JUMP, 122, JOY_BUTTON_BASE + 0},    // Z
    {BUTTON_ATTACK, 120, JOY_BUTTON_BASE + 1},  // X
};

JoystickSample sample_joysticks() {
    JoystickSample sample{};
    for (int32_t j = 0; j < JOYSTICK_COUNT; ++j) {
        if (!media::joystick_opened(j) || joystick_handles[j] == nullptr) continue;
        for (int32_t a = 0; a < JOY_AXES; ++a) sample.axes[j][a] = media::joystick_axis(joystick_handles[j], a);
        for (int32_t b = 0; b < JOY_BUTTONS; ++b) sample.buttons[j][b] = media::joystick_button(joystick_handles[j], b);
    }
    return sample;
}

bool joystick_input_active(int32_t code, const JoystickSample& sample) {
    const int32_t j = (code - JOY_CODE_BASE) / JOY_CODE_STRIDE;
    const int32_t sub = (code - JOY_CODE_BASE) % JOY_CODE_STRIDE;
    if (j >= JOYSTICK_COUNT) return false;
    switch (sub) {
        case JOY_LEFT: return sample.axes[j][0] <= -AXIS_THRESHOLD;
        case JOY_RIGHT: return sample.axes[j][0] >= AXIS_THRESHOLD;
        case JOY_UP: return sample.axes[j][1] <= -AXIS_THRESHOLD;
        case JOY_DOWN: return sample.axes[j][1] >= AXIS_THRESHOLD;
        default: break;
    }
    const int32_t button = sub - JOY_BUTTON_BASE;
    return button >= 0 && button < JOY_BUTTONS && sample.buttons[j][button] != 0;
}

// Key codes past the end of the media layer's key array are never down.
bool input_active(int32_t code, const uint8_t* keys, int key_count, const JoystickSample& joysticks) {
    if (code < 0) return false;
    if (code < JOY_CODE_BASE) return code < key_count && keys[code] != 0;
    if (code < JOY_CODE_END) return joystick_input_active(code, joysticks);
    return false;
}

}  // namespace

void open_joysticks() {
    for (int32_t j = 0; j < JOYSTICK_COUNT; ++j) joystick_handles[j] = media::joystick_open(j);
}

void reset_bindings() {
    for (VirtualButton& button : buttons) {
        // A key still down across a reset counts as a new press at the next update.
        button.hold = -1;
        for (int32_t& binding : button.bindings) binding = BIND_NONE;
    }
    for (const DefaultBinding& row : DEFAULT_BINDINGS) {
        buttons[row.button].bindings[0] = row.key;
        buttons[row.button].bindings[1] = JOY_CODE_BASE + row.joystick_sub_code;
    }
}

void update_buttons() {
    int key_count = 0;
    const uint8_t* keys = media::key_state(&key_count);
    if (keys == nullptr) key_count = 0;
    const JoystickSample joysticks = sample_joysticks();
    for (VirtualButton& button : buttons) {
        bool active = false;
        for (int32_t binding : button.bindings) active = active || input_active(binding, keys, key_count, joysticks);
        button.hold = active ? button.hold + 1 : -1;
        if (button.hold > HOLD_CAP) button.hold = HOLD_CAP;
    }
}

}  // namespace vorlank
