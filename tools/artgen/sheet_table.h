// The table of picture sheets and their named source rectangles (assets/art/sheets.txt).
// One reader, shared by the generator, the image tool's contact sheet and the data test,
// so the positions the game draws from are written down exactly once.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vorlank::art {

struct ArtRect {
    std::string name;
    int u = 0, v = 0, w = 0, h = 0;
    int frames = 1;  // frames of w x h side by side from (u, v)
};

struct ArtSheet {
    std::string file;  // name under data/, e.g. "img_chara0"
    int width = 0, height = 0;
    int color_key = 0;
    std::vector<ArtRect> rects;

    const ArtRect* find(const std::string& name) const {
        for (const ArtRect& rect : rects) {
            if (rect.name == name) return &rect;
        }
        return nullptr;
    }
};

struct ArtTable {
    std::vector<ArtSheet> sheets;

    const ArtSheet* find(const std::string& file) const {
        for (const ArtSheet& sheet : sheets) {
            if (sheet.file == file) return &sheet;
        }
        return nullptr;
    }
};

// Lines:  image <file> <width> <height> <colour key>
//         rect <name> <u> <v> <w> <h> [frames]
//         grid <name> <u> <v> <w> <h> <columns> <count> [first number]
// A grid expands to rects <name><n> for cells n = first .. first + count - 1, cell n at
// (u + w (n % columns), v + h (n / columns)).
// '#' starts a comment. On failure error names the file, the line and the problem.
inline bool read_art_table(const std::string& path, ArtTable& table, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::string line;
    int line_number = 0;
    auto fail = [&](const std::string& problem) {
        error = path + ":" + std::to_string(line_number) + ": " + problem;
        return false;
    };
    while (std::getline(in, line)) {
        ++line_number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) continue;
        if (keyword == "image") {
            ArtSheet sheet;
            if (!(words >> sheet.file >> sheet.width >> sheet.height >> sheet.color_key))
                return fail("expected: image <file> <width> <height> <colour key>");
            if (sheet.width <= 0 || sheet.height <= 0 || sheet.width > 1024 || sheet.height > 1024)
                return fail("image size out of range 1..1024");
            table.sheets.push_back(sheet);
            continue;
        }
        if (table.sheets.empty()) return fail("'" + keyword + "' before the first image");
        ArtSheet& sheet = table.sheets.back();
        ArtRect rect;
        if (keyword == "rect") {
            if (!(words >> rect.name >> rect.u >> rect.v >> rect.w >> rect.h))
                return fail("expected: rect <name> <u> <v> <w> <h> [frames]");
            if (!(words >> rect.frames)) rect.frames = 1;
            if (rect.frames < 1) return fail("frames must be at least 1");
            sheet.rects.push_back(rect);
        } else if (keyword == "grid") {
            int columns = 0, count = 0, first = 0;
            if (!(words >> rect.name >> rect.u >> rect.v >> rect.w >> rect.h >> columns >> count))
                return fail("expected: grid <name> <u> <v> <w> <h> <columns> <count> [first]");
            if (!(words >> first)) first = 0;
            if (columns < 1 || count < 1) return fail("columns and count must be at least 1");
            if (first < 0) return fail("first cell must not be negative");
            for (int n = first; n < first + count; ++n) {
                ArtRect cell = rect;
                cell.name = rect.name + std::to_string(n);
                cell.u = rect.u + rect.w * (n % columns);
                cell.v = rect.v + rect.h * (n / columns);
                sheet.rects.push_back(cell);
            }
        } else {
            return fail("unknown keyword '" + keyword + "'");
        }
        const ArtRect& added = sheet.rects.back();
        if (added.w <= 0 || added.h <= 0) return fail("rect '" + added.name + "' has no area");
    }
    return true;
}

}  // namespace vorlank::art
