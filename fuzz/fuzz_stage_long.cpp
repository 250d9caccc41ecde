// A stage file played for seconds from the start the input picks: the enemies, formations,
// auto-scroll and pans of a crafted stage over many frames, which the short target never
// reaches. The start at one of the stage's events is the fast way to the frames far along
// a stage; a few seconds from there keep the fuzzer at hundreds of inputs a second, where a
// minute of play from each start let it try only a few dozen.
#include "stage_play.h"

namespace {

constexpr int FRAMES_PER_INPUT = 180;  // three seconds of play
// The world is updated and checked every frame; drawing, which the short target checks
// on every frame it plays, only on some, as when the pacing skips frames.
constexpr int DRAW_EVERY = 15;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlank::fuzz::enter_stage_scratch_dir("stage_long");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vorlank::fuzz::play_stage_input(data, size, FRAMES_PER_INPUT, DRAW_EVERY);
    return 0;
}
