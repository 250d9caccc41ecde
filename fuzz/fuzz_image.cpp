// Palette image files: decode, then convert as the texture loader would.
#include <cstddef>
#include <cstdint>

#include "platform/images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vorlank::IndexedImage image{};
    if (vorlank::decode_indexed_image(data, size, image) != 0) return 0;
    int32_t tex_width = 0, tex_height = 0;
    uint8_t* rgba = nullptr;
    if (vorlank::indexed_image_to_rgba(image, vorlank::COLOR_KEY, tex_width, tex_height, rgba) == 0) {
        delete[] rgba;
    }
    vorlank::free_indexed_image(image);
    return 0;
}
