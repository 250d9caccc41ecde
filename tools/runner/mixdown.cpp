// The mixer's own arithmetic, block by block, on the sounds and music calls the game made.
#include "mixdown.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/media/media.h"

namespace vorlank::runner {

namespace {

// Sounds and music calls are queued with the output frame they are due at, and mix_block turns
// them into sound one block of 1024 frames at a time. Each block takes up what is due, writes the
// music, then adds the channels in order, so out_ grows by whole blocks and its length doubles as
// the clock. Decoded files are kept in maps, and the queue, the channels and playing_ point into
// them. hear_frame feeds the mix after a game frame and hear_end drains it. The WAV reader and
// writer at either end handle plain 16-bit PCM.
constexpr int PAN_VOLUME_SCALE = 255;
constexpr int MS_PER_BLOCK = static_cast<int>(MIX_BLOCK * 1000.0f / MIX_RATE);  // 46, as the mixer counts fade steps
constexpr size_t CLIPS_NOTED = 20;
constexpr int OGG_LITTLE_ENDIAN = 0, OGG_16_BIT = 2, OGG_SIGNED = 1;

// Reads count bytes (at most 4), lowest byte first, by starting at the highest: 22 56 in hex gives
// 0x5622, which is 22050. The cast to uint8_t keeps a byte above 127 from being sign-extended over
// the others. The caller checks that the bytes exist.
uint32_t le(const std::string& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The device's conversion of a mono sample goes through floats: in by 1/32768, out by
// 32767 rounded to the nearest, so a sample near full scale moves toward zero by one.
int16_t through_floats(int16_t sample) {
    // For example, 32767 becomes 32766.00003 and so 32766, while 100 stays 100.
    const float f = static_cast<float>(sample) * (1.0f / 32768.0f);
    if (f >= 1.0f) return 32767;
    // Only -32768 gets here; the scaling below would make it -32767.
    if (f <= -1.0f) return -32768;
    return static_cast<int16_t>(std::lrint(f * 32767.0f));
}

// One saturating addition of SDL's mixing; counts a sample it had to hold at the limit.
int16_t add_saturating(int16_t into, int16_t sample, bool& clipped) {
    // The sum is taken in int, so it cannot wrap: 30000 + 5000 is 35000, held at 32767. clipped is
    // only ever set here, so the caller must start it at false.
    const int sum = into + sample;
    if (sum > INT16_MAX || sum < INT16_MIN) clipped = true;
    return static_cast<int16_t>(std::clamp(sum, INT16_MIN, INT16_MAX));
}

// Integer division drops the fraction toward zero: -3 at volume 64 is -192 / 128, which gives -1.
int16_t at_volume(int16_t sample, int volume) { return static_cast<int16_t>(sample * volume / FULL_VOLUME); }

int sound_number(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    int number = -1, used = 0;
    // %n stores how many characters were matched, and that must be the whole name. "12.wav" uses 6
    // of 6 and gives 12; "12.wav.bak" uses 6 of 10 and gives -1. If ".wav" does not match, used
    // stays 0 and the name is refused too.
    if (std::sscanf(name.c_str(), "%d.wav%n", &number, &used) == 1 && used == static_cast<int>(name.size()))
        return number;
    return -1;
}

}  // namespace

int16_t pan_sample(int16_t sample, int volume) {
    const float volume_f = static_cast<float>(volume) / static_cast<float>(PAN_VOLUME_SCALE);
    const float distance_f = 1.0f;  // the effect's distance factor, untouched by the game
    // The cast truncates toward zero: 1000 at volume 128 is 501.96 and becomes 501, and -1000
    // becomes -501. Volume 255 leaves the sample as it is.
    return static_cast<int16_t>(static_cast<float>(sample) * volume_f * distance_f);
}

DeviceSound read_device_sound(const std::string& path, std::string& error) {
    DeviceSound sound;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return sound;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        error = path + ": not a RIFF WAVE file";
        return sound;
    }
    int channels = 0, rate = 0, bits = 0, format = 0;
    size_t data = 0, data_size = 0;
    // Walks the chunks after the 12-byte header, skipping unknown ones. The walk ends at the data
    // chunk, so a fmt chunk counts only when it comes before it.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = le(bytes, at + 4, 4);
        const size_t body = at + 8;
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16 && body + 16 <= bytes.size()) {
            format = static_cast<int>(le(bytes, body, 2));
            channels = static_cast<int>(le(bytes, body + 2, 2));
            rate = static_cast<int>(le(bytes, body + 4, 4));
            bits = static_cast<int>(le(bytes, body + 14, 2));
        } else if (bytes.compare(at, 4, "data") == 0) {
            data = body;
            // A data chunk that claims more than the file holds is cut to the bytes present. The
            // loop condition keeps body within the file, so the subtraction cannot wrap.
            data_size = std::min<size_t>(size, bytes.size() - body);
            break;
        }
        // RIFF pads chunks to an even length: a chunk of 5 bytes takes up 6.
        at = body + size + (size & 1);
    }
    // A missing fmt chunk leaves format at 0 and fails here. data is 0 only when no data chunk was
    // found; an empty one passes and gives a loaded sound of no frames.
    if (format != 1 || bits != 16 || (channels != 1 && channels != 2) || rate != MIX_RATE || data == 0) {
        error = path + ": not 16-bit mono or stereo PCM at 22050 Hz (the mix models no resampling)";
        return sound;
    }
    // An incomplete last frame is dropped: 10 bytes of stereo make 2 frames.
    const size_t count = data_size / 2 / channels;
    sound.frames.resize(2 * count);
    for (size_t i = 0; i < count; ++i) {
        for (int side = 0; side < 2; ++side) {
            // A mono file reads the same sample for both sides. For frame 3 the offset is 6 in
            // mono, and 12 or 14 in stereo.
            const size_t at = data + 2 * (i * channels + (channels == 2 ? side : 0));
            const auto sample = static_cast<int16_t>(le(bytes, at, 2));
            sound.frames[2 * i + side] = channels == 1 ? through_floats(sample) : sample;
        }
    }
    sound.loaded = true;
    return sound;
}

