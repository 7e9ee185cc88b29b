/*
 * Stands in for the GL driver: the constructor fills a table with recording functions and installs
 * it, and from then on calls made through gfxGL() end up in a log. Table slots are plain function
 * pointers with no room for an object, so the functions reach the living recorder through
 * gCurrent. Most log through record() and take their answers from the recorder's settings and
 * small simulated state, such as bindings, buffer memory and program texts. With logging off,
 * calls are still counted but not stored.
 */
#include "dgl/device/gfxGLRecorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// Set and cleared by the recorder's constructor and destructor. The entries use it without a null
// check, so they may run only while a recorder lives.
GfxGLRecorder* gCurrent = nullptr;

// Doubles hold every 32-bit integer and float exactly, so enums, names and masks survive the
// conversion. Pointers go through an integer first because they have no direct conversion to
// double.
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
      // The test comes before the argument list is built, which spares benchmarks an allocation
      // per call. Either branch counts the call once.
      if (gCurrent->logging())
         gCurrent->record(name, {asNumber(a)...});
      else
         gCurrent->tally();
   }
};

// The row for Enable gives Logger{"glEnable"}(cap). Rows whose driver name differs come out as,
// say, "glSphere", and record() turns that into "gluSphere".
#define MW_GFX_GL_RECORD(result, name, params, args) \
   result record##name params { Logger{"gl" #name} args; }
MW_GFX_GL_PLAIN_ENTRIES(MW_GFX_GL_RECORD)
#undef MW_GFX_GL_RECORD

void recordLoadTransposeMatrixf(const GLfloat* m)
{
   if (!gCurrent->logging())
      return gCurrent->tally();
   gCurrent->record("glLoadTransposeMatrixfARB", std::vector<double>(m, m + 16));
}

void recordTexEnvfv(GLenum target, GLenum pname, const GLfloat* v)
{
   if (!gCurrent->logging())
      return gCurrent->tally();
   // Four values are read whatever pname is, so v must point to at least four floats.
   gCurrent->record("glTexEnvfv", {double(target), double(pname), v[0], v[1], v[2], v[3]});
}

void recordGetIntegerv(GLenum pname, GLint* out)
{
   gCurrent->record("glGetIntegerv", {double(pname)});
   // Just these two queries have a setting behind them. One integer is written in every case.
   if (pname == GL_STENCIL_BITS)
      *out = gCurrent->stencilBits();
   else if (pname == GL_PROGRAM_ERROR_POSITION_ARB)
      *out = gCurrent->programErrorPosition();
   else
      *out = 0;
}

const GLubyte* recordGetString(GLenum name)
{
   gCurrent->record("glGetString", {double(name)});
   // The returned text belongs to the recorder and lasts until that setting changes or the
   // recorder dies.
   if (name == GL_PROGRAM_ERROR_STRING_ARB)
      return reinterpret_cast<const GLubyte*>(gCurrent->programErrorText().c_str());
   return reinterpret_cast<const GLubyte*>(name == GL_VENDOR ? gCurrent->vendor().c_str() : "");
}

void recordGenTextures(GLsizei n, GLuint* names)
{
   // Textures, buffers and programs draw from one counter that starts at 1, so no two share a
   // name. The log keeps the count and the first name: if 4 names are already out, n = 3 yields 5,
   // 6, 7 and logs (3, 5). With n = 0 the array isn't read and 0 is logged.
   for (GLsizei i = 0; i < n; ++i)
      names[i] = gCurrent->nextName();
   gCurrent->record("glGenTextures", {double(n), double(n > 0 ? names[0] : 0)});
}

void recordDeleteTextures(GLsizei n, const GLuint* names)
{
   std::vector<double> args{double(n)};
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
   // The binding is kept per target because later buffer calls give only the target, not the name.
   gCurrent->bindBuffer(target, name);
   gCurrent->record("glBindBufferARB", {double(target), double(name)});
}

void recordBufferData(GLenum target, GLsizeiptr bytes, const void* data, GLenum usage)
{
   // Only the size matters here: the buffer bound to the target gets that many zero bytes, and the
   // contents of data aren't copied. Bind first, or the memory goes to name 0.
   gCurrent->bufferData(target, std::size_t(bytes));
   gCurrent->record("glBufferDataARB", {double(target), double(bytes), asNumber(data), double(usage)});
}

