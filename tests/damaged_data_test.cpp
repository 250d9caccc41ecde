// Missing and damaged data: with no data directory, with each data file missing in turn,
// and with each one cut short or replaced by random bytes, the real main loop on the
// headless backend starts, goes through the logo, the title, the menu and into a run,
// and keeps every table in range for a few thousand frames.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/resources.h"
#include "core/run_state.h"
#include "core/save.h"
#include "core/scene.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "shell/dispatch.h"
#include "support/test_support.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/formations.h"
#include "world/stage/script.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

namespace fs = std::filesystem;

constexpr int FRAMES = 3000;
constexpr int KEY_RIGHT = 275, KEY_Z = 122, KEY_X = 120;

using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The lines of what the game said that name data/NAME ("data/NAME: why" or "data/NAME why").
std::vector<std::string> lines_naming(const std::string& said, const std::string& name) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < said.size()) {
        const size_t end = std::min(said.find('\n', start), said.size());
        const std::string line = said.substr(start, end - start);
        const std::string path = "data/" + name;
        for (size_t at = line.find(path); at != std::string::npos; at = line.find(path, at + 1)) {
            const char after = at + path.size() < line.size() ? line[at + path.size()] : '\0';
            if (after == ':' || after == ' ') {
                lines.push_back(line);
                break;
            }
        }
        start = end + 1;
    }
    return lines;
}

size_t line_count(const std::string& said) { return static_cast<size_t>(std::count(said.begin(), said.end(), '\n')); }

