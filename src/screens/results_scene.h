// The results page of a completed run.
#pragma once
#include <cstdint>

namespace vorlank {

inline int32_t results_slide = 0;  // x offset of the page, 640 down to 0
inline int32_t results_flash = 0;  // opacity of the white flash, 255 down to 0
inline int32_t new_rank = -1;      // row the run's score took, -1 if none

void update_results_scene();

}  // namespace vorlank
