// Writing and reading the rendered PCM: OGG Vorbis for the game, WAV for listening
// and measuring, and decoding an OGG back for the checks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "synth.h"

namespace vorlank::music {

constexpr float VORBIS_QUALITY = 0.3f;      // small files, quick to encode, clean enough for chiptune
constexpr int32_t OGG_SERIAL = 0x566F726C;  // fixed, so every build writes the same bytes

std::vector<uint8_t> encode_ogg(const Pcm& pcm, const std::string& title);
std::vector<uint8_t> encode_wav(const Pcm& pcm);  // 16-bit stereo

// Decodes a whole OGG Vorbis file to stereo float PCM; false when it cannot be read.
bool decode_ogg(const std::string& path, Pcm& pcm);

// Writes beside the target and renames, so a failed run never leaves half a file.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vorlank::music
