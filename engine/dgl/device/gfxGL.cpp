/*
 * Builds the table of driver entry points and keeps track of which table the device layer calls
 * through. Each entry passes through two small layers: a call wrapper that names the driver
 * function, and a real function whose exact signature fits the table slot. gfxGL() hands out the
 * installed table if there is one and otherwise the real table, which is built on first use. The
 * pointer set by gfxUseGLTable is the one piece of shared mutable state, and gfxDriverReady reads
 * it too.
 */
#include "dgl/device/gfxGL.h"

#include "platformSDL/video.h"

namespace {

// The driver function behind each entry: the core name, or the extension form the layer
// relies on where the two differ.
#define MW_GFX_GL_DRIVER_NAMES(X) \
   X(Enable, glEnable) X(Disable, glDisable) X(ColorMask, glColorMask) X(AlphaFunc, glAlphaFunc) \
   X(DepthMask, glDepthMask) X(DepthFunc, glDepthFunc) X(PolygonOffset, glPolygonOffset) \
   X(StencilMask, glStencilMask) X(StencilOp, glStencilOp) X(StencilFunc, glStencilFunc) X(Scissor, glScissor) \
   X(PolygonMode, glPolygonMode) X(CullFace, glCullFace) X(FrontFace, glFrontFace) X(LineWidth, glLineWidth) \
   X(PointSize, glPointSize) X(BlendEquation, glBlendEquationEXT) X(BlendFunc, glBlendFunc) \
   X(BlendColor, glBlendColorEXT) X(MatrixMode, glMatrixMode) X(Viewport, glViewport) X(TexEnvi, glTexEnvi) \
   X(TexParameteri, glTexParameteri) X(TexParameterf, glTexParameterf) X(BindTexture, glBindTexture) \
   X(ActiveTexture, glActiveTextureARB) X(TexImage2D, glTexImage2D) X(TexSubImage2D, glTexSubImage2D) \
   X(CompressedTexImage2D, glCompressedTexImage2DARB) X(EnableClientState, glEnableClientState) \
   X(DisableClientState, glDisableClientState) X(VertexPointer, glVertexPointer) X(ColorPointer, glColorPointer) \
   X(NormalPointer, glNormalPointer) X(TexCoordPointer, glTexCoordPointer) X(DrawArrays, glDrawArrays) \
   X(DrawElements, glDrawElements) X(ClearColor, glClearColor) X(ClearStencil, glClearStencil) X(Clear, glClear) \
   X(ReadBuffer, glReadBuffer) X(PixelStorei, glPixelStorei) X(Color4f, glColor4f) X(Flush, glFlush) \
   X(PushMatrix, glPushMatrix) X(PopMatrix, glPopMatrix) X(TexGeni, glTexGeni) X(Lightf, glLightf) \
   X(BindProgram, glBindProgramARB) X(ProgramEnvParameter4f, glProgramEnvParameter4fARB) X(Lightfv, glLightfv) \
   X(LightModelfv, glLightModelfv) X(Materialfv, glMaterialfv) X(GenPrograms, glGenProgramsARB) \
   X(DeletePrograms, glDeleteProgramsARB) X(GetProgramiv, glGetProgramivARB) \
   X(QuadricDrawStyle, gluQuadricDrawStyle) X(QuadricNormals, gluQuadricNormals) X(Sphere, gluSphere) \
   X(Cylinder, gluCylinder) X(TexEnvfv, glTexEnvfv) \
   X(GetIntegerv, glGetIntegerv) X(GetString, glGetString) X(GenTextures, glGenTextures) \
   X(DeleteTextures, glDeleteTextures) X(GenBuffers, glGenBuffersARB) X(DeleteBuffers, glDeleteBuffersARB) \
   X(BindBuffer, glBindBufferARB) X(BufferData, glBufferDataARB) X(MapBuffer, glMapBufferARB) \
   X(UnmapBuffer, glUnmapBufferARB) X(ReadPixels, glReadPixels) X(NewQuadric, gluNewQuadric)

// Extension entries are GLEW pointers that the loader fills, so each is read at call time.
#define MW_GFX_GL_CALLER(entry, driver) \
   template <typename... A> \
   auto call##entry(A... a) \
   { \
      return driver(a...); \
   }
// One template per row, so callBlendColor(r, g, b, a) runs glBlendColorEXT(r, g, b, a). The
// templates have no fixed signature, so their address can't go straight into a table slot; the
// real functions below supply it.
MW_GFX_GL_DRIVER_NAMES(MW_GFX_GL_CALLER)
#undef MW_GFX_GL_CALLER

#define MW_GFX_GL_REAL(result, name, params, args) \
   result real##name params { return call##name args; }
MW_GFX_GL_PLAIN_ENTRIES(MW_GFX_GL_REAL)
// GLEW declares the matrix without const; the driver only reads it.
void realLoadTransposeMatrixf(const GLfloat* m)
{
   // The cast only drops const to fit GLEW's declaration. Sixteen floats are read from m in row
   // order, since this is the transpose form of the call.
   glLoadTransposeMatrixfARB(const_cast<GLfloat*>(m));
}
// The query entries are spelled out one by one because three of them need bodies of their own: the
// matrix load, the program text and the window size. A row added to MW_GFX_GL_QUERY_ENTRIES needs
// a function here as well, or makeRealTable won't compile.
MW_GFX_GL_REAL(void, TexEnvfv, (GLenum target, GLenum pname, const GLfloat* v), (target, pname, v))
MW_GFX_GL_REAL(void, GetIntegerv, (GLenum pname, GLint* out), (pname, out))
MW_GFX_GL_REAL(const GLubyte*, GetString, (GLenum name), (name))
MW_GFX_GL_REAL(void, GenTextures, (GLsizei n, GLuint* names), (n, names))
MW_GFX_GL_REAL(void, DeleteTextures, (GLsizei n, const GLuint* names), (n, names))
MW_GFX_GL_REAL(void, GenBuffers, (GLsizei n, GLuint* names), (n, names))
MW_GFX_GL_REAL(void, DeleteBuffers, (GLsizei n, const GLuint* names), (n, names))
MW_GFX_GL_REAL(void, BindBuffer, (GLenum target, GLuint name), (target, name))
MW_GFX_GL_REAL(void, BufferData, (GLenum target, GLsizeiptr bytes, const void* data, GLenum usage),
               (target, bytes, data, usage))
MW_GFX_GL_REAL(void*, MapBuffer, (GLenum target, GLenum access), (target, access))
MW_GFX_GL_REAL(GLboolean, UnmapBuffer, (GLenum target), (target))
MW_GFX_GL_REAL(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* out),
               (x, y, w, h, format, type, out))
