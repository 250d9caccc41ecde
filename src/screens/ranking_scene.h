// The table of best scores of every difficulty.
#pragma once

namespace vorlank {

void update_ranking_scene();

}  // namespace vorlank