const DeviceSound& Mixdown::device_sound(const std::string& path) {
    auto found = sound_files_.find(path);
    if (found != sound_files_.end()) return found->second;
    std::string error;
    DeviceSound sound = read_device_sound(path, error);
    if (!sound.loaded) problems_.push_back(error);
    // A file that failed is stored as well, so its problem is listed once however often it is
    // played. Map entries do not move when others are added, which keeps the frame pointers in
    // pending_ and channels_ valid.
    return sound_files_.emplace(path, std::move(sound)).first->second;
}

// The whole stream decoded as the mixer decodes it (16-bit signed little-endian samples).
const std::vector<int16_t>& Mixdown::decoded_music(const std::string& path) {
    auto found = music_files_.find(path);
    if (found != music_files_.end()) return found->second;
    std::vector<int16_t> samples;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) {
        problems_.push_back(path + ": not an OGG Vorbis file");
    } else {
        const vorbis_info* info = ov_info(&file, -1);
        if (info == nullptr || info->channels != 2 || info->rate != MIX_RATE) {
            problems_.push_back(path + ": not stereo at 22050 Hz (the mix models no conversion)");
        } else {
            char buffer[8192];
            int section = 0;
            for (;;) {
                const long got =
                    ov_read(&file, buffer, sizeof buffer, OGG_LITTLE_ENDIAN, OGG_16_BIT, OGG_SIGNED, &section);
                // Zero is the end of the stream and a negative value an error. What was decoded
                // before an error is kept and played.
                if (got <= 0) {
                    if (got < 0) problems_.push_back(path + ": damaged stream");
                    break;
                }
                const size_t old = samples.size();
                // got counts bytes and each sample takes two, so 4096 bytes add 2048 samples, or
                // 1024 frames.
                samples.resize(old + static_cast<size_t>(got) / 2);
                std::memcpy(samples.data() + old, buffer, static_cast<size_t>(got) / 2 * 2);
            }
        }
        ov_clear(&file);
    }
    // A file that could not be used is stored as an empty stream, which mix_music_block leaves
    // silent.
    return music_files_.emplace(path, std::move(samples)).first->second;
}

void Mixdown::sound(const media::headless::PlayedSound& played) {
    const DeviceSound& source = device_sound(played.path);
    sounds_.push_back(MixedSound{sound_number(played.path), played.channel, played.left, played.right,
                                 played.first_frame, source.frames.size() / 2});
    // This must follow the push to sounds_, because it takes the sound number from the last entry.
    pending_.push_back(
        Pending{played.first_frame, played.channel, played.left, played.right, &source.frames, sounds_.back().sound});
}

