// The start-up question, full screen or a window, asked in the game's own window
// before the first scene: the text from the font sheet, a Yes and a No button.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr const char* FULLSCREEN_QUESTION = "フルスクリーンにしますか？";
constexpr int32_t CHOICE_YES = 0;  // the left button
constexpr int32_t CHOICE_NO = 1;   // the right button, and the default
constexpr int32_t CHOICE_COUNT = 2;
constexpr int32_t NO_CHOICE = -1;
// A question nobody answers must not keep the game from starting.
constexpr uint32_t QUESTION_TIMEOUT_MS = 60000;

struct ButtonBox {
    int32_t x, y, w, h;  // logical pixels
};
constexpr ButtonBox CHOICE_BOXES[CHOICE_COUNT] = {{64, 136, 80, 32}, {176, 136, 80, 32}};

struct Question {
    int32_t selected;    // the highlighted button, which Return confirms
    int32_t pressed;     // the button the mouse went down on, NO_CHOICE when none
    uint32_t opened_at;  // tick at which the question appeared
    uint32_t timeout_ms;
    int32_t answer;  // NO_CHOICE while it waits
};

Question open_question(uint32_t now, uint32_t timeout_ms);
// Y and N answer; Left, Right and Tab move; Return, Space and Z confirm; Escape is No.
void question_key(Question& question, int32_t key);
// A click answers with the button it went down and came up on; logical coordinates.
void question_mouse_down(Question& question, int32_t x, int32_t y);
void question_mouse_up(Question& question, int32_t x, int32_t y);
// The virtual buttons, so joystick 0 works as in play: the stick moves, button 0 (jump)
// confirms and button 1 (attack) is No.
void question_buttons(Question& question);
// No answer within the time is No.
void question_clock(Question& question, uint32_t now);
void draw_question(const Question& question);
// One frame of the question: the buttons, the window's events, the clock, the picture.
// True once it is answered. A loop that cannot block (the browser's) calls it directly.
bool question_frame(Question& question);
// Asks in the open window, one frame at a time, until answered; true for Yes. Closing
// the window ends the game with status 1, as it does in play. after_first_frame, when
// given, runs once the first frame is on the screen, answered or not: the rest of the
// start-up, which the question does not need.
bool ask_fullscreen(void (*after_first_frame)() = nullptr);

}  // namespace vorlank
