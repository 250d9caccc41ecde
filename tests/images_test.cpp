// Palette image files, their conversion to textures, the texture slots, and the
// start-up manifest that fills them.
#include "platform/images.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/resources.h"
#include "core/run_state.h"
#include "core/save.h"
#include "core/scene.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "support/files.h"
#include "support/test_support.h"

namespace vorlank {
namespace {

using test::read_file;
using test::write_file;

namespace headless = media::headless;
namespace fs = std::filesystem;

// Builds palette image files in memory and follows them through decoding, conversion to RGBA and
// upload into texture slots. The size fields are little-endian 32-bit values at offsets 8 and 12,
// the palette's RGB triples start at offset 16, and the pixels follow the header row by row. Tests
// that need a real file write it to a scratch directory, and the headless media layer records
// uploads so that their sizes and bytes can be compared. Decoded pixels and converted RGBA buffers
// belong to the caller, who releases them with free_indexed_image and delete[].
void put_i32(std::vector<uint8_t>& out, size_t offset, int32_t value) {
    for (int k = 0; k < 4; ++k) out[offset + k] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k));
}

// The bytes of a palette image file; entry i of the palette is (i, 255 - i, 7), and
// pixel (x, y) holds index pixel(x, y).
template <typename PixelFn>
std::vector<uint8_t> image_file(int32_t width, int32_t height, PixelFn pixel) {
    // The area is computed as size_t, so large sizes do not overflow here. Width and height must
    // not be negative.
    std::vector<uint8_t> bytes(INDEXED_HEADER_SIZE + static_cast<size_t>(width) * height, 0);
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<uint8_t>(0xA0 + k);  // reserved: ignored
    put_i32(bytes, 8, width);
    put_i32(bytes, 12, height);
    for (int i = 0; i < 256; ++i) {
        bytes[16 + i * 3] = static_cast<uint8_t>(i);
        bytes[17 + i * 3] = static_cast<uint8_t>(255 - i);
        bytes[18 + i * 3] = 7;
    }
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            bytes[INDEXED_HEADER_SIZE + static_cast<size_t>(y) * width + x] = pixel(x, y);
    }
    return bytes;
}

// Four bytes per texel. The row stride is the texture's width, not the image's: in a 128-wide
// texture, texel (0, 1) is at byte 512 even if the image is 100 wide. Nothing checks the
// coordinates.
const uint8_t* texel(const uint8_t* rgba, int32_t tex_width, int32_t x, int32_t y) {
    return rgba + (static_cast<size_t>(y) * tex_width + x) * 4;
}

class ImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_game_state();
        // Ends in a slash, so tests can append a bare file name.
        dir = ::testing::TempDir() + "images_test/";
        fs::create_directories(dir);
    }
    std::string dir;
};

TEST(TextureSide, SmallestPowerOfTwoBetween16And1024) {
    // Sides below 16 are raised to 16, exact powers stay as they are, 17 goes up to 32, and
    // anything above 1024 is held at 1024.
    const int32_t cases[][2] = {{1, 16},    {10, 16},    {16, 16},     {17, 32},     {40, 64},
                                {100, 128}, {513, 1024}, {1024, 1024}, {1025, 1024}, {1500, 1024}};
    for (const auto& c : cases) EXPECT_EQ(texture_side(c[0]), c[1]) << "side " << c[0];
}

TEST_F(ImagesTest, TexelsOutsideTheImageAreTransparentBlack) {
    // Index 3 at the top-left; index 5 elsewhere.
    std::vector<uint8_t> bytes =
        image_file(100, 40, [](int32_t x, int32_t y) -> uint8_t { return x + y == 0 ? 3 : 5; });
    IndexedImage image{};
    ASSERT_EQ(decode_indexed_image(bytes.data(), bytes.size(), image), 0);
    int32_t tex_width = 0, tex_height = 0;
    uint8_t* rgba = nullptr;
    ASSERT_EQ(indexed_image_to_rgba(image, 0, tex_width, tex_height, rgba), 0);
    EXPECT_EQ(tex_width, 128);
    EXPECT_EQ(tex_height, 64);
    const uint8_t opaque5[4] = {5, 250, 7, 255}, opaque3[4] = {3, 252, 7, 255}, clear[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(texel(rgba, tex_width, 0, 0), opaque3, 4), 0);
    EXPECT_EQ(std::memcmp(texel(rgba, tex_width, 99, 39), opaque5, 4), 0);
    // The first column right of the image, the first row below it and the far corner of the 128 by
    // 64 texture check the padding on both sides.
    EXPECT_EQ(std::memcmp(texel(rgba, tex_width, 100, 0), clear, 4), 0);
    EXPECT_EQ(std::memcmp(texel(rgba, tex_width, 0, 40), clear, 4), 0);
    EXPECT_EQ(std::memcmp(texel(rgba, tex_width, 127, 63), clear, 4), 0);
    // The converter allocates the buffer with new[] and hands it over; the decoded image is
    // released separately.
    delete[] rgba;
    free_indexed_image(image);
}

