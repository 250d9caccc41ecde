// The start-up check of data/, said to the player before the window opens.
#pragma once
#include <string>

namespace vorlank {

// The game plays on without any of its files, but a player should hear why the screen
// stays blank: one line naming what data/ lacks (or that it is not there) and the
// directory looked in, or an empty string when everything the game loads is present.
// Files are looked up under `directory`; `shown_directory` is what the line calls it.
std::string missing_data_line(const std::string& directory, const std::string& shown_directory);

}  // namespace vorlank
