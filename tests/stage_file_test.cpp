// The binary stage image: byte layout, decoding and the loader's rejections.
#include "world/stage/stage_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/test_support.h"
#include "world/stage/script.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

// Scratch stage files: numbers no stage of the game uses, written under a data/ of the
// test's own, since other tests read the build's data/ at the same time.
std::string scratch_path(int32_t number) { return "data/stg_" + std::to_string(number); }

// Makes a private directory with an empty data/ the working directory for its lifetime.
class ScratchDataDir {
public:
    // Remembers the old working directory before anything changes it. The working directory
    // belongs to the whole process, so an instance has to live until the last load of its test.
    ScratchDataDir() : previous_(std::filesystem::current_path()) {
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/vorlank-stagefile-XXXXXX";
        if (mkdtemp(pattern) == nullptr) ADD_FAILURE() << "no scratch directory";
        dir_ = pattern;
        std::filesystem::create_directory(dir_ / "data");
        // Comes last because scratch_path is relative: from here on "data/stg_N" means a file in
        // the private directory.
        std::filesystem::current_path(dir_);
    }
    ~ScratchDataDir() {
        // Leaves the directory before deleting it, so that the process is never left standing in a
        // removed one.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path previous_, dir_;
};

// Builds the value from single bytes, so the layout is checked without the codec under test and
// regardless of the host's byte order. The top byte is cast to unsigned first because shifting it
// by 24 as an int could run into the sign bit.
int32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                (static_cast<uint32_t>(b[at + 3]) << 24));
}
// The cast to 16 bits restores the sign: the bytes FE FF make 65534, which becomes -2.
int16_t le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }
// Overwrites four bytes of an encoded image, lowest first. The value is shifted as unsigned, so -1
// is written as FF FF FF FF. The caller must make sure that at + 4 is within the vector.
void put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// A stage with a distinct value in every kind of field, including the unread bytes.
StageData marked_stage() {
    // Static to keep more than 21 KB off the stack. A static keeps its old contents between calls,
    // so it is cleared before it is filled, and the caller gets a copy.
    static StageData d;
    d = StageData{};
    d.object_texture_set = 6;
    d.background_style = -2;
    d.music_number = 3;
    d.time_limit = 0x01020304;
    d.event_count = 2;
    // The values show width and sign: 70000 does not fit in 16 bits, 250 in the next event is only
    // possible in an unsigned byte, and -7, 127 and -128 need a signed one.
    d.events[0] = {-5, 70000, 32, -7, {0xAB, 0xCD}};
    d.events[1] = {100, -1, 250, 127, {1, 2}};
    d.events[1023] = {9, 8, 7, -128, {6, 5}};  // beyond event_count, still part of the file
    std::memcpy(d.unread, "\x11\x22\x33\x44", 4);
    d.object_shapes[0] = {1, -2, 3, -4, 5, -6};
    d.object_shapes[255] = {-32768, 32767, 7, 8, 9, 10};
    d.object_anchors[0] = 18;
    d.object_anchors[255] = -123456;
    d.formation_entry_counts[7] = 64;
    d.formation_quotas[0] = -1;
    d.formation_pars[7] = 99;
    d.formation_entries[0][0] = {11, 12, 13, 14, 15};
    d.formation_entries[7][63] = {-1, -2, -3, -4, -5};
    return d;
}

std::vector<uint8_t> encoded(const StageData& d) {
    // encode_stage gets only a bare pointer and no size, so the buffer must have its full length
    // beforehand.
    std::vector<uint8_t> bytes(STAGE_FILE_SIZE);
    encode_stage(d, bytes.data());
    return bytes;
}

