// vorlank-shot: plays a script like vorlank-run and paints chosen frames from what the
// game drew on the headless backend (its quads over its uploaded textures), so that a
// place in a stage can be looked at without a window. The frames go side by side into
// one PNG at 1x, and one line per frame names it with the camera and the player.
//   vorlank-shot [--dir DIR] [--columns N] SCRIPT OUT.png FRAME...
// A FRAME is a number, or FIRST:LAST:STEP for every STEP-th frame of a range.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "imagetool/png_io.h"
#include "platform/media/headless.h"
#include "play.h"
#include "script.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/world_state.h"

namespace {

using namespace vorlank;
namespace headless = media::headless;

// The paint buffer keeps three doubles per pixel, row after row, so pixel (x, y) starts at (y *
// 320 + x) * 3.
constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 240;

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "vorlank-shot: " << message << "\n";
    std::exit(2);
}

// The pixels are borrowed from the headless upload list, not copied, so an entry must not outlive
// that list; main builds a new map for each painted frame.
struct Texture {
    int width = 0, height = 0;
    const std::vector<uint8_t>* rgba = nullptr;
};

// The last upload of each texture name is what a quad drawn now samples.
std::map<uint32_t, Texture> textures() {
    std::map<uint32_t, Texture> out;
    for (const headless::Upload& up : headless::uploads()) out[up.name] = {up.width, up.height, &up.rgba};
    return out;
}

// A quad is a parallelogram (the drawing code only rotates and mirrors): corners 0, 1
// and 3 span it, so each screen pixel maps back to texels through one affine inverse.
void paint_quad(std::vector<double>& screen, const headless::Quad& q, const std::map<uint32_t, Texture>& tex) {
    const auto& c = q.corners;
    const double ax = c[1].x - c[0].x, ay = c[1].y - c[0].y;
    const double bx = c[3].x - c[0].x, by = c[3].y - c[0].y;
    // The determinant is the signed area of the quad. A mirrored quad has a negative one and still
    // paints, since both numerators below change sign with it; a quad folded to a line is dropped
    // before the division.
    const double det = ax * by - ay * bx;
    if (std::abs(det) < 1e-9) return;
    const Texture* t = nullptr;
    if (q.textured) {
        const auto found = tex.find(q.texture);
        // A textured quad without recorded pixels is left out rather than painted as a plain white
        // one.
        if (found == tex.end() || found->second.rgba->empty()) return;
        t = &found->second;
    }
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const auto& v : c) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    }
    // The bounding box is clipped to the screen with an exclusive upper end: x from 10.3 to 12.6
    // visits columns 10 to 12, and a quad wholly off screen visits none.
    const int px0 = std::max(0, static_cast<int>(std::floor(x0))),
              px1 = std::min(SCREEN_W, static_cast<int>(std::ceil(x1)));
    const int py0 = std::max(0, static_cast<int>(std::floor(y0))),
              py1 = std::min(SCREEN_H, static_cast<int>(std::ceil(y1)));
    for (int py = py0; py < py1; ++py)
        for (int px = px0; px < px1; ++px) {
            const double dx = px + 0.5 - c[0].x, dy = py + 0.5 - c[0].y;
            // Solves d = s * a + r * b by Cramer's rule, with d taken at the pixel's centre. For
            // an upright 16 by 8 quad at (10, 20), pixel (14, 22) has d = (4.5, 2.5) and det =
            // 128, which gives s = 0.28125 and r = 0.3125.
            const double s = (dx * by - dy * bx) / det, r = (ax * dy - ay * dx) / det;
            // The half-open ranges keep tiles of the same orientation from both blending a pixel
            // centre on their shared edge.
            if (s < 0 || s >= 1 || r < 0 || r >= 1) continue;
            double rgba[4] = {255, 255, 255, 255};
            if (t != nullptr) {
                // Corner coordinates count texels, not fractions of the texture. The clamp below
                // repeats the border texel where they reach past it.
                const double u = c[0].u + s * (c[1].u - c[0].u) + r * (c[3].u - c[0].u);
                const double v = c[0].v + s * (c[1].v - c[0].v) + r * (c[3].v - c[0].v);
                const int tu = std::clamp(static_cast<int>(std::floor(u)), 0, t->width - 1);
                const int tv = std::clamp(static_cast<int>(std::floor(v)), 0, t->height - 1);
                const uint8_t* texel = &(*t->rgba)[(static_cast<size_t>(tv) * t->width + tu) * 4];
                for (int k = 0; k < 4; ++k) rgba[k] = texel[k];
            }
            const double alpha = rgba[3] / 255.0 * q.color[3] / 255.0;
            if (alpha <= 0) continue;
            double* d = &screen[(static_cast<size_t>(py) * SCREEN_W + px) * 3];
            // Blends over what earlier quads left, so the order of the quad list is the depth
            // order. Values stay unrounded here; main rounds once when it fills the sheet.
            for (int k = 0; k < 3; ++k) d[k] = d[k] * (1 - alpha) + rgba[k] * q.color[k] / 255.0 * alpha;
        }
}

