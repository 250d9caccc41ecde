// The save record's byte layout, loading with defaults and short files, the atomic
// replacement of "save", and the score table rule.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/save.h"
#include "support/files.h"
#include "support/test_support.h"

namespace vorlank {
namespace {

using test::read_file;
using test::write_file;

namespace fs = std::filesystem;

uint32_t le32(const std::vector<uint8_t>& bytes, size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// Every test runs in a directory of its own, since "save" is relative to it.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_game_state();
        previous = fs::current_path();
        dir = fs::path(::testing::TempDir()) / ("save_test_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    // Every entry of the directory but "save" itself.
    std::vector<std::string> strays() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().filename() != SAVE_PATH) names.push_back(e.path().filename().string());
        }
        return names;
    }
    fs::path previous, dir;
};

TEST_F(SaveTest, LayoutIsLittleEndianInRecordOrder) {
    SaveData data{};
    data.reserved[0] = 0x01020304;
    data.reserved[255] = -2;
    data.cleared[0] = 1;
    data.cleared[2] = 7;
    data.high_scores[0][0] = 0x7FFFFFFF;
    data.high_scores[1][2] = INT32_MIN;
    data.high_scores[2][1] = 123456789;
    std::vector<uint8_t> bytes(SAVE_FILE_SIZE);
    encode_save(data, bytes.data());
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(le32(bytes, 1020), 0xFFFFFFFEu);
    EXPECT_EQ(le32(bytes, 1024), 1u);
    EXPECT_EQ(le32(bytes, 1028), 0u);
    EXPECT_EQ(le32(bytes, 1032), 7u);
    EXPECT_EQ(le32(bytes, 1036), 0x7FFFFFFFu);           // difficulty 0, row 0
    EXPECT_EQ(le32(bytes, 1036 + 12 + 8), 0x80000000u);  // difficulty 1, row 2
    EXPECT_EQ(le32(bytes, 1036 + 24 + 4), 123456789u);   // difficulty 2, row 1

    SaveData decoded{};
    decode_save(bytes.data(), bytes.size(), decoded);
    std::vector<uint8_t> again(SAVE_FILE_SIZE);
    encode_save(decoded, again.data());
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(decoded.high_scores[1][2], INT32_MIN);
}

TEST_F(SaveTest, MissingFileGivesDefaultsAndTheFirstWriteCreatesIt) {
    save_data.cleared[1] = 5;
    load_save();
    for (int32_t d = 0; d < DIFFICULTIES; ++d) {
        EXPECT_EQ(save_data.cleared[d], 0);
        EXPECT_EQ(save_data.high_scores[d][0], 3000);
        EXPECT_EQ(save_data.high_scores[d][1], 2000);
        EXPECT_EQ(save_data.high_scores[d][2], 1000);
    }
    write_save();
    const std::vector<uint8_t> bytes = read_file(SAVE_PATH);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(SAVE_FILE_SIZE));
    for (size_t offset = 0; offset < 1036; offset += 4) EXPECT_EQ(le32(bytes, offset), 0u) << offset;
    EXPECT_EQ(le32(bytes, 1036 + 12 * 2 + 4 * 2), 1000u);
    EXPECT_TRUE(strays().empty());
}

TEST_F(SaveTest, WrittenRecordLoadsBackWhole) {
    set_default_save(save_data);
    save_data.reserved[17] = -99;  // kept although unused
    save_data.cleared[2] = 1;
    save_data.high_scores[2][0] = 55555;
    const SaveData written = save_data;
    write_save();
    save_data = SaveData{};
    load_save();
    EXPECT_EQ(save_data.reserved[17], -99);
    EXPECT_EQ(save_data.cleared[2], 1);
    EXPECT_EQ(save_data.high_scores[2][0], 55555);
    EXPECT_EQ(save_data.high_scores[0][1], written.high_scores[0][1]);

    // Bytes past the record are ignored.
    std::vector<uint8_t> longer = read_file(SAVE_PATH);
    longer.resize(SAVE_FILE_SIZE + 8, 0xAB);
    write_file(SAVE_PATH, longer);
    save_data = SaveData{};
    load_save();
    EXPECT_EQ(save_data.high_scores[2][2], written.high_scores[2][2]);
}

