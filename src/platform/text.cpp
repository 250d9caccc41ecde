// UTF-8 text from the font sheet.
#include "platform/text.h"

#include "platform/draw.h"
#include "platform/texture_slots.h"

namespace vorlank {

namespace {

constexpr char32_t FIRST_ASCII_GLYPH = 32;
constexpr char32_t LAST_ASCII_GLYPH = 127;
constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

struct SequenceForm {
    uint8_t lead_mask, lead_bits;  // the lead byte matches lead_bits under lead_mask
    int continuation;              // bytes that follow it
    char32_t smallest;             // anything lower is an overlong form
};

// The lead bits are distinct under their masks, so one lead byte matches at most one row.
constexpr SequenceForm FORMS[] = {
    {0xE0, 0xC0, 1, 0x80},
    {0xF0, 0xE0, 2, 0x800},
    {0xF8, 0xF0, 3, 0x10000},
};

// Code points reserved for UTF-16 pairs, which UTF-8 may not encode.
bool surrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

}  // namespace

int32_t font_cell(char32_t code) {
    if (code >= FIRST_ASCII_GLYPH && code <= LAST_ASCII_GLYPH) return static_cast<int32_t>(code - FIRST_ASCII_GLYPH);
    // The string holds whole code points, so the index found is the cell offset: フ at index 0
    // gives cell 96.
    const size_t index = EXTRA_GLYPHS.find(code);
    if (index == std::u32string_view::npos) return NO_GLYPH;
    return EXTRA_GLYPH_CELL + static_cast<int32_t>(index);
}

// The caller keeps at below text.size(), since the lead byte is read unchecked.
char32_t next_code_point(std::string_view text, size_t& at) {
    const auto lead = static_cast<uint8_t>(text[at]);
    ++at;
    if (lead < 0x80) return lead;
    for (const SequenceForm& form : FORMS) {
        if ((lead & form.lead_mask) != form.lead_bits) continue;
        if (at + form.continuation > text.size()) return REPLACEMENT;
        // The inverted mask leaves the payload bits: for E3 83 95 these are 3, then 0xC3, then
        // 0x30D5 (フ).
        char32_t code = lead & static_cast<uint8_t>(~form.lead_mask);
        for (int i = 0; i < form.continuation; ++i) {
            const auto next = static_cast<uint8_t>(text[at + i]);
            if ((next & 0xC0) != 0x80) return REPLACEMENT;
            code = code << 6 | (next & 0x3F);
        }
        // C0 80 decodes to 0, below 0x80, and is refused here as overlong.
        if (code < form.smallest || code > LAST_CODE_POINT || surrogate(code)) return REPLACEMENT;
        // Moved only on success; every failure leaves at just past the lead, where decoding
        // resumes.
        at += form.continuation;
        return code;
    }
    // Stray continuation bytes and leads from F8 up end here.
    return REPLACEMENT;
}

int32_t text_length(std::string_view text) {
    int32_t count = 0;
    for (size_t at = 0; at < text.size(); ++count) next_code_point(text, at);
    return count;
}

void draw_utf8_text(int32_t x, int32_t y, std::string_view text) {
    bind_texture(TEX_FONT);
    int32_t column = 0;
    for (size_t at = 0; at < text.size(); ++column) {
        const int32_t cell = font_cell(next_code_point(text, at));
        // The column still advances, so later characters keep their places; U+FFFD has no cell and
        // also leaves a gap.
        if (cell == NO_GLYPH) continue;
        draw_sprite(x + GLYPH_WIDTH * column, y, GLYPH_WIDTH, GLYPH_HEIGHT, cell % GLYPHS_PER_ROW * GLYPH_WIDTH,
                    cell / GLYPHS_PER_ROW * GLYPH_HEIGHT, GLYPH_WIDTH, GLYPH_HEIGHT, 0);
    }
}

}  // namespace vorlank
