// Drawing through OpenGL 1.1 immediate mode, for the desktop and the browser. Every
// operation goes straight to GL: each quad is its own glBegin/glEnd, and state is set
// every time it is asked for, even when it is already so.
//
// The colour is given again inside each quad's glBegin, before its first vertex: Mesa
// then draws it with a colour per vertex. Given only before glBegin, the colour is
// current state instead, and llvmpipe's variant for that samples a few edge texels of
// rotated quads differently. The browser's emulation draws nothing of a glBegin/glEnd
// with a glColor inside, so there it is given only before (draw_for_gl_emulation).
#include <GL/gl.h>
#include <SDL.h>

#include <cstring>

#include "platform/media/media.h"
#include "platform/media/sdl_gl.h"
#include "platform/media/sdl_gl/backend.h"

namespace vorlank::media {

namespace {

constexpr int GL_COLOR_BITS = 5;
constexpr int VIDEO_BPP = 32;

// What a context holds and a new one starts without.
struct Context {
    GLubyte color[4] = {255, 255, 255, 255};  // GL's current colour
    GLuint last_uploaded = 0;                 // a texture name of it, to tell whether it survived
};
Context context;

bool color_in_quads = true;  // see draw_for_gl_emulation
bool swaps_held = false;     // see sdl_gl::hold_swaps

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

void draw_for_gl_emulation() { color_in_quads = false; }

// ---- GL state ----
void projection_ortho(double l, double r, double b, double t, double n, double f) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(l, r, b, t, n, f);
}

void texture_ortho(double l, double r, double b, double t, double n, double f) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glOrtho(l, r, b, t, n, f);
}

void cull_front_faces() {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
}

void enable_alpha_blend() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void set_texturing(bool on) {
    if (on) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const GLubyte color[4] = {r, g, b, a};
    std::memcpy(context.color, color, sizeof color);
    glColor4ubv(color);
}

void bind_texture(uint32_t gl_name) { glBindTexture(GL_TEXTURE_2D, gl_name); }

uint32_t upload_texture(const uint8_t* rgba, int width, int height) {
    glEnable(GL_TEXTURE_2D);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    context.last_uploaded = name;
    return name;
}

void emit_quad(const Vertex corners[4]) {
    glBegin(GL_QUADS);
    if (color_in_quads) glColor4ubv(context.color);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2d(corners[i].u, corners[i].v);
        glVertex2d(corners[i].x, corners[i].y);
    }
    glEnd();
}

void clear() { glClear(GL_COLOR_BUFFER_BIT); }

void finish_drawing() { glFinish(); }

void swap() {
    if (swaps_held) {
        finish_drawing();
        return;
    }
    SDL_GL_SwapBuffers();
}

void sdl_gl::hold_swaps(bool on) { swaps_held = on; }

}  // namespace vorlank::media
