// Drawing through OpenGL 1.1 immediate mode, for the desktop and, as it is, the browser
// (whose legacy GL emulation asks for the plain way: draw_for_gl_emulation).
//
// The drawing code sets the texture, the texture matrix and the colour before every
// group and often before every sprite, mostly to what is already set. The GL state is
// therefore shadowed here and only real changes reach GL, and consecutive quads share
// one glBegin/glEnd: GL draws each group of four vertices as its own quad, culled on
// its own, so the picture is the same.
//
// llvmpipe fills every fragment in software, and some runs of quads can take a cheaper
// way to the same pixels. The quads of a run (everything from one state change to the
// next) are therefore held until the run ends and then drawn with the very calls they
// would have had, after the state the whole run allows:
// - At full colour alpha, a texture whose texels are all opaque or transparent black is
//   blended as premultiplied (source * 1 + destination * (1 - alpha)): an opaque texel
//   replaces the pixel and a transparent one leaves it, as with source * alpha.
// - A run that is one opaque untextured fill of the whole screen is a clear to its colour.
// The state may change only where the calls already end a run: splitting a run into two
// draws moves the texels that rotated quads sample at a few edge pixels. For the same
// reason the texel is multiplied by opaque white rather than taken as it is (GL_REPLACE):
// a fragment program without the colour samples a few edge texels of rotated quads
// differently. set_plain_drawing turns the shortcuts off for the check that compares the
// two (tests/window/same_picture).
#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/media/media.h"
#include "platform/media/sdl_gl.h"
#include "platform/media/sdl_gl/backend.h"

namespace vorlank::media {

namespace {

constexpr int GL_COLOR_BITS = 5;
constexpr int VIDEO_BPP = 32;

// What GL was last told, starting from the defaults of a new context (the colour: what
// it will have been told once the held run is drawn).
struct GlShadow {
    bool texturing = false;
    GLuint texture = 0;
    GLubyte color[4] = {255, 255, 255, 255};
    GLenum matrix_mode = GL_MODELVIEW;
    bool texture_matrix_set = false;
    double texture_ortho[6] = {};
    bool premultiplied_blend = false;  // GL_ONE for the source rather than GL_SRC_ALPHA
};

// One call of the held run: a colour, or a quad with the colour it is drawn in.
struct RunCall {
    bool quad;
    GLubyte color[4];
    Vertex corners[4];
};

struct Run {
    std::vector<RunCall> calls;
    int quads = 0;
    bool all_opaque = true;     // every quad at full colour alpha
    bool fills_screen = false;  // the first quad is an untextured fill of the whole screen
};

// What a context holds and a new one starts without.
struct Context {
    GlShadow gl;
    Run run;
    std::vector<bool> premultiplied_textures;  // by GL name: texels all opaque or transparent black
    GLuint last_uploaded = 0;                  // a texture name of it, to tell whether it survived
};
Context context;
GlShadow& gl = context.gl;
Run& run = context.run;

bool plain_drawing = false;
bool color_ends_batch = false;  // see draw_for_gl_emulation
bool swaps_held = false;        // see sdl_gl::hold_swaps

// The logical area the projection shows, for telling a fill of the whole screen.
struct Projection {
    double left = 0, right = 0, bottom = 0, top = 0;
};
Projection projection;

bool premultiplied_texture(GLuint name) {
    const std::vector<bool>& known = context.premultiplied_textures;
    return name < known.size() && known[name];
}

// Corners in the order fill_rect gives them (the winding that survives the culling)
// around at least the whole projected area, which must have y growing downward.
bool covers_screen(const Vertex c[4]) {
    const Projection& p = projection;
    if (!(p.left < p.right && p.top < p.bottom)) return false;
    return c[0].x == c[1].x && c[2].x == c[3].x && c[1].y == c[2].y && c[0].y == c[3].y && c[0].x <= p.left &&
           c[2].x >= p.right && c[1].y <= p.top && c[0].y >= p.bottom;
}

void set_premultiplied_blend(bool on) {
    if (on == gl.premultiplied_blend) return;
    glBlendFunc(on ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.premultiplied_blend = on;
}

// The blend the held run is drawn with.
void choose_blend() {
    set_premultiplied_blend(!plain_drawing && run.all_opaque && (!gl.texturing || premultiplied_texture(gl.texture)));
}

// Draws the held run: its calls as they came, inside one glBegin/glEnd from the first
// quad on. Everything but colours and vertices must be set outside glBegin/glEnd, so
// every other call ends the run first.
void end_quads() {
    if (run.calls.empty()) return;
    const bool clear_instead = !plain_drawing && run.quads == 1 && run.fills_screen && run.all_opaque;
    if (run.quads > 0 && !clear_instead) choose_blend();
    bool begun = false;
    const RunCall* fill = nullptr;
    for (const RunCall& call : run.calls) {
        if (!call.quad) {
            glColor4ubv(call.color);
        } else if (clear_instead) {
            fill = &call;
        } else {
            if (!begun) {
                glBegin(GL_QUADS);
                // The colour from the first vertex on: Mesa starts a batch without a colour
                // per vertex while none is given, and the first glColor inside it then
                // splits it in two draws of different vertex layouts, each a shader variant
                // of its own (on llvmpipe a compile of 40 to 60 ms without a shader cache).
                // Where a colour ends the batch, the batch keeps the one it was given.
                if (!color_ends_batch) glColor4ubv(call.color);
                begun = true;
            }
            for (const Vertex& corner : call.corners) {
                glTexCoord2d(corner.u, corner.v);
                glVertex2d(corner.x, corner.y);
            }
        }
    }
    if (begun) glEnd();
    if (fill != nullptr) {
        constexpr float FULL = 255.0f;
        glClearColor(fill->color[0] / FULL, fill->color[1] / FULL, fill->color[2] / FULL, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);  // clear() means black
    }
    run.calls.clear();
    run.quads = 0;
    run.all_opaque = true;
    run.fills_screen = false;
}

bool all_opaque_or_transparent_black(const uint8_t* rgba, int width, int height) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    for (size_t i = 0; i < bytes; i += 4) {
        const uint8_t alpha = rgba[i + 3];
        if (alpha == 255) continue;
        if (alpha != 0 || rgba[i] != 0 || rgba[i + 1] != 0 || rgba[i + 2] != 0) return false;
    }
    return true;
}

void select_matrix(GLenum mode) {
    if (gl.matrix_mode == mode) return;
    glMatrixMode(mode);
    gl.matrix_mode = mode;
}

void enable_texturing_now() {
    if (gl.texturing) return;
    end_quads();
    glEnable(GL_TEXTURE_2D);
    gl.texturing = true;
}

void bind_now(GLuint name) {
    if (gl.texture == name) return;
    end_quads();
    glBindTexture(GL_TEXTURE_2D, name);
    gl.texture = name;
}

}  // namespace

// ---- the context ----
bool open_gl_mode(int width, int height, bool fullscreen) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, GL_COLOR_BITS);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, GL_COLOR_BITS);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, GL_COLOR_BITS);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Nothing is depth-tested or stencilled: the buffers SDL asks for by default took
    // 2.4 MB at 640x480 on Mesa's software renderer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_OPENGL | SDL_ANYFORMAT;
    if (fullscreen) flags |= SDL_FULLSCREEN;
    return SDL_SetVideoMode(width, height, VIDEO_BPP, flags) != nullptr;
}

