// The nine stages: each compiles to its data file, each run offers what its difficulty
// asks, and each stage is a place of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../tools/artgen/sheet_table.h"
#include "stagefmt/stage_text.h"
#include "support/stages.h"

namespace vorlank {
namespace {

using test::bytes_of;
using test::compiled;
using test::read_text;
using test::round_trip;
using test::stage_name;
using test::STAGE_NUMBERS;
using test::STAGE_SOURCES;

TEST(StageSourcesTest, EveryStageCompilesToItsDataFileAndRoundTrips) {
    for (int32_t number : STAGE_NUMBERS) {
        const std::string name = stage_name(number);
        const CompiledStage& s = compiled(read_text(STAGE_SOURCES / (name + ".stage")), name + ".stage");
        const std::vector<uint8_t> bytes = bytes_of(s.data);
        const std::string built = read_text("data/" + name);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), built) << name;
        EXPECT_EQ(round_trip(s.data), bytes) << name;
    }
}

// What a run of each difficulty must offer: gathered from the three compiled stages.
struct RunContent {
    std::set<int32_t> enemy_types;
    std::set<int32_t> backgrounds, sheets;
    int32_t total_time = 0;
    int32_t spawns = 0;
};

RunContent run_content(int32_t difficulty) {
    RunContent run;
    for (int32_t index = 0; index < 3; ++index) {
        const std::string name = stage_name(10 * difficulty + index);
        const CompiledStage& s = compiled(read_text(STAGE_SOURCES / (name + ".stage")), name + ".stage");
        const StageData& d = s.data;
        // Piece 4 belongs to the title and the results.
        EXPECT_TRUE(d.music_number >= 1 && d.music_number != 4) << name;
        run.backgrounds.insert(d.background_style);
        run.sheets.insert(d.object_texture_set);
        run.total_time += d.time_limit;
        // The view the stage starts with: the limits set at x 0.
        int32_t start_top = 0, start_bottom = 256;
        for (int32_t i = 0; i < d.event_count && d.events[i].x == 0; ++i) {
            const StageEvent& e = d.events[i];
            if (e.kind == EVENT_SCROLL_LIMIT && e.param == 2) start_top = e.y;
            if (e.kind == EVENT_SCROLL_LIMIT && e.param == 3) start_bottom = e.y;
        }
        bool ground_at_start = false;
        int32_t goal_x = -1;
        for (int32_t i = 0; i < d.event_count; ++i) {
            const StageEvent& e = d.events[i];
            if (e.kind == EVENT_ENEMY) {
                run.enemy_types.insert(e.param);
                ++run.spawns;
            }
            if (e.kind == EVENT_CAMERA_PAN && e.param == 21) goal_x = e.x;
            if (e.kind == EVENT_OBJECT) {
                const ObjectShape& shape = d.object_shapes[e.param / 8];
                const int32_t top = e.y - shape.half_height;
                ground_at_start |=
                    std::abs(e.x - 160) < shape.half_width && top > start_top + 120 && top < start_bottom;
            }
            if (e.kind != EVENT_FORMATION) continue;
            const int32_t t = e.param;
            for (int32_t k = 0; k < d.formation_entry_counts[t]; ++k)
                run.enemy_types.insert(d.formation_entries[t][k].enemy_type);
            run.spawns += d.formation_quotas[t];
        }
        EXPECT_TRUE(ground_at_start) << name << ": the player lands on nothing at x 160";
        EXPECT_GE(goal_x, 3000) << name;
        EXPECT_TRUE(check_stage(s, name).empty()) << name;
    }
    return run;
}

