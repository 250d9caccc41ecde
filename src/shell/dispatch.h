// Scene dispatch, called once per pass of the main loop.
#pragma once

namespace vorlank {

// Clears the sound requests, runs one frame of the current scene, then plays what it asked for.
void run_scene_frame();

}  // namespace vorlank
