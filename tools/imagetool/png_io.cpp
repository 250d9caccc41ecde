// PNG reading and writing for the image tool (libpng's simplified API).
#include "png_io.h"

#include <png.h>

#include <cstring>

namespace vorlank::imagetool {

// Moves RGBA images, one byte per channel, to and from PNG files with png_image structs that are
// zeroed and given their version before the first libpng call. Writing is a single call; reading
// takes two, with the side limit checked between the header and the pixels. Both functions return
// false on failure and leave a message that starts with the path.
bool write_png(const std::string& path, const RgbaImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        error = path + ": cannot write PNG: " + png.message;
        return false;
    }
    return true;
}

bool read_png(const std::string& path, int max_side, RgbaImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": not a readable PNG: " + png.message;
        return false;
    }
    // Only the header has been read: a tiny file may claim a huge image.
    if (png.width > static_cast<png_uint_32>(max_side) || png.height > static_cast<png_uint_32>(max_side)) {
        error = path + ": image of " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                " pixels, larger than " + std::to_string(max_side) + " a side";
        // The begin call left decoder state allocated, and no finish call will follow to release
        // it.
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    // PNG_IMAGE_SIZE depends on the format, so the format must be set first: 3x2 pixels in RGBA
    // need 24 bytes.
    image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        error = path + ": PNG decoding failed: " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

}  // namespace vorlank::imagetool