TEST(StageSourcesTest, EachRunOffersEveryEnemyAndHarderRunsAskMore) {
    RunContent runs[3];
    for (int32_t difficulty = 0; difficulty < 3; ++difficulty) {
        runs[difficulty] = run_content(difficulty);
        const RunContent& run = runs[difficulty];
        EXPECT_EQ(run.enemy_types, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << difficulty;
        EXPECT_GE(run.backgrounds.size(), 2u) << difficulty;
        EXPECT_EQ(run.sheets.size(), 3u) << difficulty;
    }
    for (int32_t difficulty = 1; difficulty < 3; ++difficulty) {
        EXPECT_LT(runs[difficulty].total_time, runs[difficulty - 1].total_time) << difficulty;
        EXPECT_GT(runs[difficulty].spawns, runs[difficulty - 1].spawns) << difficulty;
    }
}

// Each stage is a place of its own: no formation table and no 512-px stretch of objects is
// copied from another. A floor of plain ground and fill pieces is the same tile in every
// stage, so a stretch of nothing else does not count as a copy.
struct PlacedObject {
    int32_t x, y;
    ObjectShape shape;
    int32_t anchor;
    bool operator<(const PlacedObject& o) const {
        return std::tie(x, y, shape.sprite_u, shape.sprite_v, shape.half_width, shape.half_height, anchor) <
               std::tie(o.x, o.y, o.shape.sprite_u, o.shape.sprite_v, o.shape.half_width, o.shape.half_height,
                        o.anchor);
    }
};

bool plain_floor(const ObjectShape& shape) {
    const std::string name = sheet_piece_name(shape.sprite_u, shape.sprite_v, shape.sprite_w, shape.sprite_h);
    return name == "ground" || name == "fill" || name == "ground/2" || name == "fill/2";
}

// Every window of 512 px within the stage that starts at an object and holds something
// besides plain floor, with its objects placed relative to the first one.
std::set<std::vector<PlacedObject>> stretches(const StageData& d) {
    std::vector<PlacedObject> objects;
    for (int32_t i = 0; i < d.event_count; ++i) {
        const StageEvent& e = d.events[i];
        if (e.kind == EVENT_OBJECT && e.param > 0)
            objects.push_back({e.x, e.y, d.object_shapes[e.param / 8], d.object_anchors[e.param]});
    }
    std::sort(objects.begin(), objects.end());
    std::set<std::vector<PlacedObject>> found;
    if (objects.empty()) return found;
    const int32_t end =
        std::max_element(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.x < b.x; })->x;
    for (const PlacedObject& first : objects) {
        if (first.x + 512 > end) break;  // past the stage's end: the closing wall alone is no stretch
        std::vector<PlacedObject> window;
        bool more_than_floor = false;
        for (const PlacedObject& o : objects) {
            if (o.x < first.x || o.x >= first.x + 512) continue;
            PlacedObject moved = o;
            moved.x -= first.x;
            moved.y -= first.y;
            window.push_back(moved);
            more_than_floor |= !plain_floor(o.shape);
        }
        if (more_than_floor && window.size() >= 2) found.insert(window);
    }
    return found;
}

std::set<std::vector<int16_t>> tables(const StageData& d) {
    std::set<std::vector<int16_t>> found;
    for (int32_t t = 1; t < FORMATION_TABLES; ++t) {
        if (d.formation_entry_counts[t] <= 0) continue;
        std::vector<int16_t> table{static_cast<int16_t>(d.formation_quotas[t]),
                                   static_cast<int16_t>(d.formation_pars[t])};
        for (int32_t k = 0; k < d.formation_entry_counts[t] && k < FORMATION_ENTRIES; ++k) {
            const FormationEntry& e = d.formation_entries[t][k];
            table.insert(table.end(), {e.delay, e.enemy_type, e.cell_x, e.cell_y, e.flags});
        }
        found.insert(table);
    }
    return found;
}

TEST(StageSourcesTest, NoStageCopiesATableOrAStretchOfAnother) {
    struct Place {
        std::string name;
        std::set<std::vector<PlacedObject>> stretches;
        std::set<std::vector<int16_t>> tables;
    };
    std::vector<Place> places;
    for (int32_t number : STAGE_NUMBERS) {
        const std::string name = stage_name(number);
        const StageData& d = compiled(read_text(STAGE_SOURCES / (name + ".stage")), name + ".stage").data;
        places.push_back({name, stretches(d), tables(d)});
    }
    for (size_t a = 0; a < places.size(); ++a) {
        for (size_t b = a + 1; b < places.size(); ++b) {
            int32_t shared_stretches = 0, shared_tables = 0;
            for (const auto& s : places[a].stretches) shared_stretches += places[b].stretches.count(s);
            for (const auto& t : places[a].tables) shared_tables += places[b].tables.count(t);
            EXPECT_EQ(shared_stretches, 0) << places[a].name << " and " << places[b].name << " share stretches";
            EXPECT_EQ(shared_tables, 0) << places[a].name << " and " << places[b].name << " share tables";
        }
    }
}

