// The texture slots the game's pictures are loaded into; the text drawing binds the font's.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t TEX_PLAYER = 0;
constexpr int32_t TEX_ENEMY = 1;
constexpr int32_t TEX_OBJECT_BASE = 16;
constexpr int32_t OBJECT_TEXTURE_SETS = 7;
constexpr int32_t TEX_BACK0 = 32;
constexpr int32_t TEX_BACK1 = 33;
constexpr int32_t TEX_BACK2 = 34;
constexpr int32_t TEX_EFFECT = 48;
constexpr int32_t TEX_FONT = 80;
constexpr int32_t TEX_FONT_ALT = 81;
constexpr int32_t TEX_SELECT = 112;
constexpr int32_t TEX_LOGO = 113;
constexpr int32_t TEX_TITLE = 114;
constexpr int32_t TEX_HEART = 115;

}  // namespace vorlank
