// Program entry of the browser build: the same start-up as the desktop's, and the main
// loop's pass as a step the browser calls back, the 60 Hz schedule deciding when a pass
// runs. A page cannot block: waiting happens between the browser's calls. The page starts
// the game once the question's font has arrived; the rest of data/ may still be on its way
// while the question is asked, and the game goes past it only once that has come.
#include <cstdio>
#include <ctime>
#include <string>

#include "core/core_state.h"
#include "core/resources.h"
#include "core/run_state.h"
#include "core/save.h"
#include "core/scene.h"
#include "platform/audio.h"
#include "platform/controls.h"
#include "platform/input.h"
#include "platform/media/web.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "platform/window.h"
#include "shell/dispatch.h"
#include "shell/question.h"
#include "world/player/player.h"
#include "world/world_state.h"

namespace {

using namespace vorlank;

constexpr const char* WINDOW_CAPTION = "Vorlank";
constexpr int32_t WINDOW_WIDTH = 640;
constexpr int32_t WINDOW_HEIGHT = 480;
constexpr int32_t WINDOWED = 0;  // the question may ask for full screen
constexpr int32_t HIDE_CURSOR = 1;

uint32_t frames_run = 0;  // frames of the game, after the question
Question question;
bool asking = true;
bool started = false;  // load_resources has run
bool ended = false;    // by Escape; the page may start it again

// The question in the canvas before the game, as in the desktop's window; Yes asks the
// browser for its full screen.
void run_question_frame() {
    if (!question_frame(question)) return;
    asking = false;
    show_mouse_cursor(0);
    if (question.answer == CHOICE_YES) set_fullscreen(1);
}

// One pass of the desktop's main loop without its wait; false once the game has ended.
bool run_frame() {
    if (asking) {
        run_question_frame();
        return true;
    }
    if (!started) {
        if (!media::web::start_data_arrived()) return true;  // the page shows the download
        load_resources();
        started = true;
    }
    // A stage's music that had not arrived when the stage began starts once it is here.
    if (music_loaded == 1 && music_stream == nullptr && media::web::late_music_arrived()) {
        const std::string path = media::web::late_music_path();  // loading it notes it anew
        load_music(path.c_str());
        play_music_loop();
    }
    update_buttons();
    run_scene_frame();
    media::web::keep_persisted(SAVE_PATH);  // the logo scene writes it: store it at once
    media::web::frame_done(++frames_run);
    if (poll_quit_events() != 0) quit_requested = 1;
    if (quit_requested != 1) return true;
    ended = true;
    media::web::end_game();
    return false;
}

// A test page may run the game faster than the clock (Module.vorlankFastForward frames per
// call, only the last one drawn): the frames are the same, only sooner.
void step() {
    const int32_t fast = media::web::fast_forward_frames();
    if (fast <= 0) {
        run_due_frames(run_frame);
        return;
    }
    for (int32_t k = 0; k < fast; ++k) {
        frame_skip = k + 1 < fast ? 1 : 0;
        if (!run_frame()) return;
    }
}

}  // namespace

// The page's "Play again" after the end: the game from its logo, with the save as it was
// last written, in the same page.
extern "C" void vorlank_restart() {
    if (!ended) return;
    ended = false;
    quit_requested = 0;
    media::web::drop_pending_events();  // the Escape that ended it, and what came after
    load_save();
    scene = SCENE_LOGO;
    scene_enter = 1;
    difficulty = 0;
    media::web::resume_steps(step);
}

// The state a test page compares with the headless runner's, as JSON.
extern "C" const char* vorlank_state() {
    static char text[384];
    std::snprintf(
        text, sizeof text,
        "{\"asking\":%d,\"started\":%d,\"x\":%.3f,\"y\":%.3f,\"scene\":%d,\"difficulty\":%d,\"stage_index\":%d,"
        "\"stage_number\":%d,\"score\":%d,\"hearts\":%d,\"time_left\":%d,\"frames\":%u,"
        "\"dead\":%d,\"stage_cleared\":%d}",
        asking ? 1 : 0, started ? 1 : 0, player.x, player.y, scene, difficulty, stage_index, stage_number, score,
        player.hearts, time_left, frames_run, player.dead, player.stage_cleared);
    return text;
}

int main() {
    seed_random(media::web::seed_or(static_cast<uint32_t>(std::time(nullptr))));
    // The sound opens now, so that the page's first key or click can start it.
    init_platform(WINDOW_CAPTION, WINDOW_WIDTH, WINDOW_HEIGHT, WINDOWED, HIDE_CURSOR);
    load_controls(controls_file_path());  // none in a page unless put there; defaults then
    load_question_font();
    question = open_question(current_tick(), QUESTION_TIMEOUT_MS);
    show_mouse_cursor(1);
    media::web::run_steps(step);
}