void forget_gl_context() { context = Context{}; }

bool gl_context_lost() { return context.last_uploaded == 0 || glIsTexture(context.last_uploaded) != GL_TRUE; }

void draw_held_quads() { end_quads(); }

void draw_for_gl_emulation() {
    plain_drawing = true;
    color_ends_batch = true;
}

// ---- GL state ----
void projection_ortho(double l, double r, double b, double t, double n, double f) {
    end_quads();
    select_matrix(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(l, r, b, t, n, f);
    projection = Projection{l, r, b, t};
}

// Every bind of a slot sets its texel scale again; the same scale twice is one.
void texture_ortho(double l, double r, double b, double t, double n, double f) {
    const double ortho[6] = {l, r, b, t, n, f};
    const bool same = gl.texture_matrix_set && std::memcmp(ortho, gl.texture_ortho, sizeof ortho) == 0;
    if (same && gl.matrix_mode == GL_TEXTURE) return;
    end_quads();
    select_matrix(GL_TEXTURE);
    if (same) return;
    glLoadIdentity();
    glOrtho(l, r, b, t, n, f);
    std::memcpy(gl.texture_ortho, ortho, sizeof ortho);
    gl.texture_matrix_set = true;
}

void cull_front_faces() {
    end_quads();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
}

void enable_alpha_blend() {
    end_quads();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.premultiplied_blend = false;
}

void set_texturing(bool on) {
    if (on) {
        enable_texturing_now();
    } else if (gl.texturing) {
        end_quads();
        glDisable(GL_TEXTURE_2D);
        gl.texturing = false;
    }
}

// The one state that may change between glBegin and glEnd (not in the browser's GL).
void set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const GLubyte color[4] = {r, g, b, a};
    if (std::memcmp(color, gl.color, sizeof color) == 0) return;
    if (color_ends_batch) end_quads();
    RunCall call{};
    std::memcpy(call.color, color, sizeof color);
    run.calls.push_back(call);
    std::memcpy(gl.color, color, sizeof color);
}

void bind_texture(uint32_t gl_name) { bind_now(gl_name); }

uint32_t upload_texture(const uint8_t* rgba, int width, int height) {
    end_quads();
    enable_texturing_now();
    GLuint name = 0;
    glGenTextures(1, &name);
    bind_now(name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    std::vector<bool>& known = context.premultiplied_textures;
    if (known.size() <= name) known.resize(name + 1, false);
    known[name] = all_opaque_or_transparent_black(rgba, width, height);
    context.last_uploaded = name;
    return name;
}

void emit_quad(const Vertex corners[4]) {
    RunCall call{};
    call.quad = true;
    std::memcpy(call.color, gl.color, sizeof call.color);
    std::copy(corners, corners + 4, call.corners);
    run.calls.push_back(call);
    const bool opaque = gl.color[3] == 255;
    run.all_opaque = run.all_opaque && opaque;
    if (run.quads == 0) run.fills_screen = !gl.texturing && covers_screen(corners);
    ++run.quads;
}

void clear() {
    end_quads();
    glClear(GL_COLOR_BUFFER_BIT);
}

void finish_drawing() {
    end_quads();
    glFinish();
}

void swap() {
    if (swaps_held) {
        finish_drawing();
        return;
    }
    end_quads();
    SDL_GL_SwapBuffers();
}

void sdl_gl::set_plain_drawing(bool on) { plain_drawing = on; }
void sdl_gl::hold_swaps(bool on) { swaps_held = on; }

}  // namespace vorlank::media
