// vorlank-stagec: compiles stage sources, decompiles stage files and checks both.
//   vorlank-stagec compile IN.stage OUT      text to binary
//   vorlank-stagec build [--play-rules-as-warnings] IN.stage OUT
//                                            check, then compile (what the build runs);
//                                            the option lets the play rules only warn
//   vorlank-stagec decompile IN OUT.stage    binary to text
//   vorlank-stagec check FILE                a .stage source, or else a binary stage file
//   vorlank-stagec report FILE...            what each stage holds: length, ground, pits,
//                                            set pieces, enemies, auto-scroll time
// Problems go to stderr as "file:line: problem"; the exit status is 1 on any problem.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "stagefmt/stage_survey.h"
#include "stagefmt/stage_text.h"

namespace {

using namespace vorlank;

// Binary mode keeps the bytes unchanged, which both .stage text and stage images rely on. An open
// failure is printed here, so callers only pass the false on.
bool read_file(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << printable(path) << ": cannot be read\n";
        return false;
    }
    // An empty file still counts as read: inserting nothing sets the failbit of all, not of in,
    // and bytes becomes an empty string for the parser or image check to judge.
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return true;
}

bool write_file(const std::string& path, const void* bytes, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    // Closing before the test matters, because buffered bytes may only reach the disk here. A
    // failed open or write also leaves its failbit set, so the one test below covers all three.
    out.close();
    if (!out) {
        std::cerr << printable(path) << ": cannot be written\n";
        return false;
    }
    return true;
}

// Prints and judges in one step: true means there was nothing to print, which main turns into exit
// status 0.
bool report(const std::vector<std::string>& problems) {
    for (const std::string& p : problems) std::cerr << printable(p) << "\n";
    return problems.empty();
}

// The verdict comes from the error list, so a single collected error makes the compile fail, after
// all of them have been printed.
bool compile_file(const std::string& path, CompiledStage& stage) {
    std::string text;
    if (!read_file(path, text)) return false;
    std::vector<std::string> errors;
    compile_stage_text(text, path, stage, errors);
    return report(errors);
}

bool load_binary(const std::string& path, CompiledStage& stage) {
    std::string bytes;
    if (!read_file(path, bytes)) return false;
    static StageData data;
    const auto* image = reinterpret_cast<const uint8_t*>(bytes.data());
    char why[STAGE_PROBLEM_SIZE];
    // True means the image was refused and why holds the reason. decode_stage runs only on an
    // image that passed this test.
    if (stage_image_problem(image, bytes.size(), why, sizeof why)) {
        std::cerr << printable(path) << ": not a stage file: " << why << "\n";
        return false;
    }
    decode_stage(image, bytes.size(), data);
    // Puts a binary stage into the same CompiledStage form as a compiled source, so the checks and
    // the report take either kind.
    describe_binary_stage(data, stage);
    return true;
}

// The output is STAGE_FILE_SIZE bytes long however little the stage holds.
bool write_stage(const CompiledStage& stage, const std::string& path) {
    static uint8_t bytes[STAGE_FILE_SIZE];
    encode_stage(stage.data, bytes);
    return write_file(path, bytes, sizeof bytes);
}

bool ends_with(const std::string& s, const std::string& tail) {
    // The length test must come first: the subtraction is unsigned and would wrap for a path
    // shorter than the tail. For "a.stage" the comparison starts at 7 - 6 = 1.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

constexpr const char* PLAY_WARNINGS = "--play-rules-as-warnings";

int usage() {
    std::cerr << "usage: vorlank-stagec compile IN.stage OUT\n"
                 "       vorlank-stagec build [--play-rules-as-warnings] IN.stage OUT\n"
                 "       vorlank-stagec decompile IN OUT.stage\n"
                 "       vorlank-stagec check FILE\n"
                 "       vorlank-stagec report FILE...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    static CompiledStage stage;
    if (command == "compile" || command == "build") {
        // The flag also serves as 0 or 1 in the argument positions. "build a.stage out" has argc 4
        // and reads argv[2] and argv[3]; with the option argc is 5 and both move up by one. Five
        // arguments without the option fail the count below.
        const bool play_warnings = command == "build" && argc == 5 && std::string(argv[2]) == PLAY_WARNINGS;
        if (argc != 4 + play_warnings) return usage();
        const std::string in = argv[2 + play_warnings], out = argv[3 + play_warnings];
        if (!compile_file(in, stage)) return 1;
        if (command == "build") {
            // Both lists are joined before reporting, so one run shows every problem. Nothing is
            // written until they pass, which leaves an existing OUT untouched by a refused build.
            std::vector<std::string> problems = check_stage(stage, in);
            const std::vector<std::string> play = check_stage_play(stage, in);
            if (play_warnings)
                for (const std::string& p : play) std::cerr << "warning: " << p << "\n";
            else problems.insert(problems.end(), play.begin(), play.end());
            if (!report(problems)) return 1;
        }
        return write_stage(stage, out) ? 0 : 1;
    }
    if (command == "decompile") {
        if (argc != 4) return usage();
        if (!load_binary(argv[2], stage)) return 1;
        const std::string text = decompile_stage(stage.data);
        return write_file(argv[3], text.data(), text.size()) ? 0 : 1;
    }
    if (command == "report") {
        // A file that fails to load does not stop the loop; the others are still reported and the
        // exit status becomes 1.
        bool all_read = true;
        for (int i = 2; i < argc; ++i) {
            const std::string path = argv[i];
            const bool loaded = ends_with(path, ".stage") ? compile_file(path, stage) : load_binary(path, stage);
            // Flushing keeps each report ahead of the next file's error messages when stdout and
            // stderr share a destination.
            if (loaded) std::cout << printable(stage_report(stage, path)) << std::flush;
            all_read &= loaded;
        }
        return all_read ? 0 : 1;
    }
    if (command == "check") {
        if (argc != 3) return usage();
        const std::string path = argv[2];
        const bool loaded = ends_with(path, ".stage") ? compile_file(path, stage) : load_binary(path, stage);
        if (!loaded) return 1;
        // Play rules count as full problems here; only build can lower them to warnings.
        std::vector<std::string> problems = check_stage(stage, path);
        const std::vector<std::string> play = check_stage_play(stage, path);
        problems.insert(problems.end(), play.begin(), play.end());
        return report(problems) ? 0 : 1;
    }
    return usage();
}
