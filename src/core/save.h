// Save data: completion flags and the three best scores per difficulty, in "save".
#pragma once
#include <cstddef>
#include <cstdint>

namespace vorlank {

constexpr int32_t SAVE_FILE_SIZE = 1072;
constexpr int32_t DIFFICULTIES = 3;
constexpr int32_t SCORE_ROWS = 3;
inline constexpr const char* SAVE_PATH = "save";

struct SaveData {
    int32_t reserved[256];                          // kept and written back unchanged
    int32_t cleared[DIFFICULTIES];                  // 1 once a run of that difficulty was completed
    int32_t high_scores[DIFFICULTIES][SCORE_ROWS];  // each row descending
};

void set_default_save(SaveData& data);
// Decodes the little-endian layout; a short buffer fills the record from its start
// and leaves the rest as it is.
void decode_save(const uint8_t* bytes, size_t size, SaveData& data);
void encode_save(const SaveData& data, uint8_t out[SAVE_FILE_SIZE]);
void load_save();
void write_save();
// Forgets what this game knew of the file on disk, as at start-up (a fresh start in the
// tests): the next load_save reads it as new.
void forget_save_file();
int32_t insert_score(int32_t difficulty, int32_t score);

}  // namespace vorlank
