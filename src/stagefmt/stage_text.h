// The stage source format (assets/stages/*.stage): a readable text that compiles to the
// binary stage image and back, and the checker that judges a stage playable.
// Used by the tools and the fuzzers; the game itself reads only the binary image. Read in
// stage_text_read.cpp, written in stage_text_write.cpp, checked in stage_check.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "world/stage/stage_file.h"

namespace vorlank {

// The named rectangles of the stage-object sheets (every sheet uses the same layout).
struct SheetPiece {
    const char* name;
    int16_t u, v, w, h;
};
inline constexpr SheetPiece SHEET_PIECES[] = {
    {"ground", 0, 0, 128, 64},     {"fill", 128, 0, 128, 64},        {"wall", 0, 64, 32, 128},
    {"pillar", 32, 64, 16, 128},   {"platform", 48, 64, 64, 16},     {"platform_long", 112, 64, 128, 16},
    {"block16", 240, 64, 16, 16},  {"platform24", 48, 80, 96, 24},   {"block24", 144, 80, 24, 24},
    {"block48", 168, 80, 48, 48},  {"block32", 216, 80, 32, 32},     {"bridge", 48, 104, 96, 16},
    {"ceiling", 48, 128, 128, 32}, {"girder", 176, 128, 80, 16},     {"step", 48, 160, 64, 32},
    {"slab", 112, 160, 64, 32},    {"ground_wide", 0, 192, 256, 64},
};
constexpr int32_t SHEET_SIDE = 256;

// Sheets 1 and 3 hold a second family of the same pieces in the same layout, one sheet
// side further down, so that two places can share a sheet without sharing its tiles. Its
// pieces are named with "/2": "ground/2".
constexpr int16_t SECOND_FAMILY_V = 256;
inline constexpr int32_t OBJECT_SHEET_HEIGHTS[] = {256, 512, 256, 512, 256, 256, 256};

// The rectangle of a piece name of either family; false for a name that is none.
bool find_sheet_piece(const std::string& name, SheetPiece& piece);
// The piece name of a sprite rectangle ("ground", "ground/2"), or "" when it is none.
std::string sheet_piece_name(int16_t u, int16_t v, int16_t w, int16_t h);

// A compiled stage together with where each event came from, for the checker's messages.
struct CompiledStage {
    StageData data;
    std::vector<int32_t> event_lines;   // source line of events[i]; 0 when unknown
    std::vector<int32_t> table_lines;   // source line of each formation table; 0 when unknown
    bool shape_defined[OBJECT_SHAPES];  // named by a shape line (or non-zero in a binary)
};

// Compiles stage source text. On failure returns false with one message per problem,
// each "file:line: problem".
bool compile_stage_text(const std::string& text, const std::string& file, CompiledStage& out,
                        std::vector<std::string>& errors);

// Writes a stage image as source text that compiles back to the same bytes.
std::string decompile_stage(const StageData& data);

// Fills event_lines with zeros and shape_defined from the image's non-zero shapes.
void describe_binary_stage(const StageData& data, CompiledStage& out);

// Problems that make a stage unplayable or unfair; empty when it passes. Each message is
// "file:line: event N (x X): problem" or "file: problem" for stage-wide ones.
std::vector<std::string> check_stage(const CompiledStage& stage, const std::string& file);

// What players hit, in the same form: a sprite that pops in inside the view, an enemy
// spawning inside a solid object, overlapping sprites that show a seam, a formation
// entry that can fade in next to the player, auto-scroll that keeps the player waiting.
// Kept apart from check_stage so that a build can report them as warnings.
std::vector<std::string> check_stage_play(const CompiledStage& stage, const std::string& file);

const char* enemy_type_name(int32_t type);  // the row's name; nullptr for a type without one

// The text with every byte outside printable ASCII but the newline written as \xNN, so
// that a message quoting a damaged source cannot drive the terminal it is printed on.
std::string printable(const std::string& text);

}  // namespace vorlank