void* recordMapBuffer(GLenum target, GLenum access)
{
   // Logged before the answer is worked out, so a map that returns null still shows up.
   gCurrent->record("glMapBufferARB", {double(target), double(access)});
   return gCurrent->mapBuffer(target);
}

GLboolean recordUnmapBuffer(GLenum target)
{
   gCurrent->record("glUnmapBufferARB", {double(target)});
   // GL_TRUE tells the caller that the contents survived the mapping. The memory stays as it was
   // written until the next bufferData on that buffer.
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

// Appends n values from v to the leading arguments and logs them as one call. With logging off v
// isn't read at all.
void recordArray(const char* name, std::vector<double> head, const GLfloat* v, std::size_t n)
{
   if (!gCurrent->logging())
      return gCurrent->tally();
   head.insert(head.end(), v, v + n);
   gCurrent->record(name, std::move(head));
}

void recordLightfv(GLenum light, GLenum pname, const GLfloat* v)
{
   // The number of values depends on pname, and reading too many would run past the caller's
   // array. GL_SPOT_CUTOFF reads 1, GL_SPOT_DIRECTION 3, and colours and positions 4.
   const bool single = pname == GL_SPOT_EXPONENT || pname == GL_SPOT_CUTOFF || pname == GL_CONSTANT_ATTENUATION ||
                       pname == GL_LINEAR_ATTENUATION || pname == GL_QUADRATIC_ATTENUATION;
   recordArray("glLightfv", {double(light), double(pname)}, v, single ? 1 : pname == GL_SPOT_DIRECTION ? 3 : 4);
}

void recordLightModelfv(GLenum pname, const GLfloat* v)
{
   recordArray("glLightModelfv", {double(pname)}, v, 4);
}

void recordMaterialfv(GLenum face, GLenum pname, const GLfloat* v)
{
   recordArray("glMaterialfv", {double(face), double(pname)}, v, 4);
}

void recordGenPrograms(GLsizei n, GLuint* names)
{
   for (GLsizei i = 0; i < n; ++i)
      names[i] = gCurrent->nextName();
   gCurrent->record("glGenProgramsARB", {double(n), double(n > 0 ? names[0] : 0)});
}

void recordDeletePrograms(GLsizei n, const GLuint* names)
{
   std::vector<double> args{double(n)};
   args.insert(args.end(), names, names + n);
   gCurrent->record("glDeleteProgramsARB", std::move(args));
}

void recordProgramString(GLenum target, GLenum format, GLsizei length, const void* text)
{
   // Copies exactly length bytes, so no terminator is needed. This also settles the error position
   // that a following glGetIntegerv query returns. The log shows the length only; the text is in
   // programTexts().
   gCurrent->programText(std::string(static_cast<const char*>(text), std::size_t(length)));
   gCurrent->record("glProgramStringARB", {double(target), double(format), double(length)});
}

void recordGetProgramiv(GLenum target, GLenum pname, GLint* out)
{
   gCurrent->record("glGetProgramivARB", {double(target), double(pname)});
   *out = gCurrent->programAnswer(pname);
}

// A platform query, not a GL call, so it's neither logged nor counted.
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
      // Nine significant digits are enough to tell any two floats apart, and integers below a
      // billion print in full: 0x84C0 gives 33984. Larger ones are rounded, so 0xFFFFFFFF prints
      // as 4.2949673e+09.
      std::snprintf(buf, sizeof buf, "%s%.9g", i ? ", " : "", args[i]);
      s += buf;
   }
   return s + ")";
}

GfxGLRecorder::GfxGLRecorder()
{
#define MW_GFX_GL_ASSIGN(result, name, params, args) mTable.name = &record##name;
   MW_GFX_GL_PLAIN_ENTRIES(MW_GFX_GL_ASSIGN)
   MW_GFX_GL_QUERY_ENTRIES(MW_GFX_GL_ASSIGN)
#undef MW_GFX_GL_ASSIGN
   gCurrent = this;
   // Comes last, when every slot is filled and gCurrent is set, so the first call through the
   // table finds a recorder. The table is a member, which ties its lifetime to this object.
   gfxUseGLTable(&mTable);
}

