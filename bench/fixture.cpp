// Worlds for the benchmarks: the full load and moments of a real stage.
#include "fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/core_state.h"
#include "core/resources.h"
#include "core/scene.h"
#include "core/wipe.h"
#include "platform/input.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "platform/window.h"
#include "play/stage_flow.h"
#include "script.h"
#include "shell/dispatch.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank::bench {

namespace {

constexpr double CENTRE_X = 1200.0;
constexpr double CENTRE_Y = 200.0;
// Everything stays inside the removal bounds around the camera (240 pixels).
constexpr int32_t SPREAD_X = 200;
constexpr int32_t SPREAD_Y = 100;

// Types that collide with the stage and are removed sideways like the small ones.
constexpr int32_t COLLIDING_TYPES[] = {ENEMY_WALKER,        ENEMY_GUNNER,  ENEMY_BRUTE_A,
                                       ENEMY_LEAPING_BRUTE, ENEMY_BRUTE_B, ENEMY_HOPPER};
// Platforms, walls, blocks and crates of the stage file's shape table (type = shape * 8).
constexpr int32_t OBJECT_TYPES_USED[] = {24, 32, 40, 56, 64, 72, 80, 88};
constexpr int32_t GROUND_TYPE = 8;
constexpr int32_t GROUND_PIECES = 64;
constexpr double GROUND_PITCH = 128.0;
constexpr double GROUND_DEPTH = 120.0;  // centre of the ground row below the view's centre
constexpr int32_t STAGE_SPREAD_X = 4000;
constexpr int32_t EFFECT_KINDS_USED[] = {EFFECT_DUST,    EFFECT_SLASH,    EFFECT_SPARK,    EFFECT_AIR_SLASH,
                                         EFFECT_TRAIL_S, EFFECT_TRAIL_M,  EFFECT_TRAIL_L,  EFFECT_BONUS_STAR,
                                         EFFECT_SPARKLE, EFFECT_APPEAR_1, EFFECT_APPEAR_2, EFFECT_DIGIT};
constexpr int32_t FORMATION_TABLES = 7;
constexpr double BOX_BAND_Y = 200.0;  // clear of every enemy body and box below it
constexpr int32_t BOX_BAND_SPREAD = 20;
constexpr int32_t ATTACK_KINDS_USED = 7;

constexpr const char* EASY_REPLAYS[] = {"stg_00.script", "stg_01.script", "stg_02.script"};
constexpr uint32_t MOMENTS_EVERY = 240;

int32_t pick(int32_t range) { return random_int() % range; }

double around(double centre, int32_t spread) { return centre + pick(2 * spread + 1) - spread; }

template <size_t N>
int32_t pick_of(const int32_t (&choices)[N]) {
    return choices[pick(static_cast<int32_t>(N))];
}

void enter_stage(int32_t run_difficulty, int32_t index) {
    difficulty = run_difficulty;
    stage_index = index;
    player.hearts = HEARTS_MAX;
    score = 0;
    scene = SCENE_GAMEPLAY;
    scene_enter = 0;
    start_stage();
}

// The hold counters as the input layer keeps them: -1 up, 0 on the press, then counting.
void hold_buttons(uint8_t held) {
    for (int32_t b = 0; b < runner::SCRIPT_BUTTONS; ++b) {
        int32_t& hold = buttons[b].hold;
        if (((held >> b) & 1u) == 0) {
            hold = -1;
        } else if (hold < HOLD_CAP) {
            hold += 1;
        }
    }
}

bool read_replay(const std::string& path, runner::Script& script) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    if (file && runner::parse_script(text.str(), script, error)) return true;
    std::printf("%s: %s\n", path.c_str(), file ? error.c_str() : "cannot be read");
    return false;
}

}  // namespace

void start_game() {
    init_platform("Vorlank", 640, 480, 0, 1);
    load_resources();
}

