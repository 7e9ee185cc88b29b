#pragma once
// The device layer driven through the GL recorder: a fresh device, handle table and frame
// allocator per test, no active shader, and helpers to compare the recorded calls.

#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/graphicsShader.h"
#include "dgl/shader/shader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gfxtest {

using Calls = std::vector<GfxGLCall>;

inline std::string show(const Calls& calls)
{
   std::string s;
   for (const GfxGLCall& c : calls)
      s += "  " + c.toString() + "\n";
   return s;
}

class GfxTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      mGL = std::make_unique<GfxGLRecorder>();
      Shader::setActive(nullptr, 0);
      ShaderStack::clear();
      gfxResetDevice();
      gfxResetResources();
      FrameAllocator::init();
      mGL->clear();
   }
   void TearDown() override
   {
      Shader::setActive(nullptr, 0);
      ShaderStack::clear();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      mGL.reset();
   }
   // Flushes once so that the next calls show only what changes afterwards.
   void settle()
   {
      gfxFlushState(kGfxAllFlags);
      mGL->clear();
   }
   const Calls& calls() const { return mGL->calls(); }

   std::unique_ptr<GfxGLRecorder> mGL;
};

// Expects the recorded calls to be exactly these.
#define EXPECT_CALLS(recorder, ...) \
   EXPECT_EQ((recorder).calls(), (gfxtest::Calls{__VA_ARGS__})) << gfxtest::show((recorder).calls())

} // namespace gfxtest
