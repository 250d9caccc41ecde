// Building palette images from BMP files: every pixel format and row order we read, the
// palette rule for images with too many colours, and malformed files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/images.h"

namespace vorlank {
namespace {

// A colour in the channel order of the built palette. BMP files store blue first, so bmp_bytes
// writes the fields in reverse.
struct Rgb {
    uint8_t r, g, b;
};

bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint8_t PADDING = 0xFF;  // junk in row padding and unused bits, which must be ignored

// Offsets of the header fields that the malformed cases change.
constexpr size_t PIXEL_OFFSET_AT = 10, HEADER_SIZE_AT = 14, WIDTH_AT = 18, HEIGHT_AT = 22, PLANES_AT = 26, BITS_AT = 28,
                 COMPRESSION_AT = 30, COLORS_USED_AT = 46, MASKS_AT = 54;

// Overwrites bytes in place, least significant first, and never grows the vector, so offset +
// bytes must lie within it. The malformed cases use it to change one field of a finished file.
void put(std::vector<uint8_t>& out, size_t offset, uint32_t value, int bytes = 4) {
    for (int k = 0; k < bytes; ++k) out[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}

// Describes a BMP to be written by bmp_bytes. The defaults make a one-pixel 24-bit file, so a test
// sets only what matters to it, but must supply index for up to 8 bits or color for 24 and 32.
struct BmpFile {
    int32_t bits = 24;
    int32_t width = 1;
    int32_t height = 1;  // negative: rows stored top-down
    uint32_t header_size = 40;
    uint32_t compression = BI_RGB;
    uint32_t colors_used = 0;
    std::vector<Rgb> palette;  // stored entries of a palettized file
    // Pixel (x, y), y from the top: a stored palette index, or for 24 and 32 bits a colour.
    std::function<uint32_t(int32_t, int32_t)> index;
    std::function<Rgb(int32_t, int32_t)> color;
};

// Lays out the 14-byte file header, the info header, separate masks if needed, the palette and
// then the rows. The description is not checked, so contradictory files can be written too:
// compression 1, for instance, is recorded in the header while the rows stay plain.
std::vector<uint8_t> bmp_bytes(const BmpFile& f) {
    const int32_t rows = f.height < 0 ? -f.height : f.height;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes. The cast makes the product size_t.
    const size_t stride = (static_cast<size_t>(f.width) * f.bits + 31) / 32 * 4;
    // With a 40-byte header the three masks follow it as 12 extra bytes, which push the palette
    // and pixels back. Longer headers contain the masks at the same offset, 14 + 40 = 54, so
    // MASKS_AT serves both.
    const bool separate_masks = f.compression == BI_BITFIELDS && f.header_size == 40;
    const size_t palette_at = 14 + f.header_size + (separate_masks ? 12 : 0);
    const size_t pixels_at = palette_at + f.palette.size() * 4;
    std::vector<uint8_t> out(pixels_at + stride * rows, 0);
    out[0] = 'B';
    out[1] = 'M';
    put(out, 2, static_cast<uint32_t>(out.size()));
    put(out, PIXEL_OFFSET_AT, static_cast<uint32_t>(pixels_at));
    put(out, HEADER_SIZE_AT, f.header_size);
    put(out, WIDTH_AT, static_cast<uint32_t>(f.width));
    put(out, HEIGHT_AT, static_cast<uint32_t>(f.height));
    put(out, PLANES_AT, 1, 2);
    put(out, BITS_AT, static_cast<uint32_t>(f.bits), 2);
    put(out, COMPRESSION_AT, f.compression);
    put(out, COLORS_USED_AT, f.colors_used);
    if (f.compression == BI_BITFIELDS) {
        // Red, green and blue masks in that order, matching the blue-first byte order used for the
        // pixels below.
        put(out, MASKS_AT, 0x00FF0000);
        put(out, MASKS_AT + 4, 0x0000FF00);
        put(out, MASKS_AT + 8, 0x000000FF);
    }
    for (size_t i = 0; i < f.palette.size(); ++i) {
        // Palette entries are four bytes, blue first. The fourth stays at the zero the buffer was
        // created with.
        out[palette_at + i * 4] = f.palette[i].b;
        out[palette_at + i * 4 + 1] = f.palette[i].g;
        out[palette_at + i * 4 + 2] = f.palette[i].r;
    }
    for (int32_t stored = 0; stored < rows; ++stored) {
        // A positive height stores the bottom row first: of three rows, stored row 0 is y = 2. A
        // negative height stores them in picture order.
        const int32_t y = f.height < 0 ? stored : rows - 1 - stored;
        uint8_t* row = out.data() + pixels_at + stored * stride;
        // The whole row is filled with junk before the pixels are written, so whatever the pixels
        // do not cover keeps it.
        std::memset(row, PADDING, stride);
        for (int32_t x = 0; x < f.width; ++x) {
            if (f.bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * f.bits;
                // The leftmost pixel of a byte sits in its highest bits. At 4 bits, x = 0 gives
                // shift 4 and x = 1 gives shift 0; at 8 bits the shift is 0 and the mask covers
                // the byte.
                const int shift = 8 - f.bits - static_cast<int>(bit % 8);
                const uint8_t mask = static_cast<uint8_t>(((1u << f.bits) - 1) << shift);
                // The mask first clears this pixel's junk bits and leaves its neighbours in the
                // same byte alone.
                row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | (f.index(x, y) << shift));
            } else {
                uint8_t* p = row + x * (f.bits / 8);
                const Rgb c = f.color(x, y);
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                // Neither 0 nor 255, so a reader that mixed this byte into the colour would give a
                // wrong result.
                if (f.bits == 32) p[3] = 0x80;  // unused byte
            }
        }
    }
    return out;
}

// The built palette is a flat array of three bytes per entry, red first. The index must be within
// 0 to 255.
Rgb entry(const IndexedImage& image, int32_t index) {
    return Rgb{image.palette[index * 3], image.palette[index * 3 + 1], image.palette[index * 3 + 2]};
}

// None of these is black, so a used palette entry can be told from an unused one, which is
// expected to be zero. The first and last also differ in every channel, so swapped channels show
// up.
const Rgb COLORS[6] = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {255, 255, 255}, {1, 2, 3}};

// The six-colour test picture, 5x3. Every id first appears in id order (top row first),
// so the built palette index of a pixel equals its id.
int32_t six_color_id(int32_t x, int32_t y) { return (x + 2 * y) % 6; }

// A stored palette with the colours out of order and COLORS[0] twice (entries 1 and 4):
// both must map to one built entry.
const std::vector<Rgb> SCRAMBLED = {COLORS[3], COLORS[0], COLORS[5], COLORS[1], COLORS[0], COLORS[4], COLORS[2]};
uint32_t scrambled_index(int32_t x, int32_t y) {
    // The position of each colour in SCRAMBLED: COLORS[1] is its entry 3 and COLORS[3] its entry
    // 0. Changing the order there means changing this table as well.
    const uint32_t of_id[6] = {1, 3, 6, 0, 5, 2};
    const int32_t id = six_color_id(x, y);
    return id == 0 && x % 2 == 1 ? 4 : of_id[id];
}

// Builds the same picture in any supported format, so a single set of expectations fits them all.
// height_sign is 1 for bottom-up rows and -1 for top-down.
BmpFile six_color_file(int32_t bits, int32_t height_sign, uint32_t header_size, uint32_t compression) {
    BmpFile f;
    f.bits = bits;
    f.width = 5;
    f.height = 3 * height_sign;
    f.header_size = header_size;
    f.compression = compression;
    if (bits <= 8) {
        f.palette = SCRAMBLED;
        // A zero colors_used means the full palette for the bit depth, so the 8-bit file must
        // really hold 256 entries. The smaller depths state their seven entries explicitly.
        if (bits == 8) f.palette.resize(256, Rgb{0, 0, 0});  // colors_used 0: the full 256 entries
        else f.colors_used = static_cast<uint32_t>(SCRAMBLED.size());
        f.index = scrambled_index;
    } else {
        f.color = [](int32_t x, int32_t y) { return COLORS[six_color_id(x, y)]; };
    }
    return f;
}

TEST(BmpImport, EveryPixelFormatAndRowOrderGivesThePictureTopRowFirst) {
    struct Case {
        int32_t bits, height_sign;
        uint32_t header_size, compression;
    };
    // The pairs cover both row orders for each depth, the longer 108 and 124-byte headers, and
    // masks stored both after a 40-byte header and inside a 124-byte one.
    const Case cases[] = {
        {4, 1, 40, BI_RGB},   {4, -1, 124, BI_RGB},       {8, 1, 40, BI_RGB},
        {8, -1, 108, BI_RGB}, {24, 1, 40, BI_RGB},        {24, -1, 40, BI_RGB},
        {32, 1, 40, BI_RGB},  {32, -1, 40, BI_BITFIELDS}, {32, 1, 124, BI_BITFIELDS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, height sign " << c.height_sign << ", header "
                                        << c.header_size << ", compression " << c.compression);
        const std::vector<uint8_t> bytes =
            bmp_bytes(six_color_file(c.bits, c.height_sign, c.header_size, c.compression));
        // Zeroed first, so the image starts without pixels. The importer returns 0 on success and
        // 1 on failure.
        IndexedImage image{};
        ASSERT_EQ(indexed_image_from_bmp_bytes(bytes.data(), bytes.size(), image), 0);
        EXPECT_EQ(image.width, 5);
        EXPECT_EQ(image.height, 3);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 5; ++x) {
                const int32_t index = image.pixels[y * 5 + x];
                // Built entries are numbered by first appearance from the top row, so a picture
                // read upside down would change the indexes as well as the colours.
                EXPECT_EQ(index, six_color_id(x, y)) << "pixel " << x << "," << y;
                EXPECT_TRUE(entry(image, index) == COLORS[six_color_id(x, y)]) << "pixel " << x << "," << y;
            }
        }
        // The picture has six colours, so entries 6 to 255 must be left black, even for the 8-bit
        // file that stores 256 entries.
        for (int32_t i = 6; i < 256; ++i) EXPECT_TRUE(entry(image, i) == (Rgb{0, 0, 0})) << "entry " << i;
        for (uint8_t reserved : image.reserved) EXPECT_EQ(reserved, 0);
        free_indexed_image(image);
    }
}

