// vorlank-artgen: paints every picture under data/ from the sources in assets/art.
//   vorlank-artgen <assets/art directory> <output directory>
//   vorlank-artgen --small-icon <assets/art directory> <out.bmp>   the 16-pixel icon alone
// The same sources give the same bytes: no clock, no unseeded randomness.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "painters.h"
#include "platform/images.h"

namespace {

using namespace vorlank;
using namespace vorlank::art;

// Loads the palette, the font and the sheet table from the source directory, paints the listed
// sheets one at a time in memory and saves each before starting the next, then adds the 32-pixel
// icon. Palette and font are shared state, handed over through set_palette and set_font before the
// painting that follows them. Pixels stay palette indices until saving: sheets are written
// indexed, while icons are expanded to 24-bit colour. The first failure ends the run with a
// message on stderr and a nonzero exit code, leaving files already written in place.
constexpr int ICON_SIDE = 32;
constexpr int SMALL_ICON_SIDE = 16;

void paint_sheet(SheetCanvas& s) {
    const std::string& f = s.sheet.file;
    if (f == "img_chara0") return paint_player(s);
    if (f == "img_chara1") return paint_enemies(s);
    // The prefix is ten characters, so a length of 11 leaves exactly one for the place number:
    // img_object3 passes 3.
    if (f.rfind("img_object", 0) == 0 && f.size() == 11) return paint_objects(s, f[10] - '0');
    if (f == "img_back0") return paint_back0(s);
    if (f == "img_back1") return paint_back1(s);
    if (f == "img_back2") return paint_back2(s);
    if (f == "img_effect") return paint_effects(s);
    if (f == "img_font0") return paint_font(s, 0);
    if (f == "img_font1") return paint_font(s, 1);
    if (f == "img_select") return paint_select(s);
    if (f == "img_quorvel") return paint_logo(s);
    if (f == "img_title") return paint_title(s);
    if (f == "img_heart") return paint_heart(s);
    std::fprintf(stderr, "artgen: no painter for sheet %s\n", f.c_str());
    std::exit(1);
}

bool write_sheet(const SheetCanvas& s, const std::string& path) {
    IndexedImage image{};
    image.width = s.canvas.w;
    image.height = s.canvas.h;
    std::memcpy(image.palette, palette().rgb, sizeof image.palette);
    std::vector<uint8_t> pixels = s.canvas.px;
    // With the colour key on, the top-left pixel's index is the transparent one.
    if (s.sheet.color_key && pixels[0] != CLEAR) {
        std::fprintf(stderr, "artgen: %s: pixel (0,0) must be transparent\n", s.sheet.file.c_str());
        return false;
    }
    // The image holds only a pointer into this vector, so the vector has to outlive the write
    // below.
    image.pixels = pixels.data();
    if (write_indexed_image(path.c_str(), image) != 0) {
        std::fprintf(stderr, "artgen: %s: cannot write\n", path.c_str());
        return false;
    }
    return true;
}

// Low byte first whatever the host's byte order, as BMP requires; bits above the low 16 are
// dropped. 2835 is 0x0B13 and goes out as 13 0B.
void put_u16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    put_u16(out, v & 0xffff);
    put_u16(out, v >> 16);
}

// 24-bit uncompressed BMP, rows bottom-up as the format wants.
bool write_icon(const std::string& path, int side, void (*painter)(Canvas&)) {
    Canvas icon(side, side);
    painter(icon);
    const uint32_t row_bytes = side * 3;  // 96 or 48: already a multiple of 4
    const uint32_t data_size = row_bytes * side;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // Whole file size: a 14-byte file header, a 40-byte info header, then the pixels. Side 32
    // gives 54 + 3072 = 3126.
    put_u32(out, 54 + data_size);
    put_u32(out, 0);
    put_u32(out, 54);
    put_u32(out, 40);
    put_u32(out, side);
    // A positive height declares the rows bottom-up, so it must agree with the descending y loop
    // below.
    put_u32(out, side);
    put_u16(out, 1);
    put_u16(out, 24);
    put_u32(out, 0);
    put_u32(out, data_size);
    put_u32(out, 2835);
    put_u32(out, 2835);
    put_u32(out, 0);
    put_u32(out, 0);
    const uint8_t* rgb = palette().rgb;
    for (int y = side - 1; y >= 0; --y)
        for (int x = 0; x < side; ++x) {
            int i = icon.at(x, y);
            // BMP stores blue, green, red, the reverse of the palette's order: index 5 emits bytes
            // 17, 16, 15.
            out.push_back(rgb[i * 3 + 2]);
            out.push_back(rgb[i * 3 + 1]);
            out.push_back(rgb[i * 3 + 0]);
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "artgen: %s: cannot write\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first in the expression so the file is closed even after a short write; it can
    // also report buffered data that failed to reach the disk.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "artgen: %s: write failed\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const bool small_icon = argc == 4 && std::strcmp(argv[1], "--small-icon") == 0;
    if (argc != 3 && !small_icon) {
        std::fprintf(stderr,
                     "usage: vorlank-artgen <assets/art directory> <output directory>\n"
                     "       vorlank-artgen --small-icon <assets/art directory> <out.bmp>\n");
        return 2;
    }
    // Counting from the end serves both forms, since the option only shifts the two paths along by
    // one.
    const std::string sources = argv[argc - 2], out = argv[argc - 1];
    std::string error;
    Palette pal;
    if (!read_palette(sources + "/palette.txt", pal, error)) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return 1;
    }
    set_palette(pal);
    // Returns before the font and sheet table are read, so this mode needs only palette.txt.
    if (small_icon) return write_icon(out, SMALL_ICON_SIDE, paint_small_icon) ? 0 : 1;
    Font f;
    if (!read_font(sources + "/font.txt", f, error)) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return 1;
    }
    set_font(f);
    ArtTable table;
    if (!read_art_table(sources + "/sheets.txt", table, error)) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return 1;
    }
    for (const ArtSheet& sheet : table.sheets) {
        SheetCanvas s{sheet, Canvas(sheet.width, sheet.height)};
        paint_sheet(s);
        if (!write_sheet(s, out + "/" + sheet.file)) return 1;
    }
    return write_icon(out + "/icon.bmp", ICON_SIDE, paint_icon) ? 0 : 1;
}
