// vorlank-run: plays a script of per-frame buttons through the whole game without a
// window, as fast as it can, and prints the state the run ends in.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/scene.h"
#include "game_state.h"
#include "mixdown.h"
#include "platform/media/headless.h"
#include "play.h"
#include "script.h"
#include "world/player/player.h"
#include "world/world_state.h"

namespace {

using namespace vorlank;

// Runs one script from the command line to its final state. read_options fills Options, main loads
// the script, enters the working directory and starts the run, then plays frame by frame until the
// total is reached, the --until change happens or the game asks to quit. The loop reads the game's
// globals around each frame to notice changes. The final state goes to standard output, followed
// by the WAV figures if a mix was asked for; failures go through fail to standard error.
constexpr int EXIT_USAGE = 2;
constexpr const char* USAGE =
    "usage: vorlank-run [--every N] [--frames N] [--until results|title|stage-clear] [--dir DIR] [--wav OUT] SCRIPT\n"
    "  SCRIPT        the script file, or - for standard input (format: tools/runner/README.md)\n"
    "  --every N     print the state after every N frames\n"
    "  --frames N    play N frames (nothing held once the script runs out)\n"
    "  --until WHAT  stop after the frame that enters the results or the title, or clears a stage\n"
    "  --dir DIR     run in DIR: data/ is read and \"save\" written there\n"
    "  --wav OUT     write what the player hears (music and sounds as the mixer mixes them) to OUT\n";

enum class Until { none, results, title, stage_clear };

// The pointers refer to argv's own strings, which last as long as the process. A zero in every
// means no progress lines; count_argument refuses zero, so it cannot be asked for by hand.
struct Options {
    const char* script_path = nullptr;
    uint64_t every = 0;
    uint64_t frames = 0;
    bool frames_given = false;
    Until until = Until::none;
    const char* dir = nullptr;
    const char* wav = nullptr;
};

// Ends the process with status 2 for every failure, not just bad usage. Being noreturn, it lets
// callers carry on without a return of their own.
[[noreturn]] void fail(const std::string& message) {
    std::cerr << "vorlank-run: " << message << "\n";
    std::exit(EXIT_USAGE);
}

uint64_t count_argument(const char* option, const char* text) {
    uint64_t value = 0;
    const char* end = text + std::strlen(text);
    auto [stop, problem] = std::from_chars(text, end, value);
    // from_chars takes no sign or leading space for an unsigned value and reports overflow. The
    // stop test catches trailing text: "12x" stops at the x and is refused.
    if (problem != std::errc() || stop != end || value == 0) {
        fail(std::string(option) + " needs a positive number, not '" + text + "'");
    }
    return value;
}

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        // Checked ahead of the branches below, because each of them steps to argv[++i] without
        // looking. The value is taken as it stands, even if it begins with a dash; a repeated
        // option keeps its last value.
        if ((arg == "--every" || arg == "--frames" || arg == "--until" || arg == "--dir" || arg == "--wav") &&
            !has_value) {
            fail(arg + " needs a value\n" + USAGE);
        }
        if (arg == "--every") {
            options.every = count_argument("--every", argv[++i]);
        } else if (arg == "--frames") {
            options.frames = count_argument("--frames", argv[++i]);
            options.frames_given = true;
        } else if (arg == "--until") {
            const std::string what = argv[++i];
            if (what == "results") {
                options.until = Until::results;
            } else if (what == "title") {
                options.until = Until::title;
            } else if (what == "stage-clear") {
                options.until = Until::stage_clear;
            } else {
                fail("--until takes results, title or stage-clear, not '" + what + "'");
            }
        } else if (arg == "--dir") {
            options.dir = argv[++i];
        } else if (arg == "--wav") {
            options.wav = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::cout << USAGE;
            // A lone "-" has size 1 and passes on as the script path. A second path is refused.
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

void print_progress(uint64_t frame) {
    std::printf("frame %llu scene %s stage_index %d score %d hearts %d time_left %d x %.3f y %.3f\n",
                static_cast<unsigned long long>(frame), runner::scene_name(scene), stage_index, score, player.hearts,
                time_left, player.x, player.y);
}

// True after the frame that made the wanted change.
bool reached(Until until, int32_t scene_before, int32_t cleared_before) {
    // Compares with the values from before the frame, so a run that starts on the title does not
    // stop at once under --until title: it must leave and come back.
    switch (until) {
        case Until::none: return false;
        case Until::results: return scene_before != SCENE_RESULTS && scene == SCENE_RESULTS;
        case Until::title: return scene_before != SCENE_TITLE && scene == SCENE_TITLE;
        case Until::stage_clear: return cleared_before == 0 && player.stage_cleared == 1;
    }
    return false;
}

void write_heard(runner::Mixdown& mix, const std::string& wav_path) {
    // Must come before out() is read, since it finishes the mix. Problems found while mixing are
    // printed, but the file is still written.
    runner::hear_end(mix);
    for (const std::string& problem : mix.problems()) std::cerr << "vorlank-run: " << problem << "\n";
    if (!runner::write_stereo_wav(wav_path, mix.out())) fail(wav_path + ": cannot be written");
    int peak = 0;
    // Widened to int because -32768 has no positive counterpart in int16_t. A peak of 16384 prints
    // as -6.02 and one of 32768 as 0.00; silence prints -999 in place of the logarithm of zero.
    for (int16_t s : mix.out()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    std::printf("wav_seconds %.2f\n", static_cast<double>(mix.frames()) / runner::MIX_RATE);
    std::printf("wav_peak_dbfs %.2f\n", peak > 0 ? 20.0 * std::log10(peak / 32768.0) : -999.0);
    std::printf("wav_clipped %llu\n", static_cast<unsigned long long>(mix.clipped()));
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = read_options(argc, argv);
    runner::Script script;
    std::string error;
    if (!runner::read_script_file(options.script_path, script, error)) {
        fail(std::string(options.script_path) + ": " + error);
    }
    // The WAV file is named from where the runner was started, not from --dir.
    const std::string wav_path = options.wav != nullptr ? std::filesystem::absolute(options.wav).string() : "";
    // After the script is read, so its path too counts from the starting directory, and before
    // begin_run, so that the run finds data/ in DIR.
    if (options.dir != nullptr && chdir(options.dir) != 0) fail(std::string(options.dir) + ": cannot enter");

    media::headless::set_recording(false);  // quads are only counted: as fast as it can
    runner::begin_run(script);
    // --frames may cut the script short or run past its end. With an empty script and no --frames
    // the loop is skipped and the start state is printed.
    const uint64_t total = options.frames_given ? options.frames : script.frames.size();
    const char* ended_by = options.frames_given ? "frames" : "script";
    uint64_t played = 0;
    runner::Mixdown mix;
    // Carried from one hear_frame call to the next for the whole run, so it must not be reset
    // inside the loop.
    size_t music_calls_seen = 0;
    // The start-up's music calls (none so far) come before the first frame.
    if (options.wav != nullptr) runner::hear_frame(mix, media::ticks(), music_calls_seen);
    while (played < total) {
        const int32_t scene_before = scene;
        const int32_t cleared_before = player.stage_cleared;
        // Read before play_frame, so that hear_frame gets the time at which the frame began.
        const uint32_t tick = media::ticks();
        runner::play_frame(played < script.frames.size() ? script.frames[played] : 0);
        if (options.wav != nullptr) runner::hear_frame(mix, tick, music_calls_seen);
        ++played;
        // Comes before the end checks, so the frame that ends the run still gets its progress line
        // when it is due.
        if (options.every != 0 && played % options.every == 0) print_progress(played);
        // Tested before quit_requested: if one frame does both, the run reports "until". Either
        // one also replaces "frames" or "script" when it falls on the last frame.
        if (reached(options.until, scene_before, cleared_before)) {
            ended_by = "until";
            break;
        }
        if (quit_requested == 1) {
            ended_by = "quit";
            break;
        }
    }
    runner::print_final_state(played, ended_by);
    if (options.wav != nullptr) write_heard(mix, wav_path);
    return 0;
}