TEST_F(ImagesTest, ColourKeyFollowsTheTopLeftIndexNotItsColour) {
    // Indices 9 (top-left and one more pixel), 10 with the same colour as 9, and 11.
    std::vector<uint8_t> bytes = image_file(3, 2, [](int32_t x, int32_t y) -> uint8_t {
        const uint8_t grid[2][3] = {{9, 10, 11}, {11, 9, 10}};
        return grid[y][x];
    });
    // Gives entry 10 the colour of entry 9 by copying bytes 43 to 45 onto 46 to 48. Keying by
    // colour would then clear index 10 as well, and the check on alpha 255 below would fail.
    for (int k = 0; k < 3; ++k) bytes[16 + 10 * 3 + k] = bytes[16 + 9 * 3 + k];
    IndexedImage image{};
    ASSERT_EQ(decode_indexed_image(bytes.data(), bytes.size(), image), 0);
    // The key is tested as a bit: 0 and 2 lack COLOR_KEY, so both leave every pixel opaque.
    for (int32_t key : {0, COLOR_KEY, 2}) {
        int32_t tex_width = 0, tex_height = 0;
        uint8_t* rgba = nullptr;
        ASSERT_EQ(indexed_image_to_rgba(image, key, tex_width, tex_height, rgba), 0);
        ASSERT_EQ(tex_width, 16);
        ASSERT_EQ(tex_height, 16);
        const bool keyed = (key & COLOR_KEY) != 0;
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                // The source is packed at the image's width of 3, while the converted rows are 16
                // texels apart.
                const uint8_t index = image.pixels[y * 3 + x];
                const uint8_t* t = texel(rgba, tex_width, x, y);
                if (keyed && index == 9) {
                    // The OR is 0 only if all four channels are 0, so a keyed pixel must lose its
                    // colour as well as its alpha.
                    EXPECT_EQ(t[0] | t[1] | t[2] | t[3], 0) << "key " << key << " at " << x << "," << y;
                } else {
                    EXPECT_EQ(t[3], 255) << "key " << key << " at " << x << "," << y;
                    EXPECT_EQ(t[0], image.palette[index * 3]);
                    EXPECT_EQ(t[1], image.palette[index * 3 + 1]);
                }
            }
        }
        delete[] rgba;
    }
    free_indexed_image(image);
}

TEST_F(ImagesTest, WideImagesAreCutOffAt1024) {
    // The remainder keeps the index within a byte and makes a wrong stride visible: pixel 1024
    // holds 24, while the first pixel of row 1 holds 0.
    std::vector<uint8_t> bytes = image_file(1500, 2, [](int32_t x, int32_t) -> uint8_t { return x % 200; });
    IndexedImage image{};
    ASSERT_EQ(decode_indexed_image(bytes.data(), bytes.size(), image), 0);
    int32_t tex_width = 0, tex_height = 0;
    uint8_t* rgba = nullptr;
    ASSERT_EQ(indexed_image_to_rgba(image, 0, tex_width, tex_height, rgba), 0);
    EXPECT_EQ(tex_width, 1024);
    EXPECT_EQ(tex_height, 16);
    EXPECT_EQ(texel(rgba, tex_width, 1023, 0)[0], 1023 % 200);
    EXPECT_EQ(texel(rgba, tex_width, 0, 1)[0], 0);  // row 1 starts at image pixel (0, 1), not (1024, 0)
    delete[] rgba;
    free_indexed_image(image);
}

TEST_F(ImagesTest, WriteThenReadGivesTheSameImage) {
    std::vector<uint8_t> bytes = image_file(5, 3, [](int32_t x, int32_t y) -> uint8_t { return x * 40 + y; });
    IndexedImage image{};
    ASSERT_EQ(decode_indexed_image(bytes.data(), bytes.size(), image), 0);
    const std::string path = dir + "round_trip";
    ASSERT_EQ(write_indexed_image(path.c_str(), image), 0);
    std::vector<uint8_t> written = read_file(path);
    std::vector<uint8_t> expected = bytes;
    // The writer puts zeros in the eight reserved bytes, whatever the source file held there, so
    // the expected bytes are cleared before comparing.
    std::memset(expected.data(), 0, 8);
    EXPECT_EQ(written, expected);

    IndexedImage again{};
    ASSERT_EQ(read_indexed_image(path.c_str(), again), 0);
    EXPECT_EQ(again.width, 5);
    EXPECT_EQ(again.height, 3);
    EXPECT_EQ(std::memcmp(again.palette, image.palette, sizeof image.palette), 0);
    // 15 is the full 5 by 3 pixel count.
    EXPECT_EQ(std::memcmp(again.pixels, image.pixels, 15), 0);
    free_indexed_image(again);
    free_indexed_image(image);

    IndexedImage empty{};
    EXPECT_EQ(write_indexed_image(path.c_str(), empty), 1);  // no pixels to write
    EXPECT_EQ(write_indexed_image((dir + "no_such_dir/x").c_str(), image), 1);
}

