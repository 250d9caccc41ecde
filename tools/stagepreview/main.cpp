// vorlank-stage-preview: draws a whole stage into one PNG, with its stage objects from the
// sheet data/img_object<N> (outlined boxes when the sheet is missing) and marks for the
// enemy spawns, formation origins with their entry cells, scroll limits and camera events.
//   vorlank-stage-preview STAGE OUT.png [DATA_DIR]
// STAGE is a .stage source or a binary stage file; DATA_DIR defaults to "data".
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/images.h"
#include "stagefmt/stage_text.h"
#include "world/enemies/enemy_types.h"
#include "world/stage/formations.h"
#include "world/stage/stage_objects.h"

namespace {

using namespace vorlank;

constexpr int32_t MARGIN = 64;
// Together the two limits cap the pixel buffer at 16384 * 2048 * 3 = 100,663,296 bytes, and they
// keep the canvas size within int32.
constexpr int64_t MAX_CANVAS_WIDTH = 16384;
constexpr int64_t MAX_CANVAS_HEIGHT = 2048;
constexpr int32_t VIEW_HALF_W = 160;
constexpr int32_t MARK = 6;  // half size of an enemy mark
// Sheets of this set number and above are converted with COLOR_KEY, lower ones with key 0.
constexpr int32_t FIRST_COLOR_KEYED_SHEET = 3;

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb SKY{159, 207, 255};
constexpr Rgb LIMIT_LEFT{220, 40, 40};
constexpr Rgb LIMIT_RIGHT{40, 40, 220};
constexpr Rgb LIMIT_VERTICAL{120, 40, 160};
constexpr Rgb AUTO_SCROLL{255, 140, 0};
constexpr Rgb PAN{0, 150, 60};
constexpr Rgb FORMATION{255, 0, 255};
constexpr Rgb OUTLINE{40, 40, 40};
// Colour of an enemy mark whose type is not in the enemy type table.
constexpr Rgb UNKNOWN{0, 0, 0};

// World coordinates are taken as int64 and clipped, so no stage value can overflow them.
struct Canvas {
    int32_t width, height;
    int32_t origin_x, origin_y;   // world point drawn at pixel (0, 0)
    std::vector<uint8_t> pixels;  // RGB

