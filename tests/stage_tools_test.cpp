// The stage source format, its compiler and decompiler, the checker, and the nine stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../tools/artgen/sheet_table.h"
#include "stagefmt/stage_survey.h"
#include "stagefmt/stage_text.h"

namespace vorlank {
namespace {

// Built from this source's own path, two levels up and then down into assets. The paths "data/"
// and "tools/" used further down are relative to the working directory instead, so the tests must
// run where both exist.
const std::filesystem::path STAGE_SOURCES =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "assets" / "stages";
// The tens digit is the difficulty and the units digit the stage within its run, as run_content()
// computes them: 21 is the second stage of difficulty 2.
const int32_t STAGE_NUMBERS[] = {0, 1, 2, 10, 11, 12, 20, 21, 22};

std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are on disk, which the comparison with built stages
    // needs. A file that cannot be opened gives an empty string, so callers notice it through
    // their own comparison.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string stage_name(int32_t number) {
    char name[16];
    // The number is padded to two digits: 0 gives stg_00 and 12 gives stg_12.
    std::snprintf(name, sizeof name, "stg_%02d", number);
    return name;
}

std::vector<uint8_t> bytes_of(const StageData& data) {
    // The buffer must have the full file size before encode_stage writes through the bare pointer.
    std::vector<uint8_t> bytes(STAGE_FILE_SIZE);
    encode_stage(data, bytes.data());
    return bytes;
}

// Compiles or fails the test with the compiler's messages.
CompiledStage& compiled(const std::string& text, const std::string& file = "t.stage") {
    // One static stage serves all calls, and the caller gets a reference to it. The next call
    // overwrites it, so a test must take what it needs from one stage before compiling another.
    static CompiledStage stage;
    std::vector<std::string> errors;
    const bool ok = compile_stage_text(text, file, stage, errors);
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    // A failed expectation does not stop the test. The caller goes on with whatever the stage then
    // holds, so the first failure printed is the one to read.
    EXPECT_TRUE(ok) << all;
    return stage;
}

std::vector<std::string> compile_errors(const std::string& text) {
    // This stage is separate from the one in compiled(), so asking for errors leaves a reference
    // obtained there intact.
    static CompiledStage stage;
    std::vector<std::string> errors;
    EXPECT_FALSE(compile_stage_text(text, "t.stage", stage, errors));
    return errors;
}

std::vector<uint8_t> round_trip(const StageData& data) {
    // The text has to be complete before compiled() runs, because data may itself be the static
    // stage that compiled() overwrites. The tests of the nine stages call it that way.
    const std::string text = decompile_stage(data);
    return bytes_of(compiled(text, "decompiled.stage").data);
}

// ---- The compiler ----

TEST(StageTextTest, EveryReadableFormCompilesToItsEventBytes) {
    // The source covers names and numbers side by side, such as gunner and -3 for enemies or wave
    // and 9 for formations. The compiler takes numbers that check_stage() would refuse, since
    // judging them is the checker's part.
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
    // Four numbers in place of a piece name are the sprite's u, v, w and h, so 1 2 3 4 gives a
    // width of 3. The named piece "ground" brings its own height of 64.
    EXPECT_EQ(d.object_shapes[2].sprite_w, 3);
    EXPECT_EQ(d.object_shapes[1].sprite_h, 64);
    // The index is shape * 8 + slot. The anchors of box start at 16, and the second value in its
    // list is slot 1, index 17.
    EXPECT_EQ(d.object_anchors[17], 18);
    EXPECT_EQ(d.object_anchors[18], 7);
    EXPECT_EQ(d.object_anchors[19], 3);
    struct Expected {
        int32_t x;
        uint8_t kind;
        int32_t param;
    };
    // The readable words fold into one number. For limits, bottom is 3 and clear adds 4, giving 7;
    // right is 1 and pending adds 20, giving 21. For auto-scrolls, down at 1 px/frame is 5 steps
    // of 0.2 and direction 3, giving 53, and stop is 9. For pans, after-wave adds 10 to down's 3,
    // giving 13.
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
    // This is fatal because the loop below uses the compiled count to index the expected rows.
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
    EXPECT_EQ(d.formation_entries[4][0].flags, ENTRY_LEADER);
    EXPECT_EQ(d.formation_entries[4][1].flags, ENTRY_FACE_PLAYER | ENTRY_FOLLOWER);
    EXPECT_EQ(d.formation_entries[4][1].enemy_type, 10);
    EXPECT_EQ(d.formation_entries[4][1].cell_x, -1);
    EXPECT_EQ(d.formation_entries[4][2].flags, ENTRY_FACE_RIGHT | 64);
    EXPECT_EQ(d.formation_entries[4][3].flags, 5);  // spare: kept beyond the entry count
}

TEST(StageTextTest, MapCellsMarkTopLeftCornersAndEventsSortStablyByX) {
    // A map character marks the corner of a shape, while an event stores its centre, so the
    // compiler adds the half size. The second G is in column 4 of row 1: x is 1000 + 4 * 32 + 64 =
    // 1192 and y is 100 + 16 + 32 = 148.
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
    // The numbers sit just past a limit where there is one: sheet 7 after 6, slot 8 after 7, table
    // 8 after 7. Shape 16 gives type 16 * 8 = 128, one above the largest type. The x of 4294967296
    // is 2 to the 32nd, which would turn into 0 if it were cut to 32 bits.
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
        // Exactly one message is expected, so a bad line must not set off further errors about
        // names or tables that depend on it.
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0], c.message) << c.text;
    }
}

TEST(StageTextTest, EveryBadLineIsReported) {
    const std::vector<std::string> errors = compile_errors("sheet 9\nmusic 1\nenemy ghost 0 0\n");
    // The two errors are independent of each other and frame a valid line; both must come from a
    // single run.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("t.stage:1:", 0), 0u);
    EXPECT_EQ(errors[1].rfind("t.stage:3:", 0), 0u);
}

TEST(StageTextTest, TooManyEventsIsAnError) {
    std::string text;
    // Writes STAGE_EVENTS + 1 events, the smallest number that cannot fit.
    for (int32_t i = 0; i <= STAGE_EVENTS; ++i) text += "enemy walker " + std::to_string(i) + " 0\n";
    const std::vector<std::string> errors = compile_errors(text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "t.stage: 1025 events, a stage holds at most 1024");
}

// ---- The decompiler ----

// A valid image with random bytes everywhere the loader does not constrain.
StageData random_stage(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(STAGE_FILE_SIZE);
    // Starting from noise fills the fields the game never reads too. The fields with a legal range
    // are then overwritten before decoding.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    static StageData data;
    auto put32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    // The sheet is stored at offset 0 and must be 0..6; the event count is at offset 16.
    put32(0, static_cast<int32_t>(rng() % 7));
    put32(16, static_cast<int32_t>(rng() % (STAGE_EVENTS + 1)));
    for (int32_t t = 0; t < FORMATION_TABLES; ++t)
        put32(STAGE_OFFSET_ENTRY_COUNTS + 4 * t, static_cast<int32_t>(rng() % (FORMATION_ENTRIES + 1)));
    // If the loader gains a new constraint, this expectation fails for random bytes, and the field
    // then needs its own put32 line here.
    EXPECT_TRUE(decode_stage(bytes.data(), bytes.size(), data));
    // Some events of every kind the game knows, with readable and raw params.
    const uint8_t kinds[] = {EVENT_OBJECT,      EVENT_ENEMY,      EVENT_SCROLL_LIMIT,
                             EVENT_AUTO_SCROLL, EVENT_CAMERA_PAN, EVENT_AUTO_SCROLL_HERE,
                             EVENT_FORMATION};
    for (int32_t i = 0; i < data.event_count; i += 2) data.events[i].kind = kinds[rng() % 7];
    return data;
}

