// The rules on what players hit: each refuses its fault and passes its remedy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stagefmt/stage_text.h"
#include "support/stages.h"

namespace vorlank {
namespace {

using test::compiled;
using test::PASSING_STAGE;

// Runs a table of small stage texts through the play check, each made by appending a few lines to
// one passing stage. Every text is compiled and must first satisfy check_stage, so that a refusal
// belongs to check_stage_play alone. A case with a message must give exactly one problem
// containing it, and a case with nullptr must give none. Neighbouring cases mostly differ by one
// coordinate, speed or table, which pins down what tips a rule.
TEST(StagePlayCheckTest, EachRuleRefusesItsFaultAndPassesItsRemedy) {
    struct Case {
        const char* name;
        std::string extra;    // lines added after the passing stage
        const char* message;  // the expected problem, or nullptr when the stage must pass
    };
    // Shared by the three wide cases, which then differ only in where the object stands: x 600 or
    // 400, y 224 or 400.
    const std::string shapes = "shape 2 wide 128 32 ground_wide\nlimit set top now 0 0\nlimit set bottom now 0 256\n";
    // The two tables differ only in the entry's cell. For a formation at x 480, cell 5 puts the
    // walker at 600 and cell 9 at 696, 24 px per cell, so the same formation is refused with one
    // and passes with the other.
    const std::string walker_table = "table 1 t\n  quota 1\n  par 1\n  entry 0 walker 5 0 face-left\nend\n";
    const std::string far_table = "table 1 t\n  quota 1\n  par 1\n  entry 0 walker 9 0 face-left\nend\n";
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
        EXPECT_TRUE(check_stage(compiled(text), "t.stage").empty()) << c.name;
        const std::vector<std::string> problems = check_stage_play(compiled(text), "t.stage");
        if (c.message == nullptr) {
            // The message is built only when the expectation fails, so problems[0] is never read
            // from an empty list.
            EXPECT_TRUE(problems.empty()) << c.name << ": " << problems[0];
            continue;
        }
        // A second problem fails the case too. The assertion ends the whole test, which keeps the
        // indexing below within bounds.
        ASSERT_EQ(problems.size(), 1u) << c.name << (problems.empty() ? "" : ": " + problems[0]);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(problems[0].rfind("t.stage:", 0), 0u) << c.name << ": " << problems[0];
        EXPECT_NE(problems[0].find(c.message), std::string::npos) << c.name << ": " << problems[0];
    }
}

}  // namespace
}  // namespace vorlank