    // Points outside the canvas are dropped, so callers may draw shapes that hang over its edge.
    // Pixels are stored row by row: at width 400, pixel (5, 2) starts at byte (2 * 400 + 5) * 3 =
    // 2415.
    void put(int64_t wx, int64_t wy, Rgb c) {
        const int64_t px = wx - origin_x, py = wy - origin_y;
        if (px < 0 || py < 0 || px >= width || py >= height) return;
        uint8_t* p = &pixels[(static_cast<size_t>(py) * width + static_cast<size_t>(px)) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    // The rectangle is half open: x1 and y1 are not drawn. It is clipped before the loops, so a
    // huge rectangle costs no more than the canvas area, and an empty or inverted one draws
    // nothing.
    void fill(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Rgb c) {
        x0 = std::max<int64_t>(x0, origin_x);
        y0 = std::max<int64_t>(y0, origin_y);
        x1 = std::min<int64_t>(x1, int64_t{origin_x} + width);
        y1 = std::min<int64_t>(y1, int64_t{origin_y} + height);
        for (int64_t y = y0; y < y1; ++y)
            for (int64_t x = x0; x < x1; ++x) put(x, y, c);
    }
    // The far edges sit at x1 - 1 and y1 - 1, so the outline covers the border pixels of a fill
    // given the same corners.
    void outline(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Rgb c) {
        fill(x0, y0, x1, y0 + 1, c);
        fill(x0, y1 - 1, x1, y1, c);
        fill(x0, y0, x0 + 1, y1, c);
        fill(x1 - 1, y0, x1, y1, c);
    }
    // A vertical line over the whole height, dashed when `dash` is not 0.
    void vertical(int64_t x, Rgb c, int32_t thickness, int32_t dash) {
        // Dashes are counted from the top of the canvas, not from world y 0. With dash 12, rows 0
        // to 11 are drawn and 12 to 23 left out. Thickness grows to the right of x.
        for (int32_t py = 0; py < height; ++py)
            if (dash == 0 || (py / dash) % 2 == 0)
                for (int32_t t = 0; t < thickness; ++t) put(x + t, int64_t{py} + origin_y, c);
    }
};

// Holds the sheet as 4 bytes per pixel. There is no destructor: main releases rgba with delete[],
// and a copy would share the same buffer.
struct Sheet {
    bool loaded = false;
    int32_t width = 0, height = 0;
    uint8_t* rgba = nullptr;
};

// A sheet that cannot be read does not end the program. The result keeps loaded false, which makes
// draw_object fall back to boxes.
Sheet load_sheet(const std::string& data_dir, int32_t set) {
    Sheet sheet;
    const std::string path = data_dir + "/img_object" + std::to_string(set);
    IndexedImage image{};
    if (read_indexed_image(path.c_str(), image) != 0) {
        std::cerr << path << ": cannot be read; drawing outlined boxes instead\n";
        return sheet;
    }
    const int32_t key = set >= FIRST_COLOR_KEYED_SHEET ? COLOR_KEY : 0;
    if (indexed_image_to_rgba(image, key, sheet.width, sheet.height, sheet.rgba) == 0) sheet.loaded = true;
    // The indexed image is only an intermediate form and is freed whether or not the conversion
    // succeeded.
    free_indexed_image(image);
    return sheet;
}

void draw_object(Canvas& canvas, const Sheet& sheet, const StageData& data, const StageEvent& e) {
    // Parameters below 1 draw nothing, which also keeps negative values out of the table lookups
    // below.
    if (e.param < 1) return;
    // Eight consecutive parameters share one shape, while each has its own anchor: 19 uses shape
    // 19 / 8 = 2 and anchor 19.
    const ObjectShape& shape = data.object_shapes[e.param / 8];
    const AnchorShift shift = anchor_shift(data.object_anchors[e.param]);
    const int64_t cx = int64_t{e.x} + shift.x, cy = int64_t{e.y} + shift.y;
    // Centres the sprite on the shifted point. A width of 33 starts at cx - 16 and ends at cx +
    // 16.
    const int64_t left = cx - shape.sprite_w / 2, top = cy - shape.sprite_h / 2;
    if (sheet.loaded) {
        for (int32_t y = 0; y < shape.sprite_h; ++y)
            for (int32_t x = 0; x < shape.sprite_w; ++x) {
                const int32_t u = shape.sprite_u + x, v = shape.sprite_v + y;
                // A shape's rectangle may reach past the sheet; pixels there are skipped instead
                // of read.
                if (u < 0 || v < 0 || u >= sheet.width || v >= sheet.height) continue;
                const uint8_t* t = sheet.rgba + (static_cast<size_t>(v) * sheet.width + u) * 4;
                // Alpha only decides whether a pixel is drawn: 0 leaves the canvas as it is,
                // anything else replaces it without blending.
                if (t[3] != 0) canvas.put(left + x, top + y, {t[0], t[1], t[2]});
            }
    } else {
        canvas.fill(left, top, left + shape.sprite_w, top + shape.sprite_h, {200, 180, 140});
        canvas.outline(left, top, left + shape.sprite_w, top + shape.sprite_h, OUTLINE);
    }
}

// Draws a 12 by 12 square centred on the point. main asks for filled marks for single spawns,
// draw_formation for hollow ones, so the two can be told apart in the picture.
void draw_enemy_mark(Canvas& canvas, int32_t type, int64_t x, int64_t y, bool filled) {
    Rgb c = UNKNOWN;
    if (enemy_type_known(type)) {
        const uint32_t rgb = enemy_type_row(type).preview_rgb;
        // preview_rgb holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts
        // keep the low byte. 0xFF8000 gives 255, 128, 0.
        c = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
    }
    if (filled) canvas.fill(x - MARK, y - MARK, x + MARK, y + MARK, c);
    canvas.outline(x - MARK, y - MARK, x + MARK, y + MARK, filled ? OUTLINE : c);
}

void draw_formation(Canvas& canvas, const StageData& data, const StageEvent& e) {
    const int64_t x = e.x, y = e.y;
    // The two bars form a cross 21 pixels long and 3 thick, centred on the event.
    canvas.fill(x - 10, y - 1, x + 11, y + 2, FORMATION);
    canvas.fill(x - 1, y - 10, x + 2, y + 11, FORMATION);
    const int32_t t = e.param;
    // A formation number outside the tables still shows its cross, but has no entries to look up.
    if (t < 0 || t >= FORMATION_TABLES) return;
    for (int32_t i = 0; i < data.formation_entry_counts[t]; ++i) {
        const FormationEntry& entry = data.formation_entries[t][i];
        // Cell positions are offsets from the event, in steps of FORMATION_CELL.
        draw_enemy_mark(canvas, entry.enemy_type, int64_t{e.x} + FORMATION_CELL * entry.cell_x,
                        int64_t{e.y} + FORMATION_CELL * entry.cell_y, false);
    }
}

void draw_camera_event(Canvas& canvas, const StageEvent& e) {
    // The parameter packs several choices, and each event kind reads its own part. For 41,
    // selector and digit are both 1 and p / 10 is 4.
    const int32_t p = e.param, selector = p % 20, digit = p % 10;
    const int64_t x = e.x, y = e.y;
    switch (e.kind) {
        case EVENT_SCROLL_LIMIT:
            // Selectors 0 and 1 become full-height lines; 2 and 3 share a horizontal bar, 320
            // pixels long, that starts at the event. Other selectors draw nothing.
            if (selector == 0) canvas.vertical(e.x, LIMIT_LEFT, 2, 0);
            else if (selector == 1) canvas.vertical(e.x, LIMIT_RIGHT, 2, 0);
            else if (selector == 2 || selector == 3) canvas.fill(x, y - 1, x + 2 * VIEW_HALF_W, y + 1, LIMIT_VERTICAL);
            break;
        case EVENT_AUTO_SCROLL:
        // A last digit of 9 gives a thin line with short dashes, any other digit a thick one with
        // long dashes.
        case EVENT_AUTO_SCROLL_HERE: canvas.vertical(e.x, AUTO_SCROLL, digit == 9 ? 1 : 3, digit == 9 ? 4 : 12); break;
        case EVENT_CAMERA_PAN:
            canvas.vertical(e.x, PAN, p / 10 == 2 ? 5 : 2, p / 10 == 1 ? 6 : 0);
            canvas.fill(x - 8, y - 8, x + 8, y + 8, PAN);
            break;
        // main sends every event here that is neither an enemy nor a formation, so objects arrive
        // too and are ignored.
        default: break;
    }
}

bool write_png(const std::string& path, const Canvas& canvas) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports a later error by jumping back to this setjmp, which then returns nonzero, so
    // the cleanup below serves both failed creation and failed writing. The null tests come first
    // because png_jmpbuf needs a valid png.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, canvas.width, canvas.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < canvas.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&canvas.pixels[static_cast<size_t>(y) * canvas.width * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The last buffered bytes may be written only now, so the result of fclose decides whether the
    // picture counts as saved.
    return std::fclose(file) == 0;
}

bool load_stage_file(const std::string& path, StageData& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << path << ": cannot be read\n";
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    // The size test keeps the unsigned subtraction from wrapping and asks for at least one
    // character before ".stage". Any other name is treated as a binary image.
    if (path.size() > 6 && path.compare(path.size() - 6, 6, ".stage") == 0) {
        static CompiledStage compiled;
        std::vector<std::string> errors;
        if (!compile_stage_text(bytes, path, compiled, errors)) {
            for (const std::string& e : errors) std::cerr << printable(e) << "\n";
            return false;
        }
        // Only the stage data is kept from a compiled source, so main draws both kinds of input
        // the same way.
        data = compiled.data;
        return true;
    }
    const auto* image = reinterpret_cast<const uint8_t*>(bytes.data());
    char why[STAGE_PROBLEM_SIZE];
    if (stage_image_problem(image, bytes.size(), why, sizeof why)) {
        std::cerr << path << ": not a stage file: " << why << "\n";
        return false;
    }
    decode_stage(image, bytes.size(), data);
    return true;
}

// The world rectangle that holds every event, with a margin.
void bounds(const StageData& data, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
    // Starting from one 320 by 256 area keeps the canvas from being empty: a stage without events
    // ends up 448 by 384 once the margins are added.
    x0 = 0;
    y0 = 0;
    x1 = 2 * VIEW_HALF_W;
    y1 = 256;
    for (int32_t i = 0; i < data.event_count; ++i) {
        const StageEvent& e = data.events[i];
        int64_t reach = MARK;
        if (e.kind == EVENT_OBJECT && e.param > 0) {
            const ObjectShape& s = data.object_shapes[e.param / 8];
            // Half the longer side plus 12, used in all four directions: a 64 by 32 sprite reaches
            // 32 + 12 = 44 from its event.
            reach = std::max<int64_t>(s.sprite_w, s.sprite_h) / 2 + 12;
        }
        x0 = std::min(x0, int64_t{e.x} - reach);
        x1 = std::max(x1, int64_t{e.x} + reach);
        y0 = std::min(y0, int64_t{e.y} - reach);
        y1 = std::max(y1, int64_t{e.y} + reach);
    }
    x0 -= MARGIN;
    y0 -= MARGIN;
    x1 += MARGIN;
    y1 += MARGIN;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: vorlank-stage-preview STAGE OUT.png [DATA_DIR]\n";
        return 2;
    }
    static StageData data;
    if (!load_stage_file(argv[1], data)) return 1;
    // The sheet number is part of the stage, so the stage has to be loaded first.
    const Sheet sheet = load_sheet(argc == 4 ? argv[3] : "data", data.object_texture_set);