TEST(StageDecompileTest, ArbitraryValidImagesComeBackByteForByte) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        const StageData& data = random_stage(seed);
        // Comparing encoded bytes includes the unread values, the spare entries and the events
        // beyond the count, which a comparison of the used events would miss.
        EXPECT_EQ(round_trip(data), bytes_of(data)) << "seed " << seed;
    }
}

TEST(StageDecompileTest, EmptyAndSortedImagesNeedNoRawForms) {
    static StageData data;
    data = StageData{};
    EXPECT_EQ(round_trip(data), bytes_of(data));

    data.event_count = 3;
    // The events are in order of x and their params all have names: 20 is left plus pending, 41 is
    // right at 4 steps of 0.2, 21 is goal plus right.
    data.events[0] = {0, 0, EVENT_SCROLL_LIMIT, 20, {0, 0}};
    data.events[1] = {10, 136, EVENT_AUTO_SCROLL, 41, {0, 0}};
    data.events[2] = {99, 136, EVENT_CAMERA_PAN, 21, {0, 0}};
    const std::string text = decompile_stage(data);
    EXPECT_NE(text.find("limit set left pending 0 0"), std::string::npos) << text;
    EXPECT_NE(text.find("autoscroll right 0.8 10 136"), std::string::npos) << text;
    EXPECT_NE(text.find("pan goal right 99 136"), std::string::npos) << text;
    EXPECT_EQ(text.find("keep-order"), std::string::npos) << text;
    // "spare-event " contains this text too, so neither raw events nor zeroed spare ones may be
    // written.
    EXPECT_EQ(text.find("event "), std::string::npos) << text;
}

// ---- The checker ----

// A small stage that passes: ground under the start, a left limit, the goal at x 1000.
const std::string PASSING_STAGE = R"(sheet 0
background 0
music 1
time 100
shape 1 ground 64 32 ground
limit set left now 0 0
object ground 64 224
object ground 192 224
pan goal right 1000 136
)";
const int32_t PASSING_LINES = 9;

// The compiler must accept the text first; the checker then works on the compiled stage and uses
// its event_lines to name lines.
std::vector<std::string> problems_of(const std::string& text) { return check_stage(compiled(text), "t.stage"); }

// The baseline for the tests below: their problems can be put down to the added lines only while
// this stage has none itself.
TEST(StageCheckTest, APlainStagePasses) { EXPECT_TRUE(problems_of(PASSING_STAGE).empty()); }

// Sheets 1 and 3 hold a second family of pieces one sheet side lower, named with "/2".
TEST(StageCheckTest, SecondFamilyPiecesLieBelowTheFirstOnTheSheetsThatHoldThem) {
    // Both replacements keep the line count. The lengths 7 and 19 cover exactly the text that is
    // searched for, so the rest of each line stays in place.
    std::string text = PASSING_STAGE;
    text.replace(text.find("sheet 0"), 7, "sheet 3");
    text.replace(text.find("ground 64 32 ground"), 19, "ground 64 32 ground/2");
    const CompiledStage& stage = compiled(text);
    const ObjectShape& shape = stage.data.object_shapes[1];
    EXPECT_EQ(shape.sprite_u, 0);
    // The plain ground piece lies at v 0; one sheet side of 256 px further down gives 256, with u
    // and size unchanged.
    EXPECT_EQ(shape.sprite_v, 256);
    EXPECT_EQ(shape.sprite_w, 128);
    EXPECT_EQ(shape.sprite_h, 64);
    EXPECT_TRUE(check_stage(stage, "t.stage").empty());
    EXPECT_NE(decompile_stage(stage.data).find(" 64 32 ground/2\n"), std::string::npos);
    // "/2" is the only family suffix that names a piece, so "/3" is a compile error and does not
    // wait for the checker.
    EXPECT_FALSE(compile_errors("shape 1 g 1 1 ground/3\n").empty());
}

// Used where the message carries its own line number, or where only its wording matters.
struct Fault {
    const char* name;
    std::string extra;    // lines added after the passing stage
    const char* message;  // the expected problem, after "file:line: event N (x X): "
};

TEST(StageCheckTest, FaultsAreReportedAtTheirLine) {
    struct LineFault {
        const char* name;
        std::string extra;
        const char* message;
        int32_t line = PASSING_LINES + 1;  // the added line, unless the fault shows elsewhere
    };
    const LineFault faults[] = {
        {"undefined shape", "object 20 300 224", "object type 20 uses shape 2, which is not defined"},
        {"object type 0", "object 0 300 224", "object type 0 outside 1..127"},
        {"enemy type", "enemy 11 300 100", "enemy type 11 outside 1..10"},
        {"small enemy by event", "enemy hopper 400 168", "a hopper placed by an event is removed at once"},
        {"formation type", "formation 8 300 168", "formation type 8 outside 1..7"},
        {"limit param", "event 16 300 0 12", "scroll limit param 12 selects nothing"},
        {"auto-scroll digit", "event 17 300 0 35", "auto-scroll param 35 names no direction"},
        {"pan param", "event 18 300 0 31", "camera pan param 31 names no axis or kind"},
        {"unknown kind", "event 3 300 0 0", "unknown event kind 3"},
        {"right limit before the goal", "limit set right now 1100 0",
         "the goal cannot be reached: the right limit 1100", PASSING_LINES},
        {"script held by a right limit", "limit set right now 700 0", "never runs: the right limit 700", PASSING_LINES},
        {"narrow arena", "limit set right now 1200 0\nlimit set left now 1000 0",
         "left and right limits 1000 and 1200 are closer than a screen"},
        {"second family on a sheet without one", "shape 2 low 64 32 ground/2\nobject low 300 224",
         "shape 2 has a sprite outside the 256x256 sheet", PASSING_LINES + 2},
    };
    for (const LineFault& f : faults) {
        const std::string line = "t.stage:" + std::to_string(f.line) + ": ";
        // An added line may cause more than one problem here, so the test asks that the expected
        // one be among them instead of demanding a single message.
        const std::vector<std::string> problems = problems_of(PASSING_STAGE + f.extra + "\n");
        ASSERT_FALSE(problems.empty()) << f.name;
        const bool found = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
            return p.rfind(line, 0) == 0 && p.find(f.message) != std::string::npos;
        });
        EXPECT_TRUE(found) << f.name << ": " << problems[0];
    }
}

