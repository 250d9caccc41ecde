// Reading and writing the binary stage image, field by field in little-endian order.
// The loader rejects any file whose counts or texture set would let a reader index
// outside the image's tables, keeping the previous stage in place, and says once on
// stderr which file it could not load and why.
#include "world/stage/stage_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/data_file.h"
#include "world/stage/script.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

// The code here turns the fixed stage layout into StageData and back, using small helpers that
// assemble each number from single bytes, so neither the host's byte order nor struct padding
// matters. The decode and encode functions come in mirrored pairs: an offset or field changed in
// one must change in the other. A load runs from load_stage through stage_image_problem to
// decode_stage, which fills the shared stage_data only after the check has passed. Refusals go to
// report_stage_problem, which remembers the last reason per stage number until a good load or
// forget_stage_problems clears it.
uint32_t read_u32(const uint8_t* p) {
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit. Bytes 00 04 00 00 give 1024.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

int32_t read_i32(const uint8_t* p) { return static_cast<int32_t>(read_u32(p)); }

// The sum is narrowed to 16 unsigned bits first, then reinterpreted as signed: bytes F8 FF give
// 0xFFF8, which is -8.
int16_t read_i16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

void write_i32(uint8_t* p, int32_t value) {
    // Shifting an unsigned copy keeps negative values exact: -2 is written as FE FF FF FF and
    // read_i32 gives -2 back.
    const uint32_t u = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

void write_i16(uint8_t* p, int16_t value) {
    const uint16_t u = static_cast<uint16_t>(value);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}

// The first limit of those every reader of StageData relies on that the image breaks,
// written into why; false if it keeps them all.
bool breaks_reader_limits(const uint8_t* bytes, char* why, size_t why_size) {
    // No size is passed in, so the caller must already have made sure that a full stage is
    // present.
    const int32_t texture_set = read_i32(bytes + 0);
    const int32_t event_count = read_i32(bytes + 16);
    if (texture_set < 0 || texture_set > OBJECT_TEXTURE_SET_MAX) {
        std::snprintf(why, why_size, "object texture set %d is outside 0..%d", texture_set, OBJECT_TEXTURE_SET_MAX);
        return true;
    }
    // A count equal to STAGE_EVENTS is accepted because it is a length, not an index: with 1024
    // events the last one used is 1023.
    if (event_count < 0 || event_count > STAGE_EVENTS) {
        std::snprintf(why, why_size, "event count %d is outside 0..%d", event_count, STAGE_EVENTS);
        return true;
    }
    // The first table out of range decides the message. Table 2, for example, has its count at
    // 16408 + 4 * 2 = 16416.
    for (int32_t t = 0; t < FORMATION_TABLES; ++t) {
        const int32_t count = read_i32(bytes + STAGE_OFFSET_ENTRY_COUNTS + 4 * t);
        if (count < 0 || count > FORMATION_ENTRIES) {
            std::snprintf(why, why_size, "formation table %d has %d entries, outside 0..%d", t, count,
                          FORMATION_ENTRIES);
            return true;
        }
    }
    // On this path why has not been written, so it may be read only after a true result.
    return false;
}

// Stages whose last load problem was told, so a stage started again and again is
// reported once. Numbers past the table are told every time. Kept out of the world's
// record, like every report already made: a restored snapshot must not repeat it.
constexpr int32_t REPORTED_STAGES = 100;
// Static storage starts every row as an empty string, which stands for no problem on record.
char reported[REPORTED_STAGES][STAGE_PROBLEM_SIZE];

// The text is compared, not just the stage number, so a stage that first could not be opened and
// then has a bad event count is reported twice. Only the latest reason is kept, so returning to an
// earlier one prints again.
void report_stage_problem(int32_t stage_number, const char* path, const char* why) {
    const bool known = stage_number >= 0 && stage_number < REPORTED_STAGES;
    // known comes first because it guards the index; a negative number or one from 100 up must not
    // reach the table.
    if (known && std::strcmp(reported[stage_number], why) == 0) return;
    if (known) std::snprintf(reported[stage_number], STAGE_PROBLEM_SIZE, "%s", why);
    std::fprintf(stderr, "%s: %s; the stage is not loaded\n", path, why);
}

// Called after a good load, so that the same failure later on counts as new and is printed again.
void forget_stage_problem(int32_t stage_number) {
    if (stage_number >= 0 && stage_number < REPORTED_STAGES) reported[stage_number][0] = '\0';
}

void decode_event(const uint8_t* p, StageEvent& event) {
    event.x = read_i32(p + 0);
    event.y = read_i32(p + 4);
    event.kind = p[8];
    // The byte is signed in the image: 0xFF becomes -1, and encode_event turns it back into 0xFF.
    event.param = static_cast<int8_t>(p[9]);
    event.unread[0] = p[10];
    event.unread[1] = p[11];
}

void encode_event(const StageEvent& event, uint8_t* p) {
    write_i32(p + 0, event.x);
    write_i32(p + 4, event.y);
    p[8] = event.kind;
    p[9] = static_cast<uint8_t>(event.param);
    p[10] = event.unread[0];
    p[11] = event.unread[1];
}

void decode_shape(const uint8_t* p, ObjectShape& shape) {
    shape.half_width = read_i16(p + 0);
    shape.half_height = read_i16(p + 2);
    shape.sprite_u = read_i16(p + 4);
    shape.sprite_v = read_i16(p + 6);
    shape.sprite_w = read_i16(p + 8);
    shape.sprite_h = read_i16(p + 10);
}

void encode_shape(const ObjectShape& shape, uint8_t* p) {
    write_i16(p + 0, shape.half_width);
    write_i16(p + 2, shape.half_height);
    write_i16(p + 4, shape.sprite_u);
    write_i16(p + 6, shape.sprite_v);
    write_i16(p + 8, shape.sprite_w);
    write_i16(p + 10, shape.sprite_h);
}

void decode_entry(const uint8_t* p, FormationEntry& entry) {
    entry.delay = read_i16(p + 0);
    entry.enemy_type = read_i16(p + 2);
    entry.cell_x = read_i16(p + 4);
    entry.cell_y = read_i16(p + 6);
    entry.flags = read_i16(p + 8);
}

void encode_entry(const FormationEntry& entry, uint8_t* p) {
    write_i16(p + 0, entry.delay);
    write_i16(p + 2, entry.enemy_type);
    write_i16(p + 4, entry.cell_x);
    write_i16(p + 6, entry.cell_y);
    write_i16(p + 8, entry.flags);
}

// Each table takes its full 64 entries in the file whatever its count says. Table 1, index 2 lies
// at 16504 + (64 + 2) * 10 = 17164.
int32_t entry_offset(int32_t table, int32_t index) {
    return STAGE_OFFSET_ENTRIES + (table * FORMATION_ENTRIES + index) * FORMATION_ENTRY_SIZE;
}

}  // namespace

bool stage_image_problem(const uint8_t* bytes, size_t size, char* why, size_t why_size) {
    // This test has to precede the limit checks, which read fixed offsets up to byte 16439. A null
    // pointer is reported as 0 bytes.
    if (bytes == nullptr || size < static_cast<size_t>(STAGE_FILE_SIZE)) {
        std::snprintf(why, why_size, "shorter than a stage (%zu of %d bytes)", bytes == nullptr ? size_t{0} : size,
                      STAGE_FILE_SIZE);
        return true;
    }
    return breaks_reader_limits(bytes, why, why_size);
}

bool decode_stage(const uint8_t* bytes, size_t size, StageData& data) {
    // The reason is dropped here; a caller that wants it asks stage_image_problem itself first, as
    // load_stage does.
    char why[STAGE_PROBLEM_SIZE];
    if (stage_image_problem(bytes, size, why, sizeof why)) return false;

    data.object_texture_set = read_i32(bytes + 0);
    data.background_style = read_i32(bytes + 4);
    data.music_number = read_i32(bytes + 8);
    data.time_limit = read_i32(bytes + 12);
    data.event_count = read_i32(bytes + 16);
    // All 1024 slots are decoded, not just the first event_count, so encode_stage can write back
    // the unused ones unchanged.
    for (int32_t i = 0; i < STAGE_EVENTS; ++i)
        decode_event(bytes + STAGE_OFFSET_EVENTS + i * STAGE_EVENT_SIZE, data.events[i]);
    std::memcpy(data.unread, bytes + STAGE_OFFSET_UNREAD, sizeof data.unread);
    for (int32_t i = 0; i < OBJECT_SHAPES; ++i)
        decode_shape(bytes + STAGE_OFFSET_SHAPES + i * OBJECT_SHAPE_SIZE, data.object_shapes[i]);
    for (int32_t i = 0; i < OBJECT_TYPES; ++i) data.object_anchors[i] = read_i32(bytes + STAGE_OFFSET_ANCHORS + 4 * i);
    // Counts, quotas and pars are three separate arrays of eight 4-byte values, 32 bytes apart,
    // not one record per table.
    for (int32_t t = 0; t < FORMATION_TABLES; ++t) {
        data.formation_entry_counts[t] = read_i32(bytes + STAGE_OFFSET_ENTRY_COUNTS + 4 * t);
        data.formation_quotas[t] = read_i32(bytes + STAGE_OFFSET_QUOTAS + 4 * t);
        data.formation_pars[t] = read_i32(bytes + STAGE_OFFSET_PARS + 4 * t);
    }
    for (int32_t t = 0; t < FORMATION_TABLES; ++t)
        for (int32_t i = 0; i < FORMATION_ENTRIES; ++i)
            decode_entry(bytes + entry_offset(t, i), data.formation_entries[t][i]);
    return true;
}

// The array bound in the parameter is not enforced by the language, so out must really have room
// for STAGE_FILE_SIZE bytes. The sections lie end to end, from the 20-byte header to 16504 + 8 *
// 64 * 10 = 21624, so no byte of out is left unset. Values are written as they are, without the
// limit checks of decoding.
void encode_stage(const StageData& data, uint8_t out[STAGE_FILE_SIZE]) {
    write_i32(out + 0, data.object_texture_set);
    write_i32(out + 4, data.background_style);
    write_i32(out + 8, data.music_number);
    write_i32(out + 12, data.time_limit);
    write_i32(out + 16, data.event_count);
    for (int32_t i = 0; i < STAGE_EVENTS; ++i)
        encode_event(data.events[i], out + STAGE_OFFSET_EVENTS + i * STAGE_EVENT_SIZE);
    std::memcpy(out + STAGE_OFFSET_UNREAD, data.unread, sizeof data.unread);
    for (int32_t i = 0; i < OBJECT_SHAPES; ++i)
        encode_shape(data.object_shapes[i], out + STAGE_OFFSET_SHAPES + i * OBJECT_SHAPE_SIZE);
    for (int32_t i = 0; i < OBJECT_TYPES; ++i) write_i32(out + STAGE_OFFSET_ANCHORS + 4 * i, data.object_anchors[i]);
    for (int32_t t = 0; t < FORMATION_TABLES; ++t) {
        write_i32(out + STAGE_OFFSET_ENTRY_COUNTS + 4 * t, data.formation_entry_counts[t]);
        write_i32(out + STAGE_OFFSET_QUOTAS + 4 * t, data.formation_quotas[t]);
        write_i32(out + STAGE_OFFSET_PARS + 4 * t, data.formation_pars[t]);
    }
    for (int32_t t = 0; t < FORMATION_TABLES; ++t)
        for (int32_t i = 0; i < FORMATION_ENTRIES; ++i)
            encode_entry(data.formation_entries[t][i], out + entry_offset(t, i));
}

// Only the first STAGE_FILE_SIZE bytes are read: anything after them is not the stage's.
int32_t load_stage(int32_t stage_number) {
    char path[32];
    // At least two digits: 5 gives data/stg_05, while 100 simply grows to data/stg_100.
    std::snprintf(path, sizeof path, "data/stg_%02d", stage_number);
    char why[STAGE_PROBLEM_SIZE];
    DataProblem problem;
    std::FILE* file = open_data_file(path, problem);
    if (file == nullptr) {
        std::snprintf(why, sizeof why, "cannot be opened (%s)", problem.why);
        report_stage_problem(stage_number, path, why);
        return 1;
    }
    // Static, which keeps over 21 KB off the stack. Bytes of an earlier load may remain behind a
    // short read, but the size check refuses that file before they could be decoded.
    static uint8_t bytes[STAGE_FILE_SIZE];
    const size_t size = std::fread(bytes, 1, sizeof bytes, file);
    // fread returns a short count both at the end of the file and on an error; only ferror tells
    // them apart, and it must be asked before the file is closed.
    const bool read_failed = std::ferror(file) != 0;
    std::fclose(file);

    // Checked whole before the image is touched, so a refused file leaves the loaded
    // stage as it was.
    if (read_failed) {
        std::snprintf(why, sizeof why, "cannot be read");
    } else if (!stage_image_problem(bytes, size, why, sizeof why)) {
        // The result can be ignored because the same bytes have just passed the same check.
        decode_stage(bytes, size, stage_data);
        // The cursor indexes the events of the stage just replaced, so it restarts with the new
        // one; a refused load leaves both alone.
        script_cursor = 0;
        forget_stage_problem(stage_number);
        return 0;
    }
    report_stage_problem(stage_number, path, why);
    return 1;
}

void forget_stage_problems() {
    for (char* why : reported) why[0] = '\0';
}

}  // namespace vorlank
