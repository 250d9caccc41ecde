// Driving the game from a script, one main-loop pass per frame.
#include "play.h"

#include "core/resources.h"
#include "game_state.h"
#include "platform/media/headless.h"
#include "platform/random.h"
#include "platform/window.h"
#include "shell/main_loop.h"

namespace vorlank::runner {

namespace {

constexpr const char* WINDOW_CAPTION = "Vorlank";
constexpr int32_t WINDOW_WIDTH = 640;
constexpr int32_t WINDOW_HEIGHT = 480;

}  // namespace

void begin_run(const Script& script) {
    seed_random(script.seed);
    init_platform(WINDOW_CAPTION, WINDOW_WIDTH, WINDOW_HEIGHT, 0, 1);
    load_resources();
    enter_start_point(script);
}

void play_frame(uint8_t held) {
    for (int32_t b = 0; b < SCRIPT_BUTTONS; ++b) {
        media::headless::set_key(KEY_FOR_BUTTON[b], ((held >> b) & 1u) != 0);
    }
    run_main_pass();  // on the fake clock the wait is only arithmetic
}

uint64_t play_script(const Script& script) {
    for (uint8_t held : script.frames) play_frame(held);
    return script.frames.size();
}

}  // namespace vorlank::runner
