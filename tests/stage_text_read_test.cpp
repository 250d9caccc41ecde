// The stage compiler: every readable form to its bytes, map rows, event order, and a
// message naming the file and line for every bad line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "stagefmt/stage_text.h"
#include "support/stages.h"
#include "world/enemies/enemy_types.h"

namespace vorlank {
namespace {

using test::compile_errors;
using test::compiled;

// The events are written with rising x, so sorting leaves them as listed and an event's index is
// its place in the source. The checks on events 1 and 17 rely on that: 1 is the first line with
// "unread", 17 the raw event.
TEST(StageTextTest, EveryReadableFormCompilesToItsEventBytes) {
    const CompiledStage& s = compiled(R"(
sheet 3
background 2
music 2
time 90
shape 1 ground 64 32 ground
shape 2 box 5 6 1 2 3 4
anchors box centre down-left12 7 up8 0 0 0 0
object box:1 10 20
object ground 30 40 unread 7 8
enemy gunner 50 60
enemy -3 51 60
formation wave 70 80
formation 9 71 80
limit set left now 100 0
limit set right pending 101 0
limit clear bottom now 102 256
limit clear top pending 103 0
autoscroll right 0.6 110 136
autoscroll left 0.4 111 136
autoscroll stop 112 0
autoscroll-here down 1 113 0
pan goal x 120 136
pan after-wave down 121 0
pan plain left 122 0
event 99 130 -5 -77 unread 1 2
table 4 wave
  quota 2
  par 3
  entry 0 walker 5 0 face-left leader
  entry 30 heart -1 -2 face-player follower
  entry 5 12 0 0 face-right 64
  spare 1 2 3 4 5
end
)");
    const StageData& d = s.data;
    EXPECT_EQ(d.object_texture_set, 3);
    EXPECT_EQ(d.background_style, 2);
    EXPECT_EQ(d.music_number, 2);
    EXPECT_EQ(d.time_limit, 90);
    EXPECT_EQ(d.object_shapes[2].sprite_w, 3);
    EXPECT_EQ(d.object_shapes[1].sprite_h, 64);
    // Shape 2 owns the eight anchor slots from index 2 * 8 = 16. Slot 0 is centre, and the next
    // three values land at 17, 18 and 19: down-left12 is stored as 18, the plain 7 as itself, up8
    // as 3.
    EXPECT_EQ(d.object_anchors[17], 18);
    EXPECT_EQ(d.object_anchors[18], 7);
    EXPECT_EQ(d.object_anchors[19], 3);
    struct Expected {
        int32_t x;
        uint8_t kind;
        int32_t param;
    };
    // Params are packed decimal codes. A limit adds left 0, right 1, top 2 or bottom 3, then 4 for
    // clear and 20 for pending, so clear top pending is 2 + 4 + 20 = 26. An auto-scroll counts
    // steps of 0.2 in its tens and names the direction in its last digit: right 0.6 is 31. A pan
    // has its kind in the tens: goal x is 21. An object is shape * 8 + slot: box:1 is 17.
    const Expected expected[] = {
        {10, EVENT_OBJECT, 17},       {30, EVENT_OBJECT, 8},
        {50, EVENT_ENEMY, 3},         {51, EVENT_ENEMY, -3},
        {70, EVENT_FORMATION, 4},     {71, EVENT_FORMATION, 9},
        {100, EVENT_SCROLL_LIMIT, 0}, {101, EVENT_SCROLL_LIMIT, 21},
        {102, EVENT_SCROLL_LIMIT, 7}, {103, EVENT_SCROLL_LIMIT, 26},
        {110, EVENT_AUTO_SCROLL, 31}, {111, EVENT_AUTO_SCROLL, 20},
        {112, EVENT_AUTO_SCROLL, 9},  {113, EVENT_AUTO_SCROLL_HERE, 53},
        {120, EVENT_CAMERA_PAN, 21},  {121, EVENT_CAMERA_PAN, 13},
        {122, EVENT_CAMERA_PAN, 0},   {130, 99, -77},
    };
    // The count must match before the loop, which runs to event_count and would otherwise index
    // past the end of expected.
    ASSERT_EQ(d.event_count, static_cast<int32_t>(std::size(expected)));
    for (int32_t i = 0; i < d.event_count; ++i) {
        EXPECT_EQ(d.events[i].x, expected[i].x) << "event " << i;
        EXPECT_EQ(d.events[i].kind, expected[i].kind) << "event " << i;
        EXPECT_EQ(d.events[i].param, expected[i].param) << "event " << i;
    }
    EXPECT_EQ(d.events[1].unread[0], 7);
    EXPECT_EQ(d.events[17].unread[1], 2);
    EXPECT_EQ(d.events[17].y, -5);
    EXPECT_EQ(d.formation_entry_counts[4], 3);
    EXPECT_EQ(d.formation_quotas[4], 2);
    EXPECT_EQ(d.formation_pars[4], 3);
    // face-left adds no bit of its own, so an entry marked face-left and leader holds the leader
    // flag alone.
    EXPECT_EQ(d.formation_entries[4][0].flags, ENTRY_LEADER);
    EXPECT_EQ(d.formation_entries[4][1].flags, ENTRY_FACE_PLAYER | ENTRY_FOLLOWER);
    EXPECT_EQ(d.formation_entries[4][1].enemy_type, 10);
    EXPECT_EQ(d.formation_entries[4][1].cell_x, -1);
    // A plain number among the flag words is merged with the named bits, so bits without a name
    // can still be written.
    EXPECT_EQ(d.formation_entries[4][2].flags, ENTRY_FACE_RIGHT | 64);
    EXPECT_EQ(d.formation_entries[4][3].flags, 5);  // spare: kept beyond the entry count
}

// Modders learn the enemy names from the stage guide: it lists every type's name in the
// order of the types, and each name reads as its type.
TEST(StageTextTest, TheGuideNamesEveryEnemyTypeAsItReads) {
    const std::string guide = test::read_text(test::STAGE_SOURCES / "README.md");
    const std::string opening = "enemy NAME X Y";
    // The names are cut from the prose between two fixed phrases. Rewording either phrase in the
    // guide fails the assert below, even when the list itself is right.
    const size_t from = guide.find(opening), to = guide.find(", or a number", from);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << "no enemy line in the guide";
    std::istringstream words(guide.substr(from + opening.size(), to - from - opening.size()));
    std::vector<std::string> listed, rows;
    // Reading word by word lets the list wrap over lines in the guide, but a comma between names
    // would become part of a name and fail the comparison.
    for (std::string word; words >> word;) listed.push_back(word);
    std::string text;
    for (int32_t type = ENEMY_TYPE_FIRST; type <= ENEMY_TYPE_LAST; ++type) {
        rows.push_back(enemy_type_row(type).name);
        // The type's number is written as the event's x. The loop at the end can then compare
        // param with x to prove that the name read as its number, and sorting by x keeps the types
        // in order.
        text += "enemy " + rows.back() + " " + std::to_string(type) + " 0\n";
    }
    EXPECT_EQ(listed, rows);
    const StageData& d = compiled(text).data;
    ASSERT_EQ(d.event_count, ENEMY_TYPES);
    for (int32_t i = 0; i < d.event_count; ++i) EXPECT_EQ(d.events[i].param, d.events[i].x) << rows[i];
}

// With cells of 32 x 16 from (1000, 100), the P in column 2 of row 0 has its corner at (1064,
// 100). Adding the platform's half size of 32 x 8 gives the centre (1096, 108). The first G, one
// row down, gives 1000 + 64 and 116 + 32, so (1064, 148).
TEST(StageTextTest, MapCellsMarkTopLeftCornersAndEventsSortStablyByX) {
    const CompiledStage& s = compiled(R"(
shape 1 ground 64 32 ground
shape 2 plat 32 8 platform
key G ground
key P plat
enemy brute-a 200 100
grid 32 16 1000 100
map ..P
map G...G
object plat 1064 0
)");
    const StageData& d = s.data;
    struct Expected {
        int32_t x, y, param, line;
    };
    // The ground of the map and the object line share x 1064: they keep their source order.
    const Expected expected[] = {
        {200, 100, 4, 6}, {1064, 148, 8, 9}, {1064, 0, 16, 10}, {1096, 108, 16, 8}, {1192, 148, 8, 9},
    };
    ASSERT_EQ(d.event_count, 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(d.events[i].x, expected[i].x) << "event " << i;
        EXPECT_EQ(d.events[i].y, expected[i].y) << "event " << i;
        EXPECT_EQ(d.events[i].param, expected[i].param) << "event " << i;
        EXPECT_EQ(s.event_lines[i], expected[i].line) << "event " << i;
    }
}

TEST(StageTextTest, KeepOrderLeavesEventsAsWritten) {
    // The raw form is kind, x, y, param. Without keep-order the event at x 10 would be sorted
    // ahead of the one at 50.
    const StageData& d = compiled("keep-order\nevent 1 50 0 1\nevent 1 10 0 2\n").data;
    ASSERT_EQ(d.event_count, 2);
    EXPECT_EQ(d.events[0].x, 50);
    EXPECT_EQ(d.events[1].x, 10);
}

struct BadSource {
    const char* text;
    const char* message;  // expected as a whole message
};

TEST(StageTextTest, ErrorsNameTheFileTheLineAndTheProblem) {
    // Each source holds a single mistake. Leading empty lines show that they are counted, and an
    // unclosed table is reported where it opens, not at the end of the text.
    const BadSource cases[] = {
        {"sheet 7", "t.stage:1: sheet 7 is outside 0..6"},
        {"\n\ntime soon", "t.stage:3: time must be a number, not \"soon\""},
        {"\nfly 1 2", "t.stage:2: unknown statement \"fly\""},
        {"object rock 1 2", "t.stage:1: unknown shape \"rock\""},
        {"shape 1 g 1 1 ground\nobject g:8 0 0", "t.stage:2: anchor slot 8 is outside 0..7"},
        {"shape 16 g 1 1 ground\nobject g 0 0", "t.stage:2: object type g = 128 cannot be placed (types are 1..127)"},
        {"shape 1 g 1 1 tile", "t.stage:1: unknown sheet piece \"tile\""},
        {"shape 1 g 1 1 ground\nshape 2 g 1 1 fill", "t.stage:2: shape name \"g\" is used twice"},
        {"enemy dragon 0 0", "t.stage:1: unknown enemy \"dragon\""},
        {"enemy walker 0", "t.stage:1: \"enemy\" takes 3 to 6 values, found 2"},
        {"enemy walker 0 0 spare 1 2",
         "t.stage:1: unexpected \"spare\" after the event (only \"unread A B\" may follow)"},
        {"enemy 200 0 0", "t.stage:1: enemy type 200 is outside -128..127"},
        {"object 1 4294967296 0", "t.stage:1: x 4294967296 is outside -2147483648..2147483647"},
        {"autoscroll right 0.5 0 0", "t.stage:1: speed 0.5 is not a multiple of 0.2"},
        {"autoscroll right 2.6 0 0", "t.stage:1: auto-scroll speed 2.6 is too fast (at most 2.4)"},
        {"autoscroll sideways 1 0 0",
         "t.stage:1: auto-scroll direction must be left, right, up, down or stop, not \"sideways\""},
        {"limit set middle now 0 0", "t.stage:1: limit side must be left, right, top or bottom, not \"middle\""},
        {"pan final x 0 0", "t.stage:1: pan must be plain, after-wave or goal, not \"final\""},
        {"map G", "t.stage:1: a map row needs a grid line before it"},
        {"grid 32 16 0 0\nmap ..Z", "t.stage:2: map character 'Z' in column 3 has no key"},
        {"\nformation ambush 0 0", "t.stage:2: unknown table \"ambush\""},
        {"table 8", "t.stage:1: table 8 is outside 0..7"},
        {"\ntable 1\n  entry 0 walker 0 0\n", "t.stage:2: table 1 has no \"end\""},
        {"table 1\nend\ntable 1\nend", "t.stage:3: table 1 is defined twice"},
        {"table 1\n  spare 0 0 0 0\n  entry 0 walker 0 0\nend",
         "t.stage:3: entries must come before the spare entries"},
        {"table 1\n  enemy walker 0 0\nend",
         "t.stage:2: \"enemy\" is not allowed inside a table (quota, par, entry, spare, end)"},
        {"event 1 0 0 1\nspare-event 0 0 0 0 0 0 0", "t.stage:2: spare event 0 lies inside the 1 used events"},
    };
    for (const BadSource& c : cases) {
        const std::vector<std::string> errors = compile_errors(c.text);
        // One mistake must give one message, with no follow-up errors. The fatal assert also keeps
        // errors[0] from being read out of an empty list.
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0], c.message) << c.text;
    }
}

TEST(StageTextTest, EveryBadLineIsReported) {
    const std::vector<std::string> errors = compile_errors("sheet 9\nmusic 1\nenemy ghost 0 0\n");
    ASSERT_EQ(errors.size(), 2u);
    // Calling rfind with position 0 tests for a prefix: the message must begin with this file and
    // line.
    EXPECT_EQ(errors[0].rfind("t.stage:1:", 0), 0u);
    EXPECT_EQ(errors[1].rfind("t.stage:3:", 0), 0u);
}

TEST(StageTextTest, TooManyEventsIsAnError) {
    std::string text;
    // The bound is inclusive on purpose: i runs from 0 to STAGE_EVENTS, which writes one event
    // more than fits.
    for (int32_t i = 0; i <= STAGE_EVENTS; ++i) text += "enemy walker " + std::to_string(i) + " 0\n";
    const std::vector<std::string> errors = compile_errors(text);
    ASSERT_EQ(errors.size(), 1u);
    // The limit concerns the whole stage, so the message names the file without a line.
    EXPECT_EQ(errors[0], "t.stage: 1025 events, a stage holds at most 1024");
}

}  // namespace
}  // namespace vorlank