TEST(StageCheckTest, ProblemsNameLineEventIndexAndX) {
    const std::vector<std::string> problems = problems_of(PASSING_STAGE + "enemy 11 300 100\n");
    ASSERT_EQ(problems.size(), 1u);
    // The index counts sorted events from 0: the limit at 0, grounds at 64 and 192, then this
    // enemy at 300, ahead of the goal at 1000. The line stays that of the source.
    EXPECT_EQ(problems[0], "t.stage:10: event 3 (x 300): enemy type 11 outside 1..10");
}

TEST(StageCheckTest, EventsOutOfOrderHoldTheScriptBack) {
    // keep-order stops the sort from repairing the order. The ground at 320 stays behind the goal
    // at 1000 and keeps index 4.
    const std::vector<std::string> problems = problems_of("keep-order\n" + PASSING_STAGE + "object ground 320 224\n");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("event 4 (x 320): is left of the event before it (x 1000)"), std::string::npos)
        << problems[0];
}

TEST(StageCheckTest, GoalsMustBeExactlyOne) {
    std::string no_goal = PASSING_STAGE;
    // Erases to the end of the text, which works because the goal is the last line of the passing
    // stage.
    no_goal.erase(no_goal.find("pan goal"));
    // A count over the whole stage belongs to no single event, so the message has no line number.
    EXPECT_EQ(problems_of(no_goal), std::vector<std::string>{"t.stage: 0 goal pans; a stage needs exactly one"});
    EXPECT_EQ(problems_of(PASSING_STAGE + "pan goal right 1200 136\n"),
              std::vector<std::string>{"t.stage: 2 goal pans; a stage needs exactly one"});
}

TEST(StageCheckTest, TheTimeLimitCoversAutoScrollAndWalkWithAMargin) {
    // Walking to the goal needs 840 / 2.4 frames, about 6 s, plus the 30 s margin.
    std::string stage = PASSING_STAGE;
    // At 60 frames a second the walk takes 350 frames, 5.8 s. With the margin that is about 36 s,
    // well within 70.
    stage.replace(stage.find("time 100"), 8, "time 70");
    EXPECT_TRUE(problems_of(stage).empty());
    // 544 px of auto-scroll at 0.2 px/frame take 45 s more.
    const std::string scrolled = stage + "autoscroll right 0.2 200 136\nautoscroll stop 1000 136\n";
    const std::vector<std::string> problems = problems_of(scrolled);
    ASSERT_EQ(problems.size(), 1u);
    // The 800 px between the two events count as 544, which is 256 less. At 0.2 px/frame that is
    // 2720 frames or 45.3 s. The other 296 px on foot take 2.1 s, and with the 30 s margin the sum
    // of 77.4 is rounded up to 78.
    EXPECT_EQ(problems[0],
              "t.stage: time limit 70 s is below the 78 s that the auto-scroll and the "
              "walk to the goal need with a 30 s margin");
}

TEST(StageCheckTest, StageObjectsBeyondTheTableAreLost) {
    std::string stage = PASSING_STAGE;  // two objects of its own
    // 2 + 254 objects fill the 256 places exactly, and that must still pass. Their sprites
    // overlap, which check_stage() does not judge; check_stage_play() would.
    for (int32_t i = 0; i < 254; ++i) stage += "object ground " + std::to_string(1000 + i) + " 500\n";
    EXPECT_TRUE(problems_of(stage).empty());
    // At x 2000 this object sorts behind the rest, so it is the 257th and the one named in the
    // message.
    stage += "object ground 2000 500\n";
    const std::vector<std::string> problems = problems_of(stage);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("(x 2000): more than 256 stage objects"), std::string::npos) << problems[0];
}

TEST(StageCheckTest, FormationTablesAndSlots) {
    // A sound table to start from: one entry, a quota of 1 and no leaders. Its formation must add
    // no problem.
    const std::string table = "table 1 t\n  quota 1\n  par 0\n  entry 0 walker 5 0 face-left\nend\n";
    EXPECT_TRUE(problems_of(PASSING_STAGE + table + "formation t 300 168\n").empty());

    const Fault faults[] = {
        {"no entries", "table 2 e\nend\nformation e 300 168",
         "t.stage:10: table 2: is used by a formation but has no entries"},
        {"far cell", "table 2 e\n  quota 1\n  entry 0 walker 10 0 face-left\nend\nformation e 300 168",
         "t.stage:10: table 2: entry 0 spawns 240 px or more from the origin"},
        {"bad type", "table 2 e\n  quota 1\n  entry 0 11 0 0 face-left\nend\nformation e 300 168",
         "t.stage:10: table 2: entry 0 has enemy type 11 outside 1..10"},
        {"wave quota",
         "table 2 w\n  quota 2\n  par 2\n  entry 0 walker 0 0 leader\n  entry 0 walker 0 0 leader\nend\nformation w "
         "300 168\nautoscroll stop 900 0",
         "t.stage:10: table 2: a wave of leaders needs more entries (2) than its quota (2)"},
        {"wave par",
         "table 2 w\n  quota 2\n  par 1\n  entry 0 walker 0 0 leader\n  entry 0 walker 0 0 leader\n  entry 0 walker 0 "
         "0 leader\nend\nformation w 300 168\nautoscroll stop 900 0",
         "t.stage:10: table 2: par 1 is below the quota 2, so the bonus can never be earned"},
        {"wave release",
         "table 2 w\n  quota 1\n  par 1\n  entry 0 walker 0 0 leader\n  entry 0 walker 0 0 leader\nend\nformation w "
         "300 168",
         "no auto-scroll event follows this wave"},
    };
    for (const Fault& f : faults) {
        const std::vector<std::string> problems = problems_of(PASSING_STAGE + f.extra + "\n");
        // The message is built only on failure, and the list may be empty then, hence the test
        // before problems[0].
        ASSERT_EQ(problems.size(), 1u) << f.name << (problems.empty() ? "" : ": " + problems[0]);
        EXPECT_NE(problems[0].find(f.message), std::string::npos) << f.name << ": " << problems[0];
    }

    // The 17th formation reuses the first one's slot while it may still run.
    std::string crowded = PASSING_STAGE + table;
    // The formations stand 20 px apart from x 300, so the 17th is at 300 + 16 * 20 = 620. The
    // first 16 each find a slot of their own and must pass.
    for (int32_t i = 0; i < 17; ++i) crowded += "formation t " + std::to_string(300 + 20 * i) + " 168\n";
    const std::vector<std::string> problems = problems_of(crowded);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("(x 620): the formation may find its slot still busy"), std::string::npos)
        << problems[0];
}

// ---- The rules on what players hit ----

