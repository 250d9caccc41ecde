// The desktop backend's shortcuts must not change a pixel: frames of every scene are drawn
// twice from the same state, once plainly (set_plain_drawing) and once as the game draws
// them, and the two read-backs are compared byte for byte. Nearest filtering and whole
// logical pixels make an exact comparison meaningful.
//   vorlank_same_picture     (under an X server, in a directory with the game's data/)
// Prints each scene's count of frames compared; exit status 1 names the first frame that
// differs and where.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/scene.h"
#include "core/wipe.h"
#include "fixture.h"
#include "platform/media/media.h"
#include "platform/media/sdl_gl.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "play/world_draw.h"
#include "screens/screens_state.h"
#include "screens/title_scene.h"
#include "shell/dispatch.h"
#include "shell/question.h"
#include "shell/snapshot.h"

namespace {

using namespace vorlank;

constexpr int WIDTH = 640, HEIGHT = 480;  // the window bench::start_game opens
constexpr uint32_t FULL_LOAD_SEED = 7;
constexpr int32_t BOXES_AMONG_ENEMIES = 8;
constexpr size_t STAGE_FRAMES_EVERY = 60;  // and each of the wipe's first frames
constexpr size_t WIPE_FRAMES = 24;
constexpr size_t WIPE_FRAMES_EVERY = 4;
constexpr int32_t SCENE_FRAMES_EVERY = 8;
constexpr int32_t SCENE_FRAMES = 240;
// A picture with fewer colours than this was not drawn: a broken read-back of blank
// frames must not pass as two equal pictures.
constexpr size_t FULL_LOAD_MIN_COLOURS = 64;

using Picture = std::vector<uint8_t>;

Picture read_back() {
    media::finish_drawing();
    Picture picture(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    return picture;
}

size_t colours(const Picture& picture) {
    std::set<uint32_t> seen;
    for (size_t i = 0; i < picture.size(); i += 4) {
        seen.insert(uint32_t{picture[i]} << 16 | uint32_t{picture[i + 1]} << 8 | picture[i + 2]);
    }
    return seen.size();
}

int compared = 0;
bool differed = false;

// Draws from the current state plainly, puts the state back, draws it again with the
// shortcuts; the state afterwards is that of one frame drawn.
Picture compare(const std::string& what, const std::function<void()>& draw) {
    if (differed) {  // the rest of the run only goes on, for the counts
        draw();
        return {};
    }
    GameSnapshot before;
    save_snapshot(before);
    media::sdl_gl::set_plain_drawing(true);
    draw();
    const Picture plain = read_back();
    restore_snapshot(before);
    media::sdl_gl::set_plain_drawing(false);
    draw();
    const Picture quick = read_back();
    ++compared;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == quick[i]) continue;
        const size_t pixel = i / 4;
        const size_t at = pixel * 4;
        // Rows are read bottom up; the window's y counts down from the top.
        std::printf("%s: pixel (%zu, %zu) is %d %d %d drawn plainly, %d %d %d with the shortcuts\n", what.c_str(),
                    pixel % WIDTH, HEIGHT - 1 - pixel / WIDTH, plain[at], plain[at + 1], plain[at + 2], quick[at],
                    quick[at + 1], quick[at + 2]);
        differed = true;
        break;
    }
    return plain;
}

void draw_gameplay_frame() {
    clear_screen();
    draw_world();
    present_screen();
}

// Runs a scene from its start, comparing every few frames.
void compare_scene(const char* name, int32_t id, const std::function<void(int32_t)>& before_frame) {
    const int before = compared;
    scene = id;
    scene_enter = 1;
    for (int32_t frame = 0; frame < SCENE_FRAMES && scene == id; ++frame) {
        before_frame(frame);
        if (frame % SCENE_FRAMES_EVERY == 0) {
            compare(std::string(name) + " frame " + std::to_string(frame), run_scene_frame);
        } else {
            run_scene_frame();
        }
    }
    std::printf("%s: %d frames compared\n", name, compared - before);
}

}  // namespace

int main() {
    bench::start_game();
    media::sdl_gl::hold_swaps(true);  // present_screen leaves the frame in the back buffer

    for (int32_t choice : {CHOICE_NO, CHOICE_YES}) {
        Question question = open_question(current_tick(), QUESTION_TIMEOUT_MS);
        question.selected = choice;
        compare("question", [&question] {
            draw_question(question);
            present_screen();
        });
    }
    std::printf("question: %d frames compared\n", compared);

    compare_scene("logo", SCENE_LOGO, [](int32_t) {});
    compare_scene("title", SCENE_TITLE, [](int32_t frame) {
        if (frame == SCENE_FRAMES / 2) menu_open = 1;
    });

    bench::build_full_load(FULL_LOAD_SEED, BOXES_AMONG_ENEMIES);
    const int before_load = compared;
    const Picture full_load = compare("full load", draw_gameplay_frame);
    for (int32_t width : {WIPE_FULL / 2, WIPE_FULL}) {
        wipe_width = width;
        compare("full load under the wipe " + std::to_string(width), draw_gameplay_frame);
    }
    std::printf("full load: %d frames compared, %zu colours\n", compared - before_load, colours(full_load));
    if (!differed && colours(full_load) < FULL_LOAD_MIN_COLOURS) {
        std::printf("the full load's picture has only %zu colours: it was not drawn\n", colours(full_load));
        return 1;
    }

    const int before_run = compared;
    int32_t stage = -1;
    bench::play_easy_run([&stage](size_t frame) {
        if (frame == 0) ++stage;
        const bool looked_at = frame % STAGE_FRAMES_EVERY == STAGE_FRAMES_EVERY / 2 ||
                               (frame < WIPE_FRAMES && frame % WIPE_FRAMES_EVERY == 0);
        frame_skip = looked_at ? 0 : 1;
        if (looked_at) {
            compare("EASY stage " + std::to_string(stage) + " frame " + std::to_string(frame), run_scene_frame);
        } else {
            run_scene_frame();
        }
    });
    frame_skip = 0;
    std::printf("the EASY run: %d frames compared\n", compared - before_run);

    compare_scene("results", SCENE_RESULTS, [](int32_t) {});
    compare_scene("ranking", SCENE_RANKING, [](int32_t) {});

    std::printf("%d frames compared: %s\n", compared, differed ? "a picture changed" : "every pixel alike");
    return differed ? 1 : 0;
}
