// The controls file: one line per game button, its name and up to four inputs by name.
// Key names map to the key codes of the SDL 1.2 key table, the same codes the default
// bindings use; joystick names map to the joystick input codes.
#include "platform/controls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

#include "platform/input.h"
#include "platform/platform_state.h"

namespace vorlank {

// Turns a player's text file into entries of the shared `buttons` table. load_controls drives the
// work: it writes the default text if nothing exists at the path, reads the file under a size
// limit, and passes the text to apply_controls_text. That parser resolves each word through
// input_code_for_name and changes a button only once its whole line has proved good. Bindings
// already in the table therefore survive a missing file, an unreadable file or a bad line, and
// must be set before loading starts.
const char* const DEFAULT_CONTROLS_TEXT =
    "# Vorlank controls: which keys and joystick inputs play the game's buttons.\n"
    "# One button a line: its name, then up to four inputs separated by blanks.\n"
    "# Buttons: left right up down jump attack.\n"
    "# Keys: Left Right Up Down, a to z, 0 to 9, Space Return Tab Backspace Delete,\n"
    "#   LShift RShift LCtrl RCtrl LAlt RAlt Insert Home End PageUp PageDown Pause,\n"
    "#   F1 to F15, KP0 to KP9, KP. KP/ KP* KP- KP+ KPEnter, and ' , - . / ; = [ \\ ] `\n"
    "# Joystick 0: joy-left joy-right joy-up joy-down joy-button0 to joy-button11;\n"
    "#   joy1- to joy3- name the other joysticks (joy1-button0). Escape always quits.\n"
    "# A button left out, or a line that cannot be read, keeps its defaults, shown here.\n"
    "left    Left   joy-left\n"
    "right   Right  joy-right\n"
    "up      Up     joy-up\n"
    "down    Down   joy-down\n"
    "jump    z      joy-button0\n"
    "attack  x      joy-button1\n";

namespace {

struct Named {
    const char* name;
    // The meaning depends on the table: an index into `buttons`, a complete key code, or a
    // joystick sub-code that joystick_code still has to offset.
    int32_t code;
};

constexpr Named GAME_BUTTONS[] = {
    {"left", BUTTON_LEFT}, {"right", BUTTON_RIGHT}, {"up", BUTTON_UP},
    {"down", BUTTON_DOWN}, {"jump", BUTTON_JUMP},   {"attack", BUTTON_ATTACK},
};

// Keys whose names are not a single letter, digit, F-key or keypad digit.
constexpr Named KEY_NAMES[] = {
    {"backspace", 8}, {"tab", 9},      {"return", 13},    {"pause", 19},    {"escape", KEY_ESCAPE},
    {"space", 32},    {"'", 39},       {",", 44},         {"-", 45},        {".", 46},
    {"/", 47},        {";", 59},       {"=", 61},         {"[", 91},        {"\\", 92},
    {"]", 93},        {"`", 96},       {"delete", 127},   {"kp.", 266},     {"kp/", 267},
    {"kp*", 268},     {"kp-", 269},    {"kp+", 270},      {"kpenter", 271}, {"up", 273},
    {"down", 274},    {"right", 275},  {"left", 276},     {"insert", 277},  {"home", 278},
    {"end", 279},     {"pageup", 280}, {"pagedown", 281}, {"rshift", 303},  {"lshift", 304},
    {"rctrl", 305},   {"lctrl", 306},  {"ralt", 307},     {"lalt", 308},
};

constexpr Named JOY_DIRECTIONS[] = {
    {"left", JOY_LEFT},
    {"right", JOY_RIGHT},
    {"up", JOY_UP},
    {"down", JOY_DOWN},
};

std::string lower(std::string_view s) {
    std::string out(s);
    // Only ASCII letters change, whatever the locale; bytes of multi-byte characters pass through
    // untouched.
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

// A whole number 0..limit-1 written in decimal, or -1.
int32_t small_number(std::string_view s, int32_t limit) {
    // Two digits at most keeps n at 99 or below, so it cannot overflow. It also means "007" is
    // refused, while "07" reads as 7.
    if (s.empty() || s.size() > 2) return -1;
    int32_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n < limit ? n : -1;
}

// The match is exact, so callers lower the name first and the tables must hold lower-case names.
// BIND_NONE doubles as "not found", so no table entry may use it as its code.
int32_t lookup(const Named* table, size_t count, const std::string& name) {
    for (size_t i = 0; i < count; ++i)
        if (name == table[i].name) return table[i].code;
    return BIND_NONE;
}

int32_t joystick_code(const std::string& name) {
    // joy-NAME is joystick 0; joyN-NAME is joystick N.
    std::string_view rest(name);
    // The caller has already matched the "joy" prefix; on a shorter name this removal would be
    // undefined.
    rest.remove_prefix(3);
    int32_t joystick = 0;
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return BIND_NONE;
    // "joy2-button3" leaves "2-button3", so dash is 1 and joystick becomes 2. In "joy-left" the
    // dash comes first and joystick stays 0.
    if (dash > 0) joystick = small_number(rest.substr(0, dash), JOYSTICK_COUNT);
    if (joystick < 0) return BIND_NONE;
    const std::string input(rest.substr(dash + 1));
    int32_t sub_code = lookup(JOY_DIRECTIONS, std::size(JOY_DIRECTIONS), input);
    if (sub_code == BIND_NONE && input.rfind("button", 0) == 0) {
        // 6 is the length of "button". A bare "button" leaves an empty string, which small_number
        // refuses, so the name stays unknown.
        const int32_t button = small_number(std::string_view(input).substr(6), JOY_BUTTONS);
        if (button >= 0) sub_code = JOY_BUTTON_BASE + button;
    }
    return sub_code == BIND_NONE ? BIND_NONE : JOY_CODE_BASE + JOY_CODE_STRIDE * joystick + sub_code;
}

// Every byte outside printable ASCII is shown as \xNN: control bytes act on a terminal,
// and 0x80 to 0x9f are control codes too on a terminal that reads Latin-1.
std::string printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string problem(const std::string& file_name, int line, const std::string& what) {
    return printable(file_name) + ":" + std::to_string(line) + ": " + what;
}

// Reads a regular file of at most CONTROLS_FILE_LIMIT bytes. Opening does not block on a
// FIFO; anything but a regular file is refused.
bool read_small_file(const std::string& path, std::string& text, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    // Checks the open descriptor rather than the path, so the file judged here is the very one
    // read below.
    bool ok = fstat(fd, &info) == 0;
    if (!ok) error = std::strerror(errno);
    if (ok && !S_ISREG(info.st_mode)) ok = false, error = "not a regular file";
    if (ok && static_cast<uint64_t>(info.st_size) > CONTROLS_FILE_LIMIT)
        ok = false, error = "larger than " + std::to_string(CONTROLS_FILE_LIMIT / 1024) + " KiB";
    text.clear();
    char chunk[4096];
    while (ok) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        // A signal interrupted the read before any data arrived; this is no error, so try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false, error = std::strerror(errno);
        if (n <= 0) break;
        text.append(chunk, static_cast<size_t>(n));
        // The size is checked again because the file can grow after fstat. At most one chunk
        // beyond the limit is ever held.
        if (text.size() > CONTROLS_FILE_LIMIT)
            ok = false, error = "larger than " + std::to_string(CONTROLS_FILE_LIMIT / 1024) + " KiB";
    }
    close(fd);
    return ok;
}

// Makes the directories above path (0700, as for the player's own configuration).
void make_parents(const std::string& path) {
    // The search starts at 1 to skip the root slash, and the last component, the file itself, is
    // never made. Results are ignored: a directory that exists makes mkdir fail harmlessly, and a
    // real failure shows when the file is opened.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

// Writes the commented defaults where no file exists; an existing file is never touched.
void write_defaults(const std::string& path) {
    make_parents(path);
    // O_EXCL makes creation fail if a file has appeared since the caller looked, so a player's
    // file cannot be overwritten.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;  // a read-only home plays on with the defaults
    const size_t size = std::strlen(DEFAULT_CONTROLS_TEXT);
    // A short write, as on a full disk, counts as failure too.
    const bool written = write(fd, DEFAULT_CONTROLS_TEXT, size) == static_cast<ssize_t>(size);
    close(fd);
    if (!written) unlink(path.c_str());  // no half-written file for the next start to read
}

}  // namespace

int32_t input_code_for_name(const std::string& written) {
    const std::string name = lower(written);
    if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
        return static_cast<unsigned char>(name[0]);  // letters and digits are their ASCII codes
    // A lone "f" has already returned as a letter. "f12" gives 282 + 12 - 1 = 293; "f0" and "f16"
    // fall through and end as unknown names.
    if (name.size() >= 2 && name[0] == 'f') {
        const int32_t f = small_number(std::string_view(name).substr(1), 16);
        if (f >= 1) return 282 + f - 1;  // F1 is 282
    }
    // "kp." and the other keypad signs have no digit here and are found in KEY_NAMES.
    if (name.size() == 3 && name.rfind("kp", 0) == 0 && name[2] >= '0' && name[2] <= '9')
        return 256 + (name[2] - '0');  // keypad 0 is 256
    if (name.rfind("joy", 0) == 0) return joystick_code(name);
    return lookup(KEY_NAMES, std::size(KEY_NAMES), name);
}

std::vector<std::string> apply_controls_text(const std::string& text, const std::string& file_name) {
    std::vector<std::string> problems;
    int bound_on[BUTTON_COUNT] = {};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a UTF-8 mark
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string button_name, input;
        if (!(words >> button_name)) continue;
        const int32_t button = lookup(GAME_BUTTONS, std::size(GAME_BUTTONS), lower(button_name));
        if (button == BIND_NONE) {
            problems.push_back(
                problem(file_name, number,
                        "unknown button \"" + printable(button_name) + "\" (left, right, up, down, jump or attack)"));
            continue;
        }
        if (bound_on[button] != 0) {
            problems.push_back(problem(file_name, number,
                                       button_name + " is already bound on line " + std::to_string(bound_on[button])));
            continue;
        }
        int32_t codes[BINDINGS_PER_BUTTON] = {BIND_NONE, BIND_NONE, BIND_NONE, BIND_NONE};
        int32_t count = 0;
        std::string fault;
        while (fault.empty() && words >> input) {
            const int32_t code = input_code_for_name(input);
            if (code == KEY_ESCAPE) fault = "Escape always quits the game and cannot play a button";
            else if (code == BIND_NONE) fault = "unknown key or joystick input \"" + printable(input) + "\"";
            else if (count == BINDINGS_PER_BUTTON) fault = "more than four inputs for " + button_name;
            else codes[count++] = code;
        }
        if (fault.empty() && count == 0) fault = "no inputs for " + button_name;
        if (!fault.empty()) {
            problems.push_back(problem(file_name, number, fault + "; " + lower(button_name) + " keeps its defaults"));
            continue;
        }
        bound_on[button] = number;
        for (int32_t i = 0; i < BINDINGS_PER_BUTTON; ++i) buttons[button].bindings[i] = codes[i];
    }
    return problems;
}

std::string controls_file_path() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An unset, empty or relative value falls through to HOME.
    if (config != nullptr && config[0] == '/') return std::string(config) + "/vorlank/controls";
    const char* home = std::getenv("HOME");  // a relative XDG_CONFIG_HOME is ignored, as XDG says
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/vorlank/controls";
    return "";
}

void load_controls(const std::string& path) {
    if (path.empty()) return;
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && access(path.c_str(), F_OK) != 0) {
        // A link to nothing, or in a loop: writing the defaults would not reach a file.
        std::fprintf(stderr, "%s: a link that leads to no file: %s; the default controls are kept\n",
                     printable(path).c_str(), std::strerror(errno));
        return;
    }
    if (access(path.c_str(), F_OK) != 0) {
        write_defaults(path);
        if (access(path.c_str(), F_OK) != 0) return;  // could not be written: the defaults play
    }
    std::string text, error;
    if (!read_small_file(path, text, error)) {
        std::fprintf(stderr, "%s: %s; the default controls are kept\n", printable(path).c_str(), error.c_str());
        return;
    }
    for (const std::string& message : apply_controls_text(text, path)) std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace vorlank
