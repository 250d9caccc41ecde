// The generated data files: every picture loads into its texture slot at the size the
// sheet table gives, every named rectangle holds visible pixels where the game draws
// from it, the game's own sprite tables point at those rectangles, the sound effects
// are clean normalised PCM, the generators are deterministic and the image tool's
// conversions keep every pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "../tools/artgen/sheet_table.h"
#include "core/resources.h"
#include "platform/images.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "platform/text.h"
#include "support/test_support.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/world_state.h"

namespace {

using namespace vorlank;
namespace fs = std::filesystem;

const fs::path SOURCE_ROOT = fs::path(__FILE__).parent_path().parent_path();
const fs::path ART_DIR = SOURCE_ROOT / "assets" / "art";
const fs::path SOUND_SOURCE = SOURCE_ROOT / "assets" / "sound" / "sounds.txt";
// Tests run in the build directory, where the tools are built.
const fs::path ARTGEN = "tools/artgen/vorlank-artgen";
const fs::path SFXGEN = "tools/sfxgen/vorlank-sfxgen";
const fs::path IMAGE_TOOL = "tools/imagetool/vorlank-image";

art::ArtTable load_table() {
    art::ArtTable table;
    std::string error;
    EXPECT_TRUE(art::read_art_table((ART_DIR / "sheets.txt").string(), table, error)) << error;
    return table;
}

const art::ArtSheet& sheet_for(const art::ArtTable& table, const char* manifest_path) {
    const std::string file = fs::path(manifest_path).filename().string();
    const art::ArtSheet* sheet = table.find(file);
    if (!sheet) ADD_FAILURE() << file << " is not in the sheet table";
    static const art::ArtSheet missing;
    return sheet ? *sheet : missing;
}

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

struct ImageFile {
    IndexedImage image{};
    bool ok = false;
    explicit ImageFile(const std::string& path) { ok = read_indexed_image(path.c_str(), image) == 0; }
    ~ImageFile() {
        if (ok) free_indexed_image(image);
    }
    uint8_t at(int x, int y) const { return image.pixels[y * image.width + x]; }
};

TEST(DataFiles, EveryManifestImageLoadsIntoItsSlotAtTheTableSize) {
    test::reset_game_state();
    media::headless::reset();
    const art::ArtTable table = load_table();
    for (const TextureManifestRow& row : TEXTURE_MANIFEST) {
        const art::ArtSheet& sheet = sheet_for(table, row.path);
        EXPECT_EQ(sheet.color_key, row.color_key) << row.path << ": table and manifest disagree on the key";
        load_texture(row.slot, row.path, row.color_key);
        const TextureSlot& slot = textures[row.slot];
        EXPECT_NE(slot.gl_name, 0u) << row.path << " did not load";
        EXPECT_EQ(slot.image_width, sheet.width) << row.path;
        EXPECT_EQ(slot.image_height, sheet.height) << row.path;
        EXPECT_EQ(slot.tex_width, texture_side(sheet.width)) << row.path;
        EXPECT_EQ(slot.tex_height, texture_side(sheet.height)) << row.path;
    }
    EXPECT_EQ(media::headless::uploads().size(), std::size(TEXTURE_MANIFEST));
}

// Each frame of each named rectangle must lie inside its image and show something once
// the colour key is applied as the game applies it. Unkeyed sheets are drawn fully
// opaque, so the filler colour of their unused areas must not appear in any piece.
TEST(DataFiles, EveryNamedRectangleIsInsideAndVisible) {
    const art::ArtTable table = load_table();
    for (const TextureManifestRow& row : TEXTURE_MANIFEST) {
        const art::ArtSheet& sheet = sheet_for(table, row.path);
        ImageFile file(row.path);
        ASSERT_TRUE(file.ok) << row.path;
        int32_t tw = 0, th = 0;
        uint8_t* rgba = nullptr;
        ASSERT_EQ(indexed_image_to_rgba(file.image, row.color_key, tw, th, rgba), 0);
        std::vector<bool> covered(static_cast<size_t>(file.image.width) * file.image.height, false);
        for (const art::ArtRect& r : sheet.rects) {
            for (int f = 0; f < r.frames; ++f) {
                const int u = r.u + f * r.w;
                const std::string where = sheet.file + "/" + r.name + " frame " + std::to_string(f);
                ASSERT_TRUE(u >= 0 && r.v >= 0 && u + r.w <= file.image.width && r.v + r.h <= file.image.height)
                    << where << " lies outside the image";
                int visible = 0;
                for (int y = r.v; y < r.v + r.h; ++y)
                    for (int x = u; x < u + r.w; ++x) {
                        visible += rgba[(y * tw + x) * 4 + 3] != 0;
                        covered[y * file.image.width + x] = true;
                    }
                EXPECT_GT(visible, 0) << where << " is fully transparent";
            }
        }
        delete[] rgba;
        if (row.color_key) continue;
        std::vector<bool> filler(256, false);
        for (size_t i = 0; i < covered.size(); ++i)
            if (!covered[i]) filler[file.image.pixels[i]] = true;
        int shown = 0;
        for (size_t i = 0; i < covered.size(); ++i) shown += covered[i] && filler[file.image.pixels[i]];
        EXPECT_EQ(shown, 0) << sheet.file << ": pieces show the filler colour of the unused area";
    }
}

TEST(DataFiles, PlayerFramesAreTheSheetsRectanglesInOrder) {
    const art::ArtSheet& sheet = sheet_for(load_table(), "data/img_chara0");
    ASSERT_EQ(sheet.rects.size(), std::size(PLAYER_FRAMES));
    for (size_t i = 0; i < sheet.rects.size(); ++i) {
        const art::ArtRect& r = sheet.rects[i];
        const PlayerFrame& f = PLAYER_FRAMES[i];
        EXPECT_TRUE(r.u == f.u && r.v == f.v && r.w == f.w && r.h == f.h) << "frame " << i << " " << r.name;
    }
}

// The enemy and effect spawns choose their source rectangles in code; they must fall on
// the frames the sheet table names, and every animation frame they step to must exist.
struct SpriteRow {
    int32_t type;  // enemy type or effect kind
    const char* rect;
    int frames_used;
};

void expect_named_sprite(const art::ArtSheet& sheet, const SpriteRow& row, int32_t u, int32_t v, int32_t w, int32_t h) {
    const art::ArtRect* r = sheet.find(row.rect);
    ASSERT_NE(r, nullptr) << row.rect;
    EXPECT_TRUE(u == r->u && v == r->v && w == r->w && h == r->h)
        << row.rect << ": spawn uses (" << u << "," << v << "," << w << "," << h << ")";
    EXPECT_GE(r->frames, row.frames_used) << row.rect;
}

TEST(DataFiles, SpawnedSpritesUseTheNamedRectangles) {
    const art::ArtTable table = load_table();
    const art::ArtSheet& enemy_sheet = sheet_for(table, "data/img_chara1");
    // Each type's row names its piece and how many frames its behaviour steps through
    // (behaviours_test holds the behaviours to that count).
    for (int32_t type = ENEMY_TYPE_FIRST; type <= ENEMY_TYPE_LAST; ++type) {
        const EnemyTypeRow& type_row = enemy_type_row(type);
        test::reset_game_state();
        spawn_enemy(type, 100, 100, 0, 0, 0, 0);
        const Enemy& e = enemies[0];
        expect_named_sprite(enemy_sheet, {type, type_row.piece, type_row.frames}, e.sprite_u, e.sprite_v, e.sprite_w,
                            e.sprite_h);
    }

    const art::ArtSheet& effect_sheet = sheet_for(table, "data/img_effect");
    const SpriteRow effect_rows[] = {
        {EFFECT_DUST, "dust", 4},           {EFFECT_SLASH, "slash", 1},           {EFFECT_SPARK, "spark", 1},
        {EFFECT_AIR_SLASH, "air_slash", 1}, {EFFECT_TRAIL_S, "trail_s", 2},       {EFFECT_TRAIL_M, "trail_m", 2},
        {EFFECT_TRAIL_L, "trail_l", 2},     {EFFECT_BONUS_STAR, "bonus_star", 2}, {EFFECT_SPARKLE, "sparkle", 2},
        {EFFECT_APPEAR_1, "appear1", 1},    {EFFECT_APPEAR_2, "appear2", 1},      {EFFECT_APPEAR_3, "appear3", 1}};
    for (const SpriteRow& row : effect_rows) {
        test::reset_game_state();
        spawn_effect(row.type, 100, 100, 0, 1, 0, 0);
        const Effect& e = effects[0];
        expect_named_sprite(effect_sheet, row, e.sprite_u, e.sprite_v, e.sprite_w, e.sprite_h);
    }
    // A combo digit steps between its glyph and the blink row below it.
    for (int32_t g = 0; g <= 9; ++g) {
        test::reset_game_state();
        spawn_effect(EFFECT_DIGIT, 100, 100, 0, 0, g, 0);
        std::vector<std::pair<int32_t, int32_t>> seen;
        for (int i = 0; i < 4; ++i) {
            update_effects();
            seen.emplace_back(effects[0].sprite_u, effects[0].sprite_v);
        }
        const art::ArtRect* digit = effect_sheet.find("digit" + std::to_string(g));
        const art::ArtRect* blink = effect_sheet.find("digit_blink" + std::to_string(g));
        ASSERT_TRUE(digit && blink);
        for (const auto& [u, v] : seen)
            EXPECT_TRUE((u == digit->u && v == digit->v) || (u == blink->u && v == blink->v))
                << "digit " << g << " drawn from (" << u << "," << v << ")";
    }
}

// The font cell of code c is column (c - 32) % 8, row (c - 32) / 8, and the characters
// beyond ASCII follow in their own cells: what the game draws must be there, and the
// space must stay blank.
TEST(DataFiles, FontHasEveryCharacterTheGameDraws) {
    for (const char* path : {"data/img_font0", "data/img_font1"}) {
        ImageFile file(path);
        ASSERT_TRUE(file.ok) << path;
        auto inked = [&](char32_t code) {
            const int cell = font_cell(code);
            const int u = cell % 8 * 16, v = cell / 8 * 24;
            int count = 0;
            for (int y = v; y < v + 24; ++y)
                for (int x = u; x < u + 16; ++x) count += file.at(x, y) != file.at(0, 0);
            return count;
        };
        EXPECT_EQ(inked(' '), 0) << path;
        for (int code : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
            EXPECT_GT(inked(code), 20) << path << ": '" << static_cast<char>(code) << "'";
        for (char32_t code : EXTRA_GLYPHS)
            EXPECT_GT(inked(code), 20) << path << ": U+" << std::hex << static_cast<uint32_t>(code);
    }
}

// Luminance contrast of two colours as screens show them (1 equal, 21 black on white).
double contrast(const uint8_t* a, const uint8_t* b) {
    auto luminance = [](const uint8_t* c) {
        auto channel = [](uint8_t v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Mean contrast of a colour against the texels of rectangle (u, v, w, h) of an image.
double mean_contrast(const ImageFile& file, const uint8_t* colour, int u, int v, int w, int h) {
    double sum = 0;
    for (int y = v; y < v + h; ++y)
        for (int x = u; x < u + w; ++x) sum += contrast(colour, &file.image.palette[file.at(x, y) * 3]);
    return sum / (w * h);
}

// What shows at the bottom of a pit is the lowest band of the backdrop's lowest layers:
// it must read as open air, haze close to the sky's own colour, never as a floor or a
// bank of leaves one could land on.
TEST(DataFiles, BackdropsEndInHazeNotGround) {
    const uint8_t sky[3] = {159, 207, 255};
    constexpr int BAND = 24;  // the lowest rows of a layer, as deep as a pit's last screen rows
    constexpr double MOST = 1.6;
    const art::ArtTable table = load_table();
    const std::pair<const char*, const char*> layers[] = {
        {"img_back1", "near_fill"}, {"img_back2", "far"}, {"img_back2", "middle"}, {"img_back2", "near"}};
    for (const auto& [sheet_name, layer] : layers) {
        ImageFile file(std::string("data/") + sheet_name);
        ASSERT_TRUE(file.ok) << sheet_name;
        const art::ArtRect* r = table.find(sheet_name)->find(layer);
        ASSERT_NE(r, nullptr) << sheet_name << " " << layer;
        const uint8_t key = file.at(0, 0);
        int ground = 0;
        for (int y = r->v + r->h - BAND; y < r->v + r->h; ++y)
            for (int x = r->u; x < r->u + r->w; ++x)
                if (file.at(x, y) != key && contrast(sky, &file.image.palette[file.at(x, y) * 3]) > MOST) ++ground;
        EXPECT_EQ(ground, 0) << sheet_name << " " << layer << ": texels of its lowest band stand out from the haze";
    }
}

// Calls visit(n, name, image, table row) for each of the seven object sheets.
template <typename Visit>
void for_each_object_sheet(const art::ArtTable& table, Visit visit) {
    for (int n = 0; n < 7; ++n) {
        const std::string name = "img_object" + std::to_string(n);
        ImageFile file("data/" + name);
        ASSERT_TRUE(file.ok) << name;
        const art::ArtSheet* sheet = table.find(name);
        ASSERT_NE(sheet, nullptr) << name;
        visit(n, name, file, *sheet);
    }
}

// The score is drawn in dark blue at the bottom right of the view, over whatever lies
// there: mostly the body of ground and fill. Every sheet keeps those bodies light enough
// for it.
TEST(DataFiles, ScoreAndResultsColoursStandOutOnTheirGrounds) {
    const uint8_t score_blue[3] = {0, 0, 191}, highlight[3] = {0, 95, 191}, white[3] = {255, 255, 255};
    const art::ArtTable table = load_table();
    constexpr int TOP_ROWS = 8;  // the grass, snow or coping over a ground's body
    for_each_object_sheet(table, [&](int, const std::string& name, const ImageFile& file, const art::ArtSheet& sheet) {
        for (std::string piece : {"ground", "ground_wide", "fill", "ground/2", "ground_wide/2", "fill/2"}) {
            const art::ArtRect* r = sheet.find(piece);
            if (piece.back() == '2' && r == nullptr) continue;  // a sheet with one family
            ASSERT_NE(r, nullptr) << name << " " << piece;
            const int skip = piece.rfind("fill", 0) == 0 ? 0 : TOP_ROWS;
            EXPECT_GE(mean_contrast(file, score_blue, r->u, r->v + skip, r->w, r->h - skip), 2.2)
                << name << " " << piece << ": the score would sink into it";
        }
    });
    // The results rows are drawn straight on the page: each blue keeps a contrast of 4.5
    // over every texel of it. The ranking page's white names sit on the menu's dark panel.
    ImageFile select("data/img_select");
    ASSERT_TRUE(select.ok);
    const art::ArtSheet* menus = table.find("img_select");
    const art::ArtRect *page = menus->find("results_tile"), *panel = menus->find("panel");
    ASSERT_TRUE(page && panel);
    for (const auto& [what, colour] : {std::pair{"table rows", score_blue}, std::pair{"new entry", highlight}}) {
        double least = 1e9;
        for (int y = page->v; y < page->v + page->h; ++y)
            for (int x = page->u; x < page->u + page->w; ++x)
                least = std::min(least, contrast(colour, &select.image.palette[select.at(x, y) * 3]));
        EXPECT_GE(least, 4.5) << what << " on the results page";
    }
    EXPECT_GE(mean_contrast(select, white, panel->u, panel->v, panel->w, panel->h), 4.5) << "names on the panel";
}

// The least mean contrast of a colour over any 32 x 24 window of rectangle r (two
// digits of the HUD) in steps of 4 texels, counting only the opaque texels of windows
// that are at least two-thirds opaque; infinity when the piece has no such window.
double worst_window_contrast(const ImageFile& file, bool keyed, const uint8_t* colour, const art::ArtRect& r,
                             int skip_top) {
    constexpr int W = 32, H = 24, STEP = 4;
    const uint8_t key = file.at(0, 0);
    double worst = std::numeric_limits<double>::infinity();
    for (int wy = r.v + skip_top; wy + H <= r.v + r.h; wy += STEP)
        for (int wx = r.u; wx + W <= r.u + r.w; wx += STEP) {
            double sum = 0;
            int opaque = 0;
            for (int y = wy; y < wy + H; ++y)
                for (int x = wx; x < wx + W; ++x) {
                    if (keyed && file.at(x, y) == key) continue;
                    sum += contrast(colour, &file.image.palette[file.at(x, y) * 3]);
                    ++opaque;
                }
            if (opaque * 3 >= W * H * 2) worst = std::min(worst, sum / opaque);
        }
    return worst;
}

// The seconds left are drawn in light orange at the bottom left of the view, over
// whatever stands there. The digits have an ink outline, but their strokes must still
// stand apart from any part of a piece they can cover, or they sink into pale stone,
// ice and lit windows.
TEST(DataFiles, TimerColourStandsOutOnEveryPiece) {
    const uint8_t timer[3] = {255, 191, 127};
    constexpr double LEAST = 2.0;
    constexpr int TOP_ROWS = 8;  // the grass, snow or coping over a ground's body
    const art::ArtTable table = load_table();
    for_each_object_sheet(table, [&](int, const std::string& name, const ImageFile& file, const art::ArtSheet& sheet) {
        for (const art::ArtRect& r : sheet.rects) {
            const int skip = r.name.rfind("ground", 0) == 0 ? TOP_ROWS : 0;
            const double worst = worst_window_contrast(file, sheet.color_key != 0, timer, r, skip);
            EXPECT_GE(worst, LEAST) << name << " " << r.name << ": the seconds would sink into it";
        }
    });
}

TEST(DataFiles, WindowIconIsA32PixelBmp) {
    IndexedImage icon{};
    ASSERT_EQ(indexed_image_from_bmp("data/icon.bmp", icon), 0);
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    free_indexed_image(icon);
}

int32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}
int le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }

// 22050 Hz 16-bit PCM; starts and ends near silence (no click) and peaks at the
// normalised level, with no sound longer than a jingle.
TEST(DataFiles, SoundEffectsAreCleanNormalisedPcm) {
    for (int n = 0; n <= 16; ++n) {
        const std::string path = "data/" + std::to_string(n) + ".wav";
        const std::vector<uint8_t> b = file_bytes(path);
        ASSERT_GE(b.size(), 46u) << path;
        ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF") << path;
        ASSERT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ") << path;
        EXPECT_EQ(le16(b, 20), 1) << path << ": not PCM";
        const int channels = le16(b, 22);
        EXPECT_TRUE(channels == 1 || channels == 2) << path;
        EXPECT_EQ(le32(b, 24), 22050) << path;
        EXPECT_EQ(le16(b, 34), 16) << path;
        ASSERT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data") << path;
        const size_t samples = static_cast<size_t>(le32(b, 40)) / 2;
        ASSERT_EQ(b.size(), 44 + samples * 2) << path;
        const double seconds = static_cast<double>(samples) / channels / 22050;
        EXPECT_GT(seconds, 0.02) << path;
        EXPECT_LT(seconds, 2.5) << path;
        int peak = 0;
        for (size_t i = 0; i < samples; ++i) peak = std::max(peak, std::abs(le16(b, 44 + i * 2)));
        // Every sound peaks at -6 dBFS, less its trim: the mix needs that headroom.
        EXPECT_GT(peak, 8000) << path << " is too quiet";
        EXPECT_LE(peak, 16500) << path << " leaves the mix no headroom";
        EXPECT_LT(peak, 32000) << path << " clips";
        EXPECT_LT(std::abs(le16(b, 44)), 600) << path << " starts with a click";
        EXPECT_LT(std::abs(le16(b, 44 + (samples - 1) * 2)), 600) << path << " ends with a click";
    }
}

TEST(DataFiles, GenerationIsDeterministic) {
    const fs::path root = fs::temp_directory_path() / ("vorlank_data_" + std::to_string(::getpid()));
    const fs::path first = root / "a", second = root / "b";
    fs::create_directories(first);
    fs::create_directories(second);
    for (const fs::path& out : {first, second}) {
        ASSERT_EQ(run(ARTGEN.string() + " " + ART_DIR.string() + " " + out.string()), 0);
        ASSERT_EQ(run(SFXGEN.string() + " " + SOUND_SOURCE.string() + " " + out.string()), 0);
    }
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(first)) {
        const fs::path name = entry.path().filename();
        const std::vector<uint8_t> a = file_bytes(entry.path());
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, file_bytes(second / name)) << name << " differs between two generations";
        EXPECT_EQ(a, file_bytes(fs::path("data") / name)) << name << " differs from the build's data";
        ++compared;
    }
    EXPECT_EQ(compared, 19 + 1 + 17);  // the manifest's images, the icon, the sound effects
    fs::remove_all(root);
}

uint32_t crc32_of(const std::vector<uint8_t>& bytes, size_t from) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A minimal RGB or RGBA PNG (zlib stored blocks), so the test can hand the tool pictures
// the game's own tools never make. The header may claim other sides than the pixels have.
void write_rgb_png(const fs::path& path, int w, int h, const std::vector<uint8_t>& rgb, int channels = 3,
                   uint32_t claimed_w = 0, uint32_t claimed_h = 0) {
    std::vector<uint8_t> raw;
    const size_t row = static_cast<size_t>(w) * channels;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + static_cast<long>(y * row), rgb.begin() + static_cast<long>((y + 1) * row));
    }
    std::vector<uint8_t> z = {0x78,
                              0x01,
                              0x01,
                              static_cast<uint8_t>(raw.size()),
                              static_cast<uint8_t>(raw.size() >> 8),
                              static_cast<uint8_t>(~raw.size()),
                              static_cast<uint8_t>(~raw.size() >> 8)};
    z.insert(z.end(), raw.begin(), raw.end());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(z, b << 16 | a);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        put_be32(png, static_cast<uint32_t>(data.size()));
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        put_be32(png, crc32_of(png, start));
    };
    std::vector<uint8_t> header;
    put_be32(header, claimed_w != 0 ? claimed_w : static_cast<uint32_t>(w));
    put_be32(header, claimed_h != 0 ? claimed_h : static_cast<uint32_t>(h));
    header.insert(header.end(), {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", z);
    chunk("IEND", {});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// topng then frompng keeps the colour of every pixel and the top-left pixel's index 0;
// the contact sheet renders; bad input is an error that names the file.
TEST(DataFiles, ImageToolRoundTripsAndReportsErrors) {
    const fs::path root = fs::temp_directory_path() / ("vorlank_image_" + std::to_string(::getpid()));
    fs::create_directories(root);
    const fs::path png = root / "chara1.png", back = root / "chara1";
    ASSERT_EQ(run(IMAGE_TOOL.string() + " topng data/img_chara1 " + png.string()), 0);
    ASSERT_EQ(run(IMAGE_TOOL.string() + " frompng " + png.string() + " " + back.string()), 0);
    ImageFile original("data/img_chara1"), converted(back.string());
    ASSERT_TRUE(original.ok && converted.ok);
    ASSERT_EQ(original.image.width, converted.image.width);
    ASSERT_EQ(original.image.height, converted.image.height);
    EXPECT_EQ(converted.at(0, 0), 0);
    int differing = 0;
    for (int y = 0; y < original.image.height; ++y)
        for (int x = 0; x < original.image.width; ++x)
            differing += std::memcmp(&original.image.palette[original.at(x, y) * 3],
                                     &converted.image.palette[converted.at(x, y) * 3], 3) != 0;
    EXPECT_EQ(differing, 0);

    EXPECT_EQ(run(IMAGE_TOOL.string() + " contact data " + (ART_DIR / "sheets.txt").string() + " " +
                  (root / "contact.png").string()),
              0);
    EXPECT_GT(fs::file_size(root / "contact.png"), 1000u);

    const std::string err = (root / "err.txt").string();
    const fs::path missing = root / "no_such.png";
    EXPECT_NE(
        std::system((IMAGE_TOOL.string() + " frompng " + missing.string() + " " + back.string() + " 2>" + err).c_str()),
        0);
    std::ifstream message(err);
    const std::string text((std::istreambuf_iterator<char>(message)), {});
    EXPECT_NE(text.find(missing.string()), std::string::npos) << text;
    // A palette image is not a PNG: refused, not converted.
    EXPECT_NE(run(IMAGE_TOOL.string() + " frompng data/img_chara1 " + back.string()), 0);

    // 256 colours fit a palette; the 257th is refused.
    for (int colours : {256, 257}) {
        const int side = 17;
        std::vector<uint8_t> rgb(side * side * 3);
        for (int i = 0; i < side * side; ++i) {
            const int c = i % colours;
            rgb[i * 3] = static_cast<uint8_t>(c);
            rgb[i * 3 + 1] = static_cast<uint8_t>(c >> 8);
            rgb[i * 3 + 2] = 7;
        }
        const fs::path many = root / ("colours" + std::to_string(colours) + ".png");
        write_rgb_png(many, side, side, rgb);
        const int status = run(IMAGE_TOOL.string() + " frompng " + many.string() + " " + back.string());
        if (colours == 256) {
            EXPECT_EQ(status, 0);
            ImageFile made(back.string());
            ASSERT_TRUE(made.ok);
            EXPECT_EQ(made.at(16, 16), (16 * 17 + 16) % 256);
        } else {
            EXPECT_NE(status, 0);
        }
    }

    // Opaque #FF00FF beside transparent pixels keeps an entry of its own, or it would
    // vanish in game with them; the tool says so.
    {
        const std::vector<uint8_t> rgba = {
            0, 0, 0, 0, 255, 0, 255, 255, 10, 20, 30, 255, 255, 0, 255, 255, 0, 0, 0, 0, 255, 0, 255, 255,
        };
        const fs::path keyed = root / "keyed.png";
        write_rgb_png(keyed, 3, 2, rgba, 4);
        const std::string said = (root / "said.txt").string();
        ASSERT_EQ(
            std::system(
                (IMAGE_TOOL.string() + " frompng " + keyed.string() + " " + back.string() + " 2>" + said).c_str()),
            0);
        ImageFile made(back.string());
        ASSERT_TRUE(made.ok);
        EXPECT_EQ(made.at(0, 0), made.at(1, 1)) << "the transparent pixels share the key entry";
        for (const auto& [x, y] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{2, 1}}) {
            EXPECT_NE(made.at(x, y), made.at(0, 0)) << x << "," << y;
            EXPECT_EQ(made.at(x, y), made.at(1, 0));
            EXPECT_EQ(std::memcmp(&made.image.palette[made.at(x, y) * 3], "\xff\x00\xff", 3), 0);
        }
        std::ifstream in(said);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text,
                  "vorlank-image: " + keyed.string() +
                      ": 3 opaque #FF00FF pixels kept opaque, in a palette entry apart from the 2 transparent ones\n");
    }

    // A tiny file claiming a huge picture is refused from its header, before any memory
    // for its pixels is taken (the limit on this shell's memory would stop it otherwise).
    {
        const fs::path huge = root / "huge.png";
        write_rgb_png(huge, 1, 1, {1, 2, 3}, 3, 1000000, 1000000);
        const std::string said = (root / "huge.txt").string();
        EXPECT_NE(std::system(("ulimit -v 400000; " + IMAGE_TOOL.string() + " frompng " + huge.string() + " " +
                               back.string() + " 2>" + said)
                                  .c_str()),
                  0);
        std::ifstream in(said);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text,
                  "vorlank-image: " + huge.string() + ": image of 1000000x1000000 pixels, larger than 4096 a side\n");
    }
    fs::remove_all(root);
}

}  // namespace
