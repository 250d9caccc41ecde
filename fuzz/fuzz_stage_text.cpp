// The stage compiler: any text compiles or fails with messages; what compiles must
// pass through the checker and round-trip through the decompiler byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stagefmt/stage_survey.h"
#include "stagefmt/stage_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static vorlank::CompiledStage stage;
    std::vector<std::string> errors;
    if (!vorlank::compile_stage_text(text, "fuzz.stage", stage, errors)) {
        if (errors.empty()) abort();  // a failure always says why
        return 0;
    }
    (void)vorlank::check_stage(stage, "fuzz.stage");
    (void)vorlank::check_stage_play(stage, "fuzz.stage");
    (void)vorlank::stage_report(stage, "fuzz.stage");
    static uint8_t first[vorlank::STAGE_FILE_SIZE];
    static uint8_t second[vorlank::STAGE_FILE_SIZE];
    vorlank::encode_stage(stage.data, first);
    static vorlank::CompiledStage again;
    errors.clear();
    if (!vorlank::compile_stage_text(vorlank::decompile_stage(stage.data), "again.stage", again, errors)) abort();
    vorlank::encode_stage(again.data, second);
    if (std::memcmp(first, second, sizeof first) != 0) abort();
    return 0;
}
