// Formations: timed sequences of enemy spawns from the stage's formation tables.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t FORMATION_SLOTS = 16;
constexpr int32_t FORMATION_CELL = 24;

struct Formation {
    int32_t type;       // table number 1..7; 0 free
    int32_t timer;      // frames since the last entry was taken or the trigger
    int32_t cursor;     // next entry of the table
    int32_t spawned;    // enemies spawned so far
    int32_t triggered;  // 1 once the camera has passed x
    double x;
    double y;
    int32_t bonus_eligible;  // only an eligible formation can set wave_cleared
    int32_t group_open;      // 1 after a leader spawned with the field clear
};

void clear_formations();
void spawn_formation(int32_t type, double x, double y);
void update_formations();

}  // namespace vorlank
