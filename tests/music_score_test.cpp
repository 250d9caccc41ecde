// The music synthesiser's note format: patterns expanded to timed notes, and mistakes
// reported with their line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score.h"
#include "support/scores.h"

namespace vorlank::music {
namespace {

using test::parse_or_fail;

TEST(MusicScore, PatternsExpandToTimedNotes) {
    const Score score = parse_or_fail(
        "tempo 120\n"
        "instrument lead wave=pulse\n"
        "instrument drum wave=kick\n"
        "pattern riff\n"
        "  c4:8 e4 [g4:16 a4]2 ~:4 r:8   # the tie lengthens the last a4\n"
        "end\n"
        "track lead\n"
        "  riff riff+12 bb3:12 c#4 d4! e4:4.'\n"
        "end\n"
        "track drum\n"
        "  x:1 [x:8 r]3 r:4. x:4\n"
        "end\n");
    ASSERT_EQ(score.tracks.size(), 2u);
    // Lengths are fractions of a whole note of four beats. One riff lasts .5 + .5 + 1 + 1 + .5 =
    // 3.5 beats, two make 7, the three :12 notes add 1 and the dotted quarter 1.5. The drum track
    // must come to the same 9.5: 4 + 3 + 1.5 + 1.
    EXPECT_DOUBLE_EQ(score.beats, 9.5);
    // Start and length are in beats; key counts semitones with c4 at 60.
    struct Expected {
        double start, length;
        int key;
    };
    // A note without a length takes the one before it, so e4 is an eighth and c#4 and d4! are
    // twelfths. The tie adds its beat only to the last a4 of the repeated group, .25 + 1 = 1.25,
    // and riff+12 raises each key by an octave.
    const std::vector<Expected> lead = {
        {0, .5, 60},      {.5, .5, 64},     {1, .25, 67},    {1.25, .25, 69},          {1.5, .25, 67},
        {1.75, 1.25, 69}, {3.5, .5, 72},    {4, .5, 76},     {4.5, .25, 79},           {4.75, .25, 81},
        {5, .25, 79},     {5.25, 1.25, 81}, {7, 1. / 3, 58}, {7 + 1. / 3, 1. / 3, 61}, {7 + 2. / 3, 1. / 3, 62},
        {8, 1.5, 64}};
    const auto& notes = score.tracks[0].notes;
    // Stops the test on a wrong count, since the loop and the velocity checks below index up to
    // note 15.
    ASSERT_EQ(notes.size(), lead.size());
    for (size_t i = 0; i < lead.size(); ++i) {
        // Thirds of a beat have no exact double, hence a tolerance instead of equality.
        EXPECT_NEAR(notes[i].start, lead[i].start, 1e-12) << "note " << i;
        EXPECT_NEAR(notes[i].length, lead[i].length, 1e-12) << "note " << i;
        EXPECT_EQ(notes[i].key, lead[i].key) << "note " << i;
    }
    EXPECT_GT(notes[14].velocity, 1.0) << "d4! is accented";
    EXPECT_LT(notes[15].velocity, 1.0) << "e4:4.' is soft";
    EXPECT_EQ(notes[0].velocity, 1.0);

    const auto& hits = score.tracks[1].notes;
    // Rests advance time but leave no entry, so only the five x hits remain, at 0, 4, 5, 6 and
    // 8.5.
    ASSERT_EQ(hits.size(), 5u);
    EXPECT_EQ(hits[0].key, -1);
    EXPECT_DOUBLE_EQ(hits[3].start, 6);
    EXPECT_DOUBLE_EQ(hits[4].start, 8.5);

    // Groups nest, and closing brackets may run together.
    const Score nested = parse_or_fail("tempo 60\ninstrument a\ntrack a\n [c4:8 [d4 e4]]3\nend\n");
    std::vector<int> keys;
    for (const Note& n : nested.tracks[0].notes) keys.push_back(n.key);
    // The inner group has no count and plays twice, so each outer pass gives five notes and three
    // passes give fifteen eighths, 7.5 beats.
    EXPECT_EQ(keys, (std::vector<int>{60, 62, 64, 62, 64, 60, 62, 64, 62, 64, 60, 62, 64, 62, 64}));
    EXPECT_DOUBLE_EQ(nested.beats, 7.5);
}

TEST(MusicScore, MistakesAreReportedWithTheirLine) {
    const std::string head = "tempo 120\ninstrument lead wave=pulse\n";  // lines 1 and 2
    struct Case {
        std::string body, message;
    };
    const std::vector<Case> cases = {
        {"volume 3\n", "piece:3: unknown directive 'volume'"},
        {"track lead\n c4:5\nend\n", "piece:4: bad note 'c4:5'"},
        {"track lead\n c4 verse\nend\n", "piece:4: no pattern named 'verse'"},
        {"pattern a1\nend\n", "piece:3: pattern name 'a1' reads as a note"},
        {"pattern loop\n c4 loop\nend\ntrack lead\n loop\nend\n", "piece:4: pattern 'loop' contains itself"},
        {"track lead\n c4:1\nend\ntrack lead\n c4:2\nend\n",
         "piece:6: track 'lead' lasts 2 beats but the first track lasts 4"},
        {"track lead\n c4\n", "piece:3: 'lead' has no 'end'"},
        {"track lead\n [c4 d4\nend\n", "piece:4: '[' without ']'"},
        {"track lead\n c4 x\nend\n", "piece:4: 'x' is a drum hit"},
        {"track lead\n ~ c4\nend\n", "piece:4: '~' must follow a note"},
        {"track drum\n c4\nend\n", "piece:3: no instrument named 'drum'"},
        {"instrument pad wave=pulse loudness=3\n", "piece:3: unknown instrument field 'loudness'"},
        {"instrument pad wave=harp\n", "piece:3: unknown wave 'harp'"},
        {"instrument pad gain=5\n", "piece:3: 'gain' must lie in"},
        {"instrument bell wave=fm ratio=40\n", "piece:3: 'ratio' must lie in"},
        {"track lead\n c8+50\nend\n", "piece:4:"},
        {"track lead\n [[[[[[r:1]256]256]256]256]256]256\nend\n", "piece:4: the piece is longer than 4000 beats"},
        {"", "piece:1: no tracks"},
    };
    for (const Case& c : cases) {
        Score score;
        std::string error;
        EXPECT_FALSE(parse_score(head + c.body, "piece", score, error)) << c.body;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.body << "\ngave: " << error;
        // Matters most where a first track was read in full before the mistake, as with the two
        // lead tracks of unequal length.
        EXPECT_TRUE(score.tracks.empty()) << "a failed parse leaves no half-read score";
    }
    Score score;
    std::string error;
    // Parsed without head, which would supply the tempo.
    EXPECT_FALSE(parse_score("instrument lead\ntrack lead\n c4\nend\n", "piece", score, error));
    EXPECT_NE(error.find("no tempo"), std::string::npos) << error;
}

}  // namespace
}  // namespace vorlank::music
