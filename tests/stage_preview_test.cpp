// The stage preview, vorlank-stage-preview: a picture of the whole stage.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/stages.h"

namespace vorlank {
namespace {

using test::read_text;

// Runs the preview tool through the shell, once with the real data directory and once with a
// missing one, then checks its exit status, the picture's header and the exact text on stderr. A
// missing sheet must still give a full-size picture, with one warning.
uint32_t png_u32(const std::string& png, size_t at) {
    // Big-endian, as PNG stores its numbers. Going through uint8_t keeps a byte above 127 from
    // sign-extending over the others.
    return static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8 | static_cast<uint8_t>(png[at + 3]);
}

TEST(StagePreviewToolTest, DrawsTheWholeStageWithOrWithoutItsSheet) {
    for (const char* data_dir : {"data", "no-such-dir"}) {
        const std::string png_path = "stage_preview_test.png", log = "stage_preview_test.log";
        const std::string command = std::string("tools/stagepreview/vorlank-stage-preview data/stg_00 ") + png_path +
                                    " " + data_dir + " 2>" + log;
        EXPECT_EQ(std::system(command.c_str()), 0) << data_dir;
        const std::string png = read_text(png_path);
        const std::string messages = read_text(log);
        // Width and height occupy bytes 16 to 23, so a shorter file must stop the test before they
        // are read.
        ASSERT_GT(png.size(), 24u) << data_dir;
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // The picture spans the stage: from left of x 0 to beyond the goal, y 0 to 256.
        EXPECT_GT(png_u32(png, 16), 4000u) << data_dir;
        EXPECT_GT(png_u32(png, 20), 256u) << data_dir;
        if (std::string(data_dir) == "data") EXPECT_EQ(messages, "");
        else EXPECT_EQ(messages, "no-such-dir/img_object0: cannot be read; drawing outlined boxes instead\n");
        // Removed so the next round cannot pass on this round's picture.
        std::remove(png_path.c_str());
        std::remove(log.c_str());
    }
}

}  // namespace
}  // namespace vorlank
