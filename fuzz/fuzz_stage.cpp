// A stage file through the game's loader, then a short stretch of play on it from the
// start the input picks: what the stage start, the script, the camera and the drawing do
// with crafted values, at thousands of inputs a second. fuzz_stage_long plays on.
#include "stage_play.h"

namespace {

// The frame that runs the events in reach of the start and draws what they placed, and
// the frame in which the camera follows a limit or a pan they set.
constexpr int FRAMES_PER_INPUT = 2;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlank::fuzz::enter_stage_scratch_dir("stage");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vorlank::fuzz::play_stage_input(data, size, FRAMES_PER_INPUT);
    return 0;
}
