// The platform's mutable state in one record, so a snapshot, a reset and a test copy all
// of it at once; the names the code uses are references into it.
#pragma once
#include <cstdint>

#include "platform/audio.h"
#include "platform/draw.h"
#include "platform/images.h"
#include "platform/input.h"

namespace vorlank {

// What a run's outcome depends on: the generator, the pacing and the buttons.
struct PlatformState {
    uint32_t random_state = 1;
    uint32_t frame_phase = 0;
    uint32_t frame_due = 0;
    uint32_t frame_length = 0;
    uint32_t frame_count = 0;
    int32_t frame_skip = 0;
    int32_t fullscreen_on = 0;
    VirtualButton buttons[BUTTON_COUNT];
};

// Filled at start-up and unchanged by play, so snapshots leave them out: the GL names and
// mixer chunks belong to the media backend, and the angle tables are a pure function.
struct PlatformResources {
    TextureSlot textures[TEXTURE_SLOTS]{};
    SoundSlot sound_slots[SOUND_SLOTS]{};
    void* music_stream = nullptr;
    double sin_table[ANGLE_STEPS]{};
    double cos_table[ANGLE_STEPS]{};
};

inline PlatformState platform_state;
inline PlatformResources platform_resources;

inline uint32_t& random_state = platform_state.random_state;   // written by seed_random and random_int
inline uint32_t& frame_phase = platform_state.frame_phase;     // 0, 1 or 2: which length the next frame slot has
inline uint32_t& frame_due = platform_state.frame_due;         // start tick of the slot the next pace_frame waits out
inline uint32_t& frame_length = platform_state.frame_length;   // length of the slot being waited out
inline uint32_t& frame_count = platform_state.frame_count;     // frames of 60 Hz in that slot
inline int32_t& frame_skip = platform_state.frame_skip;        // 1: the coming frame is not drawn (pace_frame)
inline int32_t& fullscreen_on = platform_state.fullscreen_on;  // 1 while the game fills the screen
// Written by update_buttons, read by scenes and the player.
inline VirtualButton (&buttons)[BUTTON_COUNT] = platform_state.buttons;

inline TextureSlot (&textures)[TEXTURE_SLOTS] = platform_resources.textures;    // filled by load_texture
inline SoundSlot (&sound_slots)[SOUND_SLOTS] = platform_resources.sound_slots;  // filled by load_sound
// media::Music of the one stream, replaced by load_music.
inline void*& music_stream = platform_resources.music_stream;
inline double (&sin_table)[ANGLE_STEPS] = platform_resources.sin_table;  // filled by build_trig_tables
inline double (&cos_table)[ANGLE_STEPS] = platform_resources.cos_table;

}  // namespace vorlank
