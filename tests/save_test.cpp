// The save record's byte layout, loading with defaults, short and long files, what is
// written through links and beside other files, saves that are not files, and the score
// table rule. The permission cases run as an ordinary user in save_crash_test.
#include "core/save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "support/files.h"
#include "support/test_support.h"

namespace vorlank {
namespace {

using test::read_file;
using test::write_file;

namespace fs = std::filesystem;

uint32_t le32(const std::vector<uint8_t>& bytes, size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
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

    // Bytes past the record are ignored when reading; the file written back is the
    // record alone, as the game's file always is.
    std::vector<uint8_t> longer = read_file(SAVE_PATH);
    longer.resize(SAVE_FILE_SIZE + 70000, 0xAB);
    write_file(SAVE_PATH, longer);
    save_data = SaveData{};
    load_save();
    EXPECT_EQ(save_data.high_scores[2][2], written.high_scores[2][2]);
    save_data.high_scores[2][0] = 66666;
    write_save();
    const std::vector<uint8_t> rewritten = read_file(SAVE_PATH);
    ASSERT_EQ(rewritten.size(), static_cast<size_t>(SAVE_FILE_SIZE));
    EXPECT_EQ(le32(rewritten, 1036 + 24), 66666u);
    EXPECT_TRUE(std::equal(rewritten.begin(), rewritten.begin() + 1024, longer.begin()));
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

// The temporary takes a name no file has: nothing of the player's beside "save" is
// overwritten, and a temporary abandoned by a writer that is gone is cleared away.
TEST_F(SaveTest, TemporaryNamesNeverTakeAnExistingFile) {
    const std::string own_pid = std::to_string(::getpid());
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::vector<uint8_t> mine = {'k', 'e', 'e', 'p'};
    const std::vector<std::string> kept = {"save.tmp", "save.tmp-" + own_pid + "-0", "save.tmp-" + own_pid + "-1",
                                           "save.tmp-x-1", "save.tmp-" + std::to_string(gone)};
    for (const std::string& name : kept) write_file(name, mine);
    const std::string abandoned = "save.tmp-" + std::to_string(gone) + "-0";
    write_file(abandoned, mine);

    set_default_save(save_data);
    save_data.high_scores[0][0] = 999999;
    write_save();
    SaveData loaded{};
    const std::vector<uint8_t> bytes = read_file(SAVE_PATH);
    decode_save(bytes.data(), bytes.size(), loaded);
    EXPECT_EQ(loaded.high_scores[0][0], 999999);
    for (const std::string& name : kept) EXPECT_EQ(read_file(name), mine) << name;
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_EQ(strays().size(), kept.size());
}

// A "save" that is not a regular file is neither read (a FIFO would block start-up)
// nor replaced: the game plays with the defaults and says so once.
TEST_F(SaveTest, SaveThatIsNotARegularFileIsLeftAlone) {
    struct Case {
        const char* what;
        void (*make)();
        fs::file_type type;
    };
    const Case cases[] = {
        {"fifo", [] { ASSERT_EQ(::mkfifo(SAVE_PATH, 0644), 0); }, fs::file_type::fifo},
        {"directory", [] { fs::create_directories(fs::path(SAVE_PATH) / "inside"); }, fs::file_type::directory},
        {"empty directory", [] { fs::create_directory(SAVE_PATH); }, fs::file_type::directory},
        {"link to a device", [] { fs::create_symlink("/dev/null", SAVE_PATH); }, fs::file_type::character},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        save_data.high_scores[1][1] = 12;
        testing::internal::CaptureStderr();
        load_save();
        save_data.cleared[0] = 1;
        write_save();
        write_save();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "save: not a regular file; playing with the default scores, the file is left as it is\n");
        EXPECT_EQ(save_data.high_scores[1][1], 2000);
        EXPECT_EQ(fs::status(SAVE_PATH).type(), c.type);
        EXPECT_TRUE(strays().empty());
        fs::remove_all(SAVE_PATH);
    }
}

// Players keep the save in a synced folder behind a link: the link stays, and the
// file it leads to (through further links, or not yet existing) gets the new record.
TEST_F(SaveTest, SymlinkedSaveReplacesItsTarget) {
    fs::create_directories("synced/deeper");
    struct Case {
        const char* what;
        const char* link;  // what "save" points to
        const char* hop;   // a second link on the way, or none
        const char* hop_to;
        const char* target;  // the file that holds the record
        bool exists;
    };
    const Case cases[] = {
        {"relative", "synced/save.dat", nullptr, nullptr, "synced/save.dat", true},
        {"absolute", "ABSOLUTE", nullptr, nullptr, "synced/save.dat", true},
        {"two links", "synced/link", "synced/link", "deeper/save.dat", "synced/deeper/save.dat", true},
        {"dangling", "synced/new.dat", nullptr, nullptr, "synced/new.dat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> old_bytes(SAVE_FILE_SIZE, 0);
        old_bytes[1036] = 0x90;  // a first EASY score of 400
        old_bytes[1037] = 0x01;
        if (c.exists) write_file(c.target, old_bytes);
        ::chmod(c.target, 0640);
        const std::string link = std::string(c.link) == "ABSOLUTE" ? (dir / c.target).string() : c.link;
        fs::create_symlink(link, SAVE_PATH);
        if (c.hop != nullptr) fs::create_symlink(c.hop_to, c.hop);

        load_save();
        EXPECT_EQ(save_data.high_scores[0][0], c.exists ? 400 : 3000);
        EXPECT_EQ(insert_score(0, 41750), 0);
        write_save();
        EXPECT_TRUE(fs::is_symlink(SAVE_PATH));
        if (c.hop != nullptr) {
            EXPECT_TRUE(fs::is_symlink(c.hop));
        }
        const std::vector<uint8_t> now = read_file(c.target);
        ASSERT_EQ(now.size(), static_cast<size_t>(SAVE_FILE_SIZE));
        EXPECT_EQ(le32(now, 1036), 41750u);
        if (c.exists) {
            EXPECT_EQ(fs::status(c.target).permissions() & fs::perms::all, fs::perms(0640));
        }
        EXPECT_EQ(strays(), std::vector<std::string>{"synced"});
        for (const auto& e : fs::recursive_directory_iterator("synced")) {
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
        }
        fs::remove(SAVE_PATH);
        fs::remove_all("synced");
        fs::create_directories("synced/deeper");
    }
}

TEST_F(SaveTest, InsertScoreRanksBelowEqualScores) {
    struct Case {
        int32_t difficulty, score, row;
        int32_t table[3];
    };
    const Case cases[] = {
        {0, 2500, 1, {3000, 2500, 2000}},         {0, 2000, 2, {3000, 2000, 2000}},
        {0, 1000, -1, {3000, 2000, 1000}},        {0, 3000, 1, {3000, 3000, 2000}},
        {0, 3001, 0, {3001, 3000, 2000}},         {0, INT32_MIN, -1, {3000, 2000, 1000}},
        {1, 99999999, 0, {99999999, 3000, 2000}}, {2, 1001, 2, {3000, 2000, 1001}},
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
