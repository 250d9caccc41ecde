// Palette images built from BMP files, for the tools that make the game's pictures.
// Our own decoder of uncompressed BMPs: every offset and size is checked against the
// file before it is read, and anything we do not understand is a failed load.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/images.h"

namespace vorlank {

namespace {

constexpr size_t FILE_HEADER_SIZE = 14;
constexpr size_t INFO_HEADER_SIZE = 40;                            // V4 and V5 headers begin with the same 40 bytes
constexpr uint32_t KNOWN_HEADER_SIZES[] = {40, 52, 56, 108, 124};  // info, with masks, with alpha, V4, V5
constexpr size_t BITFIELD_MASKS_SIZE = 12;                         // red, green and blue masks right after the 40 bytes
constexpr size_t PALETTE_ENTRY_SIZE = 4;                           // blue, green, red, unused
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t STANDARD_RED_MASK = 0x00FF0000;
constexpr uint32_t STANDARD_GREEN_MASK = 0x0000FF00;
constexpr uint32_t STANDARD_BLUE_MASK = 0x000000FF;
constexpr int32_t PALETTE_COLORS = 256;
constexpr long MAX_BMP_FILE_SIZE = 128L * 1024 * 1024;  // above any 4096x4096 32-bit file
// The headers, any masks and the largest palette: all an icon's check reads.
constexpr size_t ICON_HEAD_BYTES = FILE_HEADER_SIZE + 124 + PALETTE_COLORS * PALETTE_ENTRY_SIZE;

uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

struct Rgb {
    uint8_t r, g, b;
};

// What the headers say, checked against the bytes the file has.
struct BmpLayout {
    int32_t width, height;
    bool top_down;
    int32_t bits;
    const uint8_t* palette;  // BGRx entries of a palettized file
    uint32_t palette_entries;
    const uint8_t* pixels;  // first stored row
    size_t stride;          // bytes per stored row, padded to 4
};

bool supported_bits(int32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

bool known_header_size(uint32_t size) {
    for (uint32_t known : KNOWN_HEADER_SIZES) {
        if (size == known) return true;
    }
    return false;
}

bool standard_masks(const uint8_t* bytes) {
    const uint8_t* masks = bytes + FILE_HEADER_SIZE + INFO_HEADER_SIZE;
    return read_u32(masks) == STANDARD_RED_MASK && read_u32(masks + 4) == STANDARD_GREEN_MASK &&
           read_u32(masks + 8) == STANDARD_BLUE_MASK;
}

// The header fields we use, as stored.
struct BmpHeader {
    uint32_t pixel_offset, header_size, compression, colors_used;
    int32_t width, raw_height, bits, planes;
};

bool read_header(const uint8_t* bytes, size_t size, BmpHeader& h) {
    if (bytes == nullptr || size < FILE_HEADER_SIZE + INFO_HEADER_SIZE) return false;
    if (bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint8_t* info = bytes + FILE_HEADER_SIZE;
    h.pixel_offset = read_u32(bytes + 10);
    h.header_size = read_u32(info);
    if (!known_header_size(h.header_size) || FILE_HEADER_SIZE + h.header_size > size) return false;
    h.width = static_cast<int32_t>(read_u32(info + 4));
    h.raw_height = static_cast<int32_t>(read_u32(info + 8));
    h.planes = read_u16(info + 12);
    h.bits = read_u16(info + 14);
    h.compression = read_u32(info + 16);
    h.colors_used = read_u32(info + 32);
    return true;
}

bool supported_sizes(const BmpHeader& h) {
    // Compare before negating: the most negative height has no positive counterpart.
    return h.width >= 1 && h.width <= MAX_IMAGE_SIDE && h.raw_height >= -MAX_IMAGE_SIDE &&
           h.raw_height <= MAX_IMAGE_SIDE && h.raw_height != 0 && h.planes == 1 && supported_bits(h.bits);
}

// Checks the compression and finds the palette, which follows the header and any masks.
bool locate_palette(const uint8_t* bytes, size_t size, const BmpHeader& h, BmpLayout& layout) {
    size_t after_header = FILE_HEADER_SIZE + h.header_size;
    if (h.compression == BI_BITFIELDS) {
        // The masks follow the 40 bytes, inside the larger headers or after the plain one.
        const size_t masks_end = FILE_HEADER_SIZE + INFO_HEADER_SIZE + BITFIELD_MASKS_SIZE;
        if (h.bits != 32 || masks_end > size || !standard_masks(bytes)) return false;
        if (after_header < masks_end) after_header = masks_end;
    } else if (h.compression != BI_RGB) {
        return false;
    }
    layout.palette_entries = 0;
    layout.palette = nullptr;
    if (h.bits > 8) return true;
    const uint32_t most = 1u << h.bits;
    layout.palette_entries = h.colors_used == 0 ? most : h.colors_used;
    if (layout.palette_entries > most) return false;
    if (after_header + layout.palette_entries * PALETTE_ENTRY_SIZE > size) return false;
    layout.palette = bytes + after_header;
    return true;
}

bool locate_pixels(const uint8_t* bytes, size_t size, const BmpHeader& h, BmpLayout& layout) {
    layout.width = h.width;
    layout.height = h.raw_height < 0 ? -h.raw_height : h.raw_height;
    layout.top_down = h.raw_height < 0;
    layout.bits = h.bits;
    layout.stride = (static_cast<size_t>(h.width) * static_cast<size_t>(h.bits) + 31) / 32 * 4;
    if (h.pixel_offset < FILE_HEADER_SIZE + h.header_size || h.pixel_offset > size) return false;
    if (layout.stride * static_cast<size_t>(layout.height) > size - h.pixel_offset) return false;
    layout.pixels = bytes + h.pixel_offset;
    return true;
}

bool parse_layout(const uint8_t* bytes, size_t size, BmpLayout& layout) {
    BmpHeader header{};
    return read_header(bytes, size, header) && supported_sizes(header) && locate_palette(bytes, size, header, layout) &&
           locate_pixels(bytes, size, header, layout);
}

// The colour of pixel (x, y), y counted from the top; false for an index the palette lacks.
bool pixel_color(const BmpLayout& layout, int32_t x, int32_t y, Rgb& color) {
    const int32_t stored_row = layout.top_down ? y : layout.height - 1 - y;
    const uint8_t* row = layout.pixels + static_cast<size_t>(stored_row) * layout.stride;
    const uint8_t* bgr = nullptr;
    if (layout.bits <= 8) {
        const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(layout.bits);
        const int32_t shift = 8 - layout.bits - static_cast<int32_t>(bit % 8);  // leftmost pixel in the high bits
        const uint32_t index = (row[bit / 8] >> shift) & ((1u << layout.bits) - 1);
        if (index >= layout.palette_entries) return false;
        bgr = layout.palette + index * PALETTE_ENTRY_SIZE;
    } else {
        bgr = row + static_cast<size_t>(x) * static_cast<size_t>(layout.bits / 8);
    }
    color = Rgb{bgr[2], bgr[1], bgr[0]};
    return true;
}

// First match from entry 0; a new colour goes to entry count, except that a full
// palette drops back to 255, so every later new colour overwrites entry 255.
uint8_t palette_index(IndexedImage& image, int32_t& count, Rgb color) {
    for (int32_t entry = 0; entry < count; ++entry) {
        const uint8_t* p = image.palette + entry * 3;
        if (p[0] == color.r && p[1] == color.g && p[2] == color.b) return static_cast<uint8_t>(entry);
    }
    if (count == PALETTE_COLORS) count = PALETTE_COLORS - 1;
    uint8_t* p = image.palette + count * 3;
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    return static_cast<uint8_t>(count++);
}

std::string describe(const char* what, int64_t number) { return std::string(what) + std::to_string(number); }

}  // namespace

IconCheck check_window_icon(const char* path, std::string& problem) {
    DataProblem refused;
    std::FILE* file = open_data_file(path, refused);
    if (file == nullptr) {
        if (refused.absent) return IconCheck::missing;
        problem = std::string("cannot be read: ") + refused.why;
        return IconCheck::unsuitable;
    }
    struct stat info {};
    uint8_t head[ICON_HEAD_BYTES];
    size_t got = 0;
    const bool known_size = fstat(fileno(file), &info) == 0;
    if (known_size) got = std::fread(head, 1, sizeof head, file);
    const bool read_error = !known_size || std::ferror(file) != 0;
    std::fclose(file);
    if (read_error) {
        problem = "cannot be read";
        return IconCheck::unsuitable;
    }
    const uint64_t file_size = static_cast<uint64_t>(info.st_size);
    BmpHeader h{};
    if (got < 2 || head[0] != 'B' || head[1] != 'M') {
        problem = "is not a BMP file";
        return IconCheck::unsuitable;
    }
    if (!read_header(head, got, h)) {
        problem = "has a BMP header the game does not read";
        return IconCheck::unsuitable;
    }
    // In 64 bits: the most negative height has no 32-bit counterpart.
    const int64_t height = h.raw_height < 0 ? -static_cast<int64_t>(h.raw_height) : h.raw_height;
    if (h.width > MAX_ICON_SIDE || height > MAX_ICON_SIDE) {
        problem = describe("is ", h.width) + describe("x", height) + ", larger than a window icon (" +
                  std::to_string(MAX_ICON_SIDE) + "x" + std::to_string(MAX_ICON_SIDE) + " at most)";
        return IconCheck::unsuitable;
    }
    if (!supported_sizes(h)) {
        problem = "has a BMP header the game does not read";
        return IconCheck::unsuitable;
    }
    BmpLayout layout{};
    if (h.compression != BI_RGB && h.compression != BI_BITFIELDS) {
        problem = "is compressed, which the game does not read";
        return IconCheck::unsuitable;
    }
    const uint64_t stride = (static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.bits) + 31) / 32 * 4;
    const uint64_t needed = static_cast<uint64_t>(h.pixel_offset) + stride * static_cast<uint64_t>(height);
    if (!locate_palette(head, got, h, layout) || h.pixel_offset < FILE_HEADER_SIZE + h.header_size ||
        needed > file_size) {
        problem = describe("has a header that does not match the file's size (", static_cast<int64_t>(file_size)) +
                  describe(" bytes, the header asks for ", static_cast<int64_t>(needed)) + ")";
        return IconCheck::unsuitable;
    }
    return IconCheck::usable;
}

int32_t indexed_image_from_bmp_bytes(const uint8_t* bytes, size_t size, IndexedImage& image) {
    BmpLayout layout{};
    if (!parse_layout(bytes, size, layout)) return 1;
    IndexedImage built{};
    built.width = layout.width;
    built.height = layout.height;
    const size_t count = static_cast<size_t>(built.width) * static_cast<size_t>(built.height);
    built.pixels = new (std::nothrow) uint8_t[count];
    if (built.pixels == nullptr) return 1;
    int32_t colors = 0;
    for (int32_t y = 0; y < built.height; ++y) {
        for (int32_t x = 0; x < built.width; ++x) {
            Rgb color{};
            if (!pixel_color(layout, x, y, color)) {
                free_indexed_image(built);
                return 1;
            }
            built.pixels[static_cast<size_t>(y) * static_cast<size_t>(built.width) + x] =
                palette_index(built, colors, color);
        }
    }
    // Entries past the last colour are already black from the zeroed record.
    image = built;
    return 0;
}

int32_t indexed_image_from_bmp(const char* path, IndexedImage& image) {
    DataProblem problem;
    std::FILE* file = open_data_file(path, problem);
    if (file == nullptr) return 1;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    bool too_big = false;
    while (!too_big && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        too_big = bytes.size() > static_cast<size_t>(MAX_BMP_FILE_SIZE);
    }
    const bool read_error = std::ferror(file) != 0;
    std::fclose(file);
    if (too_big || read_error) return 1;
    return indexed_image_from_bmp_bytes(bytes.data(), bytes.size(), image);
}

}  // namespace vorlank
