// vorlank-image: the image tool.
//   vorlank-image topng <palette image> <out.png> [--key]   (--key: pixel (0,0)'s index transparent)
//   vorlank-image frompng <in.png> <palette image>
//   vorlank-image frombmp <in.bmp> <palette image>
//   vorlank-image bmp2png <in.bmp> <out.png> [--scale N]   (N: each pixel N x N, 1..16)
//   vorlank-image contact <data directory> <sheets.txt> <out.png> [scale]
// Errors name the file and the problem; the exit status is then 1 (2 for bad usage).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contact.h"
#include "platform/images.h"
#include "png_io.h"

namespace {

using namespace vorlank;
using namespace vorlank::imagetool;

void warn(const std::string& message) { std::fprintf(stderr, "vorlank-image: %s\n", message.c_str()); }

// Returns the exit status, so a caller can report and leave in one statement.
int fail(const std::string& message) {
    warn(message);
    return 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: vorlank-image topng <palette image> <out.png> [--key]\n"
                 "       vorlank-image frompng <in.png> <palette image>\n"
                 "       vorlank-image frombmp <in.bmp> <palette image>\n"
                 "       vorlank-image bmp2png <in.bmp> <out.png> [--scale N]\n"
                 "       vorlank-image contact <data directory> <sheets.txt> <out.png> [scale]\n");
    return 2;
}

// With key set, pixels sharing the top-left pixel's index become transparent and their colour is
// written as zero. The result owns its pixels, so callers free the palette image straight after.
RgbaImage to_rgba(const IndexedImage& image, bool key) {
    RgbaImage out;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    const size_t count = static_cast<size_t>(image.width) * image.height;
    for (size_t i = 0; i < count; ++i) {
        uint8_t index = image.pixels[i];
        bool clear = key && index == image.pixels[0];
        for (int k = 0; k < 3; ++k) out.rgba[i * 4 + k] = clear ? 0 : image.palette[index * 3 + k];
        out.rgba[i * 4 + 3] = clear ? 0 : 255;
    }
    return out;
}

int palette_to_png(const char* in, const char* out, bool key) {
    IndexedImage image{};
    if (read_indexed_image(in, image) != 0) return fail(std::string(in) + ": not a readable palette image");
    // The read has succeeded by now, so the image must be freed on this exit too.
    if (image.width <= 0 || image.height <= 0) {
        free_indexed_image(image);
        return fail(std::string(in) + ": image has no pixels");
    }
    RgbaImage rgba = to_rgba(image, key);
    free_indexed_image(image);
    std::string error;
    return write_png(out, rgba, error) ? 0 : fail(error);
}

// Colours get palette entries in order of first appearance, so the top-left pixel
// always holds index 0, the colour-key index of the game's keyed sheets. Every fully
// transparent pixel shares one entry, shown as magenta (#FF00FF); an opaque pixel of that
// same colour gets an entry of its own, since the game keys on the entry, not the colour,
// and sharing would make it vanish.
constexpr uint32_t TRANSPARENT_ENTRY = 0x1000000;  // beyond every RGB value
// Packed as red << 16 | green << 8 | blue, the same form in which png_to_palette packs opaque
// pixels.
constexpr uint32_t KEY_COLOUR = 0xff00ff;

// Turns a running index into a position for messages: in an image 10 wide, index 23 is (3,2).
std::string pixel_name(const RgbaImage& rgba, size_t i) {
    return "(" + std::to_string(i % static_cast<size_t>(rgba.width)) + "," +
           std::to_string(i / static_cast<size_t>(rgba.width)) + ")";
}

// Builds the palette and the indices in one pass, warns about doubtful transparency, then writes.
// The output is not touched until the whole picture has been converted.
int png_to_palette(const char* in, const char* out) {
    RgbaImage rgba;
    std::string error;
    if (!read_png(in, MAX_IMAGE_SIDE, rgba, error)) return fail(error);
    std::vector<uint32_t> colours;
    std::vector<uint8_t> pixels(static_cast<size_t>(rgba.width) * rgba.height);
    size_t opaque_key = 0, transparent = 0, first_transparent = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = &rgba.rgba[i * 4];
        // An index can only be keyed or not, so alpha must be exactly 0 or 255; anything between
        // is refused rather than rounded.
        if (p[3] != 0 && p[3] != 255) {
            return fail(std::string(in) + ": pixel " + pixel_name(rgba, i) +
                        " is partly transparent; palette images have no alpha");
        }
        // The colour stored under a transparent pixel is ignored here, so differing hidden colours
        // do not use up palette entries.
        const uint32_t colour = p[3] == 0 ? TRANSPARENT_ENTRY : (uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
        if (colour == KEY_COLOUR) ++opaque_key;
        // The post-increment counts the pixel and, on the first one only, records its position for
        // the warning below.
        if (colour == TRANSPARENT_ENTRY && transparent++ == 0) first_transparent = i;
        size_t k = 0;
        while (k < colours.size() && colours[k] != colour) ++k;
        if (k == colours.size()) {
            // Tested before the push, so k stays within 0..255 and fits the byte stored in pixels.
            // A picture with exactly 256 entries passes, and the shared transparent entry counts
            // as one of them.
            if (colours.size() == 256)
                return fail(std::string(in) + ": more than 256 colours (pixel " + pixel_name(rgba, i) +
                            " brings the 257th)");
            colours.push_back(colour);
        }
        pixels[i] = static_cast<uint8_t>(k);
    }
    // Only a warning, since the indices still tell the two apart, though both entries show the
    // same colour in the palette.
    if (transparent > 0 && opaque_key > 0) {
        warn(std::string(in) + ": " + std::to_string(opaque_key) +
             " opaque #FF00FF pixels kept opaque, in a palette entry apart from the " + std::to_string(transparent) +
             " transparent ones");
    }
    // All transparent pixels share one entry, so comparing the top-left pixel with the first of
    // them settles it for all. The file is still written.
    if (transparent > 0 && pixels[0] != pixels[first_transparent]) {
        warn(std::string(in) + ": pixel " + pixel_name(rgba, first_transparent) + " and " +
             std::to_string(transparent - 1) + " others are transparent but the top-left pixel is not; the game " +
             "makes transparent only the pixels of the top-left pixel's entry");
    }
    IndexedImage image{};
    image.width = rgba.width;
    image.height = rgba.height;
    for (size_t k = 0; k < colours.size(); ++k) {
        // The marker does not fit in 24 bits, so it is turned into a real colour before being
        // split into bytes.
        const uint32_t colour = colours[k] == TRANSPARENT_ENTRY ? KEY_COLOUR : colours[k];
        image.palette[k * 3 + 0] = static_cast<uint8_t>(colour >> 16);
        image.palette[k * 3 + 1] = static_cast<uint8_t>(colour >> 8);
        image.palette[k * 3 + 2] = static_cast<uint8_t>(colour);
    }
    // The vector keeps ownership of these pixels, so this image must not go to free_indexed_image,
    // unlike those filled by the readers.
    image.pixels = pixels.data();
    if (write_indexed_image(out, image) != 0) return fail(std::string(out) + ": cannot write");
    return 0;
}

