#pragma once
// The OpenGL entry points of the device layer. Every GL call of the layer and of its shaders
// goes through the table in use: the real driver's (through GLEW; callable once a context is
// current and the loader has run) or one a test or benchmark installs, usually GfxGLRecorder's.
// The table also answers the one platform query the layer needs, the window size, so a layer
// driven by a recorder needs no window. Main thread only; the table stays in use until the next
// gfxUseGLTable.

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdint>

// Entries whose arguments are plain values (pointers count as values): one row per entry,
// (result, name, parameters, arguments). The real entry calls gl<name>, or the extension name
// of the same function that the layer relies on (see gfxGL.cpp).
#define MW_GFX_GL_PLAIN_ENTRIES(X) \
   X(void, Enable, (GLenum cap), (cap)) \
   X(void, Disable, (GLenum cap), (cap)) \
   X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a)) \
   X(void, AlphaFunc, (GLenum func, GLclampf ref), (func, ref)) \
   X(void, DepthMask, (GLboolean flag), (flag)) \
   X(void, DepthFunc, (GLenum func), (func)) \
   X(void, PolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
   X(void, StencilMask, (GLuint mask), (mask)) \
   X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
   X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
   X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h)) \
   X(void, PolygonMode, (GLenum face, GLenum mode), (face, mode)) \
   X(void, CullFace, (GLenum mode), (mode)) \
   X(void, FrontFace, (GLenum mode), (mode)) \
   X(void, LineWidth, (GLfloat width), (width)) \
   X(void, PointSize, (GLfloat size), (size)) \
   X(void, BlendEquation, (GLenum mode), (mode)) \
   X(void, BlendFunc, (GLenum src, GLenum dst), (src, dst)) \
   X(void, BlendColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a)) \
   X(void, MatrixMode, (GLenum mode), (mode)) \
   X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h)) \
   X(void, TexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
   X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
   X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
   X(void, BindTexture, (GLenum target, GLuint name), (target, name)) \
   X(void, ActiveTexture, (GLenum unit), (unit)) \
   X(void, TexImage2D, \
     (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format, GLenum type, \
      const void* data), \
     (target, level, internal, w, h, border, format, type, data)) \
   X(void, TexSubImage2D, \
     (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, const void* data), \
     (target, level, x, y, w, h, format, type, data)) \
   X(void, CompressedTexImage2D, \
     (GLenum target, GLint level, GLenum internal, GLsizei w, GLsizei h, GLint border, GLsizei bytes, const void* data), \
     (target, level, internal, w, h, border, bytes, data)) \
   X(void, EnableClientState, (GLenum array), (array)) \
   X(void, DisableClientState, (GLenum array), (array)) \
   X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p)) \
   X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p)) \
   X(void, NormalPointer, (GLenum type, GLsizei stride, const void* p), (type, stride, p)) \
   X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p)) \
   X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
   X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices)) \
   X(void, ClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a)) \
   X(void, ClearStencil, (GLint s), (s)) \
   X(void, Clear, (GLbitfield mask), (mask)) \
   X(void, ReadBuffer, (GLenum mode), (mode)) \
   X(void, PixelStorei, (GLenum pname, GLint param), (pname, param)) \
   X(void, Color4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a)) \
   X(void, Flush, (), ()) \
   X(void, PushMatrix, (), ()) \
   X(void, PopMatrix, (), ()) \
   X(void, TexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param)) \
   X(void, Lightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param)) \
   X(void, BindProgram, (GLenum target, GLuint program), (target, program)) \
   X(void, ProgramEnvParameter4f, (GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), \
     (target, index, x, y, z, w)) \
   X(void, QuadricDrawStyle, (GLUquadric * q, GLenum style), (q, style)) \
   X(void, QuadricNormals, (GLUquadric * q, GLenum normals), (q, normals)) \
   X(void, Sphere, (GLUquadric * q, GLdouble radius, GLint slices, GLint stacks), (q, radius, slices, stacks)) \
   X(void, Cylinder, (GLUquadric * q, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks), \
     (q, base, top, height, slices, stacks))

// Entries that read arrays, write results or answer queries: the recorder has its own body
// for each.
#define MW_GFX_GL_QUERY_ENTRIES(X) \
   X(void, LoadTransposeMatrixf, (const GLfloat* m), (m)) \
   X(void, TexEnvfv, (GLenum target, GLenum pname, const GLfloat* v), (target, pname, v)) \
   X(void, GetIntegerv, (GLenum pname, GLint * out), (pname, out)) \
   X(const GLubyte*, GetString, (GLenum name), (name)) \
   X(void, GenTextures, (GLsizei n, GLuint * names), (n, names)) \
   X(void, DeleteTextures, (GLsizei n, const GLuint* names), (n, names)) \
   X(void, GenBuffers, (GLsizei n, GLuint * names), (n, names)) \
   X(void, DeleteBuffers, (GLsizei n, const GLuint* names), (n, names)) \
   X(void, BindBuffer, (GLenum target, GLuint name), (target, name)) \
   X(void, BufferData, (GLenum target, GLsizeiptr bytes, const void* data, GLenum usage), (target, bytes, data, usage)) \
   X(void*, MapBuffer, (GLenum target, GLenum access), (target, access)) \
   X(GLboolean, UnmapBuffer, (GLenum target), (target)) \
   X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* out), \
     (x, y, w, h, format, type, out)) \
   X(GLUquadric*, NewQuadric, (), ()) \
   X(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* v), (light, pname, v)) \
   X(void, LightModelfv, (GLenum pname, const GLfloat* v), (pname, v)) \
   X(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* v), (face, pname, v)) \
   X(void, GenPrograms, (GLsizei n, GLuint * names), (n, names)) \
   X(void, DeletePrograms, (GLsizei n, const GLuint* names), (n, names)) \
   X(void, ProgramString, (GLenum target, GLenum format, GLsizei length, const void* text), \
     (target, format, length, text)) \
   X(void, GetProgramiv, (GLenum target, GLenum pname, GLint * out), (target, pname, out)) \
   X(void, GetWindowSize, (std::int32_t * w, std::int32_t * h), (w, h))

struct GfxGLTable {
#define MW_GFX_GL_FIELD(result, name, params, args) result(*name) params;
   MW_GFX_GL_PLAIN_ENTRIES(MW_GFX_GL_FIELD)
   MW_GFX_GL_QUERY_ENTRIES(MW_GFX_GL_FIELD)
#undef MW_GFX_GL_FIELD
};

// The driver's entry points (window size from the platform).
const GfxGLTable& gfxRealGLTable();
// Makes the table the one in use; null puts the real one back. The table must outlive its use.
void gfxUseGLTable(const GfxGLTable* table);
// The table in use.
const GfxGLTable& gfxGL();
// True when GL calls can be made: a table of our own is in use, or the driver's entry points
// have been loaded (a display device has started). Before that, nothing is created on the GPU.
bool gfxDriverReady();
