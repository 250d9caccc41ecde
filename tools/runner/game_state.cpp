// The start points of a scripted run and the state lines it ends with.
#include "game_state.h"

#include <cstdio>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/scene.h"
#include "platform/input.h"
#include "world/player/player.h"
#include "world/world_state.h"

namespace vorlank::runner {

// Writes the globals that decide where a scripted run begins, and prints globals as text once it
// has ended. enter_start_point stores the script's difficulty and then selects a scene, going
// through start_run_at for a run that begins in play; print_final_state reads the state back and
// takes the scene's word from scene_name. Nothing is kept here between the calls: the state lives
// in the game's own globals.
static_assert(BUTTON_LEFT == 0 && BUTTON_RIGHT == 1 && BUTTON_UP == 2 && BUTTON_DOWN == 3 && BUTTON_JUMP == 4 &&
                  BUTTON_ATTACK == 5,
              "the script's bits follow the virtual button numbers");

namespace {

// The same start of a run as the title menu's.
void start_run_at(int32_t first_stage) {
    stage_index = first_stage;
    player.hearts = HEARTS_MAX;
    score = 0;
    scene = SCENE_GAMEPLAY;
    scene_enter = 1;
}

}  // namespace

void enter_start_point(const Script& script) {
    difficulty = script.difficulty;  // the title menu's cursor, or the run's difficulty
    switch (script.start) {
        // Neither scene nor scene_enter is written, so the run goes on from what the start-up left
        // in them; script.stage counts for the gameplay start alone.
        case StartPoint::logo: break;
        case StartPoint::title:
            scene = SCENE_TITLE;
            scene_enter = 1;
            break;
        case StartPoint::gameplay: start_run_at(script.stage); break;
    }
}

const char* scene_name(int32_t id) {
    switch (id) {
        case SCENE_GAMEPLAY: return "gameplay";
        case SCENE_TITLE: return "title";
        case SCENE_LOGO: return "logo";
        case SCENE_RESULTS: return "results";
        case SCENE_RANKING: return "ranking";
        default: return "unknown";
    }
}

void print_final_state(uint64_t frames, const char* ended_by) {
    std::printf("scene %s\n", scene_name(scene));
    std::printf("difficulty %d\n", difficulty);
    std::printf("stage_index %d\n", stage_index);
    std::printf("stage_number %d\n", stage_number);
    std::printf("score %d\n", score);
    std::printf("hearts %d\n", player.hearts);
    std::printf("time_left %d\n", time_left);
    // The cast matches %llu on platforms where uint64_t is unsigned long.
    std::printf("frames %llu\n", static_cast<unsigned long long>(frames));
    std::printf("dead %d\n", player.dead);
    std::printf("stage_cleared %d\n", player.stage_cleared);
    std::printf("ended_by %s\n", ended_by);
}

}  // namespace vorlank::runner
