// The start-up question: its rules on the record, and the whole question run on the
// headless backend with scripted keys, clicks, joystick and clock.
#include "shell/question.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/resources.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "support/test_support.h"

namespace vorlank {
namespace {

namespace headless = media::headless;

// Checks the yes-or-no question on two levels. The QuestionRules tests call the rule functions
// directly on a Question record, with keys, mouse points, virtual buttons and clock values passed
// in or set by hand. The AskTest tests queue events on the headless backend first and then call
// ask_fullscreen, which runs its own frames until there is an answer, so everything it should see
// must be in place before the call. The recorded quads, the swap count and the fake clock then
// tell what it drew and how long it waited.
constexpr uint32_t OPENED = 5000;

TEST(QuestionRules, KeysMoveAndAnswer) {
    struct Case {
        const char* name;
        std::vector<int32_t> keys;
        int32_t selected;
        int32_t answer;
    };
    // Selection and answer are separate: Y, N and Escape answer without moving the selection,
    // while Return, keypad Enter, Space and Z answer with whatever is selected. Left, then Escape
    // therefore ends with Yes selected and No answered.
    const Case cases[] = {
        {"nothing: No is selected", {}, CHOICE_NO, NO_CHOICE},
        {"Y", {KEY_Y}, CHOICE_NO, CHOICE_YES},
        {"N", {KEY_N}, CHOICE_NO, CHOICE_NO},
        {"Escape is No wherever the selection is", {KEY_LEFT, KEY_ESCAPE}, CHOICE_YES, CHOICE_NO},
        {"Return confirms the default", {KEY_RETURN}, CHOICE_NO, CHOICE_NO},
        {"Left, then Return", {KEY_LEFT, KEY_RETURN}, CHOICE_YES, CHOICE_YES},
        {"Left, Right, Space", {KEY_LEFT, KEY_RIGHT, KEY_SPACE}, CHOICE_NO, CHOICE_NO},
        {"Tab goes round", {KEY_TAB}, CHOICE_YES, NO_CHOICE},
        {"Tab twice", {KEY_TAB, KEY_TAB}, CHOICE_NO, NO_CHOICE},
        {"Tab, Z", {KEY_TAB, KEY_Z}, CHOICE_YES, CHOICE_YES},
        {"keypad Enter", {KEY_LEFT, KEY_KP_ENTER}, CHOICE_YES, CHOICE_YES},
        {"other keys do nothing", {'a', 'x', KEY_F11}, CHOICE_NO, NO_CHOICE},
        {"the first answer stands", {KEY_N, KEY_Y}, CHOICE_NO, CHOICE_NO},
    };
    for (const Case& c : cases) {
        Question question = open_question(OPENED, QUESTION_TIMEOUT_MS);
        // All keys are passed on even after an answer, so it is the rules themselves that must
        // ignore the later ones.
        for (int32_t key : c.keys) question_key(question, key);
        EXPECT_EQ(question.selected, c.selected) << c.name;
        EXPECT_EQ(question.answer, c.answer) << c.name;
    }
}

// An answer needs press and release on the same button. One question is carried through the failed
// clicks, so a button remembered from an earlier press must not complete a later one.
TEST(QuestionRules, AClickAnswersWithTheButtonPressedAndReleasedOn) {
    const ButtonBox& yes = CHOICE_BOXES[CHOICE_YES];
    const ButtonBox& no = CHOICE_BOXES[CHOICE_NO];
    Question question = open_question(OPENED, QUESTION_TIMEOUT_MS);
    question_mouse_down(question, yes.x, yes.y);
    EXPECT_EQ(question.selected, CHOICE_YES) << "pressing highlights";
    question_mouse_up(question, no.x + 1, no.y + 1);
    EXPECT_EQ(question.answer, NO_CHOICE) << "released over the other button";
    // If Yes were still remembered from the first press, the release over Yes on the next line
    // would answer.
    question_mouse_down(question, 10, 10);
    question_mouse_up(question, yes.x + 1, yes.y + 1);
    EXPECT_EQ(question.answer, NO_CHOICE) << "pressed outside the buttons";
    question_mouse_down(question, yes.x + yes.w, yes.y);
    EXPECT_EQ(question.pressed, NO_CHOICE) << "the right edge is outside";
    // Boxes include their left and top edge but not x + w or y + h, so this is the last pixel
    // inside and the release below is on the first.
    question_mouse_down(question, yes.x + yes.w - 1, yes.y + yes.h - 1);
    question_mouse_up(question, yes.x, yes.y);
    EXPECT_EQ(question.answer, CHOICE_YES);

    question = open_question(OPENED, QUESTION_TIMEOUT_MS);
    question_mouse_down(question, no.x + 5, no.y + 5);
    question_mouse_up(question, no.x + 6, no.y + 6);
    EXPECT_EQ(question.answer, CHOICE_NO);
}

TEST(QuestionRules, TheJoystickWorksThroughTheButtonsOfPlay) {
    struct Case {
        const char* name;
        std::vector<int32_t> pressed;  // one virtual button pressed per frame
        int32_t answer;
    };
    // The second button answers No even when the stick has moved the selection to Yes.
    const Case cases[] = {
        {"stick left, button 0", {BUTTON_LEFT, BUTTON_JUMP}, CHOICE_YES},
        {"stick left, right, button 0", {BUTTON_LEFT, BUTTON_RIGHT, BUTTON_JUMP}, CHOICE_NO},
        {"button 1 is No", {BUTTON_LEFT, BUTTON_ATTACK}, CHOICE_NO},
        {"stick only", {BUTTON_LEFT}, NO_CHOICE},
    };
    for (const Case& c : cases) {
        Question question = open_question(OPENED, QUESTION_TIMEOUT_MS);
        for (int32_t pressed : c.pressed) {
            // Everything is released before each step so that just one button is at hold 0, the
            // value of a new press.
            for (VirtualButton& button : buttons) button.hold = -1;
            buttons[pressed].hold = 0;
            question_buttons(question);
        }
        EXPECT_EQ(question.answer, c.answer) << c.name;
    }
    // A held button is not a new press.
    Question question = open_question(OPENED, QUESTION_TIMEOUT_MS);
    for (VirtualButton& button : buttons) button.hold = -1;
    // Any hold above 0 means the button was already down, as when a player still holds it from
    // before the question opened.
    buttons[BUTTON_JUMP].hold = 5;
    question_buttons(question);
    EXPECT_EQ(question.answer, NO_CHOICE);
}

TEST(QuestionRules, NoAnswerInTimeIsNoEvenAcrossTheClockWrap) {
    Question question = open_question(OPENED, QUESTION_TIMEOUT_MS);
    question_key(question, KEY_LEFT);
    // One millisecond short of the limit leaves the question open; reaching the limit exactly
    // closes it with No, even though Yes is selected.
    question_clock(question, OPENED + QUESTION_TIMEOUT_MS - 1);
    EXPECT_EQ(question.answer, NO_CHOICE);
    question_clock(question, OPENED + QUESTION_TIMEOUT_MS);
    EXPECT_EQ(question.answer, CHOICE_NO) << "Yes selected, but time is up";

    // The clock is 1001 ticks from wrapping to 0, so 30000 ms later it reads 28999. Unsigned
    // subtraction of the opening time still gives 30000 elapsed, which is less than the timeout.
    const uint32_t late = 0xFFFFFFFFu - 1000;
    question = open_question(late, QUESTION_TIMEOUT_MS);
    question_clock(question, late + 30000);  // wrapped past zero
    EXPECT_EQ(question.answer, NO_CHOICE);
    question_clock(question, late + QUESTION_TIMEOUT_MS);
    EXPECT_EQ(question.answer, CHOICE_NO);
}

class AskTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_game_state();
        // The fake clock is set before the platform starts, so the waiting time can be measured
        // from OPENED.
        headless::set_ticks(OPENED);
        init_platform("Vorlank", 640, 480, 0, 1);
        // Fills the font slot by hand, without loading an image. Its texture name 7 is what the
        // drawing test looks for when it counts glyphs.
        textures[TEX_FONT] = TextureSlot{7, 128, 512, 128, 336};
    }
};

