// The browser's keyboard and gamepads: Emscripten's key codes turned into SDL 1.2's, and
// pads taken up when they appear.
#include <SDL.h>

#include <cstdint>

#include "platform/media/media.h"
#include "platform/media/sdl_gl/backend.h"

// Emscripten's SDL 1 has it but its headers (from a later SDL) do not declare it.
extern "C" Uint8* SDL_GetKeyState(int* count);

namespace vorlank::media {

namespace {

constexpr int KEY_CODES = 512;  // the game's key codes are SDL 1.2's, below 512
constexpr int ASCII_KEYS = 256;

// Emscripten numbers the keys without a character as the browser's scan code + 1024;
// the game and the controls file speak SDL 1.2. Keys with a character (letters, digits,
// space, Return, Escape, ...) are the same in both.
struct KeyPair {
    int browser;
    int game;
};
constexpr KeyPair SPECIAL_KEYS[] = {
    {1106, 273}, {1105, 274}, {1103, 275}, {1104, 276},                            // up, down, right, left
    {1097, 277}, {1098, 278}, {1101, 279}, {1099, 280}, {1102, 281},               // insert, home, end, page up/down
    {1082, 282}, {1083, 283}, {1084, 284}, {1085, 285}, {1086, 286}, {1087, 287},  // F1..F6
    {1088, 288}, {1089, 289}, {1090, 290}, {1091, 291}, {1092, 292}, {1093, 293},  // F7..F12
    {1128, 294}, {1129, 295}, {1130, 296},                                         // F13..F15
    {1107, 300}, {1081, 301},                                                      // num lock, caps lock
    {1253, 303}, {1249, 304}, {1252, 305}, {1248, 306}, {1254, 307}, {1250, 308},  // shift, ctrl, alt (R, L)
    {1122, 256}, {1113, 257}, {1114, 258}, {1115, 259}, {1116, 260},               // keypad 0..4
    {1117, 261}, {1118, 262}, {1119, 263}, {1120, 264}, {1121, 265},               // keypad 5..9
    {1123, 266}, {1108, 267}, {1109, 268}, {1110, 269}, {1111, 270},               // keypad . / * - +
    {316, 316},                                                                    // print screen
};

uint8_t game_keys[KEY_CODES];

// A gamepad shows itself to a page only once a button on it is pressed, long after
// start-up: the handle is the emulation's (index + 1) from the start, and the pad is
// taken up whenever it appears.
void* joystick_handle(int index) { return reinterpret_cast<void*>(static_cast<intptr_t>(index + 1)); }

}  // namespace

int game_key_code(int sdl_code) {
    if (sdl_code < ASCII_KEYS) return sdl_code;
    for (const KeyPair& pair : SPECIAL_KEYS) {
        if (pair.browser == sdl_code) return pair.game;
    }
    return 0;  // SDLK_UNKNOWN
}

bool quit_signalled() { return false; }  // a page is closed, not signalled

const uint8_t* key_state(int* count) {
    int browser_count = 0;
    const Uint8* browser = SDL_GetKeyState(&browser_count);
    for (int code = 0; code < ASCII_KEYS; ++code) game_keys[code] = browser[code];
    for (int code = ASCII_KEYS; code < KEY_CODES; ++code) game_keys[code] = 0;
    for (const KeyPair& pair : SPECIAL_KEYS) game_keys[pair.game] = browser[pair.browser];
    if (count != nullptr) *count = KEY_CODES;
    return game_keys;
}

void* joystick_open(int index) { return joystick_handle(index); }

bool joystick_opened(int index) {
    if (SDL_JoystickOpened(index) == 0 && SDL_JoystickOpen(index) == nullptr) return false;
    if (index == 0) SDL_JoystickUpdate();  // one refresh of every open pad per frame
    return true;
}

}  // namespace vorlank::media