// The files the run of run_main_loop reads whatever their bytes: every picture, the icon
// and the first EASY stage. (The headless backend takes any sound or music with bytes.)
bool always_refused_when_damaged(const fs::path& file) {
    const std::string name = file.filename().string();
    for (const TextureManifestRow& row : TEXTURE_MANIFEST)
        if (fs::path(row.path).filename() == name) return true;
    char first_stage[16];
    std::snprintf(first_stage, sizeof first_stage, "stg_%02d", static_cast<int>(stage_number_for(0, 0)));
    return name == "icon.bmp" || name == first_stage;
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What a few thousand frames of the main loop went through.
struct Outcome {
    std::set<int32_t> scenes;
    int gameplay_frames = 0;
    std::string broken;  // the first table found out of range, if any
};

std::string tables_in_range() {
    if (stage_data.event_count < 0 || stage_data.event_count > STAGE_EVENTS) return "stage event count";
    if (stage_data.object_texture_set < 0 || stage_data.object_texture_set > OBJECT_TEXTURE_SET_MAX)
        return "texture set";
    for (int32_t count : stage_data.formation_entry_counts)
        if (count < 0 || count > FORMATION_ENTRIES) return "formation entry count";
    if (script_cursor < 0 || script_cursor > stage_data.event_count) return "script cursor";
    if (enemy_cursor < 0 || enemy_cursor >= ENEMY_SLOTS) return "enemy cursor";
    if (effect_cursor < 0 || effect_cursor >= EFFECT_SLOTS) return "effect cursor";
    if (formation_cursor < 0 || formation_cursor >= FORMATION_SLOTS) return "formation cursor";
    if (stage_object_cursor < 0 || stage_object_cursor >= STAGE_OBJECT_SLOTS) return "stage object cursor";
    for (const Enemy& enemy : enemies)
        if (enemy.type != 0 && !enemy_type_known(enemy.type)) return "enemy type";
    if (player.hearts < 0 || player.hearts > HEARTS_MAX) return "hearts";
    for (const TextureSlot& slot : textures) {
        if (slot.gl_name == 0) continue;
        for (int32_t side : {slot.tex_width, slot.tex_height})
            if (side < MIN_TEXTURE_SIDE || side > MAX_TEXTURE_SIDE || (side & (side - 1)) != 0) return "texture side";
    }
    return {};
}

// The program entry's loop, with a player who keeps pressing jump (through the logo,
// the title and the menu into a run) and then flies right, slashing.
Outcome run_main_loop() {
    test::reset_game_state(5);
    init_platform("Vorlank", 640, 480, 0, 1);
    load_resources();
    Outcome outcome;
    for (int frame = 0; frame < FRAMES && quit_requested != 1; ++frame) {
        const bool playing = scene == SCENE_GAMEPLAY;
        media::headless::set_key(KEY_Z, (frame / 4) % 2 == 0);
        media::headless::set_key(KEY_RIGHT, playing);
        media::headless::set_key(KEY_X, playing && (frame / 3) % 2 == 0);
        update_buttons();
        run_scene_frame();
        pace_frame(1);
        if (poll_quit_events() != 0) quit_requested = 1;
        outcome.scenes.insert(scene);
        if (scene == SCENE_GAMEPLAY) ++outcome.gameplay_frames;
        if (outcome.broken.empty()) outcome.broken = tables_in_range();
    }
    return outcome;
}

class DamagedData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path generated = fs::absolute("data");
        ASSERT_TRUE(fs::is_directory(generated)) << "run from the build directory, after the data is made";
        for (const auto& entry : fs::directory_iterator(generated))
            if (entry.is_regular_file()) originals().push_back(entry.path());
        std::sort(originals().begin(), originals().end());
        ASSERT_FALSE(originals().empty());
        // Read once, here: every case damages these bytes, whatever happens to the
        // directory while the cases run.
        for (const fs::path& file : originals()) {
            contents()[file] = read_bytes(file);
            ASSERT_FALSE(contents()[file].empty()) << file << " is empty or unreadable";
        }
    }
    static std::vector<fs::path>& originals() {
        static std::vector<fs::path> files;
        return files;
    }
    static std::map<fs::path, Bytes>& contents() {
        static std::map<fs::path, Bytes> bytes;
        return bytes;
    }

    void SetUp() override {
        char pattern[] = "/tmp/vorlank-damaged-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }

    // A fresh data directory of links to the real files, with one of them replaced by
    // replacement (or left out when it is null), and no save file.
    void make_data(const fs::path& damaged, const Bytes* replacement) {
        fs::remove_all("data");
        fs::remove(SAVE_PATH);
        fs::create_directory("data");
        for (const fs::path& file : originals()) {
            const fs::path here = fs::path("data") / file.filename();
            if (file != damaged) fs::create_symlink(file, here);
            else if (replacement != nullptr) write_bytes(here, *replacement);
        }
    }

    // Every scene of the way in was reached, nothing went out of range, and the logo wrote
    // the save: the record, whatever size the file had before.
    static void expect_game_went_on(const Outcome& outcome) {
        for (int32_t scene_id : {SCENE_LOGO, SCENE_TITLE, SCENE_GAMEPLAY})
            EXPECT_TRUE(outcome.scenes.count(scene_id)) << "scene " << scene_id << " was never reached";
        EXPECT_GT(outcome.gameplay_frames, FRAMES / 2) << "too little play";
        EXPECT_EQ(outcome.broken, "") << "out of range";
        EXPECT_EQ(fs::file_size(SAVE_PATH), static_cast<uintmax_t>(SAVE_FILE_SIZE)) << "the logo writes the save";
    }

    // The damaged file is named in one line at most, and in exactly one where the run
    // cannot but refuse it; nothing else is said.
    static void expect_said_once(const std::string& said, const fs::path& damaged) {
        const std::vector<std::string> lines = lines_naming(said, damaged.filename().string());
        EXPECT_EQ(lines.size(), always_refused_when_damaged(damaged) ? 1u : line_count(said)) << said;
        EXPECT_LE(lines.size(), 1u) << said;
        EXPECT_EQ(line_count(said), lines.size()) << said;
    }

    // A palette image that could not be read whole leaves its slot empty.
    static void expect_image_slot_empty(const fs::path& damaged) {
        for (const TextureManifestRow& row : TEXTURE_MANIFEST) {
            if (fs::path(row.path).filename() == damaged.filename()) {
                EXPECT_EQ(textures[row.slot].gl_name, 0u) << "slot " << row.slot;
            }
        }
    }

    fs::path dir_, old_cwd_;
};

TEST_F(DamagedData, NoDataDirectoryStillPlays) {
    const Outcome outcome = run_main_loop();
    expect_game_went_on(outcome);
    for (const TextureSlot& slot : textures) EXPECT_EQ(slot.gl_name, 0u);
}

TEST_F(DamagedData, EachFileMissingInTurn) {
    for (const fs::path& file : originals()) {
        SCOPED_TRACE(file.filename().string() + " missing");
        make_data(file, nullptr);
        const Outcome outcome = run_main_loop();
        expect_game_went_on(outcome);
        expect_image_slot_empty(file);
    }
}

