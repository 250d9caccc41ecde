// The words of the stage source format that the reader and the writer share: the names of
// anchors, directions and flags, and how an event's param packs its values. Enemies go by
// the names in their rows (world/enemies/enemy_types.h).
// Private to src/stagefmt/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "world/enemies/enemies.h"
#include "world/stage/stage_file.h"

namespace vorlank::stage_words {

inline constexpr int32_t ANCHOR_GROUPS = OBJECT_TYPES / 8;
inline constexpr int32_t TYPES_PER_SHAPE = 8;
inline constexpr int32_t LIMIT_DEFERRED = 20;  // param / 20 != 0 keeps a set limit pending
inline constexpr int32_t LIMIT_CLEAR = 4;      // selectors 4..7 clear the pending limit
inline constexpr int32_t DIGIT_STOP = 9;
inline constexpr int32_t SPEED_TENTHS_PER_STEP = 2;  // one speed step is 0.2 px/frame
inline constexpr int32_t PAN_PLAIN = 0, PAN_AFTER_WAVE = 1, PAN_GOAL_TENS = 2;

struct Named {
    const char* name;
    int32_t value;
};

inline constexpr Named ANCHOR_NAMES[] = {
    {"centre", 0},        {"left8", 1},        {"right8", 2},      {"up8", 3},        {"down8", 4},
    {"up-left8", 5},      {"up-right8", 6},    {"down-right8", 7}, {"down-left8", 8}, {"left12", 11},
    {"right12", 12},      {"up12", 13},        {"down12", 14},     {"up-left12", 15}, {"up-right12", 16},
    {"down-right12", 17}, {"down-left12", 18},
};

inline constexpr Named DIRECTION_NAMES[] = {{"left", 0}, {"right", 1}, {"up", 2}, {"down", 3}};
inline constexpr Named SIDE_NAMES[] = {{"left", 0}, {"right", 1}, {"top", 2}, {"bottom", 3}};
inline constexpr Named PAN_NAMES[] = {{"plain", PAN_PLAIN}, {"after-wave", PAN_AFTER_WAVE}, {"goal", PAN_GOAL_TENS}};
inline constexpr Named FLAG_NAMES[] = {{"face-left", ENTRY_FACE_LEFT},
                                       {"face-right", ENTRY_FACE_RIGHT},
                                       {"face-player", ENTRY_FACE_PLAYER},
                                       {"leader", ENTRY_LEADER},
                                       {"follower", ENTRY_FOLLOWER}};

template <size_t N>
const char* name_of(const Named (&table)[N], int32_t value) {
    for (const Named& n : table)
        if (n.value == value) return n.name;
    return nullptr;
}

template <size_t N>
bool value_of(const Named (&table)[N], const std::string& name, int32_t& value) {
    for (const Named& n : table)
        if (name == n.name) {
            value = n.value;
            return true;
        }
    return false;
}

}  // namespace vorlank::stage_words
