// Program entry: the start-up, then the main loop, one pass per frame.
#include <cstdlib>
#include <ctime>

#include "core/core_state.h"
#include "core/scene.h"
#include "shell/main_loop.h"

int main() {
    using namespace vorlank;
    open_game_window(static_cast<uint32_t>(std::time(nullptr)));
    ask_and_finish_start_up();
    while (quit_requested != 1) run_main_pass();
    std::exit(GAME_EXIT_STATUS);
}
