// OGG Vorbis through libvorbisenc (the usual analysis/packet/page loop), WAV by hand.
#include "encode.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorlank::music {

namespace {

constexpr size_t ENCODE_BLOCK = 1024;  // frames handed to the encoder at a time

void append_page(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Least significant byte first: put_le(out, 0x1234, 2) appends 0x34, then 0x12. bytes must not
// exceed 4, as shifting a 32-bit value by 32 or more is undefined.
void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Needs four readable characters; a shorter name is padded by the caller, as in "fmt ".
void put_tag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

int16_t to_int16(float s) { return static_cast<int16_t>(std::lrint(std::clamp(s, -1.0f, 1.0f) * 32767.0f)); }

}  // namespace

// Takes interleaved left/right samples and returns the whole file in memory, or an empty vector
// when the encoder refuses the rate or quality.
std::vector<uint8_t> encode_ogg(const Pcm& pcm, const std::string& title) {
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, pcm.rate, VORBIS_QUALITY) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    if (!title.empty()) vorbis_comment_add_tag(&comment, "TITLE", title.c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, OGG_SERIAL);

    // A Vorbis stream must open with these three packets in this order: identification, comments,
    // then the codebooks a decoder needs before any audio.
    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) append_page(out, page);  // audio starts on a fresh page

    const size_t frames = pcm.frames();
    size_t done = 0;
    bool end_of_stream = false;
    // Runs until the encoder marks a page as the last, not until the input is used up. 2500 frames
    // go in as 1024, 1024 and 452; the next round has n == 0, which tells the encoder to drain
    // what it still holds. Empty input goes straight to that step.
    while (!end_of_stream) {
        const size_t n = std::min(ENCODE_BLOCK, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            // Asked for afresh on each round, because libvorbis may move its buffer as it grows.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                buffer[0][i] = pcm.samples[2 * (done + i)];
                buffer[1][i] = pcm.samples[2 * (done + i) + 1];
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        // Blocks overlap and vary in size, so one batch of input may complete none or several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                // A page comes out only once enough packets have gathered or the stream ends;
                // until then they wait in the stream state.
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append_page(out, page);
                    if (ogg_page_eos(&page)) end_of_stream = true;
                }
            }
        }
    }
    // info goes last because dsp refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<uint8_t> encode_wav(const Pcm& pcm) {
    const uint32_t data_bytes = static_cast<uint32_t>(pcm.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + data_bytes);
    put_tag(out, "RIFF");
    // The RIFF size leaves out the tag and size field before it: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's header make 36.
    put_le(out, 36 + data_bytes, 4);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, 2, 2);  // stereo
    put_le(out, static_cast<uint32_t>(pcm.rate), 4);
    // Bytes per second, at 4 bytes a frame (two channels of 2 bytes): 44100 Hz gives 176400.
    put_le(out, static_cast<uint32_t>(pcm.rate) * 4, 4);
    put_le(out, 4, 2);
    put_le(out, 16, 2);
    put_tag(out, "data");
    put_le(out, data_bytes, 4);
    for (float s : pcm.samples) put_le(out, static_cast<uint16_t>(to_int16(s)), 2);
    return out;
}

// Accepts stereo only. A failure to open or a wrong channel count leaves pcm as it was; a failure
// while reading leaves it with the new rate and the samples decoded so far.
bool decode_ogg(const std::string& path, Pcm& pcm) {
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) return false;
    const vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || info->channels != 2) {
        ov_clear(&file);
        return false;
    }
    pcm.rate = static_cast<int32_t>(info->rate);
    pcm.samples.clear();
    int section = 0;
    for (;;) {
        float** channels = nullptr;
        const long n = ov_read_float(&file, &channels, 4096, &section);
        // Negative also covers a gap in the data, so a damaged file fails as a whole instead of
        // decoding shorter.
        if (n < 0) {
            ov_clear(&file);
            return false;
        }
        if (n == 0) break;
        for (long i = 0; i < n; ++i) {
            pcm.samples.push_back(channels[0][i]);
            pcm.samples.push_back(channels[1][i]);
        }
    }
    ov_clear(&file);
    return true;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed on every path, and because buffered bytes may fail
    // to reach the disk only then. The rename runs only after both the write and the close
    // succeeded.
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace vorlank::music
