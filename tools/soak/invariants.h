// Invariants of the game's tables that must hold after every frame, whatever the input.
#pragma once
#include <string>

namespace vorlank::soak {

// Empty when every invariant holds, else a description of the first broken one.
// previous_score is the score after the previous frame of the same run (-1 at a run start).
std::string check_invariants(long long previous_score);

}  // namespace vorlank::soak