TEST(StageFileTest, EncodeWritesEveryFieldLittleEndianAtItsOffset) {
    // The offsets follow from the sizes: 20 bytes of header, 1024 events of 12 bytes up to 12308,
    // 4 unread bytes, 256 shapes of 12 bytes up to 15384, 256 anchors up to 16408, three arrays of
    // eight 32-bit numbers up to 16504, then 8 * 64 entries of 10 bytes, which end at 21624. First
    // and last elements are probed, so a wrong element size shows.
    const std::vector<uint8_t> b = encoded(marked_stage());
    EXPECT_EQ(le32(b, 0), 6);
    EXPECT_EQ(le32(b, 4), -2);
    EXPECT_EQ(le32(b, 8), 3);
    EXPECT_EQ(b[12], 0x04);  // little-endian: lowest byte first
    EXPECT_EQ(b[15], 0x01);
    EXPECT_EQ(le32(b, 16), 2);
    EXPECT_EQ(le32(b, 20), -5);
    EXPECT_EQ(le32(b, 24), 70000);
    EXPECT_EQ(b[28], 32);
    EXPECT_EQ(b[29], 0xF9);  // param -7 as a signed byte
    EXPECT_EQ(b[30], 0xAB);
    EXPECT_EQ(b[31], 0xCD);
    EXPECT_EQ(b[20 + 12 + 8], 250);
    EXPECT_EQ(b[20 + 12 + 9], 127);
    EXPECT_EQ(le32(b, 20 + 1023 * 12), 9);
    EXPECT_EQ(b[20 + 1023 * 12 + 9], 0x80);
    EXPECT_EQ(b[12308], 0x11);
    EXPECT_EQ(b[12311], 0x44);
    EXPECT_EQ(le16(b, 12312), 1);
    EXPECT_EQ(le16(b, 12314), -2);
    EXPECT_EQ(le16(b, 12322), -6);
    EXPECT_EQ(le16(b, 12312 + 255 * 12), -32768);
    EXPECT_EQ(le16(b, 15382), 10);
    EXPECT_EQ(le32(b, 15384), 18);
    EXPECT_EQ(le32(b, 16404), -123456);
    EXPECT_EQ(le32(b, 16408 + 28), 64);
    EXPECT_EQ(le32(b, 16440), -1);
    EXPECT_EQ(le32(b, 16472 + 28), 99);
    EXPECT_EQ(le16(b, 16504), 11);
    EXPECT_EQ(le16(b, 16512), 15);
    EXPECT_EQ(le16(b, 21614), -1);
    EXPECT_EQ(le16(b, 21622), -5);
}

TEST(StageFileTest, DecodeIsTheInverseOfEncodeByteForByte) {
    const std::vector<uint8_t> original = encoded(marked_stage());
    static StageData decoded;
    ASSERT_TRUE(decode_stage(original.data(), original.size(), decoded));
    // Single fields are checked before the round trip because decoding into the wrong members
    // could be undone by an encoder with the same mix-up.
    EXPECT_EQ(decoded.events[0].param, -7);
    EXPECT_EQ(decoded.events[1023].unread[1], 5);
    EXPECT_EQ(decoded.formation_entries[7][63].flags, -5);
    EXPECT_EQ(decoded.object_anchors[255], -123456);
    // Comparing bytes instead of members also covers the unread bytes and the event beyond
    // event_count.
    EXPECT_EQ(encoded(decoded), original);
}

// Files that would let a reader index outside the image are rejected, with one line on
// stderr that names the file and the reason.
struct Rejection {
    const char* name;
    // Each case has a number of its own, so its message does not depend on what the loader has
    // already told about another case's file.
    int32_t stage;  // the scratch file
    size_t size;
    size_t field;  // offset patched with value; SIZE_MAX for none
    int32_t value;
    const char* reason;
};

class StageLoadRejection : public ::testing::TestWithParam<Rejection> {};

