// The play-test bot: plays like someone who has never seen the stage. It reads only what
// the screen shows (the player, the enemies, the terrain near the player, the view) and
// knows nothing of the script: it walks right, jumps gaps and walls, flaps when it falls
// into a pit, slashes what is in front of it and fires the special when the gauge allows.
#pragma once
#include <cstdint>

namespace vorlank::playtest {

// A player at the controls: asked once a frame which buttons it holds.
class Bot {
public:
    virtual ~Bot() = default;
    // The buttons to hold in the coming frame (bit b: virtual button b).
    virtual uint8_t buttons() = 0;
};

class Newcomer : public Bot {
public:
    // The seed varies only how quickly the bot reacts, as players differ.
    explicit Newcomer(uint32_t seed) : random_(seed * 2654435761u + 1) {}

    uint8_t buttons() override;

private:
    uint32_t next_random();
    uint8_t press(uint8_t button) const { return (previous_ & button) ? 0 : button; }
    uint8_t fight(uint8_t& steering);
    uint8_t move(uint8_t steering);
    void track_progress();

    uint32_t random_;
    uint8_t previous_ = 0;
    int32_t special_frames_ = 0;  // frames left of holding attack for the special
    int32_t hesitation_ = 0;      // frames still to wait before the next slash
    double best_x_ = -1e9;        // furthest x reached
    int32_t stalled_frames_ = 0;  // frames without getting further
    int32_t backing_frames_ = 0;  // frames left of backing off to try again
    bool enemy_near_ = false;     // an enemy on screen close by, this frame
};

}  // namespace vorlank::playtest
