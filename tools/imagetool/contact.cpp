// Contact sheet: each palette image of the sheet table drawn at a scale over a
// checkerboard (so colour-keyed pixels show as transparent), with a coloured frame
// round every named rectangle and a fainter tick between its animation frames.
#include "contact.h"

#include <algorithm>
#include <cstdint>

#include "artgen/sheet_table.h"
#include "platform/images.h"
#include "png_io.h"

namespace vorlank::imagetool {

namespace {

// The gap, in output pixels, around the page and between sheets; the scale does not enlarge it.
constexpr int MARGIN = 8;
constexpr int ROW_WIDTH = 1400;
// The drawing loop picks from these with i % 6, so a row added or removed here needs that divisor
// changed with it.
constexpr uint8_t FRAME_COLOURS[][3] = {{255, 40, 40}, {40, 200, 40},  {40, 120, 255},
                                        {255, 160, 0}, {200, 40, 220}, {0, 200, 200}};

// A sheet with the output position of its top-left corner. The pointer leads into the table's
// vector, so the table must outlive the list and gain no sheets meanwhile.
struct Placed {
    int x, y;
    const art::ArtSheet* sheet;
};

// Blends rgb over the pixel already there and leaves the result opaque. At alpha 140, a channel of
// 255 over the background's 64 gives (255 * 140 + 64 * 115) / 255 = 168. Points outside the image
// are dropped, so a rectangle that reaches past the page is clipped.
void put(RgbaImage& img, int x, int y, const uint8_t* rgb, uint8_t alpha = 255) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
    for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((rgb[k] * alpha + p[k] * (255 - alpha)) / 255);
    p[3] = 255;
}

// The border lies inside the w x h area, so neighbouring rectangles do not draw over each other's
// edge. Corners are put twice, which makes them slightly stronger when alpha is below 255.
void frame(RgbaImage& img, int x, int y, int w, int h, const uint8_t* rgb, uint8_t alpha) {
    for (int i = 0; i < w; ++i) {
        put(img, x + i, y, rgb, alpha);
        put(img, x + i, y + h - 1, rgb, alpha);
    }
    for (int j = 0; j < h; ++j) {
        put(img, x, y + j, rgb, alpha);
        put(img, x + w - 1, y + j, rgb, alpha);
    }
}

}  // namespace

// Scale must be at least 1, because source positions are found by dividing by it. The PNG is
// written only after every sheet has been read and matched, so a bad sheet leaves no partial page.
bool write_contact_sheet(const std::string& data_dir, const std::string& table_path, const std::string& out_png,
                         int scale, std::string& error) {
    art::ArtTable table;
    if (!art::read_art_table(table_path, table, error)) return false;
    // Shelf layout: sheets left to right, a new row when the width runs out.
    std::vector<Placed> placed;
    int x = MARGIN, y = MARGIN, row_height = 0, width = 0;
    for (const art::ArtSheet& sheet : table.sheets) {
        int w = sheet.width * scale, h = sheet.height * scale;
        // The first test keeps a sheet wider than the row from wrapping when it already stands at
        // the left edge, which would only add an empty row. A 1024-pixel sheet at scale 2 takes
        // 2048 and gets a row to itself.
        if (x > MARGIN && x + w > ROW_WIDTH) {
            x = MARGIN;
            y += row_height + MARGIN;
            row_height = 0;
        }
        placed.push_back({x, y, &sheet});
        x += w + MARGIN;
        // x has already moved past the sheet and its gap, so the right margin is included.
        width = std::max(width, x);
        row_height = std::max(row_height, h);
    }
    RgbaImage out;
    out.width = width;
    out.height = y + row_height + MARGIN;
    out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
    const uint8_t grey[3] = {64, 64, 72};
    for (int py = 0; py < out.height; ++py)
        for (int px = 0; px < out.width; ++px) put(out, px, py, grey);

    for (const Placed& p : placed) {
        const art::ArtSheet& sheet = *p.sheet;
        std::string path = data_dir + "/" + sheet.file;
        IndexedImage image{};
        if (read_indexed_image(path.c_str(), image) != 0) {
            error = path + ": not a readable palette image";
            return false;
        }
        // The loop below indexes the pixels by the table's size, so the two sizes must agree
        // before it runs.
        if (image.width != sheet.width || image.height != sheet.height) {
            error = path + ": " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    ", the sheet table says " + std::to_string(sheet.width) + "x" + std::to_string(sheet.height);
            free_indexed_image(image);
            return false;
        }
        for (int iy = 0; iy < sheet.height * scale; ++iy)
            for (int ix = 0; ix < sheet.width * scale; ++ix) {
                int u = ix / scale, v = iy / scale;
                uint8_t index = image.pixels[v * image.width + u];
                // The test compares palette indices, so another entry with the same colour stays
                // visible. The checker squares are 8 output pixels at any scale.
                if (sheet.color_key && index == image.pixels[0]) {
                    const uint8_t checker[3] = {static_cast<uint8_t>(((ix / 8 + iy / 8) % 2) ? 150 : 110),
                                                static_cast<uint8_t>(((ix / 8 + iy / 8) % 2) ? 150 : 110),
                                                static_cast<uint8_t>(((ix / 8 + iy / 8) % 2) ? 160 : 120)};
                    put(out, p.x + ix, p.y + iy, checker);
                } else {
                    put(out, p.x + ix, p.y + iy, &image.palette[index * 3]);
                }
            }
        free_indexed_image(image);
        for (size_t i = 0; i < sheet.rects.size(); ++i) {
            const art::ArtRect& r = sheet.rects[i];
            const uint8_t* colour = FRAME_COLOURS[i % 6];
            for (int f = 0; f < r.frames; ++f)
                frame(out, p.x + (r.u + f * r.w) * scale, p.y + r.v * scale, r.w * scale, r.h * scale, colour,
                      f == 0 ? 255 : 140);
        }
    }
    return write_png(out_png, out, error);
}

}  // namespace vorlank::imagetool
