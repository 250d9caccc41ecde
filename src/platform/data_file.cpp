// Data files opened safely, and one word for each that cannot be used.
#include "platform/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorlank {

namespace {

constexpr size_t REPORTED_FILES = 64;  // more than the game has data files
constexpr size_t REPORTED_PATH_SIZE = 64;

struct Reported {
    char path[REPORTED_PATH_SIZE];
    char why[DATA_PROBLEM_SIZE];
};
// What has been told on stderr, kept out of the state records: a restored snapshot must
// not make the game say it again.
Reported reported[REPORTED_FILES];

void set_why(DataProblem& problem, const char* why) { std::snprintf(problem.why, sizeof problem.why, "%s", why); }

// The descriptor of the regular file at path, or -1 with the problem filled in.
int open_regular(const char* path, DataProblem& problem) {
    problem = DataProblem{};
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem.absent = errno == ENOENT;
        set_why(problem, std::strerror(errno));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        set_why(problem, "not a regular file");
        return -1;
    }
    return fd;
}

// The entry of path; an empty path finds a free entry.
Reported* find_reported(const char* path) {
    for (Reported& entry : reported)
        if (std::strcmp(entry.path, path) == 0) return &entry;
    return nullptr;
}

}  // namespace

std::FILE* open_data_file(const char* path, DataProblem& problem) {
    const int fd = open_regular(path, problem);
    if (fd < 0) return nullptr;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        set_why(problem, std::strerror(errno));
        ::close(fd);
    }
    return file;
}

bool data_file_usable(const char* path, DataProblem& problem) {
    const int fd = open_regular(path, problem);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void report_data_problem(const char* path, const DataProblem& problem, const char* consequence) {
    if (problem.absent || path[0] == '\0') return;
    Reported* entry = find_reported(path);
    if (entry != nullptr && std::strcmp(entry->why, problem.why) == 0) return;
    if (entry == nullptr) entry = find_reported("");
    if (entry != nullptr && std::strlen(path) < REPORTED_PATH_SIZE) {
        std::snprintf(entry->path, sizeof entry->path, "%s", path);
        std::snprintf(entry->why, sizeof entry->why, "%s", problem.why);
    }
    std::fprintf(stderr, "%s: %s; %s\n", path, problem.why, consequence);
}

void forget_data_problem(const char* path) {
    if (path[0] == '\0') return;
    if (Reported* entry = find_reported(path)) entry->path[0] = '\0';
}

void forget_data_problems() {
    for (Reported& entry : reported) entry.path[0] = '\0';
}

}  // namespace vorlank
