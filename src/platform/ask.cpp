// The start-up question, put where someone can answer it: on the terminal the game was
// started from, else in a small X dialog, else nowhere (the answer is then No at once).
#include "platform/ask.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace vorlank {

namespace {

// A question nobody answers must not keep the game from starting.
constexpr int ANSWER_TIMEOUT_SECONDS = 60;
constexpr int YES_STATUS = 10;  // xmessage exits with the chosen button's value
constexpr const char* DIALOG_PROGRAM = "xmessage";
constexpr size_t ANSWER_BUFFER = 64;

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs(path);
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool ask_on_terminal() {
    std::fprintf(stderr, "%s [y/N] ", FULLSCREEN_QUESTION);
    std::fflush(stderr);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready;
    do {
        ready = poll(&input, 1, ANSWER_TIMEOUT_SECONDS * 1000);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        std::fputc('\n', stderr);
        return false;
    }
    char answer[ANSWER_BUFFER] = {};
    const ssize_t got = read(STDIN_FILENO, answer, sizeof answer - 1);
    return got > 0 && (answer[0] == 'y' || answer[0] == 'Y');
}

// Runs the dialog without a shell: the question is one argument, never parsed.
bool ask_in_dialog() {
    const std::string buttons = "Yes:" + std::to_string(YES_STATUS) + ",No:" + std::to_string(YES_STATUS + 1);
    const std::string timeout = std::to_string(ANSWER_TIMEOUT_SECONDS);
    const char* argv[] = {DIALOG_PROGRAM, "-center", "-title", "", "-buttons", buttons.c_str(),
                          "-default", "No", "-timeout", timeout.c_str(), FULLSCREEN_QUESTION, nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, DIALOG_PROGRAM, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == YES_STATUS;
}

}  // namespace

bool ask_fullscreen() {
    if (isatty(STDIN_FILENO)) return ask_on_terminal();
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && display[0] != '\0' && on_path(DIALOG_PROGRAM)) return ask_in_dialog();
    return false;
}

}  // namespace vorlank
