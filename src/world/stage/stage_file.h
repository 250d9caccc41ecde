// The binary stage file "data/stg_NN" and its in-memory image StageData.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vorlank {

constexpr int32_t STAGE_FILE_SIZE = 21624;
constexpr int32_t STAGE_EVENTS = 1024;
constexpr int32_t OBJECT_SHAPES = 256;
constexpr int32_t OBJECT_TYPES = 256;
constexpr int32_t FORMATION_TABLES = 8;
constexpr int32_t FORMATION_ENTRIES = 64;
constexpr int32_t OBJECT_TEXTURE_SET_MAX = 6;

// Byte offsets of the layout.
constexpr int32_t STAGE_OFFSET_EVENTS = 20;
constexpr int32_t STAGE_OFFSET_UNREAD = 12308;
constexpr int32_t STAGE_OFFSET_SHAPES = 12312;
constexpr int32_t STAGE_OFFSET_ANCHORS = 15384;
constexpr int32_t STAGE_OFFSET_ENTRY_COUNTS = 16408;
constexpr int32_t STAGE_OFFSET_QUOTAS = 16440;
constexpr int32_t STAGE_OFFSET_PARS = 16472;
constexpr int32_t STAGE_OFFSET_ENTRIES = 16504;
constexpr int32_t STAGE_EVENT_SIZE = 12;
constexpr int32_t OBJECT_SHAPE_SIZE = 12;
constexpr int32_t FORMATION_ENTRY_SIZE = 10;

constexpr int32_t EVENT_OBJECT = 1;
constexpr int32_t EVENT_ENEMY = 8;
constexpr int32_t EVENT_SCROLL_LIMIT = 16;
constexpr int32_t EVENT_AUTO_SCROLL = 17;
constexpr int32_t EVENT_CAMERA_PAN = 18;
constexpr int32_t EVENT_AUTO_SCROLL_HERE = 20;
constexpr int32_t EVENT_FORMATION = 32;

constexpr int32_t ENTRY_FACE_LEFT = 0;
constexpr int32_t ENTRY_FACE_RIGHT = 1;
constexpr int32_t ENTRY_FACE_PLAYER = 2;
constexpr int32_t ENTRY_FACING_MASK = 3;
constexpr int32_t ENTRY_LEADER = 4;
constexpr int32_t ENTRY_FOLLOWER = 16;

struct StageEvent {
    int32_t x;
    int32_t y;
    uint8_t kind;
    int8_t param;
    uint8_t unread[2];  // carried so that files round-trip through the tools
};

struct ObjectShape {
    int16_t half_width;
    int16_t half_height;
    int16_t sprite_u;
    int16_t sprite_v;
    int16_t sprite_w;
    int16_t sprite_h;
};

struct FormationEntry {
    int16_t delay;
    int16_t enemy_type;
    int16_t cell_x;
    int16_t cell_y;
    int16_t flags;
};

struct StageData {
    int32_t object_texture_set;
    int32_t background_style;
    int32_t music_number;
    int32_t time_limit;
    int32_t event_count;
    StageEvent events[STAGE_EVENTS];
    uint8_t unread[4];  // the four bytes at 12308, never read by the game
    ObjectShape object_shapes[OBJECT_SHAPES];
    int32_t object_anchors[OBJECT_TYPES];
    int32_t formation_entry_counts[FORMATION_TABLES];
    int32_t formation_quotas[FORMATION_TABLES];
    int32_t formation_pars[FORMATION_TABLES];
    FormationEntry formation_entries[FORMATION_TABLES][FORMATION_ENTRIES];
};

constexpr size_t STAGE_PROBLEM_SIZE = 96;  // room for the reason a stage image is refused
// True if the bytes are no stage the readers can use, with the reason written into why:
// shorter than 21624, or event_count outside 0..1024, texture set outside 0..6, an entry
// count outside 0..64. Bytes past the first 21624 are not looked at.
bool stage_image_problem(const uint8_t* bytes, size_t size, char* why, size_t why_size);
// Decodes the first 21624 bytes; false (and data untouched) if stage_image_problem.
bool decode_stage(const uint8_t* bytes, size_t size, StageData& data);
void encode_stage(const StageData& data, uint8_t out[STAGE_FILE_SIZE]);
int32_t load_stage(int32_t stage_number);
// Every stage's load problem is new again (a fresh start in the tests).
void forget_stage_problems();

}  // namespace vorlank
