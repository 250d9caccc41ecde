// Shared helpers of the headless tests.
#pragma once

namespace vorlank::test {

// Puts every global table and flag of the game back to its program-start value and
// seeds the random generator, so each test starts from the same state.
void reset_game_state(unsigned seed = 1);

}  // namespace vorlank::test