TEST(BmpImport, OneBitFilesBothRowOrders) {
    // A diagonal of COLORS[1] on COLORS[4]: the top-left pixel is on the diagonal, so
    // COLORS[1] becomes entry 0.
    for (int32_t sign : {1, -1}) {
        BmpFile f;
        f.bits = 1;
        f.width = 5;
        f.height = 3 * sign;
        // The stored order is the reverse of the order of appearance. Stored index 1 is met first
        // and becomes built entry 0, so copying the file's indexes unchanged would fail.
        f.palette = {COLORS[4], COLORS[1]};
        f.index = [](int32_t x, int32_t y) -> uint32_t { return x == y ? 1 : 0; };
        const std::vector<uint8_t> bytes = bmp_bytes(f);
        IndexedImage image{};
        ASSERT_EQ(indexed_image_from_bmp_bytes(bytes.data(), bytes.size(), image), 0) << "sign " << sign;
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(image.pixels[y * 5 + x], x == y ? 0 : 1) << x << "," << y;
        }
        EXPECT_TRUE(entry(image, 0) == COLORS[1]);
        EXPECT_TRUE(entry(image, 1) == COLORS[4]);
        free_indexed_image(image);
    }
}

// Colour n of a long strip: distinct for n below 65536.
Rgb strip_color(int32_t n) { return Rgb{static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 77}; }

