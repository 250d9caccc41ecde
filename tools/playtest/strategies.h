// Players who look for a way round the stage rather than through it. The flyer flaps
// along the top of the view from start to end, slashing; the camper plays like the
// newcomer until the view is locked (an arena, or a limit that holds it back), then
// parks in the nearest corner and slashes whatever comes. A stage that either clears
// has a shortcut: a top lane that skips its content, or an arena that empties itself.
#pragma once
#include <cstdint>

#include "newcomer.h"

namespace vorlank::playtest {

class Flyer : public Bot {
public:
    uint8_t buttons() override;

private:
    uint8_t previous_ = 0;
};

class Camper : public Bot {
public:
    explicit Camper(uint32_t seed) : travel_(seed) {}
    uint8_t buttons() override;

private:
    uint8_t park();

    Newcomer travel_;  // how it gets from one lock to the next
    uint8_t previous_ = 0;
    int32_t corner_ = 0;  // the corner it parks in while the view is locked: -1 left, 1 right; 0 none
};

}  // namespace vorlank::playtest