TEST_P(StageLoadRejection, LeavesStageAndCursorUnchanged) {
    const ScratchDataDir scratch;
    test::reset_game_state();
    const Rejection& r = GetParam();
    std::vector<uint8_t> bytes = encoded(marked_stage());
    put32(bytes, 4 * 7 + 16408, 3);  // a valid count for table 7 unless patched below
    if (r.field != SIZE_MAX) put32(bytes, r.field, r.value);
    // Cutting to size has to follow the patches: put32 writes near offset 16436, which would be
    // outside the vector once it is shortened to nothing.
    bytes.resize(r.size, 0x5A);

    static StageData before;
    before = marked_stage();
    // The file holds music number 3, so 42 makes the stage in memory differ from it. A loader that
    // copied first and checked later would be noticed.
    before.music_number = 42;
    stage_data = before;
    // Any value but 0 will do, since a successful load sets the cursor to 0.
    script_cursor = 17;
    test::write_file(scratch_path(r.stage), bytes);

    testing::internal::CaptureStderr();
    EXPECT_EQ(load_stage(r.stage), 1);
    EXPECT_EQ(load_stage(r.stage), 1);  // the same fault again is not told again
    // The whole output is compared, so a second line from the second call would fail here.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              scratch_path(r.stage) + ": " + r.reason + "; the stage is not loaded\n");
    EXPECT_EQ(std::memcmp(&stage_data, &before, sizeof before), 0);
    EXPECT_EQ(script_cursor, 17);
    std::remove(scratch_path(r.stage).c_str());
}

// The bad values sit just outside each range, such as 1025 and -1 for 0..1024. For table 5 the
// count is at 16408 + 4 * 5 = 16428. The names become part of the test names, where gtest accepts
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, StageLoadRejection,
    ::testing::Values(
        Rejection{"Empty", 70, 0, SIZE_MAX, 0, "shorter than a stage (0 of 21624 bytes)"},
        Rejection{"OneByteShort", 71, STAGE_FILE_SIZE - 1, SIZE_MAX, 0, "shorter than a stage (21623 of 21624 bytes)"},
        Rejection{"EventCount1025", 73, STAGE_FILE_SIZE, 16, 1025, "event count 1025 is outside 0..1024"},
        Rejection{"EventCountNegative", 74, STAGE_FILE_SIZE, 16, -1, "event count -1 is outside 0..1024"},
        Rejection{"TextureSet7", 75, STAGE_FILE_SIZE, 0, 7, "object texture set 7 is outside 0..6"},
        Rejection{"TextureSetNegative", 76, STAGE_FILE_SIZE, 0, -1, "object texture set -1 is outside 0..6"},
        Rejection{"EntryCount65", 77, STAGE_FILE_SIZE, 16408 + 4 * 5, 65,
                  "formation table 5 has 65 entries, outside 0..64"},
        Rejection{"EntryCountNegative", 78, STAGE_FILE_SIZE, 16408, -1,
                  "formation table 0 has -1 entries, outside 0..64"}),
    [](const ::testing::TestParamInfo<Rejection>& info) { return std::string(info.param.name); });

TEST(StageFileTest, LoadAcceptsTheLimitsAndResetsTheCursor) {
    const ScratchDataDir scratch;
    test::reset_game_state();
    StageData d = marked_stage();
    // Puts the event count and one entry count at their highest and the texture set and another
    // entry count at their lowest. The highest texture set, 6, is loaded by the next test through
    // the unchanged marked stage.
    d.event_count = STAGE_EVENTS;
    d.object_texture_set = 0;
    d.formation_entry_counts[0] = 0;
    d.formation_entry_counts[7] = FORMATION_ENTRIES;
    const std::vector<uint8_t> bytes = encoded(d);
    constexpr int32_t SCRATCH = 79;
    test::write_file(scratch_path(SCRATCH), bytes);

    script_cursor = 300;
    EXPECT_EQ(load_stage(SCRATCH), 0);
    EXPECT_EQ(script_cursor, 0);
    EXPECT_EQ(encoded(stage_data), bytes);
    std::remove(scratch_path(SCRATCH).c_str());
}