std::set<uint64_t> parse_frames(int count, char** words) {
    // The set drops duplicates and sorts, so shots come out in playing order however the words
    // were typed.
    std::set<uint64_t> frames;
    for (int i = 0; i < count; ++i) {
        unsigned long long first = 0, last = 0, step = 0;
        const std::string w = words[i];
        // The range form is tried first, because the plain number form would also accept 10:40:15
        // and stop at 10. As a range that word gives frames 10, 25 and 40.
        if (std::sscanf(w.c_str(), "%llu:%llu:%llu", &first, &last, &step) == 3 && step > 0) {
            for (unsigned long long f = first; f <= last; f += step) frames.insert(f);
        } else if (std::sscanf(w.c_str(), "%llu", &first) == 1) {
            frames.insert(first);
        } else {
            fail("'" + w + "' is not a frame number or FIRST:LAST:STEP");
        }
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = nullptr;
    int columns = 4;
    int at = 1;
    // Options are taken in pairs and must precede SCRIPT; the first word without two dashes ends
    // them.
    for (; at < argc && argv[at][0] == '-' && argv[at][1] == '-'; at += 2) {
        if (at + 1 >= argc) fail(std::string(argv[at]) + " needs a value");
        const std::string option = argv[at];
        if (option == "--dir") {
            dir = argv[at + 1];
        } else if (option == "--columns") {
            // Zero, a negative number or a word that is no number becomes one column.
            columns = std::max(1, std::atoi(argv[at + 1]));
        } else {
            fail("unknown option " + option);
        }
    }
    if (argc - at < 3) fail("usage: vorlank-shot [--dir DIR] [--columns N] SCRIPT OUT.png FRAME...");
    const std::string script_path = argv[at], out_path = argv[at + 1];
    const std::set<uint64_t> wanted = parse_frames(argc - at - 2, argv + at + 2);
    std::ifstream in(script_path);
    if (!in) fail(script_path + ": cannot read");
    std::stringstream text;
    text << in.rdbuf();
    runner::Script script;
    std::string error;
    if (!runner::parse_script(text.str(), script, error)) fail(script_path + ": " + error);
    // The script has been read by now, so its path is relative to the starting directory. OUT.png
    // is opened later, so a relative path for it resolves inside DIR.
    if (dir != nullptr && chdir(dir) != 0) fail(std::string(dir) + ": cannot enter");

    // Recording starts ahead of begin_run so that the start of the run falls within it too.
    headless::set_recording(true);
    runner::begin_run(script);
    std::vector<std::vector<double>> shots;
    const uint64_t last = *wanted.rbegin();
    for (uint64_t frame = 1; frame <= last; ++frame) {
        headless::clear_quads();
        // Frames count from 1 and the script's inputs from 0. Past the script's end the run goes
        // on with input 0: with 100 scripted frames, frame 130 is reached through thirty such
        // frames.
        runner::play_frame(frame <= script.frames.size() ? script.frames[frame - 1] : 0);
        // Frames nobody asked for are still played, since each one builds on the state the
        // previous one left.
        if (!wanted.count(frame)) continue;
        std::vector<double> screen(SCREEN_W * SCREEN_H * 3, 0.0);
        const auto tex = textures();
        for (const headless::Quad& q : headless::quads()) paint_quad(screen, q, tex);
        shots.push_back(std::move(screen));
        std::printf("shot %zu frame %llu view %d %d player %.0f %.0f hearts %d\n", shots.size() - 1,
                    static_cast<unsigned long long>(frame), camera.view_x, camera.view_y, player.x, player.y,
                    player.hearts);
    }
    const int n = static_cast<int>(shots.size());
    // The row count rounds up: five shots in four columns need two rows, which makes a sheet of
    // 1286 by 482 with the 2-pixel gaps.
    const int cols = std::min(columns, n), rows = (n + cols - 1) / cols;
    imagetool::RgbaImage image;
    image.width = cols * SCREEN_W + (cols - 1) * 2;
    image.height = rows * SCREEN_H + (rows - 1) * 2;
    // The fill makes the gaps and unused cells white, and it also sets every alpha to opaque, as
    // the copy below writes just the three colour channels.
    image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 255);
    for (int i = 0; i < n; ++i) {
        const int ox = (i % cols) * (SCREEN_W + 2), oy = (i / cols) * (SCREEN_H + 2);
        for (int y = 0; y < SCREEN_H; ++y)
            for (int x = 0; x < SCREEN_W; ++x)
                for (int k = 0; k < 3; ++k)
                    image.rgba[((static_cast<size_t>(oy + y) * image.width) + ox + x) * 4 + k] =
                        static_cast<uint8_t>(std::lround(std::clamp(shots[i][(y * SCREEN_W + x) * 3 + k], 0.0, 255.0)));
    }
    if (!imagetool::write_png(out_path, image, error)) fail(out_path + ": " + error);
    return 0;
}
