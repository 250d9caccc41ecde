// The run: difficulty, stage sequence and score, and the stage counters that every rule of
// play may read; the gameplay scene writes them.
#pragma once
#include <cstdint>

#include "core/core_state.h"

namespace vorlank {

constexpr int32_t STAGE_NONE = 90;
constexpr int32_t STAGE_RUN_COMPLETE = 92;
constexpr int32_t WORLD_FRAME_WRAP = 19200;
constexpr int32_t FRAMES_PER_SECOND = 60;
constexpr int32_t HIT_STOP_FRAMES = 6;

inline constexpr int32_t STAGE_SEQUENCE[3][4] = {
    {0, 1, 2, STAGE_RUN_COMPLETE},
    {10, 11, 12, STAGE_RUN_COMPLETE},
    {20, 21, 22, STAGE_RUN_COMPLETE},
};

// Every addition to the score goes through here: a run long enough to pass the int32
// maximum stays at it instead of wrapping to a negative score.
inline void add_score(int32_t points) {
    const int64_t total = static_cast<int64_t>(score) + points;
    score = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

int32_t stage_number_for(int32_t run_difficulty, int32_t run_stage_index);

}  // namespace vorlank
