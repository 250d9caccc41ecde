// A stage file played long from the start the input picks: the enemies, formations,
// auto-scroll and pans of a crafted stage over minutes of play, which the short target
// never reaches. Slow by nature; its corpus is a few starts of each stage.
#include "stage_play.h"

namespace {

constexpr int FRAMES_PER_INPUT = 3600;  // a minute of play

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlank::fuzz::enter_stage_scratch_dir("stage_long");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vorlank::fuzz::play_stage_input(data, size, FRAMES_PER_INPUT);
    return 0;
}