// Builds an image one row high with one pixel per listed colour, so pixel i shows how colours[i]
// was mapped. The caller must release it with free_indexed_image.
IndexedImage strip_image(const std::vector<int32_t>& colors) {
    BmpFile f;
    f.width = static_cast<int32_t>(colors.size());
    // Capturing by reference is enough because bmp_bytes calls the function only while the colours
    // are still in scope.
    f.color = [&](int32_t x, int32_t) { return strip_color(colors[x]); };
    const std::vector<uint8_t> bytes = bmp_bytes(f);
    IndexedImage image{};
    // The ASSERT macros need a function returning void, so a failure is recorded here and the
    // caller checks for null pixels before reading them.
    EXPECT_EQ(indexed_image_from_bmp_bytes(bytes.data(), bytes.size(), image), 0);
    return image;
}

TEST(BmpImport, ExactlyTwoHundredFiftySixColoursAreAllKept) {
    BmpFile f;
    f.width = 16;
    f.height = 16;
    // Counts 0 to 255 in reading order, and as every colour is new, pixel i must map to entry i.
    f.color = [](int32_t x, int32_t y) { return strip_color(y * 16 + x); };
    const std::vector<uint8_t> bytes = bmp_bytes(f);
    IndexedImage image{};
    ASSERT_EQ(indexed_image_from_bmp_bytes(bytes.data(), bytes.size(), image), 0);
    for (int32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(image.pixels[i], i);
        EXPECT_TRUE(entry(image, i) == strip_color(i)) << "entry " << i;
    }
    free_indexed_image(image);
}

