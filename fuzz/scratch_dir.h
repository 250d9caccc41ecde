// A private working directory for a fuzz target that reads its input from a file the way
// the game does. It lives under TMPDIR, which the fuzzing script points into the build
// tree, and is removed at a normal exit.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vorlank::fuzz {

inline std::string& scratch_dir() {
    static std::string dir;
    return dir;
}

inline void enter_scratch_dir(const char* target) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("vorlank-fuzz-" + std::string(target) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) abort();
    scratch_dir() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_dir(), ignored);
    });
}

}  // namespace vorlank::fuzz