TEST_F(AskTest, AnswersFromTheQueuedEvents) {
    struct Case {
        const char* name;
        std::vector<media::Event> events;
        bool yes;
    };
    using media::EventKind;
    // Window pixels: the 640 x 480 mode shows the logical space at twice its size.
    const ButtonBox& yes = CHOICE_BOXES[CHOICE_YES];
    // The middle of the Yes button in logical units, doubled into window pixels.
    const int yes_x = 2 * (yes.x + yes.w / 2), yes_y = 2 * (yes.y + yes.h / 2);
    // The last event of each case is the one that answers, so nothing is left in the queue for the
    // next case. After the right click comes N: if button 3 counted as a click, the result would
    // be Yes.
    const Case cases[] = {
        {"Y", {{EventKind::key_down, KEY_Y}}, true},
        {"Return", {{EventKind::key_down, KEY_RETURN}}, false},
        {"Left, Return", {{EventKind::key_down, KEY_LEFT}, {EventKind::key_down, KEY_RETURN}}, true},
        {"click on Yes",
         {{EventKind::mouse_down, 0, false, yes_x, yes_y, 1}, {EventKind::mouse_up, 0, false, yes_x, yes_y, 1}},
         true},
        {"right click on Yes",
         {{EventKind::mouse_down, 0, false, yes_x, yes_y, 3},
          {EventKind::mouse_up, 0, false, yes_x, yes_y, 3},
          {EventKind::key_down, KEY_N}},
         false},
    };
    for (const Case& c : cases) {
        for (const media::Event& event : c.events) headless::push_event(event);
        EXPECT_EQ(ask_fullscreen(), c.yes) << c.name;
        EXPECT_FALSE(headless::cursor_shown()) << c.name << ": the game hides the cursor again";
    }
}