void build_full_load(uint32_t seed, int32_t boxes_among_enemies) {
    seed_random(seed);
    enter_stage(0, 0);
    camera.x = CENTRE_X;
    camera.y = CENTRE_Y;
    camera.view_x = static_cast<int32_t>(CENTRE_X);
    camera.view_y = static_cast<int32_t>(CENTRE_Y);
    player.x = CENTRE_X;
    player.y = CENTRE_Y;
    player.autopilot = 0;
    player.vulnerable = 1;
    wipe_width = 0;  // opened, as 20 frames into the stage: closed, it would hide the whole load

    // Laid out as a stage that has filled its table: a ground row the length of the
    // stage, platforms and blocks above it, most of them far from the view.
    for (int32_t i = 0; i < GROUND_PIECES; ++i) {
        spawn_stage_object(GROUND_TYPE, CENTRE_X + (i - GROUND_PIECES / 2) * GROUND_PITCH, CENTRE_Y + GROUND_DEPTH);
    }
    for (int32_t i = GROUND_PIECES; i < STAGE_OBJECT_SLOTS; ++i) {
        spawn_stage_object(pick_of(OBJECT_TYPES_USED), around(CENTRE_X, STAGE_SPREAD_X), around(CENTRE_Y, SPREAD_Y));
    }
    for (int32_t i = 0; i < ENEMY_SLOTS; ++i) {
        spawn_enemy(pick_of(COLLIDING_TYPES), around(CENTRE_X, SPREAD_X), around(CENTRE_Y, SPREAD_Y),
                    (pick(5) - 2) * 0.5, 0.0, pick(2), 0);
    }
    // The boxes that are not among the enemies fly in a band above them, where every
    // pair is still tested but nothing is hit. The ones among them are spread evenly
    // over the slots.
    for (int32_t i = 0; i < ATTACK_BOX_SLOTS; ++i) {
        const bool among_enemies = boxes_among_enemies > 0 && i % (ATTACK_BOX_SLOTS / boxes_among_enemies) == 0;
        const double y = among_enemies ? around(CENTRE_Y, SPREAD_Y) : around(CENTRE_Y - BOX_BAND_Y, BOX_BAND_SPREAD);
        spawn_attack_box(1 + pick(ATTACK_KINDS_USED), around(CENTRE_X, SPREAD_X), y, pick(2));
    }
    for (int32_t i = 0; i < EFFECT_SLOTS; ++i) {
        spawn_effect(pick_of(EFFECT_KINDS_USED), around(CENTRE_X, SPREAD_X), around(CENTRE_Y, SPREAD_Y), pick(9) * 0.25,
                     pick(9) * 0.25 - 1.0, pick(10), pick(256));
    }
    // Placed behind the camera, so each one has triggered and is spawning.
    for (int32_t i = 0; i < FORMATION_SLOTS; ++i) {
        spawn_formation(1 + i % FORMATION_TABLES, CENTRE_X - 100 - i, CENTRE_Y);
        formations[i].triggered = 1;
    }
}

void play_easy_run(const std::function<void(size_t)>& run_frame) {
    for (const char* name : EASY_REPLAYS) {
        runner::Script script;
        if (!read_replay(std::string(VORLANK_REPLAY_DIR) + "/" + name, script)) continue;
        seed_random(script.seed);
        enter_stage(script.difficulty, script.stage);
        for (int32_t b = 0; b < BUTTON_COUNT; ++b) buttons[b].hold = -1;
        for (size_t frame = 0; frame < script.frames.size(); ++frame) {
            hold_buttons(script.frames[frame]);
            run_frame(frame);
        }
        std::printf("replay %s: %zu frames, stage %s\n", name, script.frames.size(),
                    player.stage_cleared == 1 || scene != SCENE_GAMEPLAY ? "cleared" : "NOT cleared");
    }
}

std::vector<GameSnapshot> typical_moments() {
    std::vector<GameSnapshot> moments;
    const int32_t skip_before = frame_skip;
    frame_skip = 1;  // only the logic: the moments are drawn by the benchmarks
    play_easy_run([&moments](size_t frame) {
        run_scene_frame();
        if (frame % MOMENTS_EVERY == MOMENTS_EVERY / 2 && scene == SCENE_GAMEPLAY) {
            moments.emplace_back();
            save_snapshot(moments.back());
        }
    });
    frame_skip = skip_before;
    return moments;
}

}  // namespace vorlank::bench