TEST_F(ImagesTest, MalformedFilesAreFailedLoadsThatLeaveTheSlot) {
    const std::vector<uint8_t> good = image_file(4, 2, [](int32_t x, int32_t) -> uint8_t { return x; });
    // Patches only the header. The eight pixel bytes of the 4 by 2 image stay, so the stated size
    // and the file length disagree unless the caller resizes.
    auto with_size = [&](int32_t width, int32_t height) {
        std::vector<uint8_t> bytes = good;
        put_i32(bytes, 8, width);
        put_i32(bytes, 12, height);
        return bytes;
    };
    std::vector<uint8_t> long_by_one = good;
    long_by_one.push_back(0);
    // The length is made to match 4097 by 1, so only the limit on the width can reject this file.
    std::vector<uint8_t> huge = with_size(4097, 1);
    huge.resize(INDEXED_HEADER_SIZE + 4097, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // A file must be exactly header plus width times height bytes long. The 65536 by 65536 case
    // covers a product of 2^32, which would wrap to 0 in 32-bit arithmetic. The last case asks for
    // 4 pixels where 8 are present.
    const Case cases[] = {
        {"empty", {}},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + INDEXED_HEADER_SIZE - 1)},
        {"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"one byte too long", long_by_one},
        {"zero width", with_size(0, 2)},
        {"zero height", with_size(4, 0)},
        {"negative height", with_size(4, -2)},
        {"size overflowing 32 bits", with_size(65536, 65536)},
        {"width above 4096", huge},
        {"sizes disagreeing with the length", with_size(2, 2)},
    };
    // Slot 5 starts with made-up contents and slot 4 starts empty, so a failed load must neither
    // replace a texture nor leave a half-filled slot.
    textures[5] = TextureSlot{77, 32, 16, 20, 10};
    for (const Case& c : cases) {
        IndexedImage image{};
        EXPECT_EQ(decode_indexed_image(c.bytes.data(), c.bytes.size(), image), 1) << c.name;
        // A failed decode leaves the pointer null, so there is nothing to release.
        EXPECT_EQ(image.pixels, nullptr) << c.name;
        const std::string path = dir + "malformed";
        write_file(path, c.bytes);
        EXPECT_EQ(read_indexed_image(path.c_str(), image), 1) << c.name;
        EXPECT_EQ(image.pixels, nullptr) << c.name;
        load_texture(4, path.c_str(), 1);
        load_texture(5, path.c_str(), 1);
        EXPECT_EQ(textures[4].gl_name, 0u) << c.name;
        EXPECT_EQ(textures[4].tex_width, 0) << c.name;
        EXPECT_EQ(textures[5].gl_name, 77u) << c.name;
        EXPECT_EQ(textures[5].image_width, 20) << c.name;
    }
    load_texture(4, (dir + "does_not_exist").c_str(), 1);
    EXPECT_EQ(textures[4].gl_name, 0u);
    // Covers all the loads above, including the missing file: a failure is found before anything
    // is uploaded.
    EXPECT_TRUE(headless::uploads().empty());
}

TEST_F(ImagesTest, LoadTextureUploadsAndRecordsSizes) {
    const std::string path = dir + "sheet";
    write_file(path, image_file(100, 40, [](int32_t x, int32_t) -> uint8_t { return x == 0 ? 1 : 2; }));
    load_texture(255, path.c_str(), COLOR_KEY);
    ASSERT_EQ(headless::uploads().size(), 1u);
    const headless::Upload& upload = headless::uploads()[0];
    EXPECT_EQ(upload.width, 128);
    EXPECT_EQ(upload.height, 64);
    // The upload covers the whole padded texture, 128 * 64 * 4 = 32768 bytes, not just the 100 by
    // 40 image.
    ASSERT_EQ(upload.rgba.size(), 128u * 64 * 4);
    EXPECT_EQ(upload.rgba[3], 0);        // keyed top-left pixel
    EXPECT_EQ(upload.rgba[4 + 3], 255);  // pixel (1, 0)
    const TextureSlot& slot = textures[255];
    EXPECT_EQ(slot.gl_name, upload.name);
    EXPECT_NE(slot.gl_name, 0u);
    EXPECT_EQ(slot.tex_width, 128);
    EXPECT_EQ(slot.tex_height, 64);
    // The slot keeps the image's own size beside the padded texture size; the two differ here, 100
    // by 40 against 128 by 64.
    EXPECT_EQ(slot.image_width, 100);
    EXPECT_EQ(slot.image_height, 40);

    // Slot numbers just outside either end, and the most negative one, are refused without an
    // upload even though the file is valid.
    for (int32_t slot_number : {-1, TEXTURE_SLOTS, INT32_MIN}) load_texture(slot_number, path.c_str(), 0);
    EXPECT_EQ(headless::uploads().size(), 1u);
}

