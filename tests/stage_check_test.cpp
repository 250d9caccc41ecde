// The stage checker: what makes a stage unplayable, reported at its line and event.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stagefmt/stage_text.h"
#include "support/stages.h"

namespace vorlank {
namespace {

using test::compile_errors;
using test::compiled;
using test::PASSING_LINES;
using test::PASSING_STAGE;

// Compiles the text and runs the checker on the result under the name "t.stage", which is why the
// problems expected below begin with it. The tests share one pattern: take PASSING_STAGE, append
// or swap a line, and inspect the returned strings. An empty vector means the stage passed.
std::vector<std::string> problems_of(const std::string& text) { return check_stage(compiled(text), "t.stage"); }

// The baseline for the suite: the other tests expect particular problems after changing this text,
// which only means something while the unchanged text yields none.
TEST(StageCheckTest, APlainStagePasses) { EXPECT_TRUE(problems_of(PASSING_STAGE).empty()); }

// Sheets 1 and 3 hold a second family of pieces one sheet side lower, named with "/2".
TEST(StageCheckTest, SecondFamilyPiecesLieBelowTheFirstOnTheSheetsThatHoldThem) {
    // The edits give the length of the old text by hand, 7 characters for the sheet and 19 for the
    // shape. If the wording of PASSING_STAGE changes, find returns npos and replace throws
    // std::out_of_range, so the test cannot carry on with unedited text.
    std::string text = PASSING_STAGE;
    text.replace(text.find("sheet 0"), 7, "sheet 3");
    text.replace(text.find("ground 64 32 ground"), 19, "ground 64 32 ground/2");
    const CompiledStage& stage = compiled(text);
    const ObjectShape& shape = stage.data.object_shapes[1];
    EXPECT_EQ(shape.sprite_u, 0);
    // 256 is the side of a sheet, so the "/2" shows up in v alone while u is 0.
    EXPECT_EQ(shape.sprite_v, 256);
    EXPECT_EQ(shape.sprite_w, 128);
    EXPECT_EQ(shape.sprite_h, 64);
    EXPECT_TRUE(check_stage(stage, "t.stage").empty());
    // The suffix has to survive the way back to text as well. The newline in the pattern makes
    // sure that nothing follows it on the line.
    EXPECT_NE(decompile_stage(stage.data).find(" 64 32 ground/2\n"), std::string::npos);
    // A third family is refused when the text is compiled, so it is looked for in compile_errors
    // and not among the checker's problems.
    EXPECT_FALSE(compile_errors("shape 1 g 1 1 ground/3\n").empty());
}

// Used for the formation tables. The message may match anywhere in a problem, so an entry can
// include the "t.stage:10: " prefix to pin the line, or leave it out as the last one does.
struct Fault {
    const char* name;
    std::string extra;    // lines added after the passing stage
    const char* message;  // the expected problem, after "file:line: event N (x X): "
};

TEST(StageCheckTest, FaultsAreReportedAtTheirLine) {
    // Keeps the line apart from the message because a fault can show at a line other than the
    // added one. A right limit at 1100, for example, is reported at PASSING_LINES, where the goal
    // stands that can no longer be reached.
    struct LineFault {
        const char* name;
        std::string extra;
        const char* message;
        int32_t line = PASSING_LINES + 1;  // the added line, unless the fault shows elsewhere
    };
    // In "narrow arena" the right limit is written first, and the problem is expected at that
    // first added line although the left limit follows it in the text. Its event lies at x 1200,
    // beyond the left limit's 1000, so it is the one that completes the 200 px wide pair.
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
        const std::vector<std::string> problems = problems_of(PASSING_STAGE + f.extra + "\n");
        // A fatal check, since problems[0] is read below. It ends the whole test, so the remaining
        // entries of the table are not tried, whereas a wrong message further down lets the loop
        // go on.
        ASSERT_FALSE(problems.empty()) << f.name;
        // One added line may cause several problems, so it is enough that one of them has both the
        // right line and the right message.
        const bool found = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
            return p.rfind(line, 0) == 0 && p.find(f.message) != std::string::npos;
        });
        EXPECT_TRUE(found) << f.name << ": " << problems[0];
    }
}

TEST(StageCheckTest, ProblemsNameLineEventIndexAndX) {
    // The added line gets index 3 although it is last in the text: events are ordered by x, and
    // 300 comes before the passing stage's event at x 1000.
    const std::vector<std::string> problems = problems_of(PASSING_STAGE + "enemy 11 300 100\n");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "t.stage:10: event 3 (x 300): enemy type 11 outside 1..10");
}

