// PNG reading and writing for the image tool (libpng).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vorlank::imagetool {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows top first
};

bool write_png(const std::string& path, const RgbaImage& image, std::string& error);
// Refuses a PNG whose header claims a side above max_side before anything is decoded
// or allocated for its pixels.
bool read_png(const std::string& path, int max_side, RgbaImage& image, std::string& error);

}  // namespace vorlank::imagetool
