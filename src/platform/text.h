// Text beyond ASCII: UTF-8 strings drawn from the font sheet, whose cells past the
// ASCII ones hold the few other characters the game shows.
#pragma once
#include <cstdint>
#include <string_view>

namespace vorlank {

// The characters past ASCII, in the order of their cells from EXTRA_GLYPH_CELL on
// (two rows of the sheet below the last ASCII row). The font art paints each of them.
constexpr std::u32string_view EXTRA_GLYPHS = U"フルスクリーンにしますか？";
constexpr int32_t EXTRA_GLYPH_CELL = 96;
constexpr int32_t NO_GLYPH = -1;

// The font cell of a code point: code - 32 for printable ASCII, the extra cells for the
// characters above, NO_GLYPH for anything else.
int32_t font_cell(char32_t code);
// Decodes the code point starting at text[at] and moves at past it. A malformed or
// truncated sequence yields U+FFFD and skips one byte, so every byte is consumed.
char32_t next_code_point(std::string_view text, size_t& at);
// Number of characters (code points) of the text, each one glyph wide.
int32_t text_length(std::string_view text);
// One line of UTF-8 text from the font slot, top-left at (x, y), one 16 x 24 cell per
// character; a character without a glyph leaves its cell empty.
void draw_utf8_text(int32_t x, int32_t y, std::string_view text);

}  // namespace vorlank
