// Palette image files and the texture slots they are uploaded into.
// Readers check the header against the file's length before touching the pixels, so a
// truncated or inflated file is a failed load and never an out-of-bounds read.
#include "platform/images.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/data_file.h"
#include "platform/media/media.h"
#include "platform/platform_state.h"

namespace vorlank {

namespace {

// The image of every loaded slot, for a new GL context (a full-screen switch on a
// driver that sets the mode anew), which has none of the old textures. Kept as read, a
// palette index a pixel, and converted again when needed: the texels would take about
// five times the memory (four bytes a texel, the sides rounded up to powers of two).
// A loaded resource like the texture slots, which play never changes: snapshots and the
// platform's records leave it out.
struct KeptImage {
    IndexedImage image{};
    int32_t color_key = 0;
};
KeptImage kept_images[TEXTURE_SLOTS];

constexpr size_t RESERVED_OFFSET = 0;
constexpr size_t WIDTH_OFFSET = 8;
constexpr size_t HEIGHT_OFFSET = 12;
constexpr size_t PALETTE_OFFSET = 16;
constexpr size_t PALETTE_BYTES = 768;
constexpr int32_t TEXTURE_SIDE_DOUBLINGS = 6;
constexpr uint8_t OPAQUE = 255;

int32_t read_i32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

void write_i32(uint8_t* p, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    for (int32_t k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(u >> (8 * k));
}

bool valid_side(int32_t side) { return side >= 1 && side <= MAX_IMAGE_SIDE; }

size_t pixel_count(const IndexedImage& image) {
    return static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

// Fills everything but the pixels from the 784 header bytes; false when the sizes are
// outside what any image of ours can have.
bool decode_header(const uint8_t* header, IndexedImage& image) {
    std::memcpy(image.reserved, header + RESERVED_OFFSET, sizeof image.reserved);
    image.width = read_i32(header + WIDTH_OFFSET);
    image.height = read_i32(header + HEIGHT_OFFSET);
    std::memcpy(image.palette, header + PALETTE_OFFSET, PALETTE_BYTES);
    image.pixels = nullptr;
    return valid_side(image.width) && valid_side(image.height);
}

bool write_all(std::FILE* file, const uint8_t* bytes, size_t size) {
    return size == 0 || std::fwrite(bytes, 1, size, file) == size;
}

}  // namespace

int32_t decode_indexed_image(const uint8_t* bytes, size_t size, IndexedImage& image) {
    if (bytes == nullptr || size < static_cast<size_t>(INDEXED_HEADER_SIZE)) return 1;
    IndexedImage decoded{};
    if (!decode_header(bytes, decoded)) return 1;
    if (size != INDEXED_HEADER_SIZE + pixel_count(decoded)) return 1;
    decoded.pixels = new (std::nothrow) uint8_t[pixel_count(decoded)];
    if (decoded.pixels == nullptr) return 1;
    std::memcpy(decoded.pixels, bytes + INDEXED_HEADER_SIZE, pixel_count(decoded));
    image = decoded;
    return 0;
}

int32_t read_indexed_image(const char* path, IndexedImage& image, DataProblem& problem) {
    std::FILE* file = open_data_file(path, problem);
    if (file == nullptr) return 1;
    uint8_t header[INDEXED_HEADER_SIZE];
    IndexedImage decoded{};
    const size_t got = std::fread(header, 1, sizeof header, file);
    bool ok = got == sizeof header;
    if (!ok) {
        std::snprintf(problem.why, sizeof problem.why, "%zu bytes, too short for a picture's %d-byte header", got,
                      INDEXED_HEADER_SIZE);
    } else if (!(ok = decode_header(header, decoded))) {
        std::snprintf(problem.why, sizeof problem.why, "its header gives a size of %d x %d, outside 1 to %d",
                      static_cast<int>(decoded.width), static_cast<int>(decoded.height),
                      static_cast<int>(MAX_IMAGE_SIDE));
    } else {
        decoded.pixels = new (std::nothrow) uint8_t[pixel_count(decoded)];
        ok = decoded.pixels != nullptr;
        if (!ok) std::snprintf(problem.why, sizeof problem.why, "too large to hold in memory");
    }
    // The pixels must end exactly where the file does.
    if (ok) {
        const size_t pixels = std::fread(decoded.pixels, 1, pixel_count(decoded), file);
        ok = pixels == pixel_count(decoded) && std::fgetc(file) == EOF;
        if (!ok) {
            std::snprintf(problem.why, sizeof problem.why, "%s for its header's %d x %d pixels",
                          pixels < pixel_count(decoded) ? "too short" : "too long", static_cast<int>(decoded.width),
                          static_cast<int>(decoded.height));
        }
    }
    std::fclose(file);
    if (!ok) {
        free_indexed_image(decoded);
        return 1;
    }
    image = decoded;
    return 0;
}

int32_t read_indexed_image(const char* path, IndexedImage& image) {
    DataProblem problem;
    return read_indexed_image(path, image, problem);
}

int32_t write_indexed_image(const char* path, const IndexedImage& image) {
    if (!valid_side(image.width) || !valid_side(image.height) || image.pixels == nullptr) return 1;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return 1;
    // The reserved bytes are always written as zeros, whatever a read image carried.
    uint8_t header[INDEXED_HEADER_SIZE];
    std::memset(header + RESERVED_OFFSET, 0, sizeof image.reserved);
    write_i32(header + WIDTH_OFFSET, image.width);
    write_i32(header + HEIGHT_OFFSET, image.height);
    std::memcpy(header + PALETTE_OFFSET, image.palette, PALETTE_BYTES);
    bool ok = write_all(file, header, sizeof header) && write_all(file, image.pixels, pixel_count(image));
    ok = std::fclose(file) == 0 && ok;
    return ok ? 0 : 1;
}

int32_t texture_side(int32_t image_side) {
    int32_t side = MIN_TEXTURE_SIDE;
    for (int32_t doubling = 0; doubling < TEXTURE_SIDE_DOUBLINGS && side < image_side; ++doubling) side *= 2;
    return side;
}

int32_t indexed_image_to_rgba(const IndexedImage& image, int32_t color_key, int32_t& tex_width, int32_t& tex_height,
                              uint8_t*& rgba) {
    const bool has_pixels = image.width > 0 && image.height > 0;
    if (has_pixels && image.pixels == nullptr) return 1;
    const int32_t width = texture_side(image.width);
    const int32_t height = texture_side(image.height);
    uint8_t* texels = new (std::nothrow) uint8_t[static_cast<size_t>(width) * static_cast<size_t>(height) * 4];
    if (texels == nullptr) return 1;
    // Transparency keys on the palette index of the top-left pixel, not on its colour.
    const bool keyed = (color_key & COLOR_KEY) != 0 && has_pixels;
    const int32_t key_index = has_pixels ? image.pixels[0] : -1;
    for (int32_t ty = 0; ty < height; ++ty) {
        for (int32_t tx = 0; tx < width; ++tx) {
            uint8_t* texel = texels + (static_cast<size_t>(ty) * static_cast<size_t>(width) + tx) * 4;
            std::memset(texel, 0, 4);
            if (ty >= image.height || tx >= image.width) continue;
            const int32_t index = image.pixels[static_cast<size_t>(ty) * static_cast<size_t>(image.width) + tx];
            if (keyed && index == key_index) continue;
            std::memcpy(texel, image.palette + index * 3, 3);
            texel[3] = OPAQUE;
        }
    }
    tex_width = width;
    tex_height = height;
    rgba = texels;
    return 0;
}

void free_indexed_image(IndexedImage& image) {
    delete[] image.pixels;
    image.pixels = nullptr;
}

namespace {

// Converts and uploads; 0 when either fails. The texels go once the driver has its copy.
uint32_t upload_image(const IndexedImage& image, int32_t color_key, int32_t& tex_width, int32_t& tex_height) {
    uint8_t* rgba = nullptr;
    if (indexed_image_to_rgba(image, color_key, tex_width, tex_height, rgba) != 0) return 0;
    const std::unique_ptr<uint8_t[]> texels(rgba);
    return media::upload_texture(texels.get(), tex_width, tex_height);
}

}  // namespace

void load_texture(int32_t slot, const char* path, int32_t color_key) {
    if (slot < 0 || slot >= TEXTURE_SLOTS) return;
    IndexedImage image{};
    DataProblem problem;
    if (read_indexed_image(path, image, problem) != 0) {
        report_data_problem(path, problem, "its pictures are not drawn");
        return;
    }
    int32_t tex_width = 0, tex_height = 0;
    const uint32_t gl_name = upload_image(image, color_key, tex_width, tex_height);
    if (gl_name == 0) {
        free_indexed_image(image);
        std::snprintf(problem.why, sizeof problem.why, "could not be made a texture");
        report_data_problem(path, problem, "its pictures are not drawn");
        return;
    }
    forget_data_problem(path);
    free_indexed_image(kept_images[slot].image);
    kept_images[slot] = KeptImage{image, color_key};
    textures[slot] = TextureSlot{gl_name, tex_width, tex_height, image.width, image.height};
}

bool find_solid_texel(int32_t slot, uint8_t r, uint8_t g, uint8_t b, int32_t& u, int32_t& v) {
    if (slot < 0 || slot >= TEXTURE_SLOTS || textures[slot].gl_name == 0) return false;
    const IndexedImage& image = kept_images[slot].image;
    if (image.pixels == nullptr) return false;
    const bool keyed = (kept_images[slot].color_key & COLOR_KEY) != 0;
    auto wanted = [&](int32_t x, int32_t y) {
        const uint8_t index = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + x];
        const uint8_t* colour = image.palette + index * 3;
        return !(keyed && index == image.pixels[0]) && colour[0] == r && colour[1] == g && colour[2] == b;
    };
    for (int32_t y = 1; y + 1 < image.height; ++y) {
        for (int32_t x = 1; x + 1 < image.width; ++x) {
            if (wanted(x, y) && wanted(x - 1, y) && wanted(x + 1, y) && wanted(x, y - 1) && wanted(x, y + 1)) {
                u = x;
                v = y;
                return true;
            }
        }
    }
    return false;
}

void restore_textures() {
    for (int32_t slot = 0; slot < TEXTURE_SLOTS; ++slot) {
        TextureSlot& texture = textures[slot];
        const KeptImage& kept = kept_images[slot];
        if (texture.gl_name == 0 || kept.image.pixels == nullptr) continue;
        texture.gl_name = upload_image(kept.image, kept.color_key, texture.tex_width, texture.tex_height);
    }
}

}  // namespace vorlank
