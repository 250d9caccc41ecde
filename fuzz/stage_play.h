// What the two stage targets share: a stage file written where the game reads it, then
// play on it with the monkey's buttons drawn from the input, the table invariants checked
// after every frame. The bytes past the first 21624, which the loader ignores, choose
// where play starts: from the stage's start, or with the view and the player put at one
// of its events, the script going on from there, so that events far along the stage (at
// the ends of the int32 range, say) run without playing the whole way.
#pragma once
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/scene.h"
#include "invariants.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "play/stage_flow.h"
#include "scratch_dir.h"
#include "shell/dispatch.h"
#include "support/test_support.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/script.h"
#include "world/stage/stage_file.h"
#include "world/world_state.h"

namespace vorlank::fuzz {

inline constexpr int STAGE_KEYS[6] = {276, 275, 273, 274, 122, 120};  // arrows, Z, X
// The camera never leaves this edge, so a start beyond it is no state of the game.
inline constexpr double START_EDGE = 1 << 30;

inline uint32_t hash_bytes(const uint8_t* data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

inline void write_stage_file(int32_t number, const uint8_t* data, size_t size) {
    char path[32];
    std::snprintf(path, sizeof path, "data/stg_%02d", number);
    // A new file rather than a truncated one: ext4 flushes a file truncated and rewritten
    // at its close, which would cost more than the whole input's play.
    std::remove(path);
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
    std::fclose(file);
}

inline void enter_stage_scratch_dir(const char* target) {
    enter_scratch_dir(target);
    if (mkdir("data", 0755) != 0) abort();
}

// Puts the view and the player on event `index` of the loaded stage and lets the script
// go on from it, as if the stage had been played up to there.
inline void start_at_event(int32_t index) {
    const StageEvent& event = stage_data.events[index];
    camera.x = std::clamp(static_cast<double>(event.x), -START_EDGE, START_EDGE);
    camera.y = std::clamp(static_cast<double>(event.y), -START_EDGE, START_EDGE);
    player.x = camera.x;
    player.y = camera.y;
    script_cursor = index;
}

// Plays `frames` frames of the stage in data; aborts on a broken invariant. Only every
// draw_every-th frame is drawn (as when the pacing skips frames), and always the first.
inline void play_stage_input(const uint8_t* data, size_t size, int frames, int draw_every = 1) {
    // Every input starts from program-start state, so a finding replays on its own.
    uint32_t buttons_seed = hash_bytes(data, size);
    test::reset_game_state(buttons_seed);
    media::headless::set_recording(false);
    reset_bindings();

    difficulty = static_cast<int32_t>(buttons_seed % 3);
    const int32_t number = stage_number_for(difficulty, 0);
    // Bytes the loader refuses are cut or zero-padded to a stage's size and offered again:
    // most mutations change the length, and the readers would otherwise only see stages
    // the loader already vetted as well-sized.
    char why[STAGE_PROBLEM_SIZE];
    if (!stage_image_problem(data, size, why, sizeof why)) {
        write_stage_file(number, data, size);
    } else {
        static uint8_t sized[STAGE_FILE_SIZE];
        std::memset(sized, 0, sizeof sized);
        std::memcpy(sized, data, std::min(size, sizeof sized));
        write_stage_file(number, sized, sizeof sized);
    }
    // The first two bytes past the stage pick the start: 0 the stage's own, k event k - 1.
    const size_t tail = size > static_cast<size_t>(STAGE_FILE_SIZE) ? size - STAGE_FILE_SIZE : 0;
    const uint32_t start = tail >= 2 ? data[STAGE_FILE_SIZE] | data[STAGE_FILE_SIZE + 1] << 8 : 0;

    stage_index = 0;
    score = 0;
    player.hearts = HEARTS_MAX;
    scene = SCENE_GAMEPLAY;
    // The stage starts as the gameplay scene's entry starts it, before the first frame, so
    // that the chosen start is in place when that frame updates the world.
    scene_enter = 0;
    start_stage();
    if (start > 0 && stage_data.event_count > 0) {
        start_at_event(static_cast<int32_t>((start - 1) % static_cast<uint32_t>(stage_data.event_count)));
    }
    static soak::Before before;
    for (int frame = 0; frame < frames && scene == SCENE_GAMEPLAY; ++frame) {
        buttons_seed = buttons_seed * 1103515245u + 12345u;
        for (int b = 0; b < 6; ++b) media::headless::set_key(STAGE_KEYS[b], ((buttons_seed >> (16 + b)) & 1u) != 0);
        update_buttons();
        // The first frame is checked as the one that entered the stage: its tables were
        // emptied by the start.
        soak::take_before(before, frame > 0);
        frame_skip = frame % draw_every == 0 ? 0 : 1;
        run_scene_frame();
        media::headless::advance_ticks(17);
        const std::string problem = soak::check_invariants(before, frame == 0 && scene == SCENE_GAMEPLAY, true);
        if (!problem.empty()) {
            std::fprintf(stderr, "frame %d: %s\n", frame, problem.c_str());
            abort();
        }
    }
}

}  // namespace vorlank::fuzz
