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
bool read_png(const std::string& path, RgbaImage& image, std::string& error);

}  // namespace vorlank::imagetool
