// The save record as the bytes of its file, for the tests that write saves and read them.
#pragma once
#include <string>
#include <vector>

#include "core/save.h"
#include "support/files.h"

namespace vorlank::test {

inline std::vector<uint8_t> encoded(const SaveData& data) {
    std::vector<uint8_t> bytes(SAVE_FILE_SIZE);
    encode_save(data, bytes.data());
    return bytes;
}

// The record the file at path holds, read as the game reads it.
inline SaveData file_record(const std::string& path = SAVE_PATH) {
    const std::vector<uint8_t> bytes = read_file(path);
    SaveData data{};
    decode_save(bytes.data(), bytes.size(), data);
    return data;
}

}  // namespace vorlank::test