// A short file fills the record from its start; the rest is zero, not the defaults.
TEST_F(SaveTest, ShortFileFillsFromItsStartAndLeavesZeros) {
    std::vector<uint8_t> bytes(SAVE_FILE_SIZE);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t length : {size_t{0}, size_t{1030}, size_t{1071}}) {
        SCOPED_TRACE(length);
        write_file(SAVE_PATH, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        set_default_save(save_data);
        save_data.reserved[3] = 1234;
        load_save();
        std::vector<uint8_t> loaded(SAVE_FILE_SIZE);
        encode_save(save_data, loaded.data());
        for (size_t i = 0; i < loaded.size(); ++i) {
            ASSERT_EQ(loaded[i], i < length ? bytes[i] : 0) << "byte " << i;
        }
    }
}

TEST_F(SaveTest, DecodeOfAShortBufferLeavesTheRestOfTheRecord) {
    SaveData data{};
    set_default_save(data);
    const uint8_t bytes[6] = {1, 0, 0, 0, 0x22, 0x11};
    decode_save(bytes, sizeof bytes, data);
    EXPECT_EQ(data.reserved[0], 1);
    EXPECT_EQ(data.reserved[1], 0x1122);
    EXPECT_EQ(data.high_scores[0][0], 3000);
}

TEST_F(SaveTest, FailedReplacementKeepsTheOldFileAndLeavesNoTemporary) {
    set_default_save(save_data);
    write_save();
    const std::vector<uint8_t> old_bytes = read_file(SAVE_PATH);
    ASSERT_EQ(old_bytes.size(), static_cast<size_t>(SAVE_FILE_SIZE));
    save_data.high_scores[0][0] = 999999;

    // The temporary cannot be created: its name is taken by a directory.
    fs::create_directory("save.tmp");
    write_save();
    EXPECT_EQ(read_file(SAVE_PATH), old_bytes);
    fs::remove("save.tmp");

    // The rename cannot replace "save" (a non-empty directory here).
    fs::remove(SAVE_PATH);
    fs::create_directories(fs::path(SAVE_PATH) / "inside");
    write_save();
    EXPECT_TRUE(fs::is_directory(SAVE_PATH));
    EXPECT_TRUE(strays().empty());
    fs::remove_all(SAVE_PATH);
}

TEST_F(SaveTest, ReadOnlyDirectoryKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: directory permissions do not apply";
    set_default_save(save_data);
    write_save();
    const std::vector<uint8_t> old_bytes = read_file(SAVE_PATH);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    save_data.high_scores[0][0] = 999999;
    write_save();
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(read_file(SAVE_PATH), old_bytes);
    EXPECT_TRUE(strays().empty());
}

TEST_F(SaveTest, InsertScoreRanksBelowEqualScores) {
    struct Case {
        int32_t difficulty, score, row;
        int32_t table[3];
    };
    const Case cases[] = {
        {0, 2500, 1, {3000, 2500, 2000}},
        {0, 2000, 2, {3000, 2000, 2000}},
        {0, 1000, -1, {3000, 2000, 1000}},
        {0, 3000, 1, {3000, 3000, 2000}},
        {0, 3001, 0, {3001, 3000, 2000}},
        {0, INT32_MIN, -1, {3000, 2000, 1000}},
        {1, 99999999, 0, {99999999, 3000, 2000}},
        {2, 1001, 2, {3000, 2000, 1001}},
        {-1, 5000, -1, {3000, 2000, 1000}},  // no such table: nothing changes
        {3, 5000, -1, {3000, 2000, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", score " << c.score);
        set_default_save(save_data);
        EXPECT_EQ(insert_score(c.difficulty, c.score), c.row);
        const int32_t shown = c.difficulty >= 0 && c.difficulty < DIFFICULTIES ? c.difficulty : 0;
        for (int32_t d = 0; d < DIFFICULTIES; ++d) {
            for (int32_t r = 0; r < SCORE_ROWS; ++r) {
                const int32_t expected = d == shown ? c.table[r] : 3000 - 1000 * r;
                EXPECT_EQ(save_data.high_scores[d][r], expected) << "table " << d << " row " << r;
            }
        }
    }
}

}  // namespace
}  // namespace vorlank
