#pragma once
// A GL entry table that issues nothing: it logs every call with its arguments and answers the
// layer's queries from settings (stencil bits, vendor text, window size, generated names, mapped
// buffer memory, read-back pixels). Tests and benchmarks drive the device layer through it
// without a window. While a recorder lives its table is the one in use; its destructor puts the
// real table back. One recorder at a time, main thread only.

#include "dgl/device/gfxGL.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One recorded call: the GL name ("glEnable") and its arguments as numbers. Pointer arguments
// are their address (0 for null); arrays that the call reads (matrices, colours, names) are
// logged element by element after the other arguments.
struct GfxGLCall {
   std::string name;
   std::vector<double> args;
   bool operator==(const GfxGLCall&) const = default;
   // "glScissor(0, 60, 40, 40)"
   std::string toString() const;
};

class GfxGLRecorder {
public:
   GfxGLRecorder();
   ~GfxGLRecorder();
   GfxGLRecorder(const GfxGLRecorder&) = delete;
   GfxGLRecorder& operator=(const GfxGLRecorder&) = delete;

   // Null when no recorder lives.
   static GfxGLRecorder* current();

   const std::vector<GfxGLCall>& calls() const { return mCalls; }
   // Calls made so far, also those not logged.
   std::uint64_t callCount() const { return mCount; }
   std::size_t count(std::string_view name) const;
   std::vector<GfxGLCall> named(std::string_view name) const;
   // The log as one call per line, for failure messages.
   std::string dump() const;
   void clear();
   // Off: calls are only counted (benchmarks).
   void setLogging(bool on) { mLogging = on; }
   bool logging() const { return mLogging; }

   // Answers.
   void setWindowSize(std::int32_t w, std::int32_t h);
   void setStencilBits(std::int32_t bits) { mStencilBits = bits; }
   void setVendor(std::string vendor) { mVendor = std::move(vendor); }
   // Fills glReadPixels' output (w x h pixels of 4 bytes); the default leaves it zero.
   void setPixelSource(std::function<void(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t* out)> source)
   {
      mPixels = std::move(source);
   }
   // Makes glMapBufferARB answer null (a driver that cannot map).
   void setMapFails(bool fails) { mMapFails = fails; }
   // ARB programs: a program text holding this text fails to compile at position 0 with the
   // error text; glGetProgramivARB answers from the table (native counts 1, maxima 64 and
   // under the native limits otherwise).
   void setFailProgramContaining(std::string text, std::string error)
   {
      mFailProgramContaining = std::move(text);
      mProgramError = std::move(error);
   }
   void setProgramAnswer(GLenum pname, GLint value) { mProgramAnswers[pname] = value; }
   // Every text handed to glProgramStringARB, in order.
   const std::vector<std::string>& programTexts() const { return mProgramTexts; }

   // Used by the recorded entries.
   void record(const char* name, std::vector<double> args);
   void tally() { ++mCount; }
   std::int32_t windowWidth() const { return mWindowW; }
   std::int32_t windowHeight() const { return mWindowH; }
   std::int32_t stencilBits() const { return mStencilBits; }
   const std::string& vendor() const { return mVendor; }
   GLuint nextName() { return ++mLastName; }
   void bindBuffer(GLenum target, GLuint name) { mBound[target] = name; }
   void bufferData(GLenum target, std::size_t bytes) { mBufferMemory[mBound[target]].assign(bytes, 0); }
   void* mapBuffer(GLenum target);
   void readPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, void* out);
   void programText(std::string text);
   GLint programAnswer(GLenum pname) const;
   GLint programErrorPosition() const { return mProgramErrorPosition; }
   const std::string& programErrorText() const { return mProgramError; }

private:
   std::vector<GfxGLCall> mCalls;
   std::uint64_t mCount = 0;
   bool mLogging = true;
   std::int32_t mWindowW = 800, mWindowH = 600;
   std::int32_t mStencilBits = 8;
   std::string mVendor = "Recorder";
   std::function<void(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint8_t*)> mPixels;
   bool mMapFails = false;
   GLuint mLastName = 0;
   std::map<GLenum, GLuint> mBound;
   std::map<GLuint, std::vector<std::uint8_t>> mBufferMemory;
   std::string mFailProgramContaining, mProgramError;
   std::map<GLenum, GLint> mProgramAnswers;
   std::vector<std::string> mProgramTexts;
   GLint mProgramErrorPosition = -1;
   GfxGLTable mTable{};
};
