// The save file: decode any bytes, enter a score, and the record must survive a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/save.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vorlank::SaveData record{};
    vorlank::decode_save(data, size, record);
    int32_t entered = 0;
    if (size >= 4) std::memcpy(&entered, data, 4);
    for (int32_t difficulty = -1; difficulty <= vorlank::DIFFICULTIES; ++difficulty) {
        vorlank::save_data = record;
        vorlank::insert_score(difficulty, entered);
    }
    uint8_t bytes[vorlank::SAVE_FILE_SIZE];
    vorlank::encode_save(record, bytes);
    vorlank::SaveData again{};
    vorlank::decode_save(bytes, sizeof bytes, again);
    if (std::memcmp(&again, &record, sizeof record) != 0) abort();
    return 0;
}
