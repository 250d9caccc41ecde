// The stage decompiler: any valid image written as text that compiles back to its bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "stagefmt/stage_text.h"
#include "support/stages.h"

namespace vorlank {
namespace {

using test::bytes_of;
using test::round_trip;

// A valid image with random bytes everywhere the loader does not constrain.
StageData random_stage(uint32_t seed) {
    // The raw output of mt19937 is fixed by the C++ standard for a given seed, so a failing seed
    // can be replayed on any platform.
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(STAGE_FILE_SIZE);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    static StageData data;
    // Writes little-endian, low byte first. The cast to unsigned keeps the shifts free of sign
    // bits.
    auto put32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    put32(0, static_cast<int32_t>(rng() % 7));
    // The + 1 lets the count reach STAGE_EVENTS, so a full event table can occur as well as an
    // empty one.
    put32(16, static_cast<int32_t>(rng() % (STAGE_EVENTS + 1)));
    for (int32_t t = 0; t < FORMATION_TABLES; ++t)
        put32(STAGE_OFFSET_ENTRY_COUNTS + 4 * t, static_cast<int32_t>(rng() % (FORMATION_ENTRIES + 1)));
    EXPECT_TRUE(decode_stage(bytes.data(), bytes.size(), data));
    // Some events of every kind the game knows, with readable and raw params.
    const uint8_t kinds[] = {EVENT_OBJECT,      EVENT_ENEMY,      EVENT_SCROLL_LIMIT,
                             EVENT_AUTO_SCROLL, EVENT_CAMERA_PAN, EVENT_AUTO_SCROLL_HERE,
                             EVENT_FORMATION};
    // Every second event gets a known kind. Those between keep their random kind, which exercises
    // the raw form too.
    for (int32_t i = 0; i < data.event_count; i += 2) data.events[i].kind = kinds[rng() % 7];
    return data;
}

TEST(StageDecompileTest, ArbitraryValidImagesComeBackByteForByte) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        const StageData& data = random_stage(seed);
        EXPECT_EQ(round_trip(data), bytes_of(data)) << "seed " << seed;
    }
}

TEST(StageDecompileTest, EmptyAndSortedImagesNeedNoRawForms) {
    static StageData data;
    data = StageData{};
    EXPECT_EQ(round_trip(data), bytes_of(data));

    data.event_count = 3;
    // Params 20, 41 and 21 each have a readable spelling: 41, for instance, is 4 steps of 0.2 to
    // the right, so 0.8.
    data.events[0] = {0, 0, EVENT_SCROLL_LIMIT, 20, {0, 0}};
    data.events[1] = {10, 136, EVENT_AUTO_SCROLL, 41, {0, 0}};
    data.events[2] = {99, 136, EVENT_CAMERA_PAN, 21, {0, 0}};
    const std::string text = decompile_stage(data);
    EXPECT_NE(text.find("limit set left pending 0 0"), std::string::npos) << text;
    EXPECT_NE(text.find("autoscroll right 0.8 10 136"), std::string::npos) << text;
    EXPECT_NE(text.find("pan goal right 99 136"), std::string::npos) << text;
    EXPECT_EQ(text.find("keep-order"), std::string::npos) << text;
    // This search also matches inside "spare-event ", so it proves that the zeroed events beyond
    // the count are left out as well.
    EXPECT_EQ(text.find("event "), std::string::npos) << text;
}

}  // namespace
}  // namespace vorlank
