/*
 * Takes the place of the GL driver with a table of functions that log their name and arguments and
 * return simple made-up results. Constructing a recorder fills its table, makes it the current one
 * and hands the table to gfxUseGLTable; destroying it undoes both. The table holds plain
 * functions, so they reach the object through one global pointer, and the recorder constructed
 * last receives the calls. Logged calls pass through record() into a list that count(), named()
 * and dump() read back.
 */
#include "dgl/gfxGLRecorder.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// Not owned. The record functions use it without a check, so the table may be called only while a
// recorder is alive.
GfxGLRecorder* gCurrent = nullptr;

// A double holds any 32-bit integer exactly, so handles and enums survive. A pointer is logged as
// its address.
template <typename T>
double asNumber(T value)
{
   if constexpr (std::is_pointer_v<T>)
      return double(reinterpret_cast<std::uintptr_t>(value));
   else
      return double(value);
}

// Logs a call with the arguments it is applied to: Logger{"glEnable"}(cap).
struct Logger {
   const char* name;
   template <typename... A>
   void operator()(A... a) const
   {
      // With logging off the call is merely tallied, which avoids building an argument vector for
      // it.
      if (gCurrent->logging())
         gCurrent->record(name, {asNumber(a)...});
      else
         gCurrent->tally();
   }
};

// args arrives with its parentheses, so placing it after Logger{...} forms the call. An entry
// named Enable becomes recordEnable and logs "glEnable". The body returns no value, so results
// have to come from handwritten functions like those below.
#define MW_GFX_GL_RECORD(result, name, params, args) \
   result record##name params { Logger{"gl" #name} args; }
MW_GFX_GL_PLAIN_ENTRIES(MW_GFX_GL_RECORD)
#undef MW_GFX_GL_RECORD

void recordLoadTransposeMatrixf(const GLfloat* m)
{
   if (!gCurrent->logging())
      return gCurrent->tally();
   // Copies all sixteen elements, as the caller's matrix may have changed by the time the log is
   // read.
   gCurrent->record("glLoadTransposeMatrixfARB", std::vector<double>(m, m + 16));
}

void recordTexEnvfv(GLenum target, GLenum pname, const GLfloat* v)
{
   if (!gCurrent->logging())
      return gCurrent->tally();
   // Logs four floats whatever pname is, so v must point to at least four when logging is on.
   gCurrent->record("glTexEnvfv", {double(target), double(pname), v[0], v[1], v[2], v[3]});
}

void recordGetIntegerv(GLenum pname, GLint* out)
{
   // Stencil bits are the one value answered from the recorder's settings; any other query yields
   // 0.
   gCurrent->record("glGetIntegerv", {double(pname)});
   *out = pname == GL_STENCIL_BITS ? gCurrent->stencilBits() : 0;
}

const GLubyte* recordGetString(GLenum name)
{
   gCurrent->record("glGetString", {double(name)});
   return reinterpret_cast<const GLubyte*>(name == GL_VENDOR ? gCurrent->vendor().c_str() : "");
}

void recordGenTextures(GLsizei n, GLuint* names)
{
   // Textures and buffers draw their names from the same nextName() sequence. The log keeps the
   // count and the first name.
   for (GLsizei i = 0; i < n; ++i)
      names[i] = gCurrent->nextName();
   gCurrent->record("glGenTextures", {double(n), double(n > 0 ? names[0] : 0)});
}

void recordDeleteTextures(GLsizei n, const GLuint* names)
{
   std::vector<double> args{double(n)};
   // The names follow the count, so deleting 5 and 6 reads glDeleteTextures(2, 5, 6).
   args.insert(args.end(), names, names + n);
   gCurrent->record("glDeleteTextures", std::move(args));
}

void recordGenBuffers(GLsizei n, GLuint* names)
{
   for (GLsizei i = 0; i < n; ++i)
      names[i] = gCurrent->nextName();
   gCurrent->record("glGenBuffersARB", {double(n), double(n > 0 ? names[0] : 0)});
}

void recordDeleteBuffers(GLsizei n, const GLuint* names)
{
   std::vector<double> args{double(n)};
   args.insert(args.end(), names, names + n);
   gCurrent->record("glDeleteBuffersARB", std::move(args));
}

void recordBindBuffer(GLenum target, GLuint name)
{
   // Remembers the binding per target, which mapBuffer later uses to find the buffer's memory.
   gCurrent->bindBuffer(target, name);
   gCurrent->record("glBindBufferARB", {double(target), double(name)});
}

void recordBufferData(GLenum target, GLsizeiptr bytes, const void* data, GLenum usage)
{
   // Only the size is passed on; the contents behind data are not copied, just its address is
   // logged.
   gCurrent->bufferData(target, std::size_t(bytes));
   gCurrent->record("glBufferDataARB", {double(target), double(bytes), asNumber(data), double(usage)});
}

void* recordMapBuffer(GLenum target, GLenum access)
{
   gCurrent->record("glMapBufferARB", {double(target), double(access)});
   return gCurrent->mapBuffer(target);
}

