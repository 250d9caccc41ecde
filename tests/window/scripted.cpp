// vorlank_scripted: the desktop game (its start-up, its main loop, its backend) played
// frame by frame from a runner script, with pictures of chosen frames read back from GL,
// so that window tests wait for frames instead of seconds.
//   vorlank_scripted [--shot FRAME FILE]... [--shots FIRST:LAST:STEP DIR]... SCRIPT
// It runs in the working directory as the game does (data/, save). The start-up question
// is answered No with the N key; each frame's buttons are their default keys held in the
// keyboard state the game samples; after the script's last frame comes Escape. The frames
// are not paced, since nothing a scene does depends on the clock, and every one is drawn.
// FRAME counts from 1, the first frame of the script; FILE is .png or .ppm, and --shots
// writes DIR/NNNNNN.ppm. Exit status: 0 when the script played out and Escape ended the
// game, 1 when the game ended first (the game's own status), 2 for a bad option, script
// or picture, 3 when Escape did not end the game.
#include <GL/gl.h>
#include <SDL/SDL.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/scene.h"
#include "game_state.h"
#include "imagetool/png_io.h"
#include "platform/media/media.h"
#include "platform/media/sdl_gl.h"
#include "platform/platform_state.h"
#include "script.h"
#include "shell/main_loop.h"

namespace {

using namespace vorlank;

constexpr int EXIT_PLAYED = 0;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_ESCAPE_IGNORED = 3;
constexpr int WIDTH = 640, HEIGHT = 480;  // the window open_game_window opens
// Escape is read at the end of the pass after it is pressed; a few more are slack.
constexpr int ESCAPE_PASSES = 4;
constexpr const char* USAGE =
    "usage: vorlank_scripted [--shot FRAME FILE]... [--shots FIRST:LAST:STEP DIR]... SCRIPT\n";

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "vorlank_scripted: " << message << "\n";
    std::exit(EXIT_USAGE);
}

uint64_t frame_number(const std::string& text) {
    uint64_t value = 0;
    auto [stop, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || stop != text.data() + text.size() || value == 0) {
        fail("'" + text + "' is not a frame number (1 is the script's first frame)");
    }
    return value;
}

bool ends_with(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

struct Options {
    std::map<uint64_t, std::vector<std::string>> shots;  // frame: the files it is written to
    const char* script_path = nullptr;
};

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--shot" || arg == "--shots") {
            if (i + 2 >= argc) fail(arg + " needs two values\n" + USAGE);
            const std::string frames = argv[++i], out = argv[++i];
            if (arg == "--shot") {
                if (!ends_with(out, ".png") && !ends_with(out, ".ppm")) fail(out + ": a picture is .png or .ppm");
                options.shots[frame_number(frames)].push_back(out);
                continue;
            }
            const size_t a = frames.find(':'), b = frames.find(':', a == std::string::npos ? a : a + 1);
            if (a == std::string::npos || b == std::string::npos) fail("--shots takes FIRST:LAST:STEP, not " + frames);
            const uint64_t first = frame_number(frames.substr(0, a));
            const uint64_t last = frame_number(frames.substr(a + 1, b - a - 1));
            const uint64_t step = frame_number(frames.substr(b + 1));
            if (last < first) fail("--shots " + frames + ": the last frame comes before the first");
            for (uint64_t f = first; f <= last; f += step) {
                char name[32];
                std::snprintf(name, sizeof name, "/%06llu.ppm", static_cast<unsigned long long>(f));
                options.shots[f].push_back(out + name);
            }
        } else if (arg == "--help" || arg == "-h") {
            std::cout << USAGE;
            std::exit(0);
        } else if ((arg.size() > 1 && arg[0] == '-') || options.script_path != nullptr) {
            fail("unexpected argument '" + arg + "'\n" + USAGE);
        } else {
            options.script_path = argv[i];
        }
    }
    if (options.script_path == nullptr) fail(std::string("no script given\n") + USAGE);
    return options;
}

