// What the player hears: the music and every sound the game started, mixed the way the
// mixer does it on the device the game opens (16-bit stereo at 22050 Hz, a callback per
// block of 1024 frames).
//
// Each block starts as silence. The music is written first, at the stream's volume
// (stepped down block by block while it fades out). Then channels 0 to 7 in turn add
// their sound's next frames: the mono file made stereo, each side scaled by its pan
// volume out of 255 (in floats, truncated to 16 bits, as the panning effect does), and
// every addition saturates at the 16-bit limits. A sound starts at the block the
// headless backend says the callback first mixes it, on the channel it was given there.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/media/headless.h"

namespace vorlank::runner {

constexpr int MIX_RATE = 22050;
constexpr uint64_t MIX_BLOCK = 1024;
constexpr int MIXER_CHANNELS = 8;
constexpr int FULL_VOLUME = 128;

// One sound as the mixer played it.
struct MixedSound {
    int sound;  // the number of its file data/<n>.wav, -1 for another file
    int channel;
    int left, right;  // pan volumes out of 255
    uint64_t first_frame;
    uint64_t frames;  // its length at the device
};

// A sound file at the device's format: interleaved left, right.
struct DeviceSound {
    std::vector<int16_t> frames;
    bool loaded = false;
};

// A mono or stereo 16-bit PCM WAV file at 22050 Hz, made stereo as the device's
// conversion does; an error naming the file and the problem when it is anything else.
DeviceSound read_device_sound(const std::string& path, std::string& error);

// The panning effect on one sample: the sample times volume/255 in floats, truncated.
int16_t pan_sample(int16_t sample, int volume);

class Mixdown {
public:
    // A sound the game started (the backend's record of it).
    void sound(const media::headless::PlayedSound& played);
    // A music call from the backend's log ("load PATH", "play N", "halt", "free",
    // "fade MS"), taken up by the callback that mixes from this frame on.
    void music_call(uint64_t first_frame, const std::string& call);
    // Mixes every block that starts before the frame.
    void mix_until(uint64_t frame);
    // Stops the music and mixes on until no channel plays.
    void finish();

    const std::vector<int16_t>& out() const { return out_; }      // interleaved left, right
    const std::vector<int16_t>& music() const { return music_; }  // the music alone, as written
    const std::vector<MixedSound>& sounds() const { return sounds_; }
    uint64_t clipped() const { return clipped_; }  // samples an addition saturated
    // The blocks where it clipped (the first few): the time and the sounds playing in it.
    const std::vector<std::string>& clips() const { return clips_; }
    // The largest |sample| of the mix, and the time and sounds of its block.
    int peak() const { return peak_; }
    const std::string& peak_note() const { return peak_note_; }
    uint64_t frames() const { return out_.size() / 2; }
    // Problems met on the way (files that could not be read), one line each.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    struct Channel {
        const std::vector<int16_t>* source = nullptr;  // the device sound, unpanned
        int sound = -1;
        int left = 0, right = 0;
        uint64_t at = 0;  // frames mixed so far
    };
    struct Call {
        uint64_t frame;
        std::string call;
    };
    struct Pending {
        uint64_t frame;
        int channel, left, right;
        const std::vector<int16_t>* source;
        int sound;
    };

    const DeviceSound& device_sound(const std::string& path);
    const std::vector<int16_t>& decoded_music(const std::string& path);
    void apply_call(const std::string& call);
    void mix_block();
    void mix_music_block(int16_t* block);

    std::map<std::string, DeviceSound> sound_files_;
    std::map<std::string, std::vector<int16_t>> music_files_;
    std::vector<Call> calls_;
    std::vector<Pending> pending_;
    Channel channels_[MIXER_CHANNELS];

    std::string loaded_music_;
    const std::vector<int16_t>* playing_ = nullptr;
    uint64_t music_at_ = 0;
    int music_volume_ = FULL_VOLUME;
    bool fading_ = false;
    int fade_step_ = 0, fade_steps_ = 0;

    std::vector<int16_t> out_, music_;
    std::vector<MixedSound> sounds_;
    uint64_t clipped_ = 0;
    std::vector<std::string> clips_;
    int peak_ = 0;
    std::string peak_note_;
    std::vector<std::string> problems_;
};

// Hands the sounds and music calls the backend recorded in the frame that ran at tick to
// the mix (and clears its record of sounds), then mixes what the mixer has by now.
void hear_frame(Mixdown& mix, uint32_t tick, size_t& music_calls_seen);
// After the last frame: mixes to the end of it, then the sounds still playing.
void hear_end(Mixdown& mix);

// Writes interleaved 16-bit stereo at MIX_RATE as a WAV file.
bool write_stereo_wav(const std::string& path, const std::vector<int16_t>& samples);

}  // namespace vorlank::runner
