// The start-up question, put where someone can answer it: on the terminal the game was
// started from, else in a small X dialog, else nowhere (the answer is then No at once).
#include "platform/ask.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace vorlank {

namespace {

// A question nobody answers must not keep the game from starting.
constexpr int ANSWER_TIMEOUT_SECONDS = 60;
constexpr int YES_STATUS = 10;  // xmessage exits with the chosen button's value
constexpr const char* DIALOG_PROGRAM = "xmessage";
constexpr size_t ANSWER_BUFFER = 64;
constexpr const char* FALLBACK_LOCALE = "LC_ALL=C.UTF-8";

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

bool names_utf8(const char* locale) {
    if (locale == nullptr) return false;
    std::string name(locale);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
}

// The question is UTF-8: the dialog draws it only under a UTF-8 locale, so one is
// given to it when the player's own locale is not.
std::vector<std::string> dialog_environment() {
    const char* ctype = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            ctype = value;
            break;
        }
    }
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!names_utf8(ctype) && std::strncmp(*entry, "LC_ALL=", 7) == 0) continue;
        variables.emplace_back(*entry);
    }
    if (!names_utf8(ctype)) variables.emplace_back(FALLBACK_LOCALE);
    return variables;
}

// Runs the dialog without a shell: the question is one argument, never parsed.
bool ask_in_dialog() {
    const std::string buttons = "Yes:" + std::to_string(YES_STATUS) + ",No:" + std::to_string(YES_STATUS + 1);
    const std::string timeout = std::to_string(ANSWER_TIMEOUT_SECONDS);
    const char* argv[] = {DIALOG_PROGRAM, "-xrm", "*international: true", "-center", "-title", "",
                          "-buttons", buttons.c_str(), "-default", "No", "-timeout", timeout.c_str(),
                          FULLSCREEN_QUESTION, nullptr};
    const std::vector<std::string> variables = dialog_environment();
    std::vector<char*> envp;
    for (const std::string& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, DIALOG_PROGRAM, nullptr, nullptr, const_cast<char* const*>(argv), envp.data()) != 0) {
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
