// BMP import: any bytes either fail cleanly or give a well-formed palette image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vorlank::IndexedImage image{};
    if (vorlank::indexed_image_from_bmp_bytes(data, size, image) != 0) return 0;
    if (image.width < 1 || image.height < 1 || image.width > vorlank::MAX_IMAGE_SIDE ||
        image.height > vorlank::MAX_IMAGE_SIDE || image.pixels == nullptr) {
        abort();
    }
    volatile uint8_t sink = image.pixels[static_cast<size_t>(image.width) * image.height - 1];
    (void)sink;
    vorlank::free_indexed_image(image);
    return 0;
}
