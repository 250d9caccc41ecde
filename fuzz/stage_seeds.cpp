// Writes the seed stages of the stage targets: small stages whose events sit at the ends
// of the int32 range (scroll limits, pans, auto-scroll, enemies, objects, formations),
// each followed by the two bytes that pick where play starts, so that the far events
// run at once. Mutations of these reach the overflows that real stages never come near.
//   fuzz_stage_seeds DIRECTORY [EVERY]   (only every EVERY-th seed: a few for the long target)
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "world/enemies/enemy_types.h"
#include "world/stage/stage_file.h"
#include "world/world_state.h"

namespace {

using namespace vorlank;

constexpr int32_t FAR_VALUES[] = {INT32_MAX,       INT32_MAX - 100, 2147483000, INT32_MIN,
                                  INT32_MIN + 200, 1 << 30,         -(1 << 30)};
constexpr int32_t SET_LIMIT_PARAMS[] = {0, 1, 2, 3, 20, 21, 22, 23};
constexpr int32_t FORMATION_TYPE_COUNT = 7;

struct Seed {
    std::string name;
    std::vector<StageEvent> events;
    uint16_t start = 0;  // 0: the stage's own start; k: event k - 1
    int32_t time_limit = 120;
};

Seed named(const char* name) {
    Seed seed;
    seed.name = name;
    return seed;
}

StageEvent event(int32_t x, int32_t y, int32_t kind, int32_t param) {
    return StageEvent{x, y, static_cast<uint8_t>(kind), static_cast<int8_t>(param), {0, 0}};
}

// A floor to stand on at the start, then the seed's own events.
StageData base_stage(const Seed& seed) {
    static StageData data;
    data = StageData{};
    data.time_limit = seed.time_limit;
    data.object_shapes[1] = {64, 32, 0, 0, 128, 64};
    data.object_shapes[2] = {32, 8, 0, 64, 64, 16};
    std::vector<StageEvent> events = {event(64, 220, EVENT_OBJECT, 1), event(192, 220, EVENT_OBJECT, 1)};
    events.insert(events.end(), seed.events.begin(), seed.events.end());
    data.event_count = static_cast<int32_t>(std::min<size_t>(events.size(), STAGE_EVENTS));
    for (int32_t i = 0; i < data.event_count; ++i) data.events[i] = events[static_cast<size_t>(i)];
    for (int32_t t = 1; t <= FORMATION_TYPE_COUNT; ++t) {
        data.formation_entry_counts[t] = 3;
        data.formation_quotas[t] = 2;
        data.formation_pars[t] = 600;
        for (int32_t i = 0; i < 3; ++i) {
            data.formation_entries[t][i] = {static_cast<int16_t>(10 * i), static_cast<int16_t>(1 + i),
                                            static_cast<int16_t>(i == 2 ? 32767 : i), static_cast<int16_t>(-i),
                                            static_cast<int16_t>(ENTRY_FACE_PLAYER)};
        }
    }
    return data;
}

// The camera's script state holds one limit, pan and scroll at a time, and the events in
// reach all run in one frame, so each far value of those gets a stage of its own; the
// enemies, objects and formations share their stages.
std::vector<Seed> seeds() {
    std::vector<Seed> all;
    Seed enemies = named("far_enemies"), objects = named("far_objects"), formations = named("far_formations");
    int32_t n = 0;
    for (int32_t v : FAR_VALUES) {
        const std::string at = "_" + std::to_string(n++);
        for (int32_t p : SET_LIMIT_PARAMS) {
            Seed limit = named(("far_limit" + at + "_" + std::to_string(p)).c_str());
            limit.events = {event(0, v, EVENT_SCROLL_LIMIT, p), event(v, v, EVENT_SCROLL_LIMIT, p)};
            all.push_back(limit);
        }
        for (int32_t p : {0, 1, 2, 3, 20, 21, 22, 23}) {
            Seed pan = named(("far_pan" + at + "_" + std::to_string(p)).c_str());
            pan.events = {event(0, v, EVENT_CAMERA_PAN, p), event(v, v, EVENT_CAMERA_PAN, p)};
            all.push_back(pan);
        }
        for (int32_t p : {1, 3, 120, 121}) {
            Seed scroll = named(("far_scroll" + at + "_" + std::to_string(p)).c_str());
            scroll.events = {event(100, v, EVENT_AUTO_SCROLL, p), event(v, v, EVENT_AUTO_SCROLL_HERE, p)};
            all.push_back(scroll);
        }
        for (int32_t type = ENEMY_TYPE_FIRST; type <= ENEMY_TYPE_LAST; ++type) {
            enemies.events.push_back(event(200 + type, v, EVENT_ENEMY, type));
            enemies.events.push_back(event(v, v, EVENT_ENEMY, type));
        }
        for (int32_t type : {1, 2, 100, -1}) {
            objects.events.push_back(event(150, v, EVENT_OBJECT, type));
            objects.events.push_back(event(v, 0, EVENT_OBJECT, type));
        }
        for (int32_t type = 1; type <= FORMATION_TYPE_COUNT; ++type) {
            formations.events.push_back(event(300, v, EVENT_FORMATION, type));
            formations.events.push_back(event(v, v, EVENT_FORMATION, type));
        }
    }
    all.push_back(enemies);
    all.push_back(objects);
    all.push_back(formations);
    // Each also started at its far events (the floor is events 0 and 1): the second half
    // of the seed's own events, or the second of a pair.
    const size_t plain = all.size();
    for (size_t i = 0; i < plain; ++i) {
        Seed started = all[i];
        started.name += "_started_far";
        started.start = static_cast<uint16_t>(3 + started.events.size() / 2);
        all.push_back(started);
    }
    Seed long_time = named("time_limit_max"), negative_time = named("time_limit_min");
    long_time.time_limit = INT32_MAX;
    negative_time.time_limit = INT32_MIN;
    all.push_back(long_time);
    all.push_back(negative_time);
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    const long every = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 1;
    if (argc < 2 || argc > 3 || every < 1) {
        std::fprintf(stderr, "usage: fuzz_stage_seeds DIRECTORY [EVERY]\n");
        return 2;
    }
    const std::vector<Seed> all = seeds();
    for (size_t i = 0; i < all.size(); i += static_cast<size_t>(every)) {
        const Seed& seed = all[i];
        static uint8_t bytes[STAGE_FILE_SIZE + 2];
        encode_stage(base_stage(seed), bytes);
        bytes[STAGE_FILE_SIZE] = static_cast<uint8_t>(seed.start);
        bytes[STAGE_FILE_SIZE + 1] = static_cast<uint8_t>(seed.start >> 8);
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes || std::fclose(file) != 0) {
            std::fprintf(stderr, "fuzz_stage_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
