// The save record, its file "save" and the tables of best scores.
// The file is 268 little-endian int32 in record order, read and written field by field.
// A save is never traded for less than it held: it is replaced atomically where its
// directory allows, rewritten in place where only the file is writable, and left alone
// when it could not be read or is not a plain file. A file of the wrong size is read
// for what it holds of the record (a short one fills it from its start, the rest zero)
// and written back as the record alone: the record has no header, so bytes past it are
// not the game's. Two games may share one save: each write is made under a lock on the
// save's directory and starts from the file's record when another game has changed it
// since this one last read or wrote it, so neither game's scores nor unlocks are lost.
#include "core/save.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "core/core_state.h"

namespace vorlank {

namespace {

constexpr int32_t RESERVED_FIELDS = 256;
constexpr int32_t CLEARED_FIELDS = DIFFICULTIES;
constexpr int32_t SAVE_FIELDS = SAVE_FILE_SIZE / 4;
constexpr int32_t DEFAULT_HIGH_SCORES[SCORE_ROWS] = {3000, 2000, 1000};
constexpr mode_t NEW_FILE_MODE = 0666;  // as fopen would create it, before the umask
constexpr int32_t MAX_LINK_DEPTH = 40;  // the kernel's own limit on symbolic links
constexpr int32_t TEMPORARY_NAME_TRIES = 100;
constexpr int32_t LOCK_WAIT_MS = 1000;  // far longer than another game's write takes
constexpr int32_t LOCK_RETRY_MS = 5;

// What this game knows of the file, kept beside the record the game plays with. It
// follows the file on disk, which a restored snapshot does not put back, so it stays out
// of the core's record.
struct SaveFileState {
    // Set by load_save when "save" exists but its record could not be read: writing the
    // defaults over it would lose the scores it may still hold.
    bool left_alone = false;
    bool known = false;   // the file was read or written by this game
    bool absent = false;  // ...and was then missing
    SaveData seen{};      // the file's record as last read or written
    // A write that failed part way may still have left its record in the file.
    bool attempted_known = false;
    SaveData attempted{};
    // Scores entered since the file was last read or written, the best three of each
    // difficulty (a worse one can never reach a table), to enter again into the record
    // of another game that wrote in between.
    int32_t pending[DIFFICULTIES][SCORE_ROWS] = {
        {INT32_MIN, INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MIN, INT32_MIN}};
    std::string said;  // the last write failure reported, so it is said once
    bool mode_refusal_said = false;
};
SaveFileState file_state;

// Field number k of the file layout: reserved, then cleared, then high_scores row-major.
template <typename Record>
auto& save_field(Record& data, int32_t k) {
    if (k < RESERVED_FIELDS) return data.reserved[k];
    k -= RESERVED_FIELDS;
    if (k < CLEARED_FIELDS) return data.cleared[k];
    k -= CLEARED_FIELDS;
    return data.high_scores[k / SCORE_ROWS][k % SCORE_ROWS];
}

bool write_all(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Reads up to size bytes; the count, or -1 on a read error.
ssize_t read_up_to(int fd, uint8_t* bytes, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that writing "save" really changes: symbolic links are followed, so a save
// kept in a synced folder behind a link gets the new scores. Empty for a link loop.
std::string resolve_save_target() {
    std::string path = SAVE_PATH;
    for (int32_t depth = 0; depth < MAX_LINK_DEPTH; ++depth) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        char link[4096];
        const ssize_t length = ::readlink(path.c_str(), link, sizeof link - 1);
        if (length <= 0) return std::string();
        link[length] = '\0';
        path = link[0] == '/' ? std::string(link) : directory_of(path) + "/" + link;
    }
    return std::string();
}

// Without this the rename itself may not survive a power cut; failing it loses nothing.
void sync_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool directory_refused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// A name beside the target that no file has yet: base.tmp-PID-N.
std::string temporary_name(const std::string& target, int32_t attempt) {
    return target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Digits up to the end of text or to stop; -1 if there are none or anything else.
long digits_before(const char*& text, char stop) {
    long value = 0;
    const char* start = text;
    while (*text >= '0' && *text <= '9' && value < 1000000000L) value = value * 10 + (*text++ - '0');
    if (text == start || *text != stop) return -1;
    if (*text != '\0') ++text;
    return value;
}

// A writer killed between naming its temporary and the rename leaves base.tmp-PID-N
// behind; once that process is gone the file is nobody's and is removed.
void remove_abandoned_temporaries(const std::string& target) {
    const std::string prefix = base_name(target) + ".tmp-";
    DIR* directory = ::opendir(directory_of(target).c_str());
    if (directory == nullptr) return;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        const char* rest = entry->d_name + prefix.size();
        const long pid = digits_before(rest, '-');
        if (pid <= 0 || digits_before(rest, '\0') < 0) continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
        }
    }
    ::closedir(directory);
}

// A file of its own in the target's directory, opened for writing. It is nameless
// where the file system allows (a killed writer then leaves nothing behind); otherwise
// it takes a fresh name, never one that exists. named is left empty for a nameless one.
int open_temporary(const std::string& target, std::string& named) {
    named.clear();
    const std::string directory = directory_of(target);
#ifdef O_TMPFILE
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, NEW_FILE_MODE);
    if (fd >= 0 || directory_refused(errno)) return fd;
#endif
    for (int32_t attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        const std::string name = temporary_name(target, attempt);
        const int named_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
        if (named_fd >= 0) {
            named = name;
            return named_fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Gives a nameless temporary a fresh name, so that it can be renamed over the target.
bool name_temporary(int fd, const std::string& target, std::string& named) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int32_t attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        const std::string name = temporary_name(target, attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            named = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

enum class Replace { DONE, FAILED, DIRECTORY_REFUSED };

// Says why a write failed, once for as long as the same reason stands.
void say_write_failed(const std::string& reason) {
    if (reason == file_state.said) return;
    file_state.said = reason;
    std::fprintf(stderr, "%s: not written: %s; the new scores are kept and written at the next save\n", SAVE_PATH,
                 reason.c_str());
}

// Records the first failure of a step: its errno, read before anything else can change it.
bool step(bool ok, int& error) {
    if (!ok && error == 0) error = errno != 0 ? errno : EIO;
    return ok;
}

// Writes a complete new file beside the target and renames it over the target: the old
// file stays whole until the new one is on disk. Any failure removes the temporary and
// leaves its errno in error.
Replace replace_save(const std::string& target, const struct stat* old, const uint8_t* bytes, int& error) {
    error = 0;
    std::string named;
    const int fd = open_temporary(target, named);
    if (fd < 0) {
        error = errno;
        return directory_refused(errno) ? Replace::DIRECTORY_REFUSED : Replace::FAILED;
    }
    if (old != nullptr) {
        // A file system that refuses modes (some shared or foreign ones do) still takes
        // the scores; the player learns that the file's mode was not kept.
        if (::fchmod(fd, old->st_mode & 07777) != 0 && !file_state.mode_refusal_said) {
            file_state.mode_refusal_said = true;
            std::fprintf(stderr, "%s: its permissions could not be kept: %s\n", SAVE_PATH, std::strerror(errno));
        }
        // Only root can hand the file back to its owner; anyone else owns it already, and
        // a refusal is no reason to lose the scores.
        const bool other_owner = old->st_uid != ::geteuid() || old->st_gid != ::getegid();
        if (other_owner && ::fchown(fd, old->st_uid, old->st_gid) != 0) errno = 0;
    }
    bool ok = step(write_all(fd, bytes, SAVE_FILE_SIZE), error);
    ok = ok && step(::fsync(fd) == 0, error);
    if (ok && named.empty()) ok = step(name_temporary(fd, target, named), error);
    ok = step(::close(fd) == 0, error) && ok;
    ok = ok && step(::rename(named.c_str(), target.c_str()) == 0, error);
    if (!ok) {
        if (!named.empty()) ::unlink(named.c_str());
        return Replace::FAILED;
    }
    remove_abandoned_temporaries(target);
    sync_directory(directory_of(target));
    return Replace::DONE;
}

// A directory that may not be changed, holding a save that may: the file becomes the
// record, as the plain "wb" write would leave it, and is synced. The errno of the first
// failure, or 0.
int rewrite_in_place(const std::string& target, const uint8_t* bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) error = EINVAL;
    if (error == 0 && step(write_all(fd, bytes, SAVE_FILE_SIZE), error) &&
        step(::ftruncate(fd, SAVE_FILE_SIZE) == 0, error))
        step(::fsync(fd) == 0, error);
    step(::close(fd) == 0, error);
    return error;
}

enum class Read { RECORD, ABSENT, NOT_REGULAR, FAILED };

// Reads the record of the file at path into data, which a short file fills from its
// start, the rest zero. Opened without blocking, so a FIFO or a device cannot stall the
// game before fstat has shown what it is. On failure errno says why.
Read read_record(const char* path, SaveData& data) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Read::ABSENT : Read::FAILED;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Read::NOT_REGULAR;
    }
    uint8_t bytes[SAVE_FILE_SIZE];
    const ssize_t got = read_up_to(fd, bytes, sizeof bytes);
    const int read_error = errno;
    ::close(fd);
    if (got < 0) {
        errno = read_error;
        return Read::FAILED;
    }
    data = SaveData{};
    decode_save(bytes, static_cast<size_t>(got), data);
    return Read::RECORD;
}

bool same_record(const SaveData& a, const SaveData& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Takes the record now in the file as what this game has seen, with nothing pending.
void file_holds(bool absent, const SaveData& record) {
    file_state.known = true;
    file_state.absent = absent;
    file_state.seen = record;
    file_state.attempted_known = false;
    for (auto& best : file_state.pending) std::fill(std::begin(best), std::end(best), INT32_MIN);
}

// The one rule of the tables: a score takes the first row whose score it beats.
int32_t enter_score(int32_t* scores, int32_t score) {
    int32_t row = 0;
    while (row < SCORE_ROWS && scores[row] >= score) ++row;
    if (row == SCORE_ROWS) return -1;
    for (int32_t below = SCORE_ROWS - 1; below > row; --below) scores[below] = scores[below - 1];
    scores[row] = score;
    return row;
}

// Kept as a table of its own: a score that misses it could never reach a merged table.
void note_pending(int32_t difficulty, int32_t score) { enter_score(file_state.pending[difficulty], score); }

// The record another game left in the file, with this game's scores entered since and
// its unlocks added: an unlock never goes back.
SaveData merged_with(const SaveData& file) {
    SaveData merged = file;
    for (int32_t d = 0; d < DIFFICULTIES; ++d) {
        for (const int32_t score : file_state.pending[d]) enter_score(merged.high_scores[d], score);
        if (merged.cleared[d] == 0) merged.cleared[d] = save_data.cleared[d];
    }
    return merged;
}

// Holds an exclusive lock on the save's directory while it lives; other games wait for it
// a while. A directory that cannot be opened (no read permission) or locked is written
// unlocked.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& directory) {
        fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        // Never blocks for good: a game stopped in the middle of its write must not
        // stop this one.
        for (int32_t waited = 0; waited < LOCK_WAIT_MS; waited += LOCK_RETRY_MS) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
            // A file system without locks (some network ones) is written unlocked, as before.
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            const timespec pause{0, LOCK_RETRY_MS * 1000000L};
            ::nanosleep(&pause, nullptr);
        }
        busy_ = true;
    }
    ~DirectoryLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    // Another game held the lock all the while.
    bool busy() const { return busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
};

// Plays on with the defaults in memory and keeps the file out of reach of write_save.
void leave_save_alone(const char* reason) {
    set_default_save(save_data);
    file_state.left_alone = true;
    std::fprintf(stderr, "%s: %s; playing with the default scores, the file is left as it is\n", SAVE_PATH, reason);
}

}  // namespace