TEST(StagePlayCheckTest, EachRuleRefusesItsFaultAndPassesItsRemedy) {
    struct Case {
        const char* name;
        std::string extra;    // lines added after the passing stage
        const char* message;  // the expected problem, or nullptr when the stage must pass
    };
    // The limits fix the view at y 0 to 256, so that an object at y 400 is out of sight for good.
    const std::string shapes = "shape 2 wide 128 32 ground_wide\nlimit set top now 0 0\nlimit set bottom now 0 256\n";
    // The two tables differ only in the cell. For a formation at x 480, cell 5 puts the walker at
    // 480 + 120 = 600 and cell 9 at 480 + 216 = 696.
    const std::string walker_table = "table 1 t\n  quota 1\n  par 1\n  entry 0 walker 5 0 face-left\nend\n";
    const std::string far_table = "table 1 t\n  quota 1\n  par 1\n  entry 0 walker 9 0 face-left\nend\n";
    // Faults come with a near miss that passes. The wide object at 600 begins at x 472 and the
    // ground at 536, so only the first shows inside the view. The ground at 192 has its top at y
    // 192: a brute at 200 is in it, one at 168 is not. Ground at (250, 200) covers x 186-314 and y
    // 168-232, which shares 70 x 40 px with x 128-256 and y 192-256; at x 320 the two merely touch
    // at 256.
    const Case cases[] = {
        {"wide sprite popping in", shapes + "object wide 600 224", "its sprite appears 40 px inside the view"},
        {"narrow sprite", "object ground 600 224", nullptr},
        {"wide sprite below the bottom limit", shapes + "object wide 600 400", nullptr},
        {"wide sprite due at the stage start", shapes + "object wide 400 224", nullptr},
        {"brute in the ground", "enemy brute-a 192 200", "the brute-a spawns inside the object of event 2 (line 8)"},
        {"brute on the ground", "enemy brute-a 192 168", nullptr},
        {"entry in the ground", far_table + "object ground 696 224\nformation t 480 190",
         "entry 0 of table 1 (a walker at 696, 190) spawns inside the object of event"},
        {"overlapping ground", "object ground 250 200",
         "its sprite overlaps that of the object of event 2 (line 8) by 70 x 40 px"},
        {"ground edge to edge", "object ground 320 224", nullptr},
        {"walker fading in ahead", walker_table + "formation t 480 168",
         "entry 0 of table 1 (a walker at 600, 168) can fade in within 48 px of the player"},
        {"walker fading in beyond reach", far_table + "formation t 480 168", nullptr},
        {"flyer fading in above the top limit",
         "limit set top now 0 0\ntable 1 t\n  quota 1\n  par 1\n  entry 0 homing-flyer 0 -2 face-left\nend\nformation "
         "t 480 0",
         nullptr},
        {"slow auto-scroll", "autoscroll right 0.4 200 136\nautoscroll stop 1000 136",
         "the auto-scroll at 0.4 px/frame over 544 px keeps a player walking at top speed waiting 18.9 s"},
        {"brisk auto-scroll", "autoscroll right 1.6 200 136\nautoscroll stop 1000 136", nullptr},
        {"standing auto-scroll", "autoscroll right 0 200 136\nautoscroll stop 1000 136",
         "an auto-scroll at 0 px/frame holds the view still"},
    };
    for (const Case& c : cases) {
        const std::string text = PASSING_STAGE + c.extra + "\n";
        // The basic checker must accept every case, including the faulty ones. This shows that the
        // play rules catch what the first set does not.
        EXPECT_TRUE(check_stage(compiled(text), "t.stage").empty()) << c.name;
        const std::vector<std::string> problems = check_stage_play(compiled(text), "t.stage");
        if (c.message == nullptr) {
            // Google Test evaluates the streamed text only when the expectation fails, so
            // problems[0] is not read from an empty list.
            EXPECT_TRUE(problems.empty()) << c.name << ": " << problems[0];
            continue;
        }
        // For the slow auto-scroll, 544 px at 0.4 px/frame take 22.7 s and walking them at 2.4
        // takes 3.8 s, leaving 18.9 s of waiting. At 1.6 the wait is about 1.9 s, which passes.
        ASSERT_EQ(problems.size(), 1u) << c.name << (problems.empty() ? "" : ": " + problems[0]);
        EXPECT_EQ(problems[0].rfind("t.stage:", 0), 0u) << c.name << ": " << problems[0];
        EXPECT_NE(problems[0].find(c.message), std::string::npos) << c.name << ": " << problems[0];
    }
}

// ---- The stage report ----

TEST(StageReportTest, NamesLengthGroundPitsSetPiecesEnemiesAndTime) {
    // The layout is built so that each line of the report has something to say: a hole between the
    // grounds at 192 and 448, a roof over the second of them, three rising platforms, an
    // auto-scroll, a formation, a raised top limit and a pair of limits around the brute.
    const CompiledStage& s = compiled(R"(sheet 0
background 0
music 1
time 100
shape 1 ground 64 32 ground
shape 2 plat 32 8 platform
shape 3 roof 64 16 ceiling
limit set left now 0 0
limit set top now 0 0
limit set bottom now 0 256
object ground 64 224
object ground 192 224
object ground 448 224
object roof 448 144
object ground 576 224
object ground 704 224
object ground 832 224
object ground 960 224
object ground 1088 224
object ground 1216 224
object ground 1344 224
object ground 1472 224
object plat 600 176
object plat 700 152
object plat 800 128
autoscroll right 1 600 136
autoscroll stop 1100 136
table 1 t
  quota 2
  par 2
  entry 0 walker 5 0 face-left
  entry 30 hopper 6 0 face-left
end
formation t 700 168
enemy brute-a 1200 168
limit set top now 1000 -300
pan goal right 1200 136
limit set left pending 1100 0
limit set right now 1500 0
)");
    const std::string report = stage_report(s, "r.stage");
    // The numbers follow from the source. Objects end at 1472 + 64 = 1536. The pit runs from 192 +
    // 64 to 448 - 64. The roof's underside at y 160 is 32 px above the floor at 192. The
    // auto-scroll covers 500 - 256 = 244 px, 4.1 s at 60 frames a second. The walker first appears
    // at 700 + 5 * 24 = 820. In the enemy counts, the brackets split those placed by events from
    // those of formations.
    const char* expected[] = {
        "r.stage: sheet 0, background 0, music 1\n",
        "  length 1500 px (goal pan at x 1200), objects to x 1536\n",
        "the view ranges over y -300 to 256 (556 px, 2.3 screens)",
        "  set piece: climb of 300 px (top limit y -300 at x 1000)\n",
        "ground heights (top y: px of walkable top): y 192: ",
        "  pits (no ground above the line where a fall is lost): x 256-384 (1, 128 px)\n",
        "  low ceilings (a roof within 64 px over a floor): x 384-512\n",
        "  stairs of platforms: up x 600-800 (3 steps)\n",
        "  auto-scroll right 1.0 px/frame from x 600 to x 1100: 244 px, 4.1 s\n",
        "  arena x 1100-1500 (left and right limits): brute-a 1\n",
        "pieces: ceiling 1 ground 11 platform 3 (15 objects)",
        "walker 1 (0+1) brute-a 1 (1+0) hopper 1 (0+1)",
        "  first appearances: walker x 820 hopper x 844 brute-a x 1200\n",
        "  time: auto-scroll 4.1 s, walking the rest at top speed ",
        "limit 100 s\n",
    };
    // Pieces are searched for anywhere in the report, so their order is not tested and several may
    // come from one line.
    for (const char* line : expected) EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

// A pit is where a player can be lost, not a gap under something no one stands on: a
// roof at the top of the view bridges nothing, and a pending bottom limit over a stair
// does not hold over the floor beneath it until the climb.
TEST(StageReportTest, PitsIgnoreRoofsAtTheViewTopAndPendingLimitsNotYetPassed) {
    // The roof at (320, 16) covers x 256-384, exactly the hole between the first grounds, and its
    // top is at y 0. The last ground ends at 832 + 64 = 896, and from there to the right limit at
    // 1152 there is no floor.
    const char* head = R"(sheet 0
background 0
music 1
time 100
shape 1 ground 64 32 ground
shape 2 roof 64 16 ceiling
shape 3 plat 32 8 platform
limit set left now 0 0
limit set bottom now 0 256
object ground 64 224
object ground 192 224
object ground 448 224
object ground 576 224
object ground 704 224
object ground 832 224
object roof 320 16
object plat 704 120
object plat 832 72
limit set bottom pending 900 88
pan goal right 1000 136
limit set right now 1152 0
)";
    struct Case {
        const char* name;
        const char* top;
        const char* pits;
    };
    // The two cases differ only in the top limit. With it the first hole counts, 128 + 256 = 384
    // px in all; without it the roof closes the hole and 256 px remain.
    const Case cases[] = {
        // The roof's top is level with the view's top: only a gap lies under it.
        {"roof at the view top", "limit set top now 0 0\n", "x 256-384, 896-1152 (2, 384 px)"},
        // With the view free to rise a player can stand on the roof.
        {"roof within reach", "", "x 896-1152 (1, 256 px)"},
    };
    for (const Case& c : cases) {
        // The limit may follow the head because it is sorted by x in any case and joins the events
        // at x 0.
        const std::string report = stage_report(compiled(std::string(head) + c.top), "p.stage");
        const std::string line =
            std::string("  pits (no ground above the line where a fall is lost): ") + c.pits + "\n";
        EXPECT_NE(report.find(line), std::string::npos) << c.name << "\n" << report;
    }
}

