// The player's own controls: a small text file that rebinds the game's six buttons to
// keys and joystick inputs by name. It is never required; without it the defaults play.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vorlank {

// Written, with comments, where no controls file exists yet.
extern const char* const DEFAULT_CONTROLS_TEXT;
constexpr size_t CONTROLS_FILE_LIMIT = 64 * 1024;

// The input code of a key or joystick input name ("Left", "z", "joy-button0"), or
// BIND_NONE for a name the game does not know. Letters are matched in any case.
int32_t input_code_for_name(const std::string& name);

// Applies each readable line of text to `buttons`: a line replaces all the bindings of the
// button it names. A line that cannot be read changes nothing and gives one message
// "FILE:LINE: problem"; the messages are returned in line order.
std::vector<std::string> apply_controls_text(const std::string& text, const std::string& file_name);

// $XDG_CONFIG_HOME/vorlank/controls, else ~/.config/vorlank/controls; "" without either.
std::string controls_file_path();

// Reads the controls file at path (writing the commented defaults there first if nothing
// is there) and applies it; every problem is printed on stderr. Call after reset_bindings.
void load_controls(const std::string& path);

}  // namespace vorlank