void Mixdown::music_call(uint64_t first_frame, const std::string& call) { calls_.push_back(Call{first_frame, call}); }

void Mixdown::apply_call(const std::string& call) {
    if (call.rfind("load ", 0) == 0) {
        // Only the path is noted; decoding waits for the play call.
        loaded_music_ = call.substr(5);
    } else if (call.rfind("play", 0) == 0) {
        // Loops forever as the game asks; a stream that did not load plays nothing.
        playing_ = call.find("(none)") == std::string::npos ? &decoded_music(loaded_music_) : nullptr;
        music_at_ = 0;
        music_volume_ = FULL_VOLUME;
        fading_ = false;
    } else if (call == "halt" || call.rfind("free", 0) == 0) {
        playing_ = nullptr;
        fading_ = false;
    } else if (call.rfind("fade ", 0) == 0 && playing_ != nullptr) {
        const int ms = std::atoi(call.c_str() + 5);
        // atoi gives 0 when no number follows, so that case stops the music at once as well.
        if (ms <= 0) {
            playing_ = nullptr;
            return;
        }
        // Rounds up to whole blocks: 500 ms is 545 / 46, so 11 steps. A positive ms gives at least
        // one step, so the divisions by fade_steps_ never meet zero.
        const int steps = (ms + MS_PER_BLOCK - 1) / MS_PER_BLOCK;
        // A second fade keeps the share of the first that has passed.
        fade_step_ = fading_ ? fade_step_ * steps / fade_steps_ : 0;
        // Set after the line above, which still needs the old count: step 5 of 10 becomes step 10
        // when the new fade has 20.
        fade_steps_ = steps;
        fading_ = true;
    }
}

// Overwrites the block instead of adding to it, so it has to run before the channels are mixed.
void Mixdown::mix_music_block(int16_t* block) {
    if (playing_ == nullptr) return;
    if (fading_) {
        if (fade_step_++ < fade_steps_) {
            // The step is already advanced here, so a fade of 11 steps starts at 128 * 10 / 11 =
            // 116 and its 11th block has volume 0. The block after that ends the music.
            music_volume_ = FULL_VOLUME * (fade_steps_ - fade_step_) / fade_steps_;
        } else {
            playing_ = nullptr;
            fading_ = false;
            return;
        }
    }
    const std::vector<int16_t>& stream = *playing_;
    const uint64_t loop = stream.size() / 2;
    if (loop == 0) return;
    for (uint64_t i = 0; i < MIX_BLOCK; ++i) {
        for (int side = 0; side < 2; ++side) {
            const int16_t sample = stream[2 * music_at_ + side];
            block[2 * i + side] = music_volume_ == FULL_VOLUME ? sample : at_volume(sample, music_volume_);
        }
        if (++music_at_ == loop) music_at_ = 0;  // the loop wraps without a gap
    }
}

