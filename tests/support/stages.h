// The stage sources, and compiling text inside a test, for the tests of the stage tools.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stagefmt/stage_text.h"

namespace vorlank::test {

inline const std::filesystem::path STAGE_SOURCES =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets" / "stages";
inline constexpr int32_t STAGE_NUMBERS[] = {0, 1, 2, 10, 11, 12, 20, 21, 22};

// The file's bytes as a string; empty when it cannot be opened.
inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline std::string stage_name(int32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "stg_%02d", number);
    return name;
}

inline std::vector<uint8_t> bytes_of(const StageData& data) {
    std::vector<uint8_t> bytes(STAGE_FILE_SIZE);
    encode_stage(data, bytes.data());
    return bytes;
}

// Compiles or fails the test with the compiler's messages. Every call fills the same
// stage: copy it to keep two.
inline CompiledStage& compiled(const std::string& text, const std::string& file = "t.stage") {
    static CompiledStage stage;
    std::vector<std::string> errors;
    const bool ok = compile_stage_text(text, file, stage, errors);
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    EXPECT_TRUE(ok) << all;
    return stage;
}

inline std::vector<std::string> compile_errors(const std::string& text) {
    static CompiledStage stage;
    std::vector<std::string> errors;
    EXPECT_FALSE(compile_stage_text(text, "t.stage", stage, errors));
    return errors;
}

inline std::vector<uint8_t> round_trip(const StageData& data) {
    const std::string text = decompile_stage(data);
    return bytes_of(compiled(text, "decompiled.stage").data);
}

// A small stage that passes: ground under the start, a left limit, the goal at x 1000.
inline const std::string PASSING_STAGE = R"(sheet 0
background 0
music 1
time 100
shape 1 ground 64 32 ground
limit set left now 0 0
object ground 64 224
object ground 192 224
pan goal right 1000 136
)";
inline constexpr int32_t PASSING_LINES = 9;

}  // namespace vorlank::test