MW_GFX_GL_REAL(GLUquadric*, NewQuadric, (), ())
MW_GFX_GL_REAL(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* v), (light, pname, v))
MW_GFX_GL_REAL(void, LightModelfv, (GLenum pname, const GLfloat* v), (pname, v))
MW_GFX_GL_REAL(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* v), (face, pname, v))
MW_GFX_GL_REAL(void, GenPrograms, (GLsizei n, GLuint* names), (n, names))
MW_GFX_GL_REAL(void, DeletePrograms, (GLsizei n, const GLuint* names), (n, names))
MW_GFX_GL_REAL(void, GetProgramiv, (GLenum target, GLenum pname, GLint* out), (target, pname, out))
#undef MW_GFX_GL_REAL

void realProgramString(GLenum target, GLenum format, GLsizei length, const void* text)
{
   // The driver takes the length from the argument, so the text needs no terminating zero.
   glProgramStringARB(target, format, length, text);
}

// The one entry that makes no GL call. Both pointers are written without a check, so neither may
// be null.
void realGetWindowSize(std::int32_t* w, std::int32_t* h)
{
   // Asked anew on each call; no size is cached here, so a resized window needs no notice to this
   // layer.
   const auto [width, height] = Platform::getWindowSize();
   *w = width;
   *h = height;
}

// Only takes addresses and makes no GL call, so the table can be built before a context exists.
// The extension pointers are read later, inside the call wrappers.
GfxGLTable makeRealTable()
{
   GfxGLTable t{};
// The row for Enable becomes t.Enable = &realEnable. A function whose signature differs from its
// row fails to compile here.
#define MW_GFX_GL_ASSIGN(result, name, params, args) t.name = &real##name;
   MW_GFX_GL_PLAIN_ENTRIES(MW_GFX_GL_ASSIGN)
   MW_GFX_GL_QUERY_ENTRIES(MW_GFX_GL_ASSIGN)
#undef MW_GFX_GL_ASSIGN
   return t;
}

// Null stands for the real table. The pointer doesn't own what it points to.
const GfxGLTable* gInUse = nullptr;

} // namespace

const GfxGLTable& gfxRealGLTable()
{
   // Built once, on the first call, and kept until the program ends, so references to it stay
   // valid across table changes.
   static const GfxGLTable table = makeRealTable();
   return table;
}

// The previous table isn't remembered, so installs don't nest: passing null goes back to the real
// table, not to the one installed before.
void gfxUseGLTable(const GfxGLTable* table)
{
   gInUse = table;
}

// The choice is made on each call. A reference kept across gfxUseGLTable still points to the old
// table, so fetch it again after a change.
const GfxGLTable& gfxGL()
{
   return gInUse ? *gInUse : gfxRealGLTable();
}

// An installed table counts as ready without a look at GLEW. For the real table one extension
// pointer stands for the whole load, so a true answer doesn't say that any other extension is
// present.
bool gfxDriverReady()
{
   // The loader fills the extension entries when a device starts; until then they are null.
   return gInUse || glActiveTextureARB != nullptr;
}
