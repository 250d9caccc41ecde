// The save file: any bytes, read from "save" as the game does and decoded in memory,
// give the same record; entering a score keeps an ordered table in order, and the record
// survives a round trip through the encoder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core_state.h"
#include "core/save.h"
#include "scratch_dir.h"

namespace {

bool descending(const int32_t* row) {
    for (int32_t r = 1; r < vorlank::SCORE_ROWS; ++r)
        if (row[r - 1] < row[r]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlank::fuzz::enter_scratch_dir("save");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorlank;
    SaveData record{};
    decode_save(data, size, record);

    FILE* file = std::fopen(SAVE_PATH, "wb");
    if (file == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
    std::fclose(file);
    set_default_save(save_data);  // must be overwritten whole, as the record starts at zero
    load_save();
    if (std::memcmp(&save_data, &record, sizeof record) != 0) abort();

    int32_t entered = 0;
    if (size >= 4) std::memcpy(&entered, data, 4);
    for (int32_t d = -1; d <= DIFFICULTIES; ++d) {
        save_data = record;
        const int32_t row = insert_score(d, entered);
        if (row < -1 || row >= SCORE_ROWS) abort();
        if (d < 0 || d >= DIFFICULTIES) {
            if (row != -1 || std::memcmp(&save_data, &record, sizeof record) != 0) abort();
            continue;
        }
        if (row >= 0 && save_data.high_scores[d][row] != entered) abort();
        if (descending(record.high_scores[d]) && !descending(save_data.high_scores[d])) abort();
    }
    uint8_t bytes[SAVE_FILE_SIZE];
    encode_save(record, bytes);
    SaveData again{};
    decode_save(bytes, sizeof bytes, again);
    if (std::memcmp(&again, &record, sizeof record) != 0) abort();
    return 0;
}