// Bytes after the first 21624 are not the stage's: a longer file loads its start.
TEST(StageFileTest, LongerFileLoadsItsFirstStage) {
    const ScratchDataDir scratch;
    test::reset_game_state();
    const std::vector<uint8_t> stage = encoded(marked_stage());
    for (size_t extra : {size_t{1}, size_t{30000}}) {
        SCOPED_TRACE(extra);
        std::vector<uint8_t> bytes = stage;
        bytes.resize(stage.size() + extra, 0xEE);
        put32(bytes, STAGE_FILE_SIZE, 7);  // what a second, invalid stage would start with
        constexpr int32_t SCRATCH = 72;
        test::write_file(scratch_path(SCRATCH), bytes);
        // Cleared in each round, so the comparison below cannot succeed on what the previous round
        // loaded.
        stage_data = StageData{};
        script_cursor = 4;
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_stage(SCRATCH), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(encoded(stage_data), stage);
        EXPECT_EQ(script_cursor, 0);
        std::remove(scratch_path(SCRATCH).c_str());
    }
}

// A missing file is told once, and again only after the stage loaded in between.
TEST(StageFileTest, MissingFileChangesNothingAndIsToldOnce) {
    const ScratchDataDir scratch;
    test::reset_game_state();
    // Absent only for the first two loads; despite the name, the file is written further down to
    // show a successful load in between.
    constexpr int32_t NEVER_WRITTEN = 80;
    std::remove(scratch_path(NEVER_WRITTEN).c_str());
    stage_data.time_limit = 55;
    script_cursor = 9;
    // The text in brackets is the system's message for ENOENT, so the expected line depends on the
    // C library's English wording.
    const std::string told =
        scratch_path(NEVER_WRITTEN) + ": cannot be opened (No such file or directory); the stage is not loaded\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_stage(NEVER_WRITTEN), 1);
    EXPECT_EQ(load_stage(NEVER_WRITTEN), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), told);
    EXPECT_EQ(stage_data.time_limit, 55);
    EXPECT_EQ(script_cursor, 9);

    const std::vector<uint8_t> bytes = encoded(marked_stage());
    test::write_file(scratch_path(NEVER_WRITTEN), bytes);
    testing::internal::CaptureStderr();
    // This success makes the loader forget that it has told of the missing file. Without it, the
    // load after the removal would stay silent and the output would be empty.
    EXPECT_EQ(load_stage(NEVER_WRITTEN), 0);
    std::remove(scratch_path(NEVER_WRITTEN).c_str());
    EXPECT_EQ(load_stage(NEVER_WRITTEN), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), told);
}

TEST(StageFileTest, EveryStageOfTheGameLoadsByItsNumber) {
    // Tens are the difficulty and units the stage index. There is no scratch directory here: the
    // test reads the real data/ and must run where that exists.
    for (int32_t number : {0, 1, 2, 10, 11, 12, 20, 21, 22}) {
        test::reset_game_state();
        script_cursor = 5;
        // An impossible count, so the check for more than 0 below can only pass if the load has
        // filled it in.
        stage_data.event_count = -1;
        EXPECT_EQ(load_stage(number), 0) << "stage " << number;
        EXPECT_EQ(script_cursor, 0);
        EXPECT_GT(stage_data.event_count, 0) << "stage " << number;
        EXPECT_GE(stage_data.music_number, 1) << "stage " << number;
        char path[32];
        // The game's names have two digits, so stage 0 is stg_00. scratch_path does not pad, which
        // makes no difference for its numbers from 70 up.
        std::snprintf(path, sizeof path, "data/stg_%02d", number);
        const std::vector<uint8_t> bytes = test::read_file(path);
        ASSERT_EQ(bytes.size(), STAGE_FILE_SIZE) << path;
        // Comparing the struct directly with the file holds only while its members have the file's
        // order and sizes without padding, on a little-endian host. A member added to StageData
        // would break this. The size check above keeps the comparison within the vector.
        EXPECT_EQ(std::memcmp(&stage_data, bytes.data(), STAGE_FILE_SIZE), 0) << path;
    }
}

}  // namespace
}  // namespace vorlank