void set_default_save(SaveData& data) {
    data = SaveData{};
    for (int32_t d = 0; d < DIFFICULTIES; ++d) {
        for (int32_t r = 0; r < SCORE_ROWS; ++r) data.high_scores[d][r] = DEFAULT_HIGH_SCORES[r];
    }
}

// Byte by byte, so a file cut inside a field fills its low bytes as a block read would.
void decode_save(const uint8_t* bytes, size_t size, SaveData& data) {
    if (bytes == nullptr) return;
    const size_t used = size < static_cast<size_t>(SAVE_FILE_SIZE) ? size : static_cast<size_t>(SAVE_FILE_SIZE);
    for (size_t offset = 0; offset < used; ++offset) {
        int32_t& field = save_field(data, static_cast<int32_t>(offset / 4));
        const uint32_t shift = 8 * static_cast<uint32_t>(offset % 4);
        const uint32_t value = (static_cast<uint32_t>(field) & ~(0xFFu << shift)) | (uint32_t{bytes[offset]} << shift);
        field = static_cast<int32_t>(value);
    }
}

void encode_save(const SaveData& data, uint8_t out[SAVE_FILE_SIZE]) {
    for (int32_t k = 0; k < SAVE_FIELDS; ++k) {
        const uint32_t value = static_cast<uint32_t>(save_field(data, k));
        for (int32_t b = 0; b < 4; ++b) out[k * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
    }
}

void load_save() {
    file_state = SaveFileState{};
    SaveData record;
    switch (read_record(SAVE_PATH, record)) {
        case Read::RECORD:
            save_data = record;
            file_holds(false, record);
            return;
        case Read::ABSENT:
            set_default_save(save_data);  // the first write creates it
            file_holds(true, save_data);
            return;
        case Read::NOT_REGULAR: leave_save_alone("not a regular file"); return;
        case Read::FAILED: leave_save_alone(std::strerror(errno)); return;
    }
}

// A "save" the player may not write (a read-only file), one that is not a regular file,
// or one load_save could not read is left as it is, and the game goes on with its record.
// A write that fails leaves the record in memory, with what is pending, for the next one.
void write_save() {
    if (file_state.left_alone) return;
    const std::string target = resolve_save_target();
    if (target.empty()) {
        say_write_failed("its links loop or run too deep");
        return;
    }
    const DirectoryLock lock(directory_of(target));
    if (lock.busy()) {
        say_write_failed("another game kept it locked");
        return;
    }
    SaveData current;
    const Read found = read_record(target.c_str(), current);
    if (found == Read::NOT_REGULAR) {
        say_write_failed("not a regular file");
        return;
    }
    // Another game wrote since this one last read or wrote the file: start from its
    // record. A file gone or unreadable has nothing to add.
    const bool changed_by_another = file_state.known && found == Read::RECORD &&
                                    (file_state.absent || !same_record(current, file_state.seen)) &&
                                    !(file_state.attempted_known && same_record(current, file_state.attempted));
    if (changed_by_another) save_data = merged_with(current);

    uint8_t bytes[SAVE_FILE_SIZE];
    encode_save(save_data, bytes);
    struct stat old;
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        say_write_failed(std::strerror(errno));
        return;
    }
    int error = 0;
    if (replace_save(target, exists ? &old : nullptr, bytes, error) == Replace::DIRECTORY_REFUSED && exists) {
        error = rewrite_in_place(target, bytes);
    }
    if (error != 0) {
        file_state.attempted_known = true;
        file_state.attempted = save_data;
        say_write_failed(std::strerror(error));
        return;
    }
    file_state.said.clear();
    file_holds(false, save_data);
}

int32_t insert_score(int32_t difficulty, int32_t score) {
    if (difficulty < 0 || difficulty >= DIFFICULTIES) return -1;
    note_pending(difficulty, score);
    return enter_score(save_data.high_scores[difficulty], score);
}

void forget_save_file() { file_state = SaveFileState{}; }

}  // namespace vorlank