// ---- The nine stages ----

TEST(StageSourcesTest, EveryStageCompilesToItsDataFileAndRoundTrips) {
    for (int32_t number : STAGE_NUMBERS) {
        const std::string name = stage_name(number);
        const CompiledStage& s = compiled(read_file(STAGE_SOURCES / (name + ".stage")), name + ".stage");
        const std::vector<uint8_t> bytes = bytes_of(s.data);
        const std::string built = read_file("data/" + name);
        // A built file that is missing reads as empty and fails here. So does one that was not
        // rebuilt after its source changed.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), built) << name;
        EXPECT_EQ(round_trip(s.data), bytes) << name;
    }
}

// What a run of each difficulty must offer: gathered from the three compiled stages.
struct RunContent {
    // Sets, because the question is which types, backdrops and sheets occur in a run, not how
    // often.
    std::set<int32_t> enemy_types;
    std::set<int32_t> backgrounds, sheets;
    int32_t total_time = 0;
    int32_t spawns = 0;
};

RunContent run_content(int32_t difficulty) {
    RunContent run;
    for (int32_t index = 0; index < 3; ++index) {
        const std::string name = stage_name(10 * difficulty + index);
        const CompiledStage& s = compiled(read_file(STAGE_SOURCES / (name + ".stage")), name + ".stage");
        const StageData& d = s.data;
        // Piece 4 belongs to the title and the results.
        EXPECT_TRUE(d.music_number >= 1 && d.music_number != 4) << name;
        run.backgrounds.insert(d.background_style);
        run.sheets.insert(d.object_texture_set);
        run.total_time += d.time_limit;
        // The view the stage starts with: the limits set at x 0.
        int32_t start_top = 0, start_bottom = 256;
        // Stops at the first event that is not at x 0, which relies on the events being sorted.
        // Params 2 and 3 are the top and bottom limits set at once, and y holds the limit; a stage
        // that sets neither keeps the range 0 to 256.
        for (int32_t i = 0; i < d.event_count && d.events[i].x == 0; ++i) {
            const StageEvent& e = d.events[i];
            if (e.kind == EVENT_SCROLL_LIMIT && e.param == 2) start_top = e.y;
            if (e.kind == EVENT_SCROLL_LIMIT && e.param == 3) start_bottom = e.y;
        }
        bool ground_at_start = false;
        int32_t goal_x = -1;
        for (int32_t i = 0; i < d.event_count; ++i) {
            const StageEvent& e = d.events[i];
            if (e.kind == EVENT_ENEMY) {
                run.enemy_types.insert(e.param);
                ++run.spawns;
            }
            // 21 is the goal pan to the right. A stage without one leaves goal_x at -1 and fails
            // the minimum length below.
            if (e.kind == EVENT_CAMERA_PAN && e.param == 21) goal_x = e.x;
            if (e.kind == EVENT_OBJECT) {
                // Dividing by 8 drops the anchor slot and leaves the shape: type 17 is shape 2.
                const ObjectShape& shape = d.object_shapes[e.param / 8];
                const int32_t top = e.y - shape.half_height;
                // The object must span x 160, and its top must lie more than 120 px below the
                // view's top but above its bottom. For a ground at (192, 224) the distance is 32,
                // less than 64, and its top at 192 lies between 120 and 256. The lower bound keeps
                // roofs and high platforms from counting as the landing place.
                ground_at_start |=
                    std::abs(e.x - 160) < shape.half_width && top > start_top + 120 && top < start_bottom;
            }
            if (e.kind != EVENT_FORMATION) continue;
            const int32_t t = e.param;
            // Types are gathered from every entry, while the number of enemies below comes from
            // the quota: a wave of leaders has more entries than it needs, and counting them would
            // overstate the run.
            for (int32_t k = 0; k < d.formation_entry_counts[t]; ++k)
                run.enemy_types.insert(d.formation_entries[t][k].enemy_type);
            run.spawns += d.formation_quotas[t];
        }
        EXPECT_TRUE(ground_at_start) << name << ": the player lands on nothing at x 160";
        EXPECT_GE(goal_x, 3000) << name;
        EXPECT_TRUE(check_stage(s, name).empty()) << name;
    }
    return run;
}