// The rest of the start-up runs once, when the first frame is on the screen, whether the
// question is answered in that frame or later.
uint64_t swaps_at_rest_of_start_up[2];
int rest_of_start_up_calls = 0;
// The index is taken modulo 2, so an unexpected extra call stays inside the array and is reported
// by the call count instead.
void rest_of_start_up() { swaps_at_rest_of_start_up[rest_of_start_up_calls++ % 2] = headless::swap_count(); }

TEST_F(AskTest, TheRestOfTheStartUpRunsOnceTheFirstFrameIsShown) {
    for (const bool at_once : {true, false}) {
        rest_of_start_up_calls = 0;
        const uint64_t swaps_before = headless::swap_count();
        // With Y already queued the answer is there in the first frame, but that frame must still
        // be shown before the callback runs.
        if (at_once) headless::push_key(KEY_Y);  // else it waits out its minute on the fake clock
        // The result equals at_once because Y means yes and the timeout means no.
        EXPECT_EQ(ask_fullscreen(rest_of_start_up), at_once);
        EXPECT_EQ(rest_of_start_up_calls, 1) << (at_once ? "answered at once" : "answered later");
        EXPECT_EQ(swaps_at_rest_of_start_up[0], swaps_before + 1) << (at_once ? "answered at once" : "answered later");
        if (!at_once) {
            EXPECT_GT(headless::swap_count(), swaps_before + 60) << "the question waited";
        }
    }
}

// The question stops reading at the event that answers it. Escape must still be in the queue for
// poll_quit_events, which returns 1 for it.
TEST_F(AskTest, LeavesLaterEventsToTheGame) {
    headless::push_key(KEY_Y);
    headless::push_key(KEY_ESCAPE);
    EXPECT_TRUE(ask_fullscreen());
    EXPECT_EQ(poll_quit_events(), 1);
}

TEST_F(AskTest, DrawsTheQuestionAndHighlightsTheSelection) {
    headless::set_recording(true);
    // Y answers without moving the selection, so Left is needed to get Yes highlighted in the last
    // frame.
    headless::push_key(KEY_LEFT);
    headless::push_key(KEY_Y);
    ASSERT_TRUE(ask_fullscreen());
    ASSERT_GE(headless::swap_count(), 1u);
    // The last frame: Yes highlighted. Its fill is the quad inside the Yes frame.
    const auto& quads = headless::quads();
    auto fill_of = [&](int32_t choice) {
        const ButtonBox& box = CHOICE_BOXES[choice];
        // The recording holds the quads of every frame, so the search runs from the end to find
        // the latest fill. The fill starts 2 units inside the box, which tells it from the frame
        // around it.
        for (auto it = quads.rbegin(); it != quads.rend(); ++it) {
            if (!it->textured && it->corners[1].x == box.x + 2 && it->corners[1].y == box.y + 2) {
                return std::vector<int>(it->color, it->color + 3);
            }
        }
        // No match gives an empty list, which fails the colour comparison rather than reading a
        // quad that is not there.
        return std::vector<int>{};
    };
    EXPECT_EQ(fill_of(CHOICE_YES), (std::vector<int>{232, 176, 56}));
    EXPECT_EQ(fill_of(CHOICE_NO), (std::vector<int>{56, 64, 96}));
    // 13 characters of the question and 5 of the labels, all from the font slot.
    size_t glyphs = 0;
    for (const auto& quad : quads) glyphs += quad.textured && quad.texture == 7;
    // Each frame draws 13 + 5 = 18 glyphs and the number of frames is not fixed, so the total must
    // be a multiple of 18.
    EXPECT_EQ(glyphs % 18, 0u);
    EXPECT_GE(glyphs, 18u);
}