GfxGLRecorder::~GfxGLRecorder()
{
   // The table is taken out before gCurrent is cleared, so no recording entry is in use without a
   // recorder.
   gfxUseGLTable(nullptr);
   gCurrent = nullptr;
}

GfxGLRecorder* GfxGLRecorder::current()
{
   return gCurrent;
}

void GfxGLRecorder::record(const char* name, std::vector<double> args)
{
   // Counted ahead of the logging test, so callCount() covers calls that aren't stored.
   ++mCount;
   // GL names carry their extension suffix where the layer calls the extension form.
   static constexpr std::pair<const char*, const char*> kSuffixed[] = {
       {"glBlendEquation", "glBlendEquationEXT"}, {"glBlendColor", "glBlendColorEXT"},
       {"glActiveTexture", "glActiveTextureARB"}, {"glCompressedTexImage2D", "glCompressedTexImage2DARB"},
       {"glQuadricDrawStyle", "gluQuadricDrawStyle"}, {"glQuadricNormals", "gluQuadricNormals"},
       {"glSphere", "gluSphere"}, {"glCylinder", "gluCylinder"}, {"glBindProgram", "glBindProgramARB"},
       {"glProgramEnvParameter4f", "glProgramEnvParameter4fARB"}};
   if (!mLogging)
      return;
   // Entries with bodies of their own already pass the full name and match nothing here. Names
   // missing from the list, such as "glFlush", are stored as they are.
   for (const auto& [plain, shown] : kSuffixed)
      if (std::strcmp(name, plain) == 0)
         name = shown;
   mCalls.push_back({name, std::move(args)});
}

// Compares with the stored name, so extension calls need their suffix: "glActiveTextureARB" finds
// them, "glActiveTexture" gives 0. Calls made with logging off aren't found.
std::size_t GfxGLRecorder::count(std::string_view name) const
{
   std::size_t n = 0;
   for (const GfxGLCall& c : mCalls)
      n += c.name == name;
   return n;
}

// Returns copies in call order, which stay valid after clear().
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

// Resets the log and the count only. Generated names, bindings, buffer memory, program texts and
// settings carry on.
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

void GfxGLRecorder::programText(std::string text)
{
   mProgramTexts.push_back(std::move(text));
   // -1 is the ARB convention for no error. The empty test is needed because find() locates an
   // empty text at 0, which would fail every program. Each new text replaces the verdict on the
   // one before.
   mProgramErrorPosition = mFailProgramContaining.empty() || mProgramTexts.back().find(mFailProgramContaining) ==
                                                                 std::string::npos
                               ? -1
                               : 0;
}

GLint GfxGLRecorder::programAnswer(GLenum pname) const
{
   // A value set by the test wins over the defaults below, even when it is 0.
   if (auto it = mProgramAnswers.find(pname); it != mProgramAnswers.end())
      return it->second;
   if (pname == GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB)
      return 1;
   // Native counts of 1 against maxima of 64.
   static constexpr GLenum kMaxima[] = {
       GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB,     GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB,
       GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB,       GL_MAX_PROGRAM_NATIVE_ATTRIBS_ARB,
       GL_MAX_PROGRAM_NATIVE_ADDRESS_REGISTERS_ARB, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB,
       GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB};
   return std::find(std::begin(kMaxima), std::end(kMaxima), pname) != std::end(kMaxima) ? 64 : 1;
}

void* GfxGLRecorder::mapBuffer(GLenum target)
{
   if (mMapFails)
      return nullptr;
   // A target that was never bound looks up name 0. A buffer without data, or with size 0, has
   // empty memory and maps to null. The pointer holds until bufferData is next called for that
   // buffer.
   std::vector<std::uint8_t>& memory = mBufferMemory[mBound[target]];
   return memory.empty() ? nullptr : memory.data();
}

void GfxGLRecorder::readPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, void* out)
{
   // Must come before the size is computed: a negative width would turn into a huge unsigned
   // count.
   if (w <= 0 || h <= 0)
      return;
   auto* bytes = static_cast<std::uint8_t*>(out);
   // The source must fill the whole area itself, w * h * 4 bytes; a 2 x 3 read is 24 bytes. The
   // format and type of the GL call don't change that size.
   if (mPixels)
      mPixels(x, y, w, h, bytes);
   else
      std::memset(bytes, 0, std::size_t(w) * std::size_t(h) * 4);
}