TEST(StageSourcesTest, EachRunOffersEveryEnemyAndHarderRunsAskMore) {
    RunContent runs[3];
    for (int32_t difficulty = 0; difficulty < 3; ++difficulty) {
        runs[difficulty] = run_content(difficulty);
        const RunContent& run = runs[difficulty];
        // Comparing whole sets requires each of the ten types and at the same time rules out any
        // other number.
        EXPECT_EQ(run.enemy_types, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << difficulty;
        EXPECT_GE(run.backgrounds.size(), 2u) << difficulty;
        // Three stages and three sheets: no two stages of a run may use the same one. Backdrops
        // are held to two, so one may repeat.
        EXPECT_EQ(run.sheets.size(), 3u) << difficulty;
    }
    for (int32_t difficulty = 1; difficulty < 3; ++difficulty) {
        // Each run is compared with the one before it, and strictly: equal time or equal numbers
        // of enemies fail.
        EXPECT_LT(runs[difficulty].total_time, runs[difficulty - 1].total_time) << difficulty;
        EXPECT_GT(runs[difficulty].spawns, runs[difficulty - 1].spawns) << difficulty;
    }
}

// Each stage is a place of its own: no formation table and no 512-px stretch of objects is
// copied from another. A floor of plain ground and fill pieces is the same tile in every
// stage, so a stretch of nothing else does not count as a copy.
struct PlacedObject {
    int32_t x, y;
    ObjectShape shape;
    int32_t anchor;
    // This order decides what counts as the same object, since std::set treats two elements as
    // equal when neither is less. Width and height of the sprite are not part of it, so objects
    // that differ in those alone count as a copy. With x first, sorting also puts the objects in
    // order from left to right.
    bool operator<(const PlacedObject& o) const {
        return std::tie(x, y, shape.sprite_u, shape.sprite_v, shape.half_width, shape.half_height, anchor) <
               std::tie(o.x, o.y, o.shape.sprite_u, o.shape.sprite_v, o.shape.half_width, o.shape.half_height,
                        o.anchor);
    }
};

bool plain_floor(const ObjectShape& shape) {
    // The piece is recognised by its rectangle on the sheet, so the name a stage gives to its
    // shape has no influence.
    const std::string name = sheet_piece_name(shape.sprite_u, shape.sprite_v, shape.sprite_w, shape.sprite_h);
    return name == "ground" || name == "fill" || name == "ground/2" || name == "fill/2";
}

// Every window of 512 px within the stage that starts at an object and holds something
// besides plain floor, with its objects placed relative to the first one.
std::set<std::vector<PlacedObject>> stretches(const StageData& d) {
    std::vector<PlacedObject> objects;
    for (int32_t i = 0; i < d.event_count; ++i) {
        const StageEvent& e = d.events[i];
        if (e.kind == EVENT_OBJECT && e.param > 0)
            objects.push_back({e.x, e.y, d.object_shapes[e.param / 8], d.object_anchors[e.param]});
    }
    // Sorting gives windows a fixed order. Two stages that place the same objects but list them
    // differently thus yield equal vectors.
    std::sort(objects.begin(), objects.end());
    std::set<std::vector<PlacedObject>> found;
    // An empty list has to leave here, because the maximum below is dereferenced at once.
    if (objects.empty()) return found;
    const int32_t end =
        std::max_element(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.x < b.x; })->x;
    for (const PlacedObject& first : objects) {
        // The objects are sorted by x, so once one window reaches past the end all later ones do
        // too, and the loop can stop.
        if (first.x + 512 > end) break;  // past the stage's end: the closing wall alone is no stretch
        std::vector<PlacedObject> window;
        bool more_than_floor = false;
        for (const PlacedObject& o : objects) {
            // The window takes in its left edge but not its right: with first.x at 1000, an object
            // at 1511 belongs to it and one at 1512 does not.
            if (o.x < first.x || o.x >= first.x + 512) continue;
            PlacedObject moved = o;
            // Positions become relative, so a copy shifted as a whole is still found. An object at
            // (1128, 160) seen from (1000, 224) becomes (128, -64), just as (3128, 136) does from
            // (3000, 200).
            moved.x -= first.x;
            moved.y -= first.y;
            window.push_back(moved);
            more_than_floor |= !plain_floor(o.shape);
        }
        // A single object makes no stretch, however special its piece is.
        if (more_than_floor && window.size() >= 2) found.insert(window);
    }
    return found;
}

std::set<std::vector<int16_t>> tables(const StageData& d) {
    std::set<std::vector<int16_t>> found;
    // Starts at 1 because formations may use tables 1 to 7 only. Tables without entries are
    // skipped, or any two stages with unused tables would seem to share one.
    for (int32_t t = 1; t < FORMATION_TABLES; ++t) {
        if (d.formation_entry_counts[t] <= 0) continue;
        // The table becomes a flat list: quota, par and then five numbers per entry, so two
        // entries give 12 numbers. Any difference in a value or in the order of entries makes it
        // another table.
        std::vector<int16_t> table{static_cast<int16_t>(d.formation_quotas[t]),
                                   static_cast<int16_t>(d.formation_pars[t])};
        for (int32_t k = 0; k < d.formation_entry_counts[t] && k < FORMATION_ENTRIES; ++k) {
            const FormationEntry& e = d.formation_entries[t][k];
            table.insert(table.end(), {e.delay, e.enemy_type, e.cell_x, e.cell_y, e.flags});
        }
        found.insert(table);
    }
    return found;
}

TEST(StageSourcesTest, NoStageCopiesATableOrAStretchOfAnother) {
    struct Place {
        std::string name;
        std::set<std::vector<PlacedObject>> stretches;
        std::set<std::vector<int16_t>> tables;
    };
    std::vector<Place> places;
    for (int32_t number : STAGE_NUMBERS) {
        const std::string name = stage_name(number);
        const StageData& d = compiled(read_file(STAGE_SOURCES / (name + ".stage")), name + ".stage").data;
        // Both results are values of their own, so they outlast the next round, in which
        // compiled() overwrites the stage behind d.
        places.push_back({name, stretches(d), tables(d)});
    }
    for (size_t a = 0; a < places.size(); ++a) {
        for (size_t b = a + 1; b < places.size(); ++b) {
            int32_t shared_stretches = 0, shared_tables = 0;
            // count() of a set is 0 or 1, so the sum is the number of stretches found in both
            // stages. Starting b at a + 1 looks at each pair once.
            for (const auto& s : places[a].stretches) shared_stretches += places[b].stretches.count(s);
            for (const auto& t : places[a].tables) shared_tables += places[b].tables.count(t);
            EXPECT_EQ(shared_stretches, 0) << places[a].name << " and " << places[b].name << " share stretches";
            EXPECT_EQ(shared_tables, 0) << places[a].name << " and " << places[b].name << " share tables";
        }
    }
}

// The compiler's piece names and the checker's sheet sizes are the picture table's: a
// piece the table moved or a family it lacks would draw the wrong tiles in the game.
TEST(StageSourcesTest, PieceNamesAndSheetSizesAreThoseOfThePictureTable) {
    art::ArtTable table;
    std::string error;
    ASSERT_TRUE(art::read_art_table((STAGE_SOURCES.parent_path() / "art" / "sheets.txt").string(), table, error))
        << error;
    // There is one height per object sheet, so a sheet added to that array is tested here without
    // further changes.
    for (int32_t n = 0; n < static_cast<int32_t>(std::size(OBJECT_SHEET_HEIGHTS)); ++n) {
        const art::ArtSheet* sheet = table.find("img_object" + std::to_string(n));
        ASSERT_NE(sheet, nullptr) << n;
        EXPECT_EQ(sheet->width, SHEET_SIDE) << sheet->file;
        EXPECT_EQ(sheet->height, OBJECT_SHEET_HEIGHTS[n]) << sheet->file;
        for (const SheetPiece& p : SHEET_PIECES)
            for (const std::string suffix : {"", "/2"}) {
                // Every piece is looked up both plain and with the suffix of the second family, as
                // the compiler would read it from a stage.
                const std::string name = p.name + suffix;
                SheetPiece piece{};
                ASSERT_TRUE(find_sheet_piece(name, piece)) << name;
                const art::ArtRect* r = sheet->find(name);
                // A piece reaching below the sheet must be absent from the picture table too. On a
                // sheet 256 px high, ground/2 begins at v 256 and ends at 320, so the table may
                // not list it.
                if (piece.v + piece.h > OBJECT_SHEET_HEIGHTS[n]) {
                    EXPECT_EQ(r, nullptr) << sheet->file << " " << name;
                    continue;
                }
                ASSERT_NE(r, nullptr) << sheet->file << " " << name;
                EXPECT_EQ(std::tie(r->u, r->v, r->w, r->h),
                          std::make_tuple(int(piece.u), int(piece.v), int(piece.w), int(piece.h)))
                    << sheet->file << " " << name;
            }
    }
}

