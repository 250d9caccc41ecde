// Start-up loading: the save data, every texture and sound of the manifest, then the logo.
#include "core/resources.h"

#include <cstdio>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/save.h"
#include "core/scene.h"
#include "platform/audio.h"
#include "platform/images.h"
#include "platform/platform_state.h"

namespace vorlank {

void load_question_font() {
    for (const TextureManifestRow& row : TEXTURE_MANIFEST) {
        // The path and color key come from the manifest row, so both loaders share one entry for
        // the font.
        if (row.slot == TEX_FONT) load_texture(row.slot, row.path, row.color_key);
    }
}

void load_resources() {
    // Must precede the logo scene, whose entry writes save_data back: without it the zeroed record
    // would replace the stored scores.
    load_save();
    for (const TextureManifestRow& row : TEXTURE_MANIFEST) {
        if (textures[row.slot].gl_name == 0) load_texture(row.slot, row.path, row.color_key);
    }
    for (int32_t sound = 0; sound < SOUND_FILES; ++sound) {
        // The longest path, "data/16.wav", takes 12 bytes with its terminator.
        char path[32];
        std::snprintf(path, sizeof path, "data/%d.wav", static_cast<int>(sound));
        load_sound(sound, path);
    }
    // Raised with the scene change so that the logo scene initialises itself.
    scene_enter = 1;
    scene = SCENE_LOGO;
    difficulty = 0;
}

}  // namespace vorlank
