// A stage file through the game's loader, then a few hundred frames of play on it, so
// that what every reader of the stage image does with its values is covered too.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/draw.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/random.h"
#include "player/player.h"
#include "shell/scene.h"
#include "stage/stage_file.h"
#include "stage/stage_flow.h"

namespace {

constexpr int FRAMES_PER_INPUT = 300;
constexpr int KEYS[6] = {276, 275, 273, 274, 122, 120};  // arrows, Z, X

uint32_t hash_bytes(const uint8_t* data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/vorlank-fuzz-stage-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0 || mkdir("data", 0755) != 0) abort();
    vorlank::media::headless::reset();
    vorlank::media::headless::set_recording(false);
    vorlank::build_trig_tables();
    vorlank::reset_bindings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorlank;
    FILE* file = std::fopen("data/stg_00", "wb");
    if (file == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
    std::fclose(file);

    stage_data = StageData{};
    uint32_t buttons_seed = hash_bytes(data, size);
    seed_random(buttons_seed);
    difficulty = 0;
    stage_index = 0;
    score = 0;
    player.hearts = HEARTS_MAX;
    scene = SCENE_GAMEPLAY;
    scene_enter = 1;
    for (int frame = 0; frame < FRAMES_PER_INPUT && scene == SCENE_GAMEPLAY; ++frame) {
        buttons_seed = buttons_seed * 1103515245u + 12345u;
        for (int b = 0; b < 6; ++b) media::headless::set_key(KEYS[b], ((buttons_seed >> (16 + b)) & 1u) != 0);
        update_buttons();
        run_scene_frame();
    }
    return 0;
}