// Each stage looks and sounds like a place of its own: no two share their tile family
// (the sheet and, on the sheets that hold two, the family their pieces come from), their
// backdrop and their music all at once; two on one sheet have at most a third of their
// piece rectangles in common; and no two play the same music.
TEST(StageSourcesTest, EveryStageHasALookAndATuneOfItsOwn) {
    struct Look {
        std::string name;
        int32_t sheet, family, backdrop, music;
        // A set, so a piece counts once however often the stage places it.
        std::set<std::tuple<int16_t, int16_t, int16_t, int16_t>> rectangles;
    };
    std::vector<Look> looks;
    for (int32_t number : STAGE_NUMBERS) {
        const std::string name = stage_name(number);
        const StageData& d = compiled(read_file(STAGE_SOURCES / (name + ".stage")), name + ".stage").data;
        // The values are copied out of d, which refers to the static stage of compiled(). The
        // family stays 0 until the placed pieces have been counted.
        Look look{name, d.object_texture_set, 0, d.background_style, d.music_number, {}};
        int32_t placed = 0, second = 0;
        for (int32_t i = 0; i < d.event_count; ++i) {
            const StageEvent& e = d.events[i];
            if (e.kind != EVENT_OBJECT || e.param <= 0) continue;
            const ObjectShape& shape = d.object_shapes[e.param / 8];
            look.rectangles.insert({shape.sprite_u, shape.sprite_v, shape.sprite_w, shape.sprite_h});
            ++placed;
            // Adds 1 for each object whose sprite lies in the lower half of a sheet with two
            // families.
            second += shape.sprite_v >= SECOND_FAMILY_V;
        }
        // Only a true majority makes it family 2: with 10 objects placed, 5 from the second family
        // still give 1, and 6 give 2.
        look.family = 2 * second > placed ? 2 : 1;
        looks.push_back(look);
    }
    for (size_t a = 0; a < looks.size(); ++a)
        for (size_t b = a + 1; b < looks.size(); ++b) {
            const Look &x = looks[a], &y = looks[b];
            const std::string pair = x.name + " and " + y.name;
            EXPECT_NE(x.music, y.music) << pair << " play the same music";
            EXPECT_FALSE(x.sheet == y.sheet && x.family == y.family && x.backdrop == y.backdrop && x.music == y.music)
                << pair << " look and sound the same";
            // Equal rectangles on different sheets show different pictures, so the comparison
            // makes sense only on a shared sheet.
            if (x.sheet != y.sheet) continue;
            size_t common = 0;
            for (const auto& r : x.rectangles) common += y.rectangles.count(r);
            // Multiplying avoids the rounding of a division. When the smaller stage uses 10
            // rectangles, 3 in common pass with 9 and 4 fail with 12.
            EXPECT_LE(3 * common, std::min(x.rectangles.size(), y.rectangles.size()))
                << pair << " share sheet " << x.sheet << " and " << common << " of its rectangles";
        }
}

// ---- The command-line tool ----

int run_stagec(const std::string& arguments, std::string& output) {
    const std::string log = "stagec_test.log";
    // Only the error stream goes to the log; normal output is left alone. The path is relative,
    // and a tool that cannot be started also gives a status other than 0, which is why the tests
    // that expect failure compare the message too.
    const int status = std::system(("tools/stagec/vorlank-stagec " + arguments + " 2>" + log).c_str());
    output = read_file(log);
    std::remove(log.c_str());
    return status;
}

TEST(StageCompilerToolTest, BuildRefusesAFailingStageAndNamesTheProblem) {
    const std::string source = "stagec_test.stage", output = "stagec_test.bin";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool runs.
    std::ofstream(source) << PASSING_STAGE << "enemy 11 300 100\n";
    // A file left by an earlier run would otherwise make the check below, that a refused build
    // writes nothing, fail.
    std::remove(output.c_str());
    std::string log;
    EXPECT_NE(run_stagec("build " + source + " " + output, log), 0);
    EXPECT_EQ(log, "stagec_test.stage:10: event 3 (x 300): enemy type 11 outside 1..10\n");
    EXPECT_FALSE(std::filesystem::exists(output));

    std::ofstream(source) << "sheet 8\n";
    // An error of the compiler itself has the form file, line and problem; it does not mention an
    // event.
    EXPECT_NE(run_stagec("compile " + source + " " + output, log), 0);
    EXPECT_EQ(log, "stagec_test.stage:1: sheet 8 is outside 0..6\n");

    // Bytes that would drive the terminal are shown escaped, not sent to it.
    std::ofstream(source) << "x\x1b[2J\x1b[31mRED\x7f\xff\n";
    EXPECT_NE(run_stagec("compile " + source + " " + output, log), 0);
    // The escape bytes, the delete character and the byte FF appear as \x and two capital hex
    // digits, while the printable rest of the word stays readable.
    EXPECT_EQ(log, "stagec_test.stage:1: unknown statement \"x\\x1B[2J\\x1B[31mRED\\x7F\\xFF\"\n");

    std::ofstream(source) << PASSING_STAGE;
    EXPECT_EQ(run_stagec("build " + source + " " + output, log), 0) << log;
    const std::string decompiled = "stagec_test_back.stage";
    EXPECT_EQ(run_stagec("decompile " + output + " " + decompiled, log), 0) << log;
    EXPECT_EQ(run_stagec("check " + decompiled, log), 0) << log;

    // The rules on what players hit fail a build, unless the build lets them warn.
    std::ofstream(source) << PASSING_STAGE << "enemy brute-a 192 200\n";
    EXPECT_NE(run_stagec("build " + source + " " + output, log), 0);
    EXPECT_NE(log.find("stagec_test.stage:10: event 3 (x 192): the brute-a spawns inside"), std::string::npos) << log;
    // The option changes the exit status and puts "warning: " in front, but the finding is still
    // printed. The check command that follows has no such leniency and fails on the same source.
    EXPECT_EQ(run_stagec("build --play-rules-as-warnings " + source + " " + output, log), 0) << log;
    EXPECT_EQ(log.rfind("warning: stagec_test.stage:10: event 3 (x 192): the brute-a spawns inside", 0), 0u) << log;
    EXPECT_NE(run_stagec("check " + source, log), 0);

    EXPECT_NE(run_stagec("report " + source + " no-such.stage", log), 0);
    // The good source named first adds nothing to the error stream, so the log holds this line
    // alone.
    EXPECT_EQ(log, "no-such.stage: cannot be read\n");

    std::ofstream(output, std::ios::trunc) << "short";
    EXPECT_NE(run_stagec("decompile " + output + " " + decompiled, log), 0);
    // The 5 bytes are the word "short". The size in the message is that of a whole stage file, so
    // it changes when the format does.
    EXPECT_EQ(log, "stagec_test.bin: not a stage file: shorter than a stage (5 of 21624 bytes)\n");
    for (const std::string& f : {source, output, decompiled}) std::remove(f.c_str());
}

