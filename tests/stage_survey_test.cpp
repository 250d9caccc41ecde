// The stage report: what a stage holds, as a designer reads it.
#include "stagefmt/stage_survey.h"

#include <gtest/gtest.h>

#include <string>

#include "support/stages.h"

namespace vorlank {
namespace {

using test::compiled;

TEST(StageReportTest, NamesLengthGroundPitsSetPiecesEnemiesAndTime) {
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
    for (const char* line : expected) EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

// A pit is where a player can be lost, not a gap under something no one stands on: a
// roof at the top of the view bridges nothing, and a pending bottom limit over a stair
// does not hold over the floor beneath it until the climb.
TEST(StageReportTest, PitsIgnoreRoofsAtTheViewTopAndPendingLimitsNotYetPassed) {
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
    const Case cases[] = {
        // The roof's top is level with the view's top: only a gap lies under it.
        {"roof at the view top", "limit set top now 0 0\n", "x 256-384, 896-1152 (2, 384 px)"},
        // With the view free to rise a player can stand on the roof.
        {"roof within reach", "", "x 896-1152 (1, 256 px)"},
    };
    for (const Case& c : cases) {
        const std::string report = stage_report(compiled(std::string(head) + c.top), "p.stage");
        const std::string line =
            std::string("  pits (no ground above the line where a fall is lost): ") + c.pits + "\n";
        EXPECT_NE(report.find(line), std::string::npos) << c.name << "\n" << report;
    }
}

}  // namespace
}  // namespace vorlank
