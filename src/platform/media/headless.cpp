// The headless media backend: no window, no sound card, no devices. It records what
// the game asks for, takes its input from scripts and keeps time on a fake clock, so
// every rule above the seam runs the same as in the game and can be checked.
//
// Mixing channels follow the mixer's callback: it mixes blocks of MIX_BLOCK_FRAMES at
// MIX_RATE, a sound started between two callbacks is first mixed by the next one, and
// its channel is free again once the callback that mixed its last frame has run (on
// the fake clock, callback k runs at k blocks' time). set_free_channels(n) ends
// whatever is playing and holds channels n..7 busy until it is called again.
#include "platform/media/headless.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>

namespace vorlank::media {

namespace {

constexpr int MIX_CHANNELS = 8;
constexpr uint64_t MIX_RATE = 22050;  // the rate and block the game opens the device with
constexpr uint64_t MIX_BLOCK_FRAMES = 1024;
constexpr int KEY_CODES = 512;
constexpr int JOYSTICKS = 4;
constexpr int JOY_AXES = 2;
constexpr int JOY_BUTTONS = 12;
constexpr int UNPANNED_VOLUME = 255;
constexpr size_t QUAD_RESERVE = 8192;

struct ChunkRecord {
    std::string path;
    uint64_t frames;  // at the device's rate
    bool freed;
};

struct MixChannel {
    bool held;  // kept busy by set_free_channels
    bool playing;
    uint32_t free_at;  // fake tick of the callback that mixes the sound's last frame
};

struct Joystick {
    bool present;
    bool opened;
    int16_t axes[JOY_AXES];
    uint8_t buttons[JOY_BUTTONS];
};

struct State {
    bool recording = true;
    std::vector<headless::Quad> quads;
    uint64_t quad_count = 0;
    uint64_t swap_count = 0;
    uint64_t clear_count = 0;
    std::vector<headless::Upload> uploads;
    uint32_t next_texture_name = 1;
    uint8_t color[4] = {255, 255, 255, 255};
    bool texturing = false;
    uint32_t bound_texture = 0;
    double texture_scale_u = 1.0, texture_scale_v = 1.0;

    bool audio_open = false;
    std::vector<ChunkRecord> chunks;  // a chunk handle is its index + 1
    std::array<MixChannel, MIX_CHANNELS> channels{};
    std::vector<headless::PlayedSound> played;
    std::vector<std::string> music_log;
    std::vector<std::string> music_paths;  // a music handle is its index + 1

    bool initialised = false;
    bool video_set = false;
    int video_width = 0, video_height = 0;
    bool video_fullscreen = false;
    bool mode_change_loses_context = false;
    bool no_display = false;
    bool cursor_shown = true;
    std::string caption;

    std::array<uint8_t, KEY_CODES> keys{};
    std::array<Joystick, JOYSTICKS> joysticks{};
    std::deque<Event> events;

