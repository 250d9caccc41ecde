// A stage file through the game's loader, then a few hundred frames of play on it, so
// that what every reader of the stage image does with its values is covered too; the
// soak's table invariants are checked after every frame.
// Bytes the loader rejects are cut or zero-padded to a stage's size and offered again:
// most mutations change the length, and the readers would otherwise only see stages
// the loader already vetted as well-sized.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/run_state.h"
#include "core/scene.h"
#include "invariants.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/random.h"
#include "scratch_dir.h"
#include "shell/dispatch.h"
#include "support/test_support.h"
#include "world/player/player.h"
#include "world/stage/stage_file.h"

namespace {

constexpr int FRAMES_PER_INPUT = 300;
constexpr int KEYS[6] = {276, 275, 273, 274, 122, 120};  // arrows, Z, X

uint32_t hash_bytes(const uint8_t* data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

void write_stage_file(int32_t number, const uint8_t* data, size_t size) {
    char path[32];
    std::snprintf(path, sizeof path, "data/stg_%02d", number);
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlank::fuzz::enter_scratch_dir("stage");
    if (mkdir("data", 0755) != 0) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorlank;
    // Every input starts from program-start state, so a finding replays on its own.
    uint32_t buttons_seed = hash_bytes(data, size);
    test::reset_game_state(buttons_seed);
    media::headless::set_recording(false);
    reset_bindings();

    difficulty = static_cast<int32_t>(buttons_seed % 3);
    const int32_t number = stage_number_for(difficulty, 0);
    static StageData probe;
    if (decode_stage(data, size, probe)) {
        write_stage_file(number, data, size);
    } else {
        static uint8_t sized[STAGE_FILE_SIZE];
        std::memset(sized, 0, sizeof sized);
        std::memcpy(sized, data, size < sizeof sized ? size : sizeof sized);
        write_stage_file(number, sized, sizeof sized);
    }

    stage_index = 0;
    score = 0;
    player.hearts = HEARTS_MAX;
    scene = SCENE_GAMEPLAY;
    scene_enter = 1;
    static soak::Before before;
    for (int frame = 0; frame < FRAMES_PER_INPUT && scene == SCENE_GAMEPLAY; ++frame) {
        buttons_seed = buttons_seed * 1103515245u + 12345u;
        for (int b = 0; b < 6; ++b) media::headless::set_key(KEYS[b], ((buttons_seed >> (16 + b)) & 1u) != 0);
        update_buttons();
        const bool entering = scene_enter == 1;
        soak::take_before(before, !entering);
        run_scene_frame();
        media::headless::advance_ticks(17);
        const std::string problem = soak::check_invariants(before, entering && scene == SCENE_GAMEPLAY, true);
        if (!problem.empty()) {
            std::fprintf(stderr, "frame %d: %s\n", frame, problem.c_str());
            abort();
        }
    }
    return 0;
}
