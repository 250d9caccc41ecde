// Which stage file a run plays at each step.
#include "core/run_state.h"

namespace vorlank {

namespace {

constexpr int32_t SEQUENCE_DIFFICULTIES = 3;
constexpr int32_t SEQUENCE_STEPS = 4;

}  // namespace

int32_t stage_number_for(int32_t run_difficulty, int32_t run_stage_index) {
    if (run_difficulty < 0 || run_difficulty >= SEQUENCE_DIFFICULTIES) return STAGE_NONE;
    if (run_stage_index < 0 || run_stage_index >= SEQUENCE_STEPS) return STAGE_NONE;
    return STAGE_SEQUENCE[run_difficulty][run_stage_index];
}

}  // namespace vorlank