    uint32_t now = 0;
    uint64_t total_delay = 0;
};

State& state() {
    static State instance;
    return instance;
}

bool file_has_bytes(const char* path) {
    struct stat info {};
    return path != nullptr && stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

uint32_t read_le32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The frames a RIFF WAVE file plays at the device's rate, from its "fmt " byte rate
// and "data" size; 0 for anything it cannot read.
uint64_t wav_device_frames(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return 0;
    uint8_t header[12];
    uint32_t byte_rate = 0, data_size = 0;
    if (std::fread(header, 1, 12, file) == 12 && std::memcmp(header, "RIFF", 4) == 0 &&
        std::memcmp(header + 8, "WAVE", 4) == 0) {
        uint8_t chunk[8];
        while (std::fread(chunk, 1, 8, file) == 8) {
            const uint32_t size = read_le32(chunk + 4);
            if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 12) {
                uint8_t format[12];
                if (std::fread(format, 1, 12, file) != 12) break;
                byte_rate = read_le32(format + 8);
                if (std::fseek(file, static_cast<long>(size - 12 + (size & 1)), SEEK_CUR) != 0) break;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                data_size = size;
                break;
            } else if (std::fseek(file, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
                break;
            }
        }
    }
    std::fclose(file);
    if (byte_rate == 0) return 0;
    return static_cast<uint64_t>(data_size) * MIX_RATE / byte_rate;
}

// The first callback to run after a tick, and the first tick at which a callback has run.
uint64_t block_after(uint32_t tick) { return static_cast<uint64_t>(tick) * MIX_RATE / (1000 * MIX_BLOCK_FRAMES) + 1; }
uint32_t block_tick(uint64_t block) {
    return static_cast<uint32_t>((block * MIX_BLOCK_FRAMES * 1000 + MIX_RATE - 1) / MIX_RATE);
}

bool channel_busy(const MixChannel& channel, uint32_t now) {
    if (channel.held) return true;
    return channel.playing && static_cast<int32_t>(now - channel.free_at) < 0;
}

ChunkRecord* chunk_record(Chunk chunk) {
    const auto index = reinterpret_cast<uintptr_t>(chunk);
    if (index == 0 || index > state().chunks.size()) return nullptr;
    return &state().chunks[index - 1];
}

Joystick* joystick_record(void* joystick) {
    for (Joystick& record : state().joysticks) {
        if (&record == joystick) return &record;
    }
    return nullptr;
}

}  // namespace

// ---- lifecycle and window ----
int init() {
    if (state().no_display) return INIT_NO_DISPLAY;
    state().initialised = true;
    return 0;
}
const char* error_text() { return "headless"; }
void shutdown() { state().initialised = false; }
void set_caption(const char* caption, const char*) { state().caption = caption ? caption : ""; }
bool set_icon_from_bmp(const char* path) { return file_has_bytes(path); }
bool set_video_mode(int width, int height, bool fullscreen) {
    State& s = state();
    s.video_set = true;
    s.video_width = width;
    s.video_height = height;
    s.video_fullscreen = fullscreen;
    return true;
}
bool set_fullscreen(int, int, bool fullscreen, bool& new_context) {
    State& s = state();
    new_context = false;
    if (!s.video_set) return false;
    if (s.video_fullscreen == fullscreen) return true;
    s.video_fullscreen = fullscreen;
    if (s.mode_change_loses_context) {
        // As a real new context: names start again, nothing is bound or enabled.
        new_context = true;
        s.texturing = false;
        s.bound_texture = 0;
    }
    return true;
}
void show_cursor(bool show) { state().cursor_shown = show; }

// ---- GL state ----
void projection_ortho(double, double, double, double, double, double) {}
void texture_ortho(double l, double r, double b, double t, double, double) {
    // glOrtho maps [l, r] onto [-1, 1]: texel coordinates are divided by half the span.
    state().texture_scale_u = (r - l) / 2.0;
    state().texture_scale_v = (t - b) / 2.0;
}
void cull_front_faces() {}
void enable_alpha_blend() {}
void set_texturing(bool on) { state().texturing = on; }
void set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* color = state().color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}
void bind_texture(uint32_t gl_name) { state().bound_texture = gl_name; }
uint32_t upload_texture(const uint8_t* rgba, int width, int height) {
    State& s = state();
    s.texturing = true;
    const uint32_t name = s.next_texture_name++;
    s.bound_texture = name;
    headless::Upload upload{name, width, height, {}};
    // With recording off (the runner, the benchmarks) nobody reads the texels back, and
    // a copy of every sheet would be most of the runner's memory.
    if (s.recording && rgba != nullptr && width > 0 && height > 0) {
        upload.rgba.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    }
    s.uploads.push_back(std::move(upload));
    return name;
}
void emit_quad(const Vertex corners[4]) {
    State& s = state();
    ++s.quad_count;
    if (!s.recording) return;
    headless::Quad quad{};
    std::copy(corners, corners + 4, quad.corners);
    std::copy(s.color, s.color + 4, quad.color);
    quad.textured = s.texturing;
    quad.texture = s.bound_texture;
    quad.texture_scale_u = s.texture_scale_u;
    quad.texture_scale_v = s.texture_scale_v;
    s.quads.push_back(quad);
}
void clear() { ++state().clear_count; }
void swap() { ++state().swap_count; }
void finish_drawing() {}

// ---- audio ----
// Loading and playing do not need the device to be open: tests drive the audio
// layer without init_platform.
bool open_audio(int, int, int) {
    state().audio_open = true;
    return true;
}
Chunk load_wav(const char* path) {
    if (!file_has_bytes(path)) return nullptr;
    State& s = state();
    s.chunks.push_back(ChunkRecord{path, wav_device_frames(path), false});
    return reinterpret_cast<Chunk>(static_cast<uintptr_t>(s.chunks.size()));
}
void free_chunk(Chunk chunk) {
    if (ChunkRecord* record = chunk_record(chunk)) record->freed = true;
}
int play_chunk(Chunk chunk) {
    State& s = state();
    const ChunkRecord* record = chunk_record(chunk);
    if (record == nullptr || record->freed) return -1;
    for (int channel = 0; channel < MIX_CHANNELS; ++channel) {
        MixChannel& mix = s.channels[channel];
        if (channel_busy(mix, s.now)) continue;
        // A sound shorter than a block is done within the callback that starts it; an
        // empty one leaves its channel free at once.
        const uint64_t first = block_after(s.now);
        const uint64_t blocks = (record->frames + MIX_BLOCK_FRAMES - 1) / MIX_BLOCK_FRAMES;
        mix.playing = blocks > 0;
        mix.free_at = block_tick(first + blocks - 1);
        s.played.push_back(headless::PlayedSound{channel, UNPANNED_VOLUME, UNPANNED_VOLUME, chunk, record->path,
                                                 first * MIX_BLOCK_FRAMES});
        return channel;
    }
    return -1;
}
void set_panning(int channel, int left, int right) {
    // Applies to the sound that channel is playing, which is the latest one started on it.
    auto& played = state().played;
    for (auto it = played.rbegin(); it != played.rend(); ++it) {
        if (it->channel != channel) continue;
        it->left = left;
        it->right = right;
        return;
    }
}
Music load_music(const char* path) {
    State& s = state();
    s.music_log.push_back(std::string("load ") + (path ? path : ""));
    if (!file_has_bytes(path)) return nullptr;
    s.music_paths.emplace_back(path);
    return reinterpret_cast<Music>(static_cast<uintptr_t>(s.music_paths.size()));
}
void play_music(Music music, int loops) {
    state().music_log.push_back("play " + std::to_string(loops) + (music ? "" : " (none)"));
}
void halt_music() { state().music_log.push_back("halt"); }
void free_music(Music music) { state().music_log.push_back(music ? "free" : "free (none)"); }
void fade_out_music(int ms) { state().music_log.push_back("fade " + std::to_string(ms)); }

// ---- input ----
const uint8_t* key_state(int* count) {
    if (count != nullptr) *count = KEY_CODES;
    return state().keys.data();
}
void* joystick_open(int index) {
    if (index < 0 || index >= JOYSTICKS) return nullptr;
    Joystick& joystick = state().joysticks[index];
    if (!joystick.present) return nullptr;
    joystick.opened = true;
    return &joystick;
}
bool joystick_opened(int index) {
    if (index < 0 || index >= JOYSTICKS) return false;
    const Joystick& joystick = state().joysticks[index];
    return joystick.present && joystick.opened;
}
int16_t joystick_axis(void* joystick, int axis) {
    const Joystick* record = joystick_record(joystick);
    if (record == nullptr || axis < 0 || axis >= JOY_AXES) return 0;
    return record->axes[axis];
}
uint8_t joystick_button(void* joystick, int button) {
    const Joystick* record = joystick_record(joystick);
    if (record == nullptr || button < 0 || button >= JOY_BUTTONS) return 0;
    return record->buttons[button];
}

// ---- time and events ----
uint32_t ticks() { return state().now; }
void delay(uint32_t ms) {
    state().now += ms;  // wraps like the real 32-bit millisecond counter
    state().total_delay += ms;
}
void nap() { delay(1); }
Event poll_event() {
    auto& events = state().events;
    if (events.empty()) return Event{};
    const Event event = events.front();
    events.pop_front();
    return event;
}

}  // namespace vorlank::media

