// Driving the game from a script, one main-loop pass per frame.
#include "play.h"

#include "core/resources.h"
#include "core/run_state.h"
#include "core/scene.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/random.h"
#include "platform/window.h"
#include "shell/dispatch.h"
#include "world/player/player.h"

namespace vorlank::runner {

namespace {

constexpr const char* WINDOW_CAPTION = "Vorlank";
constexpr int32_t WINDOW_WIDTH = 640;
constexpr int32_t WINDOW_HEIGHT = 480;
constexpr int32_t FRAMES_PER_PASS = 1;

// The default keyboard bindings (SDL 1.2 key codes), by virtual button.
constexpr int KEY_FOR_BUTTON[SCRIPT_BUTTONS] = {
    276,  // BUTTON_LEFT: Left arrow
    275,  // BUTTON_RIGHT: Right arrow
    273,  // BUTTON_UP: Up arrow
    274,  // BUTTON_DOWN: Down arrow
    122,  // BUTTON_JUMP: Z
    120,  // BUTTON_ATTACK: X
};
static_assert(BUTTON_LEFT == 0 && BUTTON_RIGHT == 1 && BUTTON_UP == 2 && BUTTON_DOWN == 3 && BUTTON_JUMP == 4 &&
                  BUTTON_ATTACK == 5,
              "the script's bits follow the virtual button numbers");

// The same start of a run as the title menu's.
void start_run_at(int32_t first_stage) {
    stage_index = first_stage;
    player.hearts = HEARTS_MAX;
    score = 0;
    scene = SCENE_GAMEPLAY;
    scene_enter = 1;
}

}  // namespace

void begin_run(const Script& script) {
    seed_random(script.seed);
    init_platform(WINDOW_CAPTION, WINDOW_WIDTH, WINDOW_HEIGHT, 0, 1);
    load_resources();
    difficulty = script.difficulty;  // the title menu's cursor, or the run's difficulty
    switch (script.start) {
        case StartPoint::logo: break;
        case StartPoint::title:
            scene = SCENE_TITLE;
            scene_enter = 1;
            break;
        case StartPoint::gameplay: start_run_at(script.stage); break;
    }
}

void play_frame(uint8_t held) {
    for (int32_t b = 0; b < SCRIPT_BUTTONS; ++b) {
        media::headless::set_key(KEY_FOR_BUTTON[b], ((held >> b) & 1u) != 0);
    }
    update_buttons();
    run_scene_frame();
    pace_frame(FRAMES_PER_PASS);  // on the fake clock the wait is only arithmetic
    if (poll_quit_events() != 0) quit_requested = 1;
}

uint64_t play_script(const Script& script) {
    for (uint8_t held : script.frames) play_frame(held);
    return script.frames.size();
}

}  // namespace vorlank::runner
