// The browser's half of the media seam beside sdl_gl.cpp, which Emscripten compiles as is:
// key codes, gamepads, the two GL calls its emulation lacks, the loop and the save.
#include "platform/media/web.h"

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media/media.h"

// Emscripten's SDL 1 has it but its headers (from a later SDL) do not declare it.
extern "C" Uint8* SDL_GetKeyState(int* count);

// The legacy GL emulation has only the float forms of these two.
extern "C" void glVertex2d(GLdouble x, GLdouble y) { glVertex2f(static_cast<GLfloat>(x), static_cast<GLfloat>(y)); }
extern "C" void glTexCoord2d(GLdouble s, GLdouble t) { glTexCoord2f(static_cast<GLfloat>(s), static_cast<GLfloat>(t)); }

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

int game_key_code(int browser_code) {
    if (browser_code < ASCII_KEYS) return browser_code;
    for (const KeyPair& pair : SPECIAL_KEYS) {
        if (pair.browser == browser_code) return pair.game;
    }
    return 0;  // SDLK_UNKNOWN
}

// The emulation's own full screen resizes the canvas under a GL viewport that stays
// 640x480 and locks the pointer; the whole page in full screen keeps the picture scaled
// by the page's style, its shape kept. A refusal (no recent key or click) is no error.
bool page_fullscreen(bool on) {
    EM_ASM(
        {
            var page = document.documentElement;
            if ($0 && !document.fullscreenElement && page.requestFullscreen) {
                page.requestFullscreen().catch(function(){});
            } else if (!$0 && document.fullscreenElement) {
                document.exitFullscreen().catch(function(){});
            }
        },
        on ? 1 : 0);
    return true;
}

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

namespace vorlank::media::web {

namespace {

std::string late_music;  // empty unless a stream was wanted and missing

ino_t persisted_node = 0;  // the file last copied: every write of the save makes a new one
time_t persisted_time = 0;
off_t persisted_size = -1;

}  // namespace

void run_steps(void (*step)()) {
    emscripten_set_main_loop(step, 0, 1);
    __builtin_unreachable();
}

void resume_steps(void (*step)()) { emscripten_set_main_loop(step, 0, 0); }

void drop_pending_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
}

bool start_data_arrived() {
    return EM_ASM_INT({ return Module.vorlankStartReady ? 1 : 0; }) != 0;
}

void music_requested(const char* path, bool loaded) { late_music = loaded || path == nullptr ? "" : path; }

void music_stopped() { late_music.clear(); }

bool late_music_arrived() {
    struct stat info {};
    return !late_music.empty() && stat(late_music.c_str(), &info) == 0;
}

const char* late_music_path() { return late_music.c_str(); }

void end_game() {
    emscripten_cancel_main_loop();
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    EM_ASM({
        if (Module.vorlankEnded) Module.vorlankEnded();
    });
}

uint32_t seed_or(uint32_t clock_seed) {
    const double seed = EM_ASM_DOUBLE({ return typeof Module.vorlankSeed == 'number' ? Module.vorlankSeed : -1; });
    return seed >= 0 ? static_cast<uint32_t>(seed) : clock_seed;
}

int32_t fast_forward_frames() {
    return EM_ASM_INT({ return Module.vorlankFastForward | 0; });
}

void frame_done(uint32_t frames) {
    EM_ASM(
        {
            if (Module.vorlankFrameDone) Module.vorlankFrameDone($0);
        },
        frames);
}

void keep_persisted(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) return;
    if (info.st_ino == persisted_node && info.st_mtime == persisted_time && info.st_size == persisted_size) return;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (static_cast<off_t>(bytes.size()) != info.st_size) return;  // tried again next frame
    const std::string stored = std::string(STORAGE_DIR) + "/" + path;
    // Written beside and renamed, as the game writes it, so a closed tab never leaves half.
    const std::string partial = stored + ".new";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return;
    }
    if (std::rename(partial.c_str(), stored.c_str()) != 0) return;
    persisted_node = info.st_ino;
    persisted_time = info.st_mtime;
    persisted_size = info.st_size;
    EM_ASM({
        if (Module.vorlankNoStorage) return;  // the page has said that nothing is kept
        FS.syncfs(
            false, function(error) {
                if (error) console.warn('vorlank: the save could not be stored: ' + error);
            });
    });
}

}  // namespace vorlank::media::web
