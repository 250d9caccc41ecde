// The save record, its file "save" and the tables of best scores.
// The file is 268 little-endian int32 in record order, read and written field by field.
// It is replaced atomically, so a crash while writing keeps the previous scores.
#include "core/save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace vorlank {

namespace {

constexpr int32_t RESERVED_FIELDS = 256;
constexpr int32_t CLEARED_FIELDS = DIFFICULTIES;
constexpr int32_t SAVE_FIELDS = SAVE_FILE_SIZE / 4;
constexpr int32_t DEFAULT_HIGH_SCORES[SCORE_ROWS] = {3000, 2000, 1000};
inline constexpr const char* SAVE_TEMP_SUFFIX = ".tmp";
inline constexpr const char* SAVE_DIRECTORY = ".";  // where SAVE_PATH lives
constexpr mode_t SAVE_FILE_MODE = 0666;             // as fopen would create it, before the umask

// Field number k of the file layout: reserved, then cleared, then high_scores row-major.
template <typename Record>
auto& save_field(Record& data, int32_t k) {
    if (k < RESERVED_FIELDS) return data.reserved[k];
    k -= RESERVED_FIELDS;
    if (k < CLEARED_FIELDS) return data.cleared[k];
    k -= CLEARED_FIELDS;
    return data.high_scores[k / SCORE_ROWS][k % SCORE_ROWS];
}

bool write_all(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Without this the rename itself may not survive a power cut; failing it loses nothing.
void sync_directory() {
    const int fd = ::open(SAVE_DIRECTORY, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void set_default_save(SaveData& data) {
    data = SaveData{};
    for (int32_t d = 0; d < DIFFICULTIES; ++d) {
        for (int32_t r = 0; r < SCORE_ROWS; ++r) data.high_scores[d][r] = DEFAULT_HIGH_SCORES[r];
    }
}

// Byte by byte, so a file cut inside a field fills its low bytes as a block read would.
void decode_save(const uint8_t* bytes, size_t size, SaveData& data) {
    if (bytes == nullptr) return;
    const size_t used = size < static_cast<size_t>(SAVE_FILE_SIZE) ? size : static_cast<size_t>(SAVE_FILE_SIZE);
    for (size_t offset = 0; offset < used; ++offset) {
        int32_t& field = save_field(data, static_cast<int32_t>(offset / 4));
        const uint32_t shift = 8 * static_cast<uint32_t>(offset % 4);
        const uint32_t value = (static_cast<uint32_t>(field) & ~(0xFFu << shift)) | (uint32_t{bytes[offset]} << shift);
        field = static_cast<int32_t>(value);
    }
}

void encode_save(const SaveData& data, uint8_t out[SAVE_FILE_SIZE]) {
    for (int32_t k = 0; k < SAVE_FIELDS; ++k) {
        const uint32_t value = static_cast<uint32_t>(save_field(data, k));
        for (int32_t b = 0; b < 4; ++b) out[k * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
    }
}

void load_save() {
    std::FILE* file = std::fopen(SAVE_PATH, "rb");
    if (file == nullptr) {
        set_default_save(save_data);
        return;
    }
    uint8_t bytes[SAVE_FILE_SIZE];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    // A short file fills the record from its start; the rest keeps its start-up zero.
    save_data = SaveData{};
    decode_save(bytes, got, save_data);
}

// Writes beside the file and renames over it: the old "save" stays whole until the new
// one is complete on disk. Any failure leaves it as it was and removes the temporary.
void write_save() {
    uint8_t bytes[SAVE_FILE_SIZE];
    encode_save(save_data, bytes);
    const std::string temp_path = std::string(SAVE_PATH) + SAVE_TEMP_SUFFIX;
    const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, SAVE_FILE_MODE);
    if (fd < 0) return;
    bool ok = write_all(fd, bytes, sizeof bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp_path.c_str(), SAVE_PATH) == 0;
    if (!ok) {
        std::remove(temp_path.c_str());
        return;
    }
    sync_directory();
}

int32_t insert_score(int32_t difficulty, int32_t score) {
    if (difficulty < 0 || difficulty >= DIFFICULTIES) return -1;
    int32_t* scores = save_data.high_scores[difficulty];
    int32_t row = 0;
    while (row < SCORE_ROWS && scores[row] >= score) ++row;
    if (row == SCORE_ROWS) return -1;
    for (int32_t below = SCORE_ROWS - 1; below > row; --below) scores[below] = scores[below - 1];
    scores[row] = score;
    return row;
}

}  // namespace vorlank