// Start-up from a directory holding only part of the data: what exists is loaded,
// what is missing stays empty, and the logo scene comes first.
// A texel that samples as exactly one colour: the colour itself, not keyed away, with
// the same colour on all four sides.
TEST_F(ImagesTest, ASolidTexelHasItsColourOnAllFourSides) {
    // Palette entry i is (i, 255 - i, 7): index 3 is (3, 252, 7).
    struct Case {
        const char* name;
        std::vector<const char*> rows;  // '#' index 3, '.' index 9; the top-left pixel keys
        bool found;
        int32_t u, v;
    };
    // In the block and the plus, only (2, 2) has the colour above, below, left and right. The
    // one-texel line has other colours above and below it. The last two pictures have '#' at the
    // top-left, so index 3 is itself the key and all its texels are cleared.
    const Case cases[] = {
        {"a 3x3 block: its middle", {".....", ".###.", ".###.", ".###.", "....."}, true, 2, 2},
        {"a plus: its middle", {".....", "..#..", ".###.", "..#..", "....."}, true, 2, 2},
        {"a line one texel wide", {".....", ".....", "#####", ".....", "....."}, false, 0, 0},
        {"the colour only at the edges", {"#####", "#...#", "#...#", "#...#", "#####"}, false, 0, 0},
        {"the keyed index", {"#####", "#####", "#####", "#####", "#####"}, false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "solid";
        write_file(path, image_file(5, 5, [&](int32_t x, int32_t y) { return c.rows[y][x] == '#' ? 3 : 9; }));
        load_texture(7, path.c_str(), COLOR_KEY);
        int32_t u = -1, v = -1;
        EXPECT_EQ(find_solid_texel(7, 3, 252, 7, u, v), c.found) << c.name;
        // The position is compared only on success; nothing is expected of u and v after a failed
        // search.
        if (c.found) {
            EXPECT_EQ(std::vector<int32_t>({u, v}), std::vector<int32_t>({c.u, c.v})) << c.name;
        }
    }
    int32_t u = 0, v = 0;
    EXPECT_FALSE(find_solid_texel(8, 3, 252, 7, u, v)) << "an empty slot";
}

TEST_F(ImagesTest, LoadResourcesFillsTheManifestSlotsAndStartsAtTheLogo) {
    // The data paths are relative, so the test changes the working directory of the whole process
    // and must put it back at the end.
    const fs::path previous = fs::current_path();
    const fs::path root = fs::path(dir) / "startup";
    // Removes leftovers of an earlier run, which could fill slots that are expected to stay empty.
    fs::remove_all(root);
    fs::create_directories(root / "data");
    fs::current_path(root);
    const auto tiny = image_file(2, 2, [](int32_t, int32_t) -> uint8_t { return 0; });
    write_file("data/img_font0", tiny);
    write_file("data/img_object2", tiny);
    // Scene and difficulty start away from the expected results, so the checks below show that
    // load_resources sets them.
    scene = SCENE_GAMEPLAY;
    difficulty = 2;
    load_resources();
    // Walks every slot, so an image loaded into the wrong slot fails as well as one that is
    // missing.
    for (int32_t slot = 0; slot < TEXTURE_SLOTS; ++slot) {
        const bool expected = slot == TEX_FONT || slot == TEX_OBJECT_BASE + 2;
        EXPECT_EQ(textures[slot].gl_name != 0, expected) << "slot " << slot;
    }
    EXPECT_EQ(scene, SCENE_LOGO);
    EXPECT_EQ(scene_enter, 1);
    EXPECT_EQ(difficulty, 0);
    EXPECT_EQ(save_data.high_scores[1][0], 3000);  // no save file: defaults
    // Leaves the directory before deleting it.
    fs::current_path(previous);
    fs::remove_all(root);
}

}  // namespace
}  // namespace vorlank
