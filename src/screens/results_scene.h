// The results page of a completed run.
#pragma once
#include <cstdint>

#include "screens/screens_state.h"

namespace vorlank {

void update_results_scene();

}  // namespace vorlank
