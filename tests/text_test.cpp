// UTF-8 text from the font sheet: decoding, the cells of the characters beyond ASCII,
// and the quads drawn.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resources.h"
#include "platform/draw.h"
#include "platform/images.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "support/test_support.h"

namespace vorlank {
namespace {

namespace headless = media::headless;

std::vector<char32_t> decoded(const std::string& text) {
    std::vector<char32_t> codes;
    // The loop has no step of its own: next_code_point moves at forward, and must do so even on a
    // malformed byte or this would not end.
    for (size_t at = 0; at < text.size();) codes.push_back(next_code_point(text, at));
    return codes;
}

TEST(Utf8, DecodesAndReplacesWhatIsMalformed) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<char32_t> codes;
    };
    const char32_t bad = 0xFFFD;
    // Malformed input gives one replacement for each bad byte, not one for the whole sequence: the
    // surrogate ED A0 80 gives three, and E3 83 cut off by the end gives two. Decoding resumes at
    // the byte after a bad lead, so the A and B that follow E3 survive.
    const Case cases[] = {
        {"ASCII", "NO", {'N', 'O'}},
        {"two, three and four bytes", "\xC3\xA9\xE3\x83\x95\xF0\x9F\x98\x80", {0xE9, 0x30D5, 0x1F600}},
        {"the question",
         "フルスクリーンにしますか？",
         {0x30D5, 0x30EB, 0x30B9, 0x30AF, 0x30EA, 0x30FC, 0x30F3, 0x306B, 0x3057, 0x307E, 0x3059, 0x304B, 0xFF1F}},
        {"lone continuation byte",
         "\x80"
         "A",
         {bad, 'A'}},
        {"truncated at the end", "A\xE3\x83", {'A', bad, bad}},
        {"lead byte then ASCII",
         "\xE3"
         "AB",
         {bad, 'A', 'B'}},
        {"overlong slash", "\xC0\xAF", {bad, bad}},
        {"surrogate", "\xED\xA0\x80", {bad, bad, bad}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {bad, bad, bad, bad}},
        {"byte FF", "\xFF", {bad}},
    };
    for (const Case& c : cases) EXPECT_EQ(decoded(c.text), c.codes) << c.name;
    // The length counts characters, not bytes: these 13 take three bytes each, 39 in all.
    EXPECT_EQ(text_length("フルスクリーンにしますか？"), 13);
    EXPECT_EQ(text_length("YES"), 3);
}

TEST(Utf8, FontCellsOfAsciiAndOfTheExtraCharacters) {
    // ASCII cells count from the space, so a cell is the code minus 32: E is 69 and lands in cell
    // 37. Code 31, just below the space, has none.
    EXPECT_EQ(font_cell(' '), 0);
    EXPECT_EQ(font_cell('E'), 37);
    EXPECT_EQ(font_cell(0x30D5), EXTRA_GLYPH_CELL);       // フ, the first extra
    EXPECT_EQ(font_cell(0xFF1F), EXTRA_GLYPH_CELL + 12);  // ？, the last
    EXPECT_EQ(font_cell(0x30FC), EXTRA_GLYPH_CELL + 5);   // ー
    EXPECT_EQ(font_cell(31), NO_GLYPH);
    EXPECT_EQ(font_cell(0xE9), NO_GLYPH);
    EXPECT_EQ(font_cell(0xFFFD), NO_GLYPH);
    // Every extra character has its own cell, inside the 14 rows of the sheet.
    for (size_t i = 0; i < EXTRA_GLYPHS.size(); ++i) {
        // Matching the cell to the index proves that no two extras share one.
        EXPECT_EQ(font_cell(EXTRA_GLYPHS[i]), EXTRA_GLYPH_CELL + static_cast<int32_t>(i));
        EXPECT_LT(font_cell(EXTRA_GLYPHS[i]), 14 * GLYPHS_PER_ROW);
    }
}

TEST(Utf8, DrawsOneCellPerCharacterAndSkipsUnknownOnes) {
    test::reset_game_state();
    headless::set_recording(true);
    textures[TEX_FONT] = TextureSlot{9, 128, 512, 128, 336};
    enable_texturing();
    draw_utf8_text(10, 20, "Aフ\xC3\xA9？");
    const auto& quads = headless::quads();
    // This has to stop the test on a mismatch, because the loop below indexes three quads.
    ASSERT_EQ(quads.size(), 3u) << "é has no glyph: its cell stays empty";
    struct Expected {
        double x, u, v;
    };
    // A: cell 33 (1, 4); フ: cell 96 (0, 12); ？: cell 108 (4, 13), after the empty cell.
    const Expected expected[] = {{10, 16, 96}, {26, 0, 288}, {58, 64, 312}};
    // The pen moves 16 for each character, drawn or not: from 10 the second sits at 26, the
    // skipped é would be at 42, and the last is at 58. Corner 1 is the top left of a glyph and
    // corner 3 the opposite one. Cell 108 is column 4 of row 13, hence u 4 * 16 = 64 and v 13 * 24
    // = 312.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(quads[i].texture, 9u);
        EXPECT_EQ(quads[i].corners[1].x, expected[i].x);
        EXPECT_EQ(quads[i].corners[1].y, 20);
        EXPECT_EQ(quads[i].corners[1].u, expected[i].u);
        EXPECT_EQ(quads[i].corners[1].v, expected[i].v);
        EXPECT_EQ(quads[i].corners[3].x, expected[i].x + GLYPH_WIDTH);
        EXPECT_EQ(quads[i].corners[3].y, 20 + GLYPH_HEIGHT);
    }
}

}  // namespace
}  // namespace vorlank
