// "save" survives a process killed at any moment while it is being rewritten: after
// every SIGKILL the file is one of the complete records, never a torn one.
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
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "shell/save.h"

namespace vorlank {
namespace {

std::vector<uint8_t> encoded(const SaveData& data) {
    std::vector<uint8_t> bytes(SAVE_FILE_SIZE);
    encode_save(data, bytes.data());
    return bytes;
}

std::vector<uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SaveCrash : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorlank-save-crash-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_cwd_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, old_cwd_;
};

TEST_F(SaveCrash, KilledWritersLeaveOneCompleteRecord) {
    SaveData first{}, second{};
    set_default_save(first);
    set_default_save(second);
    second.cleared[0] = 1;
    second.high_scores[0][0] = 123456;
    for (int32_t i = 0; i < 256; ++i) second.reserved[i] = i * 7919;
    const std::vector<uint8_t> first_bytes = encoded(first), second_bytes = encoded(second);

    save_data = first;
    write_save();
    ASSERT_EQ(read_file(SAVE_PATH), first_bytes);

    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> wait_us(0, 3000);
    constexpr int ROUNDS = 300;
    int torn = 0, kills = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {  // rewrite the file with the two records in turn until killed
                save_data = (i % 2 == 0) ? second : first;
                write_save();
            }
        }
        usleep(static_cast<useconds_t>(wait_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) ++kills;
        const std::vector<uint8_t> now = read_file(SAVE_PATH);
        if (now != first_bytes && now != second_bytes) ++torn;
    }
    EXPECT_EQ(torn, 0) << "rounds that left a torn save";
    EXPECT_EQ(kills, ROUNDS);
    // Only "save" and perhaps one abandoned temporary file may be left beside it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        (void)entry;
        ++entries;
    }
    EXPECT_LE(entries, 2);
}

TEST_F(SaveCrash, UnwritableDirectoryKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
    SaveData data{};
    set_default_save(data);
    save_data = data;
    write_save();
    const std::vector<uint8_t> before = read_file(SAVE_PATH);
    chmod(dir_.c_str(), 0555);
    save_data.high_scores[1][0] = 999;
    write_save();
    chmod(dir_.c_str(), 0755);
    EXPECT_EQ(read_file(SAVE_PATH), before);
}

TEST_F(SaveCrash, FullDiskKeepsTheOldFile) {
    // A file-size limit makes every write past it fail the way a full disk does.
    SaveData data{};
    set_default_save(data);
    save_data = data;
    write_save();
    const std::vector<uint8_t> before = read_file(SAVE_PATH);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        save_data.high_scores[2][0] = 424242;
        write_save();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the game must go on when the save cannot be written";
    EXPECT_EQ(read_file(SAVE_PATH), before);
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "the failed temporary file must be removed";
}

}  // namespace
}  // namespace vorlank