// Passes the loader's indices and palette straight to the writer, without the renumbering that
// png_to_palette does.
int bmp_to_palette(const char* in, const char* out) {
    IndexedImage image{};
    if (indexed_image_from_bmp(in, image) != 0) return fail(std::string(in) + ": not a loadable BMP file");
    // The status is kept rather than returned at once, so that the image is freed whether or not
    // the write worked.
    int result = write_indexed_image(out, image) == 0 ? 0 : fail(std::string(out) + ": cannot write");
    free_indexed_image(image);
    return result;
}

// Pixel art grows by whole factors only, each pixel a square block: no blur, no seams.
RgbaImage enlarged(const RgbaImage& image, int factor) {
    // Each output pixel copies the source pixel at its position divided by factor: with factor 3,
    // columns 3, 4 and 5 all read source column 1. Factor must be at least 1.
    RgbaImage out;
    out.width = image.width * factor;
    out.height = image.height * factor;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            std::memcpy(&out.rgba[(static_cast<size_t>(y) * out.width + x) * 4],
                        &image.rgba[(static_cast<size_t>(y / factor) * image.width + x / factor) * 4], 4);
    return out;
}

// No key is applied, so every pixel comes out opaque. Enlarging follows the conversion because it
// works on RGBA pixels.
int bmp_to_png(const char* in, const char* out, int factor) {
    IndexedImage image{};
    if (indexed_image_from_bmp(in, image) != 0) return fail(std::string(in) + ": not a loadable BMP file");
    RgbaImage rgba = to_rgba(image, false);
    free_indexed_image(image);
    if (factor > 1) rgba = enlarged(rgba, factor);
    std::string error;
    return write_png(out, rgba, error) ? 0 : fail(error);
}

}  // namespace

// A command is accepted only with its exact argument count; a wrong count or unknown word falls
// through to the usage text and status 2.
int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    // Five arguments pass only when the last is --key, so argc == 5 can serve as the key flag.
    if (command == "topng" && (argc == 4 || (argc == 5 && std::strcmp(argv[4], "--key") == 0)))
        return palette_to_png(argv[2], argv[3], argc == 5);
    if (command == "frompng" && argc == 4) return png_to_palette(argv[2], argv[3]);
    if (command == "frombmp" && argc == 4) return bmp_to_palette(argv[2], argv[3]);
    if (command == "bmp2png" && argc == 4) return bmp_to_png(argv[2], argv[3], 1);
    if (command == "bmp2png" && argc == 6 && std::strcmp(argv[4], "--scale") == 0) {
        char* end = nullptr;
        const long factor = std::strtol(argv[5], &end, 10);
        // The first test catches an empty argument, the second anything left after the digits, as
        // in "4x". A number too large for long is clamped by strtol and fails the range test.
        if (*argv[5] == '\0' || *end != '\0' || factor < 1 || factor > 16)
            return fail(std::string("scale '") + argv[5] + "' is not a whole number 1..16");
        return bmp_to_png(argv[2], argv[3], static_cast<int>(factor));
    }
    if (command == "contact" && (argc == 5 || argc == 6)) {
        // Text that does not start with a number becomes 0 and is refused below. The default of 2
        // passes that check, so argv[5] is read for the message only when it was given.
        int scale = argc == 6 ? std::atoi(argv[5]) : 2;
        if (scale < 1 || scale > 8) return fail(std::string("scale '") + argv[5] + "' is not 1..8");
        std::string error;
        if (!write_contact_sheet(argv[2], argv[3], argv[4], scale, error)) return fail(error);
        return 0;
    }
    return usage();
}