// A FIFO where a data file belongs would block the first read of it for good: each kind
// of file is refused at once, in one line, and the game goes on without it.
TEST_F(DamagedData, AFifoInPlaceOfAFileIsRefusedWithAWord) {
    char first_stage[16];
    std::snprintf(first_stage, sizeof first_stage, "stg_%02d", static_cast<int>(stage_number_for(0, 0)));
    for (const std::string& name :
         std::vector<std::string>{"img_font0", "0.wav", "bgm4.ogg", "icon.bmp", first_stage}) {
        SCOPED_TRACE(name);
        const auto file = std::find_if(originals().begin(), originals().end(),
                                       [&](const fs::path& p) { return p.filename() == name; });
        ASSERT_NE(file, originals().end());
        make_data(*file, nullptr);
        ASSERT_EQ(::mkfifo(("data/" + name).c_str(), 0644), 0);
        alarm(120);  // a read that blocks must fail the test, not hang it
        testing::internal::CaptureStderr();
        const Outcome outcome = run_main_loop();
        const std::string said = testing::internal::GetCapturedStderr();
        alarm(0);
        const std::vector<std::string> lines = lines_naming(said, name);
        ASSERT_EQ(lines.size(), 1u) << said;
        EXPECT_NE(lines[0].find("not a regular file"), std::string::npos) << lines[0];
        EXPECT_EQ(line_count(said), 1u) << said;
        expect_game_went_on(outcome);
        expect_image_slot_empty(*file);
    }
}

TEST_F(DamagedData, EachFileCutShort) {
    for (const fs::path& file : originals()) {
        const Bytes& whole = contents()[file];
        // Half the file, and a cut inside the first header of every format.
        for (size_t keep : {whole.size() / 2, std::min<size_t>(whole.size() - 1, 10)}) {
            SCOPED_TRACE(file.filename().string() + " cut to " + std::to_string(keep) + " bytes");
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
            make_data(file, &cut);
            testing::internal::CaptureStderr();
            const Outcome outcome = run_main_loop();
            expect_said_once(testing::internal::GetCapturedStderr(), file);
            expect_game_went_on(outcome);
            expect_image_slot_empty(file);
        }
    }
}

TEST_F(DamagedData, EachFileReplacedByRandomBytes) {
    std::mt19937 random(424242);
    for (const fs::path& file : originals()) {
        SCOPED_TRACE(file.filename().string() + " random");
        Bytes noise(fs::file_size(file));
        for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
        make_data(file, &noise);
        testing::internal::CaptureStderr();
        const Outcome outcome = run_main_loop();
        expect_said_once(testing::internal::GetCapturedStderr(), file);
        expect_game_went_on(outcome);
    }
}

// Keeping the old bytes of a header and a stage while the rest is noise: the counts are
// what a modder's typo would give, and the loader must refuse the file, not index by it.
TEST_F(DamagedData, StageWithWildCountsIsRefused) {
    const auto stage = std::find_if(originals().begin(), originals().end(),
                                    [](const fs::path& p) { return p.filename() == "stg_00"; });
    ASSERT_NE(stage, originals().end());
    const Bytes& whole = contents()[*stage];
    ASSERT_EQ(whole.size(), static_cast<size_t>(STAGE_FILE_SIZE));
    struct Case {
        const char* what;
        int32_t offset, value;
    };
    const Case cases[] = {
        {"event count past the table", 16, STAGE_EVENTS + 1},
        {"negative event count", 16, -1},
        {"texture set past the sheets", 0, OBJECT_TEXTURE_SET_MAX + 1},
        {"entry count past the table", STAGE_OFFSET_ENTRY_COUNTS + 4, FORMATION_ENTRIES + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = whole;
        for (int b = 0; b < 4; ++b) bad[c.offset + b] = static_cast<uint8_t>(static_cast<uint32_t>(c.value) >> (8 * b));
        make_data(*stage, &bad);
        const Outcome outcome = run_main_loop();
        expect_game_went_on(outcome);
        EXPECT_EQ(stage_data.event_count, 0) << "the refused stage must not have been loaded";
    }
}

TEST_F(DamagedData, DamagedSaveFileGivesAPlayableGame) {
    Bytes noise(SAVE_FILE_SIZE);
    std::mt19937 random(77);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    const Bytes cases[] = {Bytes{}, Bytes(7, 0xFF), Bytes(SAVE_FILE_SIZE + 500, 0x80), noise};
    for (const Bytes& save : cases) {
        SCOPED_TRACE("save of " + std::to_string(save.size()) + " bytes");
        make_data({}, nullptr);
        write_bytes(SAVE_PATH, save);
        const Outcome outcome = run_main_loop();
        expect_game_went_on(outcome);
    }
    // A directory where the save should be: nothing can be read or written, play goes on.
    make_data({}, nullptr);
    fs::create_directory(SAVE_PATH);
    const Outcome outcome = run_main_loop();
    for (int32_t scene_id : {SCENE_LOGO, SCENE_TITLE, SCENE_GAMEPLAY}) EXPECT_TRUE(outcome.scenes.count(scene_id));
    EXPECT_EQ(outcome.broken, "");
    EXPECT_TRUE(fs::is_directory(SAVE_PATH));
}

}  // namespace
}  // namespace vorlank