TEST(StageCheckTest, EventsOutOfOrderHoldTheScriptBack) {
    // With keep-order the events stay as written, so the object at x 320 ends up after the one at
    // x 1000 and gets index 4. The directive also shifts each line down by one, and the check
    // below therefore leaves the line number out.
    const std::vector<std::string> problems = problems_of("keep-order\n" + PASSING_STAGE + "object ground 320 224\n");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("event 4 (x 320): is left of the event before it (x 1000)"), std::string::npos)
        << problems[0];
}

TEST(StageCheckTest, GoalsMustBeExactlyOne) {
    std::string no_goal = PASSING_STAGE;
    // Erases from the goal pan to the end of the text, which relies on nothing else that matters
    // coming after it.
    no_goal.erase(no_goal.find("pan goal"));
    EXPECT_EQ(problems_of(no_goal), std::vector<std::string>{"t.stage: 0 goal pans; a stage needs exactly one"});
    EXPECT_EQ(problems_of(PASSING_STAGE + "pan goal right 1200 136\n"),
              std::vector<std::string>{"t.stage: 2 goal pans; a stage needs exactly one"});
}

TEST(StageCheckTest, TheTimeLimitCoversAutoScrollAndWalkWithAMargin) {
    // Walking to the goal needs 840 / 2.4 frames, about 6 s, plus the 30 s margin.
    std::string stage = PASSING_STAGE;
    // 70 s is above the 36 s that walking and the margin need, but below what the auto-scroll
    // added next requires. The same limit can thus pass first and fail afterwards.
    stage.replace(stage.find("time 100"), 8, "time 70");
    EXPECT_TRUE(problems_of(stage).empty());
    // 544 px of auto-scroll at 0.2 px/frame take 45 s more.
    const std::string scrolled = stage + "autoscroll right 0.2 200 136\nautoscroll stop 1000 136\n";
    const std::vector<std::string> problems = problems_of(scrolled);
    ASSERT_EQ(problems.size(), 1u);
    // The 78 fits this sum: the 544 scrolled pixels leave 296 of the 840 to walk, about 2.1 s, and
    // 45.3 + 2.1 + 30 = 77.4 is rounded up. Adding the full 6 s walk would give 82.
    EXPECT_EQ(problems[0],
              "t.stage: time limit 70 s is below the 78 s that the auto-scroll and the "
              "walk to the goal need with a 30 s margin");
}

TEST(StageCheckTest, StageObjectsBeyondTheTableAreLost) {
    std::string stage = PASSING_STAGE;  // two objects of its own
    // 254 objects and the stage's own two fill the table of 256 exactly, which must still pass.
    for (int32_t i = 0; i < 254; ++i) stage += "object ground " + std::to_string(1000 + i) + " 500\n";
    EXPECT_TRUE(problems_of(stage).empty());
    // The 257th object lies to the right of the others, at x 2000, so it is the last in event
    // order and the one named as lost.
    stage += "object ground 2000 500\n";
    const std::vector<std::string> problems = problems_of(stage);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("(x 2000): more than 256 stage objects"), std::string::npos) << problems[0];
}

TEST(StageCheckTest, FormationTablesAndSlots) {
    // A table that passes although its par 0 is below its quota 1, so the par rule tested further
    // down does not apply to it.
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
        // Exactly one problem is required, so an entry must not break a second rule by accident.
        ASSERT_EQ(problems.size(), 1u) << f.name << (problems.empty() ? "" : ": " + problems[0]);
        EXPECT_NE(problems[0].find(f.message), std::string::npos) << f.name << ": " << problems[0];
    }

    // The 17th formation reuses the first one's slot while it may still run.
    std::string crowded = PASSING_STAGE + table;
    // The formations stand 20 px apart from x 300, so the 17th is at 300 + 20 * 16 = 620. The
    // first 16 each find a slot of their own and must not be reported.
    for (int32_t i = 0; i < 17; ++i) crowded += "formation t " + std::to_string(300 + 20 * i) + " 168\n";
    const std::vector<std::string> problems = problems_of(crowded);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("(x 620): the formation may find its slot still busy"), std::string::npos)
        << problems[0];
}

}  // namespace
}  // namespace vorlank