// The compiler's piece names and the checker's sheet sizes are the picture table's: a
// piece the table moved or a family it lacks would draw the wrong tiles in the game.
TEST(StageSourcesTest, PieceNamesAndSheetSizesAreThoseOfThePictureTable) {
    art::ArtTable table;
    std::string error;
    ASSERT_TRUE(art::read_art_table((STAGE_SOURCES.parent_path() / "art" / "sheets.txt").string(), table, error))
        << error;
    for (int32_t n = 0; n < static_cast<int32_t>(std::size(OBJECT_SHEET_HEIGHTS)); ++n) {
        const art::ArtSheet* sheet = table.find("img_object" + std::to_string(n));
        ASSERT_NE(sheet, nullptr) << n;
        EXPECT_EQ(sheet->width, SHEET_SIDE) << sheet->file;
        EXPECT_EQ(sheet->height, OBJECT_SHEET_HEIGHTS[n]) << sheet->file;
        for (const SheetPiece& p : SHEET_PIECES)
            for (const std::string suffix : {"", "/2"}) {
                const std::string name = p.name + suffix;
                SheetPiece piece{};
                ASSERT_TRUE(find_sheet_piece(name, piece)) << name;
                const art::ArtRect* r = sheet->find(name);
                if (piece.v + piece.h > OBJECT_SHEET_HEIGHTS[n]) {
                    EXPECT_EQ(r, nullptr) << sheet->file << " " << name;
                    continue;
                }
                ASSERT_NE(r, nullptr) << sheet->file << " " << name;
                EXPECT_EQ(std::tie(r->u, r->v, r->w, r->h),
                          std::make_tuple(int(piece.u), int(piece.v), int(piece.w), int(piece.h)))
                    << sheet->file << " " << name;
            }
    }
}

// Each stage looks and sounds like a place of its own: no two share their tile family
// (the sheet and, on the sheets that hold two, the family their pieces come from), their
// backdrop and their music all at once; two on one sheet have at most a third of their
// piece rectangles in common; and no two play the same music.
TEST(StageSourcesTest, EveryStageHasALookAndATuneOfItsOwn) {
    struct Look {
        std::string name;
        int32_t sheet, family, backdrop, music;
        std::set<std::tuple<int16_t, int16_t, int16_t, int16_t>> rectangles;
    };
    std::vector<Look> looks;
    for (int32_t number : STAGE_NUMBERS) {
        const std::string name = stage_name(number);
        const StageData& d = compiled(read_text(STAGE_SOURCES / (name + ".stage")), name + ".stage").data;
        Look look{name, d.object_texture_set, 0, d.background_style, d.music_number, {}};
        int32_t placed = 0, second = 0;
        for (int32_t i = 0; i < d.event_count; ++i) {
            const StageEvent& e = d.events[i];
            if (e.kind != EVENT_OBJECT || e.param <= 0) continue;
            const ObjectShape& shape = d.object_shapes[e.param / 8];
            look.rectangles.insert({shape.sprite_u, shape.sprite_v, shape.sprite_w, shape.sprite_h});
            ++placed;
            second += shape.sprite_v >= SECOND_FAMILY_V;
        }
        look.family = 2 * second > placed ? 2 : 1;
        looks.push_back(look);
    }
    for (size_t a = 0; a < looks.size(); ++a)
        for (size_t b = a + 1; b < looks.size(); ++b) {
            const Look &x = looks[a], &y = looks[b];
            const std::string pair = x.name + " and " + y.name;
            EXPECT_NE(x.music, y.music) << pair << " play the same music";
            EXPECT_FALSE(x.sheet == y.sheet && x.family == y.family && x.backdrop == y.backdrop && x.music == y.music)
                << pair << " look and sound the same";
            if (x.sheet != y.sheet) continue;
            size_t common = 0;
            for (const auto& r : x.rectangles) common += y.rectangles.count(r);
            EXPECT_LE(3 * common, std::min(x.rectangles.size(), y.rectangles.size()))
                << pair << " share sheet " << x.sheet << " and " << common << " of its rectangles";
        }
}

}  // namespace
}  // namespace vorlank