GLboolean recordUnmapBuffer(GLenum target)
{
   gCurrent->record("glUnmapBufferARB", {double(target)});
   return GL_TRUE;
}

void recordReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* out)
{
   gCurrent->record("glReadPixels", {double(x), double(y), double(w), double(h), double(format), double(type)});
   gCurrent->readPixels(x, y, w, h, out);
}

GLUquadric* recordNewQuadric()
{
   gCurrent->record("gluNewQuadric", {});
   static int quadric; // any address will do: the recorder never looks inside
   return reinterpret_cast<GLUquadric*>(&quadric);
}

void recordGetWindowSize(std::int32_t* w, std::int32_t* h)
{
   *w = gCurrent->windowWidth();
   *h = gCurrent->windowHeight();
}

} // namespace

std::string GfxGLCall::toString() const
{
   std::string s = name + "(";
   char buf[32];
   for (std::size_t i = 0; i < args.size(); ++i) {
      // Nine significant digits are enough to tell any two floats apart, and the longest result
      // fits well within buf. GL_BLEND passed to glEnable prints as glEnable(3042).
      std::snprintf(buf, sizeof buf, "%s%.9g", i ? ", " : "", args[i]);
      s += buf;
   }
   return s + ")";
}

GfxGLRecorder::GfxGLRecorder()
{
// Each table entry must be filled before the table is handed over below.
#define MW_GFX_GL_ASSIGN(result, name, params, args) mTable.name = &record##name;
   MW_GFX_GL_PLAIN_ENTRIES(MW_GFX_GL_ASSIGN)
   MW_GFX_GL_QUERY_ENTRIES(MW_GFX_GL_ASSIGN)
#undef MW_GFX_GL_ASSIGN
   gCurrent = this;
   gfxUseGLTable(&mTable);
}

GfxGLRecorder::~GfxGLRecorder()
{
   // The table is withdrawn first, so the layer no longer holds it when gCurrent becomes null.
   gfxUseGLTable(nullptr);
   gCurrent = nullptr;
}

GfxGLRecorder* GfxGLRecorder::current()
{
   return gCurrent;
}

void GfxGLRecorder::record(const char* name, std::vector<double> args)
{
   // Counted before the logging check, so the total also covers calls that are not kept.
   ++mCount;
   // GL names carry their extension suffix where the layer calls the extension form.
   static constexpr std::pair<const char*, const char*> kSuffixed[] = {
       {"glBlendEquation", "glBlendEquationEXT"}, {"glBlendColor", "glBlendColorEXT"},
       {"glActiveTexture", "glActiveTextureARB"}, {"glCompressedTexImage2D", "glCompressedTexImage2DARB"},
       {"glQuadricDrawStyle", "gluQuadricDrawStyle"}, {"glQuadricNormals", "gluQuadricNormals"},
       {"glSphere", "gluSphere"}, {"glCylinder", "gluCylinder"}};
   if (!mLogging)
      return;
   // Swaps the table's plain name for the one GL uses, so count() and named() must be asked for
   // "gluSphere", not "glSphere".
   for (const auto& [plain, shown] : kSuffixed)
      if (std::strcmp(name, plain) == 0)
         name = shown;
   mCalls.push_back({name, std::move(args)});
}

std::size_t GfxGLRecorder::count(std::string_view name) const
{
   std::size_t n = 0;
   for (const GfxGLCall& c : mCalls)
      n += c.name == name;
   return n;
}

std::vector<GfxGLCall> GfxGLRecorder::named(std::string_view name) const
{
   std::vector<GfxGLCall> out;
   for (const GfxGLCall& c : mCalls)
      if (c.name == name)
         out.push_back(c);
   return out;
}

std::string GfxGLRecorder::dump() const
{
   std::string s;
   for (const GfxGLCall& c : mCalls)
      s += c.toString() + "\n";
   return s;
}

// Empties the log and the count; buffer memory, bindings and window size stay as they are.
void GfxGLRecorder::clear()
{
   mCalls.clear();
   mCount = 0;
}

void GfxGLRecorder::setWindowSize(std::int32_t w, std::int32_t h)
{
   mWindowW = w;
   mWindowH = h;
}

void* GfxGLRecorder::mapBuffer(GLenum target)
{
   if (mMapFails)
      return nullptr;
   // A buffer that was given no memory maps to null, the same answer as a forced failure.
   std::vector<std::uint8_t>& memory = mBufferMemory[mBound[target]];
   return memory.empty() ? nullptr : memory.data();
}

void GfxGLRecorder::readPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, void* out)
{
   if (w <= 0 || h <= 0)
      return;
   // Assumes four bytes per pixel whatever format was asked for: a 2 by 3 read writes 24 bytes, so
   // out must hold that many.
   auto* bytes = static_cast<std::uint8_t*>(out);
   if (mPixels)
      mPixels(x, y, w, h, bytes);
   else
      std::memset(bytes, 0, std::size_t(w) * std::size_t(h) * 4);
}