TEST(BmpImport, NewColoursPastTheFullPaletteOverwriteEntry255) {
    struct Case {
        const char* name;
        std::vector<int32_t> tail;     // colours after 0..254
        int32_t in_entry_255;          // colour that entry 255 holds at the end
        std::vector<int32_t> indices;  // built indices of the tail pixels
    };
    // In the first case colour 255 takes the last free entry and 256 then replaces it, so both
    // pixels have index 255 and the entry ends as 256. In the second, 255 returns and replaces 256
    // in turn, while 3 is still found at its own entry.
    const Case cases[] = {
        {"257 colours", {255, 256}, 256, {255, 255}},
        // Colour 255 was overwritten, so meeting it again makes it new once more.
        {"an overwritten colour comes back", {255, 256, 255, 3}, 255, {255, 255, 255, 3}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> colors;
        // These fill entries 0 to 254 and leave exactly one free for the tail.
        for (int32_t n = 0; n < 255; ++n) colors.push_back(n);
        colors.insert(colors.end(), c.tail.begin(), c.tail.end());
        IndexedImage image = strip_image(colors);
        ASSERT_NE(image.pixels, nullptr) << c.name;
        // The first 255 entries must survive whatever the tail does, since only the last one is
        // ever replaced.
        for (int32_t n = 0; n < 255; ++n) {
            ASSERT_EQ(image.pixels[n], n) << c.name;
            ASSERT_TRUE(entry(image, n) == strip_color(n)) << c.name;
        }
        EXPECT_TRUE(entry(image, 255) == strip_color(c.in_entry_255)) << c.name;
        for (size_t i = 0; i < c.indices.size(); ++i)
            EXPECT_EQ(image.pixels[255 + i], c.indices[i]) << c.name << " " << i;
        free_indexed_image(image);
    }
}

TEST(BmpImport, MalformedFilesFailWithoutReadingOutside) {
    // An 8-bit file that imports correctly. Each case below changes a single field of it, so a
    // rejection can be put down to that field.
    const std::vector<uint8_t> good = bmp_bytes(six_color_file(8, 1, 40, BI_RGB));
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        int bytes;
    };
    // The values sit just past a limit or at an arithmetic extreme. INT32_MIN has no positive
    // counterpart in 32 bits, so the height must be checked before it is negated. The last case
    // keeps the pixels, whose indexes go up to 6, and cuts the stated palette to two entries.
    const Case cases[] = {
        {"not BM", 0, 'X', 1},
        {"pixels past the end", PIXEL_OFFSET_AT, static_cast<uint32_t>(good.size() - 1), 4},
        {"pixel offset far out", PIXEL_OFFSET_AT, 0xFFFFFFFF, 4},
        {"pixel offset inside the headers", PIXEL_OFFSET_AT, 20, 4},
        {"core header", HEADER_SIZE_AT, 12, 4},
        {"header of no known size", HEADER_SIZE_AT, 44, 4},
        {"header larger than the file", HEADER_SIZE_AT, 0xFFFFFFF0, 4},
        {"zero width", WIDTH_AT, 0, 4},
        {"negative width", WIDTH_AT, static_cast<uint32_t>(-5), 4},
        {"width 4097", WIDTH_AT, 4097, 4},
        {"zero height", HEIGHT_AT, 0, 4},
        {"height 4097", HEIGHT_AT, 4097, 4},
        {"height -4097", HEIGHT_AT, static_cast<uint32_t>(-4097), 4},
        {"most negative height", HEIGHT_AT, static_cast<uint32_t>(INT32_MIN), 4},
        {"two planes", PLANES_AT, 2, 2},
        {"16 bits", BITS_AT, 16, 2},
        {"2 bits", BITS_AT, 2, 2},
        {"run-length compressed", COMPRESSION_AT, 1, 4},
        {"bit fields on 8 bits", COMPRESSION_AT, BI_BITFIELDS, 4},
        {"more palette entries than 8 bits hold", COLORS_USED_AT, 300, 4},
        {"pixel index beyond a 2-entry palette", COLORS_USED_AT, 2, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        put(bytes, c.at, c.value, c.bytes);
        IndexedImage image{};
        EXPECT_EQ(indexed_image_from_bmp_bytes(bytes.data(), bytes.size(), image), 1) << c.name;
        // A failed import leaves no pixels behind, so the caller has nothing to free.
        EXPECT_EQ(image.pixels, nullptr) << c.name;
    }
    const std::vector<uint8_t> good_fields = bmp_bytes(six_color_file(32, 1, 40, BI_BITFIELDS));
    for (const std::vector<uint8_t>* whole : {&good, &good_fields}) {
        // Every shorter length must fail, starting from zero bytes. The 8-bit rows are 5 pixels in
        // 8 bytes, so even a cut that loses only the final padding counts as truncated.
        for (size_t size = 0; size < whole->size(); ++size) {
            IndexedImage image{};
            EXPECT_EQ(indexed_image_from_bmp_bytes(whole->data(), size, image), 1) << "cut to " << size;
        }
    }

    std::vector<uint8_t> odd_masks = bmp_bytes(six_color_file(32, 1, 40, BI_BITFIELDS));
    // Exchanges the red and blue masks. Only the usual layout is accepted, and this one must be
    // refused, not read with its colours swapped.
    put(odd_masks, MASKS_AT, 0x000000FF);
    put(odd_masks, MASKS_AT + 8, 0x00FF0000);
    std::vector<uint8_t> fields_on_24 = bmp_bytes(six_color_file(24, 1, 40, BI_RGB));
    // Bit fields are accepted for 32-bit pixels only. The header here claims them for a 24-bit
    // file whose pixels begin where masks would be.
    put(fields_on_24, COMPRESSION_AT, BI_BITFIELDS);
    for (const std::vector<uint8_t>* bytes : {&odd_masks, &fields_on_24}) {
        IndexedImage image{};
        EXPECT_EQ(indexed_image_from_bmp_bytes(bytes->data(), bytes->size(), image), 1);
    }
}

TEST(BmpImport, ReadsFromAFile) {
    const std::string path = ::testing::TempDir() + "bmp_test.bmp";
    const std::vector<uint8_t> bytes = bmp_bytes(six_color_file(24, 1, 40, BI_RGB));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
    IndexedImage image{};
    ASSERT_EQ(indexed_image_from_bmp(path.c_str(), image), 0);
    EXPECT_EQ(image.width, 5);
    // The last pixel, 2 * 5 + 4 = 14, has id (4 + 4) % 6 = 2. It is right only if every row was
    // placed correctly.
    EXPECT_EQ(image.pixels[14], six_color_id(4, 2));
    free_indexed_image(image);
    std::remove(path.c_str());
    // The file has just been removed, so this covers the path that cannot be opened.
    EXPECT_EQ(indexed_image_from_bmp(path.c_str(), image), 1);
}

// The window icon's check reads the header and the file's size only; the game then
// starts without an icon, with a message, for anything not sensible as one.
TEST(WindowIcon, JudgedFromTheHeaderAndTheFileSize) {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir_template[] = "/tmp/vorlank-icon.XXXXXX";
    const char* made = mkdtemp(dir_template);
    ASSERT_NE(made, nullptr);
    const std::string dir = made;
    auto plain = [](int32_t width, int32_t height) {
        BmpFile f;
        f.width = width;
        f.height = height;
        f.color = [](int32_t x, int32_t y) { return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7}; };
        return bmp_bytes(f);
    };
    std::vector<uint8_t> huge_claim = plain(32, 32);  // a 1 KB file that says 16000 x 16000
    put(huge_claim, WIDTH_AT, 16000);
    put(huge_claim, HEIGHT_AT, 16000);
    huge_claim.resize(1024);
    // 64 x 64 is an acceptable icon size, so only comparing the 12342 bytes it needs with the 1024
    // present can reject it.
    std::vector<uint8_t> truncated = plain(64, 64);
    truncated.resize(1024);
    std::vector<uint8_t> far_pixels = plain(16, 16);
    put(far_pixels, PIXEL_OFFSET_AT, 1u << 30);
    BmpFile rle;
    // The rows are written uncompressed, which does not matter here because the check goes by the
    // header and the file size.
    rle.bits = 8;
    rle.width = rle.height = 4;
    rle.compression = 1;
    rle.palette = {{0, 0, 0}};
    rle.index = [](int32_t, int32_t) { return 0u; };
    BmpFile short_palette = rle;
    short_palette.compression = BI_RGB;
    std::vector<uint8_t> no_palette = bmp_bytes(short_palette);
    put(no_palette, COLORS_USED_AT, 256);  // 1 KB of palette the file does not have
    // Leaves 62 bytes, while 256 palette entries would reach to 54 + 1024 = 1078.
    no_palette.resize(14 + 40 + 8);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        IconCheck expected;
        const char* phrase;  // in the problem
    };
    // 256 is the largest side allowed, and one side beyond it is enough to be refused. A top-down
    // height is judged and reported without its sign, so -300 appears as 300.
    const Case cases[] = {
        {"the game's 32 x 32", plain(32, 32), IconCheck::usable, ""},
        {"256 x 256, the largest", plain(256, 256), IconCheck::usable, ""},
        {"top-down rows", plain(8, -8), IconCheck::usable, ""},
        {"257 wide", plain(257, 1), IconCheck::unsuitable, "is 257x1, larger than a window icon"},
        {"300 high, top-down", plain(2, -300), IconCheck::unsuitable, "is 2x300, larger"},
        {"1 KB claiming 16000 x 16000", huge_claim, IconCheck::unsuitable, "is 16000x16000, larger"},
        {"64 x 64 cut to 1 KB", truncated, IconCheck::unsuitable, "does not match the file's size (1024 bytes"},
        {"pixels past the end", far_pixels, IconCheck::unsuitable, "does not match the file's size"},
        {"palette past the end", no_palette, IconCheck::unsuitable, "does not match the file's size"},
        {"run-length compressed", bmp_bytes(rle), IconCheck::unsuitable, "is compressed"},
        {"not a BMP", {'h', 'e', 'l', 'l', 'o'}, IconCheck::unsuitable, "is not a BMP file"},
        {"empty", {}, IconCheck::unsuitable, "is not a BMP file"},
        {"a header cut short", {'B', 'M', 0, 0}, IconCheck::unsuitable, "header the game does not read"},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/icon.bmp";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // An empty vector may have a null data pointer, so nothing is written and the file keeps
        // the zero length that fopen gave it.
        if (!c.bytes.empty()) {
            ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), file), c.bytes.size());
        }
        ASSERT_EQ(std::fclose(file), 0);
        std::string problem;
        EXPECT_EQ(check_window_icon(path.c_str(), problem), c.expected) << c.name << ": " << problem;
        EXPECT_NE(problem.find(c.phrase), std::string::npos) << c.name << ": " << problem;
        // All cases share one path, so each file is removed before the next. The directory must
        // also be empty for rmdir at the end.
        std::remove(path.c_str());
    }
    std::string problem;
    // No file at all is reported apart from an unusable one, so the caller can tell the two apart.
    EXPECT_EQ(check_window_icon((dir + "/missing.bmp").c_str(), problem), IconCheck::missing);
    // A directory exists but cannot be read as a file. The check has to come before the rmdir, or
    // the path would count as missing.
    EXPECT_EQ(check_window_icon(dir.c_str(), problem), IconCheck::unsuitable) << "a directory";
    EXPECT_NE(problem.find("cannot be read"), std::string::npos) << problem;
    rmdir(dir.c_str());
}

}  // namespace
}  // namespace vorlank
