// Drawing of the gameplay scene: sky, background, objects, enemies, player, effects, HUD.
#pragma once

namespace vorlank {

void draw_world();
void draw_background();

}  // namespace vorlank
