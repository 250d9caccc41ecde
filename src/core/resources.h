// The manifest of textures and sounds loaded at start-up.
#pragma once
#include <cstdint>

#include "platform/texture_slots.h"

namespace vorlank {

// Each row holds the arguments of one load_texture call, and load_resources walks the table from
// top to bottom, so a row added here is loaded without touching that loop.
struct TextureManifestRow {
    // Index of the textures entry that load_texture fills, so each row needs its own.
    int32_t slot;
    const char* path;
    // Passed to load_texture unchanged: 0 for object images 0 to 2, 1 for the other rows.
    int32_t color_key;
};

// Sounds 0 to 16, from "data/0.wav" to "data/16.wav", into the sound slots of the same number.
inline constexpr int32_t SOUND_FILES = 17;

// One row per loaded texture, in loading order.
inline constexpr TextureManifestRow TEXTURE_MANIFEST[] = {
    {TEX_PLAYER, "data/img_chara0", 1},
    {TEX_ENEMY, "data/img_chara1", 1},
    {TEX_OBJECT_BASE + 0, "data/img_object0", 0},
    {TEX_OBJECT_BASE + 1, "data/img_object1", 0},
    {TEX_OBJECT_BASE + 2, "data/img_object2", 0},
    {TEX_OBJECT_BASE + 3, "data/img_object3", 1},
    {TEX_OBJECT_BASE + 4, "data/img_object4", 1},
    {TEX_OBJECT_BASE + 5, "data/img_object5", 1},
    {TEX_OBJECT_BASE + 6, "data/img_object6", 1},
    {TEX_BACK0, "data/img_back0", 1},
    {TEX_BACK1, "data/img_back1", 1},
    {TEX_BACK2, "data/img_back2", 1},
    {TEX_EFFECT, "data/img_effect", 1},
    {TEX_FONT, "data/img_font0", 1},
    {TEX_FONT_ALT, "data/img_font1", 1},
    {TEX_SELECT, "data/img_select", 1},
    {TEX_LOGO, "data/img_quorvel", 1},
    {TEX_TITLE, "data/img_title", 1},
    {TEX_HEART, "data/img_heart", 1},
};

// The start-up question's font alone, so that the question's first frame waits for
// nothing else.
void load_question_font();
// Everything else; a texture slot that is filled already is not loaded again.
void load_resources();

}  // namespace vorlank