// A stage the newcomer should clear without a hit: a gap to jump, a pit to flap over, a
// wall to climb and a walker that fades in well ahead; `cell` moves the walker closer.
std::string newcomer_stage(int32_t cell) {
    // The walker appears at 900 + 24 * cell: cell 9 gives x 1116, on the ground beyond the pit,
    // and cell 3 gives 972. The gap to jump runs from 384 to 448, the pit from 832 to 1024. The
    // wall at (688, 128) reaches from y 64 down to 192, the top of the ground, so there is no way
    // under it.
    return R"(sheet 0
background 0
music 1
time 90
shape 1 ground 64 32 ground
shape 2 wall 16 64 wall
limit set left now 0 0
limit set top now 0 0
limit set bottom now 0 256
object ground 64 224
object ground 192 224
object ground 320 224
object ground 512 224
object ground 640 224
object wall 688 128
object ground 768 224
object ground 1088 224
object ground 1216 224
object ground 1344 224
table 1 t
  quota 1
  par 1
  entry 0 walker )" +
           std::to_string(cell) + R"( 0 face-left
end
formation t 900 168
pan goal right 1240 136
limit set right now 1408 0
)";
}

// Plays the stage as stg_00 of a data directory of its own; returns the exit status.
int run_playtest(const std::string& stage_text, const std::string& options, std::string& output) {
    const std::filesystem::path dir = "playtest_test_data";
    std::filesystem::create_directories(dir);
    // The stage is compiled and encoded here, without a run of the checker, so a stage that breaks
    // the play rules can be played as well.
    const std::vector<uint8_t> bytes = bytes_of(compiled(stage_text).data);
    std::ofstream(dir / "stg_00", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string log = "playtest_test.log";
    const int status =
        std::system(("tools/playtest/vorlank-playtest " + options + " " + dir.string() + " >" + log).c_str());
    // The output must be read before the log goes. The whole directory is removed too, so the next
    // call starts with only its own stage.
    output = read_file(log);
    std::remove(log.c_str());
    std::filesystem::remove_all(dir);
    return status;
}

TEST(PlaytestToolTest, TheNewcomerClearsAFairStageAndTheCheckCatchesAFadeInNextToIt) {
    // The checker's rules agree: the fair stage keeps them all, the other fails the fade-in.
    const std::vector<std::string> fair = check_stage_play(compiled(newcomer_stage(9)), "fair.stage");
    // As above, fair[0] is evaluated only if the expectation fails, when the list has an entry.
    EXPECT_TRUE(fair.empty()) << fair[0];
    const std::vector<std::string> unfair = check_stage_play(compiled(newcomer_stage(3)), "unfair.stage");
    ASSERT_EQ(unfair.size(), 1u);
    EXPECT_NE(unfair[0].find("can fade in within 48 px of the player"), std::string::npos) << unfair[0];

    std::string out;
    // With --check the exit status carries the verdict, so the status and the printed figures are
    // both tested.
    EXPECT_EQ(run_playtest(newcomer_stage(9), "--stage 0 --seeds 2 --check", out), 0) << out;
    EXPECT_NE(out.find("stg_00 (EASY 1): cleared 2 of 2"), std::string::npos) << out;
    EXPECT_NE(out.find("hearts lost: 0.00 per run\n"), std::string::npos) << out;
    EXPECT_NE(out.find("fade-ins within 48 px of the player: 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("all checks hold"), std::string::npos) << out;

    // The newcomer walks into a walker that fades in 72 px ahead of the origin.
    EXPECT_NE(run_playtest(newcomer_stage(3), "--stage 0 --seeds 1 --check", out), 0) << out;
    // The tool must name the same walker that the checker refused, at 900 + 3 * 24 = 972, and say
    // which seed met it.
    EXPECT_NE(out.find("fade-ins within 48 px of the player: 1: walker x 972 (seed 1)"), std::string::npos) << out;
    EXPECT_NE(out.find("FAIL stg_00 (EASY 1): 1 fade-ins within 48 px of the player"), std::string::npos) << out;

    // Zero seeds would play no run at all, so the tool has to refuse the option instead of
    // reporting success.
    EXPECT_NE(std::system("tools/playtest/vorlank-playtest --seeds 0 data 2>/dev/null"), 0);
}

uint32_t png_u32(const std::string& png, size_t at) {
    // PNG stores its numbers with the high byte first: 00 00 10 00 is 4096. The cast to uint8_t
    // comes before the widening, since a plain char of 80 hex or more may be negative and would
    // fill the upper bits with ones. The caller must make sure that four bytes are there.
    return static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8 | static_cast<uint8_t>(png[at + 3]);
}

TEST(StagePreviewToolTest, DrawsTheWholeStageWithOrWithoutItsSheet) {
    // The stage comes from data/stg_00 both times; only the directory with the sheets changes. A
    // missing sheet must still give a picture and exit status 0.
    for (const char* data_dir : {"data", "no-such-dir"}) {
        const std::string png_path = "stage_preview_test.png", log = "stage_preview_test.log";
        const std::string command = std::string("tools/stagepreview/vorlank-stage-preview data/stg_00 ") + png_path +
                                    " " + data_dir + " 2>" + log;
        EXPECT_EQ(std::system(command.c_str()), 0) << data_dir;
        const std::string png = read_file(png_path);
        const std::string messages = read_file(log);
        // Width and height stand at offsets 16 and 20 of a PNG, so the file must hold at least 24
        // bytes before png_u32() reads them. The assert is fatal for that reason.
        ASSERT_GT(png.size(), 24u) << data_dir;
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // The picture spans the stage: from left of x 0 to beyond the goal, y 0 to 256.
        EXPECT_GT(png_u32(png, 16), 4000u) << data_dir;
        EXPECT_GT(png_u32(png, 20), 256u) << data_dir;
        // With its sheet the tool must be silent. Without it, one line has to say what is missing
        // and what is drawn instead.
        if (std::string(data_dir) == "data") EXPECT_EQ(messages, "");
        else EXPECT_EQ(messages, "no-such-dir/img_object0: cannot be read; drawing outlined boxes instead\n");
        std::remove(png_path.c_str());
        std::remove(log.c_str());
    }
}

}  // namespace
}  // namespace vorlank
