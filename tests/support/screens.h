// The screens around play driven frame by frame through the scene dispatcher, with the
// quads and music calls the headless backend records; for the tests of the wipe and of
// each screen.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "core/core_state.h"
#include "core/save.h"
#include "core/scene.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "shell/dispatch.h"
#include "support/test_support.h"

namespace vorlank::test {

namespace headless = media::headless;
using headless::Quad;

struct Rect {
    double x, y, w, h;
    bool operator==(const Rect&) const = default;
};

inline Rect screen_rect(const Quad& quad) {
    double x0 = quad.corners[0].x, x1 = x0, y0 = quad.corners[0].y, y1 = y0;
    for (const media::Vertex& c : quad.corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

inline Rect texel_rect(const Quad& quad) {
    double u0 = quad.corners[0].u, u1 = u0, v0 = quad.corners[0].v, v1 = v0;
    for (const media::Vertex& c : quad.corners) {
        u0 = std::min(u0, c.u), u1 = std::max(u1, c.u), v0 = std::min(v0, c.v), v1 = std::max(v1, c.v);
    }
    return Rect{u0, v0, u1 - u0, v1 - v0};
}

// The recorded textured quads drawn from this source rectangle.
inline std::vector<Quad> sprites_from(Rect source) {
    std::vector<Quad> found;
    for (const Quad& quad : headless::quads()) {
        if (quad.textured && texel_rect(quad) == source) found.push_back(quad);
    }
    return found;
}

inline bool color_is(const Quad& quad, int r, int g, int b, int a) {
    return quad.color[0] == r && quad.color[1] == g && quad.color[2] == b && quad.color[3] == a;
}

// Runs one frame with exactly these buttons pressed in it (hold 0), all others up.
inline void frame_pressing(std::initializer_list<int32_t> pressed) {
    for (int32_t b = BUTTON_LEFT; b <= BUTTON_ATTACK; ++b) buttons[b].hold = -1;
    for (int32_t b : pressed) buttons[b].hold = 0;
    run_scene_frame();
}

inline void frames(int count) {
    for (int i = 0; i < count; ++i) frame_pressing({});
}

inline void enter_scene(int32_t id) {
    scene = id;
    scene_enter = 1;
}

// Each test runs in a directory of its own: the logo scene writes "save" there.
class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_state(1);
        set_default_save(save_data);
        old_dir_ = std::filesystem::current_path();
        char pattern[] = "/tmp/vorlank_screens_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path old_dir_, dir_;
};

// The text quads of one line: glyphs 16 wide in a row starting at (x, y).
inline std::vector<Quad> text_line_at(double x, double y) {
    std::vector<Quad> line;
    for (const Quad& quad : headless::quads()) {
        const Rect r = screen_rect(quad);
        if (r.y == y && r.h == 24 && r.w == 16 && r.x == x + 16.0 * line.size()) line.push_back(quad);
    }
    return line;
}

}  // namespace vorlank::test