runner::Script read_script(const char* path) {
    runner::Script script;
    std::string error;
    if (!runner::read_script_file(path, script, error)) fail(std::string(path) + ": " + error);
    return script;
}

void push_key(SDLKey key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    if (SDL_PushEvent(&event) != 0) fail(std::string("the key event could not be queued: ") + SDL_GetError());
}

// The keyboard state the game samples is SDL's own array: with the default bindings a
// script's buttons are those keys held. Set before each pass, after the last event pump.
void hold_buttons(uint8_t held) {
    int count = 0;
    uint8_t* keys = SDL_GetKeyState(&count);
    for (int32_t b = 0; b < runner::SCRIPT_BUTTONS; ++b) {
        if (runner::KEY_FOR_BUTTON[b] < count) keys[runner::KEY_FOR_BUTTON[b]] = (held >> b) & 1u;
    }
}

// The presented frame is read from the back buffer: swaps are held for a frame that is
// shot, and the frame is shown once it has been read.
const std::vector<std::string>* shots_now = nullptr;

void write_picture(const std::string& path, const std::vector<uint8_t>& rgba) {
    if (ends_with(path, ".png")) {
        imagetool::RgbaImage image{WIDTH, HEIGHT, rgba};
        std::string error;
        if (!imagetool::write_png(path, image, error)) fail(path + ": " + error);
        return;
    }
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << WIDTH << " " << HEIGHT << "\n255\n";
    for (size_t i = 0; i < rgba.size(); i += 4) out.write(reinterpret_cast<const char*>(&rgba[i]), 3);
    if (!out.flush()) fail(path + ": cannot be written");
}

void take_shots() {
    std::vector<uint8_t> bottom_up(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    std::vector<uint8_t> rgba(bottom_up.size());
    const size_t row = static_cast<size_t>(WIDTH) * 4;
    for (int y = 0; y < HEIGHT; ++y) {
        std::memcpy(&rgba[y * row], &bottom_up[(HEIGHT - 1 - y) * row], row);
    }
    for (const std::string& path : *shots_now) write_picture(path, rgba);
}

// In place of the wait for the next frame's slot.
void after_frame(int32_t) {
    if (shots_now != nullptr) {
        take_shots();
        media::sdl_gl::hold_swaps(false);
        media::swap();
    }
    frame_skip = 0;  // the question's paced frames may have left it set
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = read_options(argc, argv);
    const runner::Script script = read_script(options.script_path);
    if (!options.shots.empty() && options.shots.rbegin()->first > script.frames.size()) {
        fail("a picture of frame " + std::to_string(options.shots.rbegin()->first) + " is asked for, but " +
             options.script_path + " has " + std::to_string(script.frames.size()) + " frames");
    }
    open_game_window(script.seed);
    push_key(SDLK_n);
    ask_and_finish_start_up();
    runner::enter_start_point(script);
    frame_skip = 0;
    uint64_t played = 0;
    for (uint8_t held : script.frames) {
        ++played;
        const auto wanted = options.shots.find(played);
        shots_now = wanted != options.shots.end() ? &wanted->second : nullptr;
        media::sdl_gl::hold_swaps(shots_now != nullptr);
        hold_buttons(held);
        run_main_pass(after_frame);
        if (quit_requested == 1) {
            runner::print_final_state(played, "quit");
            std::fflush(stdout);
            std::cerr << "vorlank_scripted: the game ended in frame " << played << " of " << script.frames.size()
                      << "\n";
            std::exit(GAME_EXIT_STATUS);
        }
    }
    shots_now = nullptr;
    runner::print_final_state(played, "script");
    std::fflush(stdout);
    push_key(SDLK_ESCAPE);
    for (int pass = 0; pass < ESCAPE_PASSES && quit_requested != 1; ++pass) {
        hold_buttons(0);
        run_main_pass(after_frame);
    }
    if (quit_requested != 1) {
        std::cerr << "vorlank_scripted: Escape did not end the game\n";
        std::exit(EXIT_ESCAPE_IGNORED);
    }
    std::exit(EXIT_PLAYED);
}
