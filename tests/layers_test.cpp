// The folders under src/ are layers: an include between two of them must point down.
// The order below is the one docs/ARCHITECTURE.md draws; change both together.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first. Folders of one rank may not include each other: stagefmt (the modders'
// stage text format, which the game never links) sits beside play, not above it.
const std::map<std::string, int> LAYER_RANK = {
    {"platform", 0}, {"core", 1}, {"world", 2}, {"play", 3}, {"stagefmt", 3}, {"screens", 4}, {"shell", 5},
};

struct Include {
    std::string file;  // relative to src/
    int line;
    std::string target;  // as written, relative to src/
};

std::string top_folder(const std::string& path) { return path.substr(0, path.find('/')); }

// Every quoted include that names a path under another top-level folder of src/.
std::vector<Include> includes_under(const fs::path& src) {
    const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            std::smatch match;
            if (!std::regex_search(text, match, quoted)) continue;
            const std::string target = match[1];
            if (target.find('/') == std::string::npos) continue;  // a sibling file
            found.push_back({fs::relative(entry.path(), src).generic_string(), number, target});
        }
    }
    return found;
}

// What goes wrong, or "" when the include is allowed.
std::string violation(const Include& inc) {
    const std::string from = top_folder(inc.file), to = top_folder(inc.target);
    if (!LAYER_RANK.count(from)) return "folder src/" + from + " has no place in the layer order";
    if (!LAYER_RANK.count(to)) return "includes \"" + inc.target + "\", outside every layer";
    if (from == to) return "";
    if (LAYER_RANK.at(to) < LAYER_RANK.at(from)) return "";
    return "src/" + from + " may not include src/" + to + " (\"" + inc.target + "\"), which is not below it";
}

TEST(LayersTest, EveryIncludeBetweenFoldersPointsDown) {
    const fs::path src = fs::path(VORLANK_SOURCE_DIR) / "src";
    const std::vector<Include> found = includes_under(src);
    ASSERT_FALSE(found.empty()) << "no includes read under " << src;
    std::ostringstream faults;
    for (const Include& inc : found) {
        const std::string fault = violation(inc);
        if (!fault.empty()) faults << "src/" << inc.file << ":" << inc.line << ": " << fault << "\n";
    }
    EXPECT_EQ(faults.str(), "");
}

// The desktop backend is the desktop's alone: what differs in the browser lives in
// platform/media/web/, and what both builds take alike is shared by file, not by a branch.
TEST(LayersTest, TheDesktopBackendHasNoBrowserBranches) {
    const fs::path desktop = fs::path(VORLANK_SOURCE_DIR) / "src/platform/media/sdl_gl";
    bool read = false;
    std::ostringstream faults;
    for (const auto& entry : fs::directory_iterator(desktop)) {
        std::ifstream in(entry.path());
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            read = true;
            if (text.find("__EMSCRIPTEN__") != std::string::npos ||
                text.find("platform/media/web") != std::string::npos) {
                faults << entry.path().filename().string() << ":" << number << ": " << text << "\n";
            }
        }
    }
    ASSERT_TRUE(read) << "nothing read under " << desktop;
    EXPECT_EQ(faults.str(), "");
}

TEST(LayersTest, TheRuleCatchesUpwardAndSidewaysIncludes) {
    EXPECT_EQ(violation({"world/player/player.cpp", 3, "world/stage/camera.h"}), "");
    EXPECT_EQ(violation({"play/stage_flow.cpp", 3, "core/wipe.h"}), "");
    EXPECT_NE(violation({"platform/draw.cpp", 9, "core/resources.h"}), "");
    EXPECT_NE(violation({"world/player/player_damage.cpp", 9, "play/stage_flow.h"}), "");
    EXPECT_NE(violation({"play/world_draw.cpp", 9, "stagefmt/stage_text.h"}), "");
    EXPECT_NE(violation({"cave/thing.cpp", 1, "core/scene.h"}), "");
}

}  // namespace
