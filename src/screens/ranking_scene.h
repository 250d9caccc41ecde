// The table of best scores of every difficulty.
#pragma once

namespace vorlank {

void update_ranking_scene();
// Clears to a black page and binds the menu sheet, white and textured: the start of
// the ranking's and the results' drawing.
void begin_page_drawing();

}  // namespace vorlank
