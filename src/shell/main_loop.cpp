// The desktop start-up order and the main loop's pass.
#include "shell/main_loop.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "core/core_state.h"
#include "core/resources.h"
#include "core/scene.h"
#include "platform/controls.h"
#include "platform/input.h"
#include "platform/random.h"
#include "shell/data_check.h"
#include "shell/dispatch.h"
#include "shell/question.h"

namespace vorlank {

namespace {

constexpr const char* WINDOW_CAPTION = "Vorlank";
constexpr int32_t WINDOW_WIDTH = 640;
constexpr int32_t WINDOW_HEIGHT = 480;
constexpr int32_t WINDOWED = 0;
constexpr int32_t HIDE_CURSOR = 1;
constexpr int32_t FRAMES_PER_PASS = 1;

// Said before the window opens, so that it is the first thing a terminal shows.
void report_missing_data() {
    char here[PATH_MAX];
    const std::string shown = getcwd(here, sizeof here) != nullptr ? here : "the working directory";
    const std::string line = missing_data_line(".", shown);
    if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
}

void finish_start_up() {
    open_audio_and_joysticks();
    load_resources();
}

}  // namespace

void open_game_window(uint32_t seed) {
    seed_random(seed);
    report_missing_data();
    // The question is the window's first content, drawn with the game's own font, so the
    // window opens first and goes full screen on Yes. It needs nothing but the window and
    // the font: the sound, the joysticks and the other pictures come once it is shown.
    open_window(WINDOW_CAPTION, WINDOW_WIDTH, WINDOW_HEIGHT, WINDOWED, HIDE_CURSOR);
    load_controls(controls_file_path());  // the player's own bindings over the defaults
    load_question_font();
}

void ask_and_finish_start_up() {
    if (ask_fullscreen(finish_start_up)) set_fullscreen(1);
}

void run_main_pass(void (*wait_for_slot)(int32_t frames)) {
    update_buttons();
    run_scene_frame();
    wait_for_slot(FRAMES_PER_PASS);
    if (poll_quit_events() != 0) quit_requested = 1;
}

}  // namespace vorlank
