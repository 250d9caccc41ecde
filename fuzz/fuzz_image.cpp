// Palette image files: the in-memory decoder and the file reader the game uses must agree
// on every input, and what they accept goes through the texture conversion and upload.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/images.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "scratch_dir.h"

namespace {

constexpr const char* IMAGE_PATH = "img_fuzz";
constexpr int32_t SLOT = 7;

bool same_image(const vorlank::IndexedImage& a, const vorlank::IndexedImage& b) {
    if (a.width != b.width || a.height != b.height) return false;
    if (std::memcmp(a.reserved, b.reserved, sizeof a.reserved) != 0) return false;
    if (std::memcmp(a.palette, b.palette, sizeof a.palette) != 0) return false;
    return std::memcmp(a.pixels, b.pixels, static_cast<size_t>(a.width) * static_cast<size_t>(a.height)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlank::fuzz::enter_scratch_dir("image");
    vorlank::media::headless::reset();
    vorlank::media::headless::set_recording(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorlank;
    FILE* file = std::fopen(IMAGE_PATH, "wb");
    if (file == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
    std::fclose(file);

    IndexedImage decoded{}, read{};
    const int32_t decode_status = decode_indexed_image(data, size, decoded);
    const int32_t read_status = read_indexed_image(IMAGE_PATH, read);
    if (decode_status != read_status) abort();
    if (decode_status == 0 && !same_image(decoded, read)) abort();

    if (decode_status == 0) {
        int32_t tex_width = 0, tex_height = 0;
        uint8_t* rgba = nullptr;
        if (indexed_image_to_rgba(decoded, COLOR_KEY, tex_width, tex_height, rgba) == 0) delete[] rgba;
    }
    free_indexed_image(decoded);
    free_indexed_image(read);

    // The loader fills the slot exactly when the file reads.
    textures[SLOT] = TextureSlot{};
    load_texture(SLOT, IMAGE_PATH, COLOR_KEY);
    if ((textures[SLOT].gl_name != 0) != (decode_status == 0)) abort();
    if (textures[SLOT].gl_name != 0 &&
        (textures[SLOT].tex_width < MIN_TEXTURE_SIDE || textures[SLOT].tex_width > MAX_TEXTURE_SIDE ||
         textures[SLOT].tex_height < MIN_TEXTURE_SIDE || textures[SLOT].tex_height > MAX_TEXTURE_SIDE)) {
        abort();
    }
    media::headless::reset();  // drops the recorded upload, so memory stays flat
    media::headless::set_recording(false);
    return 0;
}