void Mixdown::mix_block() {
    // Blocks start at multiples of 1024, so something due at frame 1500 is taken up by the block
    // at 2048.
    const uint64_t start = frames();
    for (const Call& call : calls_)
        if (call.frame <= start) apply_call(call.call);
    // Applied calls must go, or the next block would apply them again.
    std::erase_if(calls_, [&](const Call& c) { return c.frame <= start; });
    for (const Pending& p : pending_) {
        if (p.frame > start || p.channel < 0 || p.channel >= MIXER_CHANNELS) continue;
        // A sound replaces whatever its channel was playing, and of two due on one channel the
        // later in the queue wins.
        channels_[p.channel] = Channel{p.source, p.sound, p.left, p.right, 0};
    }
    // Due entries with a channel out of range are dropped here too, so finish does not wait for
    // them.
    std::erase_if(pending_, [&](const Pending& p) { return p.frame <= start; });

    out_.resize(out_.size() + 2 * MIX_BLOCK, 0);
    music_.resize(out_.size(), 0);
    // Taken after the resize, which may move the buffer.
    int16_t* block = out_.data() + 2 * start;
    mix_music_block(block);
    // Copied before the channels add to the block, so music_ holds the music alone.
    std::copy(block, block + 2 * MIX_BLOCK, music_.data() + 2 * start);
    // One flag per sample, so a sample that several channels push past the limit counts once.
    std::vector<bool> clipped(2 * MIX_BLOCK, false);
    std::string playing = playing_ != nullptr ? "music" : "no music";
    for (Channel& channel : channels_) {
        if (channel.source == nullptr) continue;
        char pan[48];
        std::snprintf(pan, sizeof pan, ", sound %d at %d/%d", channel.sound, channel.left, channel.right);
        playing += pan;
        const uint64_t length = channel.source->size() / 2;
        // The last block of a sound is usually partial: 2500 frames are mixed as 1024, 1024 and
        // 452.
        const uint64_t count = std::min<uint64_t>(MIX_BLOCK, length - channel.at);
        for (uint64_t i = 0; i < count; ++i) {
            const size_t from = 2 * (channel.at + i);
            bool left_clipped = false, right_clipped = false;
            // Holding at the limit after each addition makes the channel order matter: 30000 +
            // 10000 - 10000 ends at 22767, not 30000.
            block[2 * i] =
                add_saturating(block[2 * i], pan_sample((*channel.source)[from], channel.left), left_clipped);
            block[2 * i + 1] =
                add_saturating(block[2 * i + 1], pan_sample((*channel.source)[from + 1], channel.right), right_clipped);
            if (left_clipped) clipped[2 * i] = true;
            if (right_clipped) clipped[2 * i + 1] = true;
        }
        channel.at += count;
        if (channel.at >= length) channel = Channel{};  // done: the channel and its panning are free
    }
    for (uint64_t i = 0; i < 2 * MIX_BLOCK; ++i) {
        // Only a strictly larger value replaces the peak, so the note keeps the first place it was
        // reached.
        if (std::abs(static_cast<int>(block[i])) <= peak_) continue;
        peak_ = std::abs(static_cast<int>(block[i]));
        char when[32];
        std::snprintf(when, sizeof when, "%.2f s under ", static_cast<double>(start + i / 2) / MIX_RATE);
        peak_note_ = when + playing;
    }
    const auto count = static_cast<uint64_t>(std::count(clipped.begin(), clipped.end(), true));
    clipped_ += count;
    // The notes stop at CLIPS_NOTED blocks, while clipped_ goes on counting.
    if (count > 0 && clips_.size() < CLIPS_NOTED) {
        char when[48];
        std::snprintf(when, sizeof when, "%.2f s: %llu samples under ", static_cast<double>(start) / MIX_RATE,
                      static_cast<unsigned long long>(count));
        clips_.push_back(when + playing);
    }
}

void Mixdown::mix_until(uint64_t frame) {
    while (frames() < frame) mix_block();
}

void Mixdown::finish() {
    playing_ = nullptr;
    // Calls still queued are dropped, or a later play would start the music again. Pending sounds
    // stay and are heard out.
    calls_.clear();
    auto busy = [&] {
        if (!pending_.empty()) return true;
        return std::any_of(std::begin(channels_), std::end(channels_), [](const Channel& c) { return c.source; });
    };
    while (busy()) mix_block();
}

void hear_frame(Mixdown& mix, uint32_t tick, size_t& music_calls_seen) {
    for (const auto& played : media::headless::played_sounds()) mix.sound(played);
    media::headless::clear_played_sounds();
    const auto& calls = media::headless::music_log();
    // The music log is not cleared as the sounds are, so the caller's counter marks where to go
    // on. The same counter must be passed for each frame.
    for (; music_calls_seen < calls.size(); ++music_calls_seen)
        mix.music_call(media::headless::mix_frame_after(tick), calls[music_calls_seen]);
    // Stops one block short of the mark; the next call or hear_end mixes that block.
    mix.mix_until(media::headless::mix_frame_after(media::ticks()) - MIX_BLOCK);
}

void hear_end(Mixdown& mix) {
    mix.mix_until(media::headless::mix_frame_after(media::ticks()));
    mix.finish();
}

bool write_stereo_wav(const std::string& path, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto tag = [&](const char* text) { b.insert(b.end(), text, text + 4); };
    const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF");
    // The size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36.
    put(36 + data_bytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(2, 2);  // stereo
    put(MIX_RATE, 4);
    // Bytes per second: 22050 frames of 4 bytes, 88200.
    put(MIX_RATE * 4, 4);
    put(4, 2);
    put(16, 2);
    tag("data");
    put(data_bytes, 4);
    for (int16_t s : samples) put(static_cast<uint16_t>(s), 2);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose comes first so that the file is closed even after a short write. Its own failure
    // counts, since buffered bytes may be written only then.
    return std::fclose(f) == 0 && written;
}

}  // namespace vorlank::runner
