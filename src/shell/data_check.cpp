// The start-up check of data/: one line for the player naming what is missing and where.
#include "shell/data_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/resources.h"
#include "core/run_state.h"
#include "platform/data_file.h"
#include "world/stage/stage_file.h"

namespace vorlank {

namespace {

constexpr const char* DATA_DIRECTORY = "data";
constexpr const char* DATA_PREFIX = "data/";
constexpr const char* MENU_MUSIC = "data/bgm4.ogg";
constexpr const char* WINDOW_ICON = "data/icon.bmp";
constexpr int32_t DIFFICULTIES = 3;
constexpr int32_t STAGES_PER_RUN = 3;
constexpr size_t NAMES_SHOWN = 5;  // a longer list is cut short, to keep it one line

// The music a stage file names, as data/bgmN.ogg; empty for a file that cannot be read
// as a stage (whose own trouble is another matter).
std::string stage_music(const std::string& stage_path) {
    static StageData scratch;  // large: kept out of the stack
    DataProblem problem;
    std::FILE* file = open_data_file(stage_path.c_str(), problem);
    if (file == nullptr) return std::string();
    std::vector<uint8_t> bytes(STAGE_FILE_SIZE);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (!decode_stage(bytes.data(), got, scratch)) return std::string();
    return "data/bgm" + std::to_string(scratch.music_number) + ".ogg";
}

// Every file under data/ that start-up and the runs read, as data/NAME: the manifest,
// the menu's music, the window icon, the nine stages and the music each stage names.
// `directory` is where the stage files are read from for their music.
std::vector<std::string> expected_data_files(const std::string& directory) {
    std::vector<std::string> files;
    for (const TextureManifestRow& row : TEXTURE_MANIFEST) files.emplace_back(row.path);
    for (int32_t sound = 0; sound < SOUND_FILES; ++sound) files.push_back("data/" + std::to_string(sound) + ".wav");
    files.emplace_back(MENU_MUSIC);
    files.emplace_back(WINDOW_ICON);
    std::vector<std::string> music;
    for (int32_t d = 0; d < DIFFICULTIES; ++d) {
        for (int32_t i = 0; i < STAGES_PER_RUN; ++i) {
            char path[32];
            std::snprintf(path, sizeof path, "data/stg_%02d", static_cast<int>(stage_number_for(d, i)));
            files.emplace_back(path);
            const std::string named = stage_music(directory + "/" + path);
            if (!named.empty()) music.push_back(named);
        }
    }
    for (const std::string& named : music) {
        if (std::find(files.begin(), files.end(), named) == files.end()) files.push_back(named);
    }
    return files;
}

// A file that is there but cannot be used (not a regular file, unreadable, damaged) is
// named by its loader, with the reason, rather than here.
bool file_present(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string missing_data_line(const std::string& directory, const std::string& shown_directory) {
    const std::string data = directory + "/" + DATA_DIRECTORY;
    const std::string shown = shown_directory + "/" + DATA_DIRECTORY;
    const std::string consequence = ": the game runs without its pictures, sounds and stages";
    struct stat info {};
    if (stat(data.c_str(), &info) != 0) {
        const int error = errno;
        struct stat link {};
        if (lstat(data.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            char target[4096];
            const ssize_t length = readlink(data.c_str(), target, sizeof target - 1);
            target[length > 0 ? length : 0] = '\0';
            return "vorlank: " + shown + " links to " + target + ", which is missing (is the game still installed?)" +
                   consequence;
        }
        if (error == ENOENT) return "vorlank: there is no data directory in " + shown_directory + consequence;
        return "vorlank: " + shown + " cannot be read (" + std::strerror(error) + ")" + consequence;
    }
    if (!S_ISDIR(info.st_mode)) return "vorlank: " + shown + " is not a directory" + consequence;
    const std::vector<std::string> files = expected_data_files(directory);
    std::vector<std::string> missing;
    for (const std::string& file : files) {
        if (!file_present(directory + "/" + file)) missing.push_back(file.substr(std::strlen(DATA_PREFIX)));
    }
    if (missing.empty()) return std::string();
    if (missing.size() == files.size()) {
        return "vorlank: " + shown + " has none of the game's " + std::to_string(files.size()) + " files" + consequence;
    }
    std::string names;
    for (size_t k = 0; k < missing.size() && k < NAMES_SHOWN; ++k) names += (k > 0 ? ", " : "") + missing[k];
    if (missing.size() > NAMES_SHOWN) names += " and " + std::to_string(missing.size() - NAMES_SHOWN) + " others";
    return "vorlank: " + shown + " lacks " + std::to_string(missing.size()) + " of the game's " +
           std::to_string(files.size()) + " files (" + names + "); the game runs without them";
}

}  // namespace vorlank
