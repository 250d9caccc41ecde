// The start-up question in the game's own window. The rules (selection, clicks, the
// time limit) are plain functions of the question record; ask_fullscreen runs them once
// a frame with the window's events and the virtual buttons.
#include "shell/question.h"

#include <string_view>

#include "core/resources.h"
#include "platform/draw.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/platform_state.h"
#include "platform/text.h"
#include "platform/window.h"

namespace vorlank {

namespace {

constexpr int EXIT_ON_CLOSE = 1;  // as closing the game window does
constexpr int32_t LEFT_MOUSE_BUTTON = 1;
constexpr const char* CHOICE_LABELS[CHOICE_COUNT] = {"YES", "NO"};

// Spans x 24..295 and y 56..183, so it encloses both CHOICE_BOXES and the question's line of text.
constexpr ButtonBox PANEL = {24, 56, 272, 128};
constexpr int32_t QUESTION_Y = 84;
constexpr int32_t FRAME = 2;  // border width of the panel and the buttons

struct Rgb {
    int32_t r, g, b;
};
constexpr Rgb PANEL_FILL = {24, 32, 56};
constexpr Rgb PANEL_FRAME = {112, 120, 160};
constexpr Rgb SELECTED_FILL = {232, 176, 56};
constexpr Rgb SELECTED_FRAME = {255, 255, 255};
constexpr Rgb OTHER_FILL = {56, 64, 96};
constexpr Rgb OTHER_FRAME = {120, 128, 168};

// The index into CHOICE_BOXES is also the choice value, so the order of that table must match
// CHOICE_YES and CHOICE_NO. Right and bottom edges are exclusive: YES covers x 64..143 and y
// 136..167, and x = 144 already falls in the gap and gives NO_CHOICE.
int32_t choice_at(int32_t x, int32_t y) {
    for (int32_t choice = 0; choice < CHOICE_COUNT; ++choice) {
        const ButtonBox& box = CHOICE_BOXES[choice];
        if (x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h) return choice;
    }
    return NO_CHOICE;
}

// The first answer stands. Later calls in the same frame, such as the clock running out after a
// key press, change nothing.
void answer(Question& question, int32_t choice) {
    if (question.answer == NO_CHOICE) question.answer = choice;
}

// Where the panels' fills are drawn from: a white texel of the font sheet, so that the
// whole question is one drawing state (a software renderer compiles a shader variant
// for each state a frame uses, 40 to 60 ms each without a shader cache); without the
// sheet, untextured fills.
struct FillSource {
    bool textured = false;
    int32_t u = 0, v = 0;
};

FillSource fill_source() {
    FillSource source;
    source.textured = find_solid_texel(TEX_FONT, 255, 255, 255, source.u, source.v);
    return source;
}

void fill(const FillSource& source, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (source.textured) {
        draw_sprite(x, y, w, h, source.u, source.v, 1, 1, 0);
    } else {
        fill_rect(x, y, w, h);
    }
}

void boxed(const FillSource& source, const ButtonBox& box, Rgb frame, Rgb fill_colour) {
    set_color(frame.r, frame.g, frame.b, 255);
    fill(source, box.x, box.y, box.w, box.h);
    set_color(fill_colour.r, fill_colour.g, fill_colour.b, 255);
    fill(source, box.x + FRAME, box.y + FRAME, box.w - 2 * FRAME, box.h - 2 * FRAME);
}

// Puts half of the unused width to the left of the text. Text wider than the space makes that
// negative and starts left of it.
int32_t centred(int32_t left, int32_t width, std::string_view text) {
    return left + (width - GLYPH_WIDTH * text_length(text)) / 2;
}

void take_event(Question& question, const WindowEvent& event) {
    switch (event.kind) {
        // std::exit does not return, so this case needs no break and ask_fullscreen never gets an
        // answer to act on.
        case WindowEventKind::quit: std::exit(EXIT_ON_CLOSE);
        case WindowEventKind::key_down: question_key(question, event.key); break;
        case WindowEventKind::mouse_down:
            if (event.button == LEFT_MOUSE_BUTTON) question_mouse_down(question, event.x, event.y);
            break;
        case WindowEventKind::mouse_up:
            if (event.button == LEFT_MOUSE_BUTTON) question_mouse_up(question, event.x, event.y);
            break;
        default: break;
    }
}

}  // namespace

// The values follow the field order of Question: No is highlighted, no button is pressed and no
// answer is given. Confirming at once therefore answers No.
Question open_question(uint32_t now, uint32_t timeout_ms) {
    return Question{CHOICE_NO, NO_CHOICE, now, timeout_ms, NO_CHOICE};
}

// Left and Right select a fixed button instead of stepping, so repeating one has no further
// effect. The confirm keys answer with whatever is highlighted at that moment.
void question_key(Question& question, int32_t key) {
    switch (key) {
        case KEY_Y: answer(question, CHOICE_YES); break;
        case KEY_N:
        case KEY_ESCAPE: answer(question, CHOICE_NO); break;
        case KEY_LEFT: question.selected = CHOICE_YES; break;
        case KEY_RIGHT: question.selected = CHOICE_NO; break;
        // Wraps around: from NO, (1 + 1) % 2 = 0 is YES again.
        case KEY_TAB: question.selected = (question.selected + 1) % CHOICE_COUNT; break;
        case KEY_RETURN:
        case KEY_KP_ENTER:
        case KEY_SPACE:
        case KEY_Z: answer(question, question.selected); break;
        default: break;
    }
}

// A press beside the buttons records NO_CHOICE but leaves the highlight where it was, so the
// confirm keys still have a valid choice.
void question_mouse_down(Question& question, int32_t x, int32_t y) {
    question.pressed = choice_at(x, y);
    if (question.pressed != NO_CHOICE) question.selected = question.pressed;
}

void question_mouse_up(Question& question, int32_t x, int32_t y) {
    const int32_t released = choice_at(x, y);
    // Down at (70, 140) and up at (180, 140) gives pressed 0 and released 1, which is no answer.
    // The NO_CHOICE test is needed because a press and release both outside the buttons would also
    // compare equal.
    if (released != NO_CHOICE && released == question.pressed) answer(question, released);
    question.pressed = NO_CHOICE;
}

// Reads the state that update_buttons has just refreshed. Directions come before jump, so a
// direction and jump in one frame confirm the newly selected button; jump comes before attack, so
// it wins when both pass.
void question_buttons(Question& question) {
    if (buttons[BUTTON_LEFT].hold == 0) question.selected = CHOICE_YES;
    if (buttons[BUTTON_RIGHT].hold == 0) question.selected = CHOICE_NO;
    if (buttons[BUTTON_JUMP].hold == 0) answer(question, question.selected);
    if (buttons[BUTTON_ATTACK].hold == 0) answer(question, CHOICE_NO);
}

void question_clock(Question& question, uint32_t now) {
    // The unsigned difference stays right when the tick counter wraps: opened at 4294967000 and
    // now 704 gives 1000 ms. A timeout of 0 answers No at the first check unless an input answered
    // earlier in that frame.
    if (now - question.opened_at >= question.timeout_ms) answer(question, CHOICE_NO);
}

void draw_question(const Question& question) {
    clear_screen();
    const FillSource source = fill_source();
    if (source.textured) {
        enable_texturing();
        bind_texture(TEX_FONT);
    } else {
        disable_texturing();
    }
    boxed(source, PANEL, PANEL_FRAME, PANEL_FILL);
    for (int32_t choice = 0; choice < CHOICE_COUNT; ++choice) {
        const bool selected = choice == question.selected;
        boxed(source, CHOICE_BOXES[choice], selected ? SELECTED_FRAME : OTHER_FRAME,
              selected ? SELECTED_FILL : OTHER_FILL);
    }
    // Without the font sheet the glyphs would be blank white blocks: the buttons alone
    // still answer.
    if (textures[TEX_FONT].gl_name != 0) {
        enable_texturing();
        set_color(255, 255, 255, 255);
        draw_utf8_text(centred(0, LOGICAL_WIDTH, FULLSCREEN_QUESTION), QUESTION_Y, FULLSCREEN_QUESTION);
        for (int32_t choice = 0; choice < CHOICE_COUNT; ++choice) {
            const ButtonBox& box = CHOICE_BOXES[choice];
            draw_utf8_text(centred(box.x, box.w, CHOICE_LABELS[choice]), box.y + (box.h - GLYPH_HEIGHT) / 2,
                           CHOICE_LABELS[choice]);
        }
    }
    present_screen();
}

// Input is handled before the clock, so an answer given in the very frame the time runs out beats
// the time-out. The picture is drawn in the answering frame too.
bool question_frame(Question& question) {
    update_buttons();
    question_buttons(question);
    // Events after the answer stay queued for the game.
    while (question.answer == NO_CHOICE) {
        const WindowEvent event = next_window_event();
        if (event.kind == WindowEventKind::none) break;
        take_event(question, event);
    }
    question_clock(question, current_tick());
    draw_question(question);
    return question.answer != NO_CHOICE;
}

bool ask_fullscreen(void (*after_first_frame)()) {
    Question question = open_question(current_tick(), QUESTION_TIMEOUT_MS);
    show_mouse_cursor(1);
    for (;;) {
        const bool answered = question_frame(question);
        pace_frame(1);  // shows the frame
        if (after_first_frame != nullptr) {
            after_first_frame();
            after_first_frame = nullptr;
        }
        if (answered) break;
    }
    show_mouse_cursor(0);
    return question.answer == CHOICE_YES;
}

}  // namespace vorlank
