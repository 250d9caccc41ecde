// The two GL calls sdl_gl/draw.cpp makes that Emscripten's legacy GL emulation has only
// in their float forms.
#include <GL/gl.h>

extern "C" void glVertex2d(GLdouble x, GLdouble y) { glVertex2f(static_cast<GLfloat>(x), static_cast<GLfloat>(y)); }
extern "C" void glTexCoord2d(GLdouble s, GLdouble t) { glTexCoord2f(static_cast<GLfloat>(s), static_cast<GLfloat>(t)); }
