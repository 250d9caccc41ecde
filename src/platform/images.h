// Palette images and texture slots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/data_file.h"

namespace vorlank {

constexpr int32_t TEXTURE_SLOTS = 256;
constexpr int32_t MIN_TEXTURE_SIDE = 16;
constexpr int32_t MAX_TEXTURE_SIDE = 1024;
constexpr int32_t COLOR_KEY = 1;
constexpr int32_t INDEXED_HEADER_SIZE = 784;  // 8 reserved + width + height + 768 palette bytes
constexpr int32_t MAX_IMAGE_SIDE = 4096;      // larger sides are rejected as malformed

struct IndexedImage {
    uint8_t reserved[8];
    int32_t width;
    int32_t height;
    uint8_t palette[768];
    uint8_t* pixels;  // width * height palette indices, owned; released by free_indexed_image
};

struct TextureSlot {
    uint32_t gl_name;  // 0: empty slot
    int32_t tex_width;
    int32_t tex_height;
    int32_t image_width;
    int32_t image_height;
};

int32_t read_indexed_image(const char* path, IndexedImage& image);
// The same, saying in problem why a file could not be read.
int32_t read_indexed_image(const char* path, IndexedImage& image, DataProblem& problem);
// The same check and decoding from bytes in memory (used by the reader, tools and fuzzers).
int32_t decode_indexed_image(const uint8_t* bytes, size_t size, IndexedImage& image);
int32_t write_indexed_image(const char* path, const IndexedImage& image);
int32_t indexed_image_from_bmp(const char* path, IndexedImage& image);
int32_t indexed_image_from_bmp_bytes(const uint8_t* bytes, size_t size, IndexedImage& image);
// The window icon is judged from its header and the file's size before anything is
// allocated for it: a huge icon once hung the start-up (the X server refused it) or
// took hundreds of megabytes for a header's claim.
constexpr int32_t MAX_ICON_SIDE = 256;
enum class IconCheck { usable, missing, unsuitable };
// problem receives a short phrase for unsuitable ("is 2048x2048, larger than ...").
IconCheck check_window_icon(const char* path, std::string& problem);
int32_t texture_side(int32_t image_side);
// rgba receives a new[]-allocated buffer of tex_width * tex_height * 4 bytes.
int32_t indexed_image_to_rgba(const IndexedImage& image, int32_t color_key, int32_t& tex_width, int32_t& tex_height,
                              uint8_t*& rgba);
void free_indexed_image(IndexedImage& image);
void load_texture(int32_t slot, const char* path, int32_t color_key);
// Uploads every loaded slot again from its kept texels, into a new GL context.
void restore_textures();
// A texel of a loaded slot's image with the colour (r, g, b), not keyed away, whose four
// neighbours are the same: a quad that samples it alone is the drawing colour exactly,
// rounding at its edges included. False when the slot has none.
bool find_solid_texel(int32_t slot, uint8_t r, uint8_t g, uint8_t b, int32_t& u, int32_t& v);

}  // namespace vorlank