namespace vorlank::media::headless {

void reset() {
    State& s = state();
    std::vector<Quad> quads = std::move(s.quads);  // keep the reserved storage
    s = State{};
    s.quads = std::move(quads);
    s.quads.clear();
    if (s.quads.capacity() < QUAD_RESERVE) s.quads.reserve(QUAD_RESERVE);
}

void set_recording(bool on) { state().recording = on; }
const std::vector<Quad>& quads() { return state().quads; }
uint64_t quad_count() { return state().quad_count; }
void clear_quads() { state().quads.clear(); }
uint64_t swap_count() { return state().swap_count; }
uint64_t clear_count() { return state().clear_count; }
const std::vector<Upload>& uploads() { return state().uploads; }
const std::vector<PlayedSound>& played_sounds() { return state().played; }
void clear_played_sounds() { state().played.clear(); }
const std::vector<std::string>& music_log() { return state().music_log; }
void clear_music_log() { state().music_log.clear(); }
bool audio_open() { return state().audio_open; }
uint64_t mix_frame_after(uint32_t tick) { return block_after(tick) * MIX_BLOCK_FRAMES; }
void set_free_channels(int count) {
    const int free_count = std::clamp(count, 0, MIX_CHANNELS);
    for (int channel = 0; channel < MIX_CHANNELS; ++channel) {
        state().channels[channel] = MixChannel{channel >= free_count, false, 0};
    }
}
bool chunk_released(Chunk chunk) {
    const ChunkRecord* record = chunk_record(chunk);
    return record != nullptr && record->freed;
}

bool video_mode_set() { return state().video_set; }
int video_width() { return state().video_width; }
int video_height() { return state().video_height; }
bool video_fullscreen() { return state().video_fullscreen; }
std::string caption() { return state().caption; }
bool cursor_shown() { return state().cursor_shown; }
void set_mode_change_loses_context(bool loses) { state().mode_change_loses_context = loses; }
void set_no_display(bool none) { state().no_display = none; }

void set_key(int key_code, bool down) {
    if (key_code < 0 || key_code >= KEY_CODES) return;
    state().keys[key_code] = down ? 1 : 0;
}
void release_all_keys() { state().keys.fill(0); }
void set_joystick_present(int index, bool present) {
    if (index < 0 || index >= JOYSTICKS) return;
    Joystick& joystick = state().joysticks[index];
    joystick.present = present;
    if (!present) joystick = Joystick{};
}
void set_joystick_axis(int index, int axis, int16_t value) {
    if (index < 0 || index >= JOYSTICKS || axis < 0 || axis >= JOY_AXES) return;
    state().joysticks[index].axes[axis] = value;
}
void set_joystick_button(int index, int button, bool down) {
    if (index < 0 || index >= JOYSTICKS || button < 0 || button >= JOY_BUTTONS) return;
    state().joysticks[index].buttons[button] = down ? 1 : 0;
}
void push_event(Event event) { state().events.push_back(event); }
void push_event(EventKind kind) { push_event(Event{kind}); }
void push_key(int key_code, bool alt) { push_event(Event{EventKind::key_down, key_code, alt}); }
void push_mouse(EventKind kind, int x, int y, int button) { push_event(Event{kind, 0, false, x, y, button}); }

void set_ticks(uint32_t now) { state().now = now; }
void advance_ticks(uint32_t ms) { state().now += ms; }
uint64_t total_delay_ms() { return state().total_delay; }

}  // namespace vorlank::media::headless