    // A stage far larger than any of the game's is cut to the canvas limits at its top left.
    int64_t x0, y0, x1, y1;
    bounds(data, x0, y0, x1, y1);
    // Reach and margin can push the corner below INT32_MIN when an event lies near it; the clamp
    // makes the casts to the int32 origin exact. No upper clamp is needed, as bounds starts at 0
    // and only moves the corner down.
    x0 = std::max<int64_t>(x0, INT32_MIN);
    y0 = std::max<int64_t>(y0, INT32_MIN);
    // The minimum is taken in int64, before the cast, so even a span wider than int32 is cut to
    // the limit correctly.
    Canvas canvas{static_cast<int32_t>(std::min(x1 - x0, MAX_CANVAS_WIDTH)),
                  static_cast<int32_t>(std::min(y1 - y0, MAX_CANVAS_HEIGHT)),
                  static_cast<int32_t>(x0),
                  static_cast<int32_t>(y0),
                  {}};
    canvas.pixels.assign(static_cast<size_t>(canvas.width) * canvas.height * 3, 0);
    canvas.fill(canvas.origin_x, canvas.origin_y, canvas.origin_x + canvas.width, canvas.origin_y + canvas.height, SKY);

    // Objects first, then the marks over them, so that every mark stays visible.
    for (int32_t i = 0; i < data.event_count; ++i)
        if (data.events[i].kind == EVENT_OBJECT) draw_object(canvas, sheet, data, data.events[i]);
    for (int32_t i = 0; i < data.event_count; ++i) {
        const StageEvent& e = data.events[i];
        if (e.kind == EVENT_ENEMY) draw_enemy_mark(canvas, e.param, e.x, e.y, true);
        else if (e.kind == EVENT_FORMATION) draw_formation(canvas, data, e);
        else draw_camera_event(canvas, e);
    }
    // Only the object pass reads the sheet. Freeing it before the write covers both exits below,
    // and delete[] on a null pointer does nothing.
    delete[] sheet.rgba;
    if (!write_png(argv[2], canvas)) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
