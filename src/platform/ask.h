// The start-up question: full screen or a window.
#pragma once

namespace vorlank {

constexpr const char* FULLSCREEN_QUESTION = "フルスクリーンにしますか？";

// Asks once, modally, before the window opens. True only for an explicit Yes; every
// other outcome (No, a closed box, no one to ask) means a window.
bool ask_fullscreen();

}  // namespace vorlank