// With a real font sheet the panels are drawn from one white texel of it (here the
// middle of a 3x3 white block), so the frame is all one drawing state, in the same colours.
TEST_F(AskTest, ThePanelsComeFromAWhiteTexelOfTheFont) {
    constexpr int32_t SIDE = 16;
    uint8_t pixels[SIDE * SIDE] = {};
    for (int32_t y = 5; y <= 7; ++y) {
        // The white block covers x 9 to 11 and y 5 to 7. Its middle texel, 10 and 6, is the one
        // with white on all sides and spans u 10 to 11 and v 6 to 7, the range checked below.
        for (int32_t x = 9; x <= 11; ++x) pixels[y * SIDE + x] = 1;
    }
    IndexedImage sheet{};
    sheet.width = SIDE;
    sheet.height = SIDE;
    // Bytes 3 to 5 are the colour of palette index 1, the index written into the block.
    sheet.palette[3] = sheet.palette[4] = sheet.palette[5] = 255;
    sheet.pixels = pixels;
    const std::string path = ::testing::TempDir() + "question_font";
    ASSERT_EQ(write_indexed_image(path.c_str(), sheet), 0);
    // Replaces the slot filled in by SetUp, so the texture name is read from the slot afterwards
    // and not assumed to be 7.
    load_texture(TEX_FONT, path.c_str(), COLOR_KEY);
    headless::set_recording(true);
    headless::push_key(KEY_N);
    EXPECT_FALSE(ask_fullscreen());
    const ButtonBox& no = CHOICE_BOXES[CHOICE_NO];
    bool fill_seen = false;
    for (const auto& quad : headless::quads()) {
        EXPECT_TRUE(quad.textured);
        EXPECT_EQ(quad.texture, textures[TEX_FONT].gl_name);
        // The checks above apply to every quad; from here on just the fill of the No button is of
        // interest. No is selected by default, so it has the highlight colour.
        if (quad.corners[1].x != no.x + 2 || quad.corners[1].y != no.y + 2) continue;
        fill_seen = true;
        EXPECT_EQ(std::vector<int>(quad.color, quad.color + 3), (std::vector<int>{232, 176, 56}));
        for (const auto& corner : quad.corners) {
            EXPECT_TRUE(corner.u >= 10 && corner.u <= 11 && corner.v >= 6 && corner.v <= 7)
                << corner.u << " " << corner.v;
        }
    }
    // Without this the test would pass even if no quad had matched the fill's position.
    EXPECT_TRUE(fill_seen);
}

TEST_F(AskTest, WithoutTheFontTheButtonsAloneAreDrawn) {
    // An empty slot must not stop the question: it still takes the key and draws its buttons, with
    // no textured quad.
    textures[TEX_FONT] = TextureSlot{};
    headless::set_recording(true);
    headless::push_key(KEY_N);
    EXPECT_FALSE(ask_fullscreen());
    for (const auto& quad : headless::quads()) EXPECT_FALSE(quad.textured);
}

TEST_F(AskTest, NoAnswerForAMinuteIsNo) {
    headless::set_recording(false);
    EXPECT_FALSE(ask_fullscreen());
    // No event is queued, so the timeout alone can end the call. The fake clock moves on while the
    // question runs, and the wait takes no real minute.
    const uint32_t waited = media::ticks() - OPENED;
    EXPECT_GE(waited, QUESTION_TIMEOUT_MS);
    EXPECT_LT(waited, QUESTION_TIMEOUT_MS + 100) << "it ends within a few frames of the minute";
}

TEST_F(AskTest, ReadsJoystickZero) {
    test::reset_game_state();
    // SetUp has already started the platform without a joystick, so the state is reset and the
    // joystick made present before the platform is started again.
    headless::set_joystick_present(0, true);
    init_platform("Vorlank", 640, 480, 0, 1);
    // Stick left and button 0 in the same frame: the stick moves first, then it confirms.
    headless::set_joystick_axis(0, 0, -20000);
    headless::set_joystick_button(0, 0, true);
    EXPECT_TRUE(ask_fullscreen());
}

TEST_F(AskTest, ClosingTheWindowEndsTheGameWithStatusOne) {
    headless::push_event(media::EventKind::quit);
    // The call runs in a child process, because the exit would otherwise end the whole test run.
    EXPECT_EXIT(ask_fullscreen(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace vorlank
