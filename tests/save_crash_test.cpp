// "save" survives a process killed at any moment while it is being rewritten: after
// every SIGKILL the file is one of the complete records, never a torn one. A save that
// cannot be written (no permission, a full disk) leaves the old file and the game going.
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
#include <vector>

#include "core/save.h"
#include "support/files.h"

namespace vorlank {
namespace {

using test::read_file;

constexpr uid_t NOBODY = 65534;

std::vector<uint8_t> encoded(const SaveData& data) {
    std::vector<uint8_t> bytes(SAVE_FILE_SIZE);
    encode_save(data, bytes.data());
    return bytes;
}

int entries_in(const std::filesystem::path& dir) {
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++entries;
    }
    return entries;
}

// Runs body in a child process and returns its exit status, or -1 if it did not exit.
template <typename Body>
int in_child(Body body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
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
    // Only "save" and perhaps one abandoned temporary file may be left beside it, and
    // the game reads the surviving record and writes the next one over the leftover.
    EXPECT_LE(entries_in(dir_), 2);
    load_save();
    const std::vector<uint8_t> loaded = encoded(save_data);
    EXPECT_TRUE(loaded == old_bytes_ || loaded == fresh_bytes);
    save_data = fresh;
    write_save();
    EXPECT_EQ(read_file(SAVE_PATH), fresh_bytes);
    EXPECT_EQ(entries_in(dir_), 1);
}

TEST_F(SaveCrash, UnwritableDirectoryKeepsTheOldFile) {
    // Root ignores directory permissions, so the writer gives up root first.
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    const int status = in_child([] {
        if (geteuid() == 0 && setuid(NOBODY) != 0) return 3;
        save_data.high_scores[1][0] = 999;
        write_save();
        return save_data.high_scores[1][0] == 999 ? 0 : 4;  // the record in memory is kept
    });
    EXPECT_EQ(status, 0) << "the game must go on with its record when the save cannot be written";
    ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
    EXPECT_EQ(read_file(SAVE_PATH), old_bytes_);
    EXPECT_EQ(entries_in(dir_), 1);
}

TEST_F(SaveCrash, FullDiskKeepsTheOldFile) {
    // A file-size limit makes every write past it fail the way a full disk does.
    const int status = in_child([] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        save_data.high_scores[2][0] = 424242;
        write_save();
        return save_data.high_scores[2][0] == 424242 ? 0 : 4;
    });
    EXPECT_EQ(status, 0) << "the game must go on when the save cannot be written";
    EXPECT_EQ(read_file(SAVE_PATH), old_bytes_);
    EXPECT_EQ(entries_in(dir_), 1) << "the failed temporary file must be removed";
}

}  // namespace
}  // namespace vorlank
