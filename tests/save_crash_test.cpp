// "save" survives a process killed at any moment while it is being rewritten: after
// every SIGKILL the file is one of the complete records, never a torn one. The player's
// permissions on the file and its directory decide whether it is replaced, rewritten in
// place or left alone, and a full disk leaves the old file and the game going.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/save.h"
#include "support/save_files.h"

namespace vorlank {
namespace {

using test::encoded;
using test::read_file;

constexpr uid_t NOBODY = 65534;

int entries_in(const std::filesystem::path& dir) {
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++entries;
    }
    return entries;
}

// insert_score on a record of the test's own rather than on save_data.
int32_t insert_score_into(SaveData& data, int32_t difficulty, int32_t score) {
    const SaveData kept = save_data;
    save_data = data;
    const int32_t row = insert_score(difficulty, score);
    data = save_data;
    save_data = kept;
    return row;
}

// Runs body in a child process and returns its exit status, or -1 if it did not exit.
// Under root the child first becomes an ordinary user, for whom permissions hold. What
// it prints on stderr is returned in said.
template <typename Body>
int as_player(Body body, std::string* said = nullptr) {
    int err[2];
    if (pipe(err) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(err[0]);
        dup2(err[1], STDERR_FILENO);
        alarm(20);  // a save that blocks must fail the test, not hang it
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(3);
        _exit(body());
    }
    close(err[1]);
    std::string text;
    char chunk[256];
    ssize_t got;
    while ((got = read(err[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
    close(err[0]);
    if (said != nullptr) *said = text;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SaveCrash : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorlank-save-crash-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        set_default_save(old_);
        save_data = old_;
        write_save();
        old_bytes_ = read_file(SAVE_PATH);
        ASSERT_EQ(old_bytes_, encoded(old_));
    }
    void TearDown() override {
        chmod(dir_.c_str(), 0700);
        std::filesystem::current_path(old_cwd_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, old_cwd_;
    SaveData old_{};
    std::vector<uint8_t> old_bytes_;
};

TEST_F(SaveCrash, KilledWritersLeaveOneCompleteRecord) {
    SaveData fresh = old_;
    fresh.cleared[0] = 1;
    fresh.high_scores[0][0] = 123456;
    for (int32_t i = 0; i < 256; ++i) fresh.reserved[i] = i * 7919;
    const std::vector<uint8_t> fresh_bytes = encoded(fresh);

    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> wait_us(0, 2000);
    constexpr int ROUNDS = 300;
    int torn = 0, kills = 0, ended_old = 0, ended_fresh = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Rewrites the file with the two records in turn until killed; says when the
            // first rewrite is done, so that every kill lands among rewrites.
            close(ready[0]);
            for (int i = 0;; ++i) {
                save_data = (i % 2 == 0) ? fresh : old_;
                write_save();
                if (i == 0 && write(ready[1], "r", 1) != 1) _exit(3);
            }
        }
        close(ready[1]);
        char signal_byte = 0;
        ASSERT_EQ(read(ready[0], &signal_byte, 1), 1);
        close(ready[0]);
        usleep(static_cast<useconds_t>(wait_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++kills;
        const std::vector<uint8_t> now = read_file(SAVE_PATH);
        if (now == old_bytes_) ++ended_old;
        else if (now == fresh_bytes) ++ended_fresh;
        else ++torn;
    }
    EXPECT_EQ(torn, 0) << "rounds that left a torn save";
    EXPECT_EQ(kills, ROUNDS);
    // Kills that only ever found one record would not show that the rewrite was cut.
    EXPECT_GT(ended_old, 0);
    EXPECT_GT(ended_fresh, 0);
    // Only "save" and perhaps the temporary of the last killed writer may be left (each
    // writer clears away those of the writers before it), and the game reads the
    // surviving record and clears the leftover with its next write.
    EXPECT_LE(entries_in(dir_), 2);
    load_save();
    const std::vector<uint8_t> loaded = encoded(save_data);
    EXPECT_TRUE(loaded == old_bytes_ || loaded == fresh_bytes);
    save_data = fresh;
    write_save();
    EXPECT_EQ(read_file(SAVE_PATH), fresh_bytes);
    EXPECT_EQ(entries_in(dir_), 1);
}

// What the player's permissions allow decides the fate of "save". Every case runs as
// an ordinary user who owns the directory and the file and has set their modes, since
// root, as CI runs, would ignore them.
TEST_F(SaveCrash, ThePlayersPermissionsDecide) {
    struct Case {
        const char* what;
        mode_t file_mode, dir_mode;
        bool written;     // the new record reaches the file
        bool in_place;    // ...as the same file, not a replacement
        bool unreadable;  // the game plays with the defaults and says so
    };
    const Case cases[] = {
        {"private file", 0600, 0700, true, false, false},
        {"shared file", 0644, 0755, true, false, false},
        {"group file", 0660, 0750, true, false, false},
        {"read-only file", 0444, 0700, false, false, false},
        {"unreadable file", 0000, 0700, false, false, true},
        {"write-only file", 0200, 0700, false, false, true},
        {"read-only directory, writable file", 0640, 0555, true, true, false},
        {"read-only directory and file", 0444, 0555, false, false, false},
        {"unreadable file in read-only directory", 0000, 0500, false, false, true},
    };
    SaveData old = old_;  // 90000, 80000 and cleared 1, 1, 0 as a player's save would be
    old.cleared[0] = old.cleared[1] = 1;
    old.high_scores[0][0] = 90000;
    old.high_scores[1][0] = 80000;
    // Bytes past the record, which a written file no longer carries, in place or replaced.
    std::vector<uint8_t> old_bytes = encoded(old);
    old_bytes.resize(old_bytes.size() + 100, 0x5A);
    SaveData fresh = old;
    ASSERT_EQ(insert_score_into(fresh, 0, 41750), 1);
    const std::vector<uint8_t> fresh_bytes = encoded(fresh);
    SaveData defaults{};
    set_default_save(defaults);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
        ASSERT_EQ(unlink(SAVE_PATH), 0);
        test::write_file(SAVE_PATH, old_bytes);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(dir_.c_str(), NOBODY, NOBODY), 0);
            ASSERT_EQ(chown(SAVE_PATH, NOBODY, NOBODY), 0);
        }
        struct stat before;
        ASSERT_EQ(stat(SAVE_PATH, &before), 0);

        std::string said;
        const int status = as_player(
            [&] {
                if (chmod(SAVE_PATH, c.file_mode) != 0 || chmod(".", c.dir_mode) != 0) return 5;
                load_save();
                if (std::memcmp(&save_data, c.unreadable ? &defaults : &old, sizeof old) != 0) return 6;
                if (insert_score(0, 41750) != (c.unreadable ? 0 : 1)) return 7;
                save_data = c.unreadable ? save_data : fresh;
                write_save();
                // A second write would let a replacement reuse the old inode number.
                if (!c.written) write_save();
                return 0;
            },
            &said);
        EXPECT_EQ(status, 0) << "the record in memory must be what was read, or the defaults";
        ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
        struct stat after;
        ASSERT_EQ(stat(SAVE_PATH, &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.file_mode) << "the player's permission bits are kept";
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_ino == before.st_ino, c.in_place || !c.written);
        ASSERT_EQ(chmod(SAVE_PATH, 0600), 0);
        EXPECT_EQ(read_file(SAVE_PATH), c.written ? fresh_bytes : old_bytes);
        EXPECT_EQ(entries_in(dir_), 1);
        // One line for a save left alone or not written, however often the write is tried.
        if (c.unreadable) {
            EXPECT_EQ(said, "save: Permission denied; playing with the default scores, the file is left as it is\n");
        } else if (!c.written) {
            EXPECT_EQ(said,
                      "save: not written: Permission denied; the new scores are kept and written at the next save\n");
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

// A directory the player may not write, with no save in it yet: nothing can be created,
// the player is told once, and the game plays on with its record.
TEST_F(SaveCrash, ReadOnlyDirectoryWithoutASaveIsSaidOnce) {
    ASSERT_EQ(unlink(SAVE_PATH), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir_.c_str(), NOBODY, NOBODY), 0);
    }
    std::string said;
    const int status = as_player(
        [] {
            if (chmod(".", 0555) != 0) return 5;
            load_save();
            if (insert_score(0, 50000) != 0) return 6;
            write_save();
            write_save();
            return save_data.high_scores[0][0] == 50000 ? 0 : 7;
        },
        &said);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "save: not written: Permission denied; the new scores are kept and written at the next save\n");
    ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
    EXPECT_EQ(entries_in(dir_), 0);
}

// The player is told once, the record stays in memory, and once there is room again the
// next save writes it.
TEST_F(SaveCrash, FullDiskKeepsTheOldFileAndTheNewRecord) {
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir_.c_str(), NOBODY, NOBODY), 0);
        ASSERT_EQ(chown(SAVE_PATH, NOBODY, NOBODY), 0);
    }
    std::string said;
    const int status = as_player(
        [this] {
            signal(SIGXFSZ, SIG_IGN);
            load_save();
            if (insert_score(2, 424242) != 0) return 4;
            // A file-size limit makes every write past it fail the way a full disk does.
            rlimit limit{100, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &limit);
            write_save();
            write_save();
            if (save_data.high_scores[2][0] != 424242) return 5;
            if (read_file(SAVE_PATH) != old_bytes_ || entries_in(dir_) != 1) return 6;
            limit.rlim_cur = RLIM_INFINITY;
            setrlimit(RLIMIT_FSIZE, &limit);
            write_save();
            return 0;
        },
        &said);
    EXPECT_EQ(status, 0) << "the game must go on when the save cannot be written";
    EXPECT_EQ(said, "save: not written: File too large; the new scores are kept and written at the next save\n");
    SaveData expected = old_;
    expected.high_scores[2][2] = expected.high_scores[2][1];
    expected.high_scores[2][1] = expected.high_scores[2][0];
    expected.high_scores[2][0] = 424242;
    EXPECT_EQ(read_file(SAVE_PATH), encoded(expected));
    EXPECT_EQ(entries_in(dir_), 1) << "the failed temporary file must be removed";
}

}  // namespace
}  // namespace vorlank
