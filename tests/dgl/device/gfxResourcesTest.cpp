// Handles, textures, buffers, frames and memory counters.
#include "gfxTestSupport.h"

#include <cstring>

namespace {

using gfxtest::Calls;
using gfxtest::GfxTest;

// Follows resources from creation to destruction: a handle leads to a slot in the handle table,
// and the slot leads to a texture or buffer whose bytes are counted in the memory statistics.
// Contents go in by texture upload, or for buffers by lock, write and unlock in that order, and
// drawing with a buffer bars its lock until the frame is over. Calls with a handle that is 0,
// stale or of the wrong kind must fail without touching GL, which the tests check against the
// calls recorded by mGL. The later tests cover what the device remembers as bound when textures
// are replaced, destroyed or uploaded.
TEST_F(GfxTest, HandlesCarryTheirSlotAndStamp)
{
   const GfxHandle a = gfxCreateVertexBuffer(kGfxFormatP, 1, true);
   const GfxHandle b = gfxCreateVertexBuffer(kGfxFormatP, 1, true);
   EXPECT_EQ(a, 1u); // slot 1, stamp 0
   // The slot number fills the low 20 bits and the stamp sits above them, so the second allocation
   // is slot 2 with stamp 1.
   EXPECT_EQ(b, 2u | (1u << 20));
   gfxDestroyResource(a);
   EXPECT_EQ(gfxGetHandleTable().lookup(a), nullptr);
   EXPECT_EQ(gfxGetHandleTable().liveCount(), 1u);

   // The search resumes after the last slot taken and wraps to slot 1.
   GfxHandleTable table;
   GfxSlot* s1 = table.allocSlot(GfxResourceKind::Texture);
   GfxSlot* s2 = table.allocSlot(GfxResourceKind::Texture);
   // Copied before the slot is freed, because the slot gets a new handle when it is reused.
   const GfxHandle first = s1->handle;
   table.freeSlot(*s1);
   // Takes slots 3 to the last. Slot 1 is free all this time but is passed over, since the search
   // goes on from slot 2.
   for (std::uint32_t i = 3; i < GfxHandleTable::kSlots; ++i)
      ASSERT_NE(table.allocSlot(GfxResourceKind::Texture), nullptr);
   GfxSlot* reused = table.allocSlot(GfxResourceKind::Texture);
   ASSERT_NE(reused, nullptr);
   EXPECT_EQ(reused->handle & 0xFFFFFu, 1u);
   // The new stamp is what makes the old handle fail: the slot number alone would still match.
   EXPECT_NE(reused->handle >> 20, first >> 20);
   EXPECT_EQ(table.lookup(first), nullptr);
   EXPECT_EQ(table.allocSlot(GfxResourceKind::Texture), nullptr); // full
   // Slot 0 is never given out, which keeps handle 0 free to mean no resource.
   EXPECT_EQ(table.peakCount(), GfxHandleTable::kSlots - 1);
   EXPECT_EQ(table.lookup(s2->handle), s2);
   EXPECT_EQ(table.lookup(0), nullptr);
   // As a handle this number points one slot past the end of the table.
   EXPECT_EQ(table.lookup(GfxHandleTable::kSlots), nullptr);
}

TEST_F(GfxTest, StaleAndWrongKindHandlesDoNothing)
{
   const GfxHandle vb = gfxCreateVertexBuffer(kGfxFormatP, 4, true);
   const GfxHandle tex = gfxCreateTexture(kGfxTexRGB, 4, 4, 1, 1);
   gfxDestroyResource(tex);
   mGL->clear();
   // Values that no real size can have, to show that a failed query leaves its outputs alone.
   std::int32_t w = -1, h = -1;
   // No resource, a destroyed one, and a live one of another kind.
   for (const GfxHandle bad : {GfxHandle(0), tex, vb}) {
      EXPECT_FALSE(gfxGetTextureSize(bad, &w, &h));
      EXPECT_EQ(gfxGetTextureName(bad), 0u);
      const std::uint8_t data[48] = {};
      // 48 bytes is the right amount for 4 by 4 RGB texels, so the handle is the only reason left
      // to refuse.
      EXPECT_EQ(gfxUploadTextureLevel(data, sizeof data, 0, 0, bad), 0u);
   }
   EXPECT_EQ(w, -1);
   // -1 reports a bad handle; a successful unlock answers 0.
   EXPECT_EQ(gfxUnlockResource(tex), -1);
   EXPECT_EQ(gfxLockResource(tex, "Texture"), 0u);
   gfxDestroyResource(tex);
   EXPECT_TRUE(calls().empty()) << mGL->dump();
}

TEST_F(GfxTest, Dxt1ChainSizesAndTheMemoryLine)
{
   const GfxMipLayout l = gfxComputeMipLayout(kGfxTexDXT1, 256, 256, 9);
   // DXT1 stores blocks of 4 by 4 texels in 8 bytes: 64 * 64 blocks make 32768 for the first
   // level. Levels 4, 2 and 1 texels wide still need one whole block, hence three times 8.
   const std::uint32_t expected[9] = {32768, 8192, 2048, 512, 128, 32, 8, 8, 8};
   for (int i = 0; i < 9; ++i)
      EXPECT_EQ(l.levelBytes[std::size_t(i)], expected[i]) << i;
   EXPECT_EQ(l.total, 43704u);
   // 3 * 5 texels of 3 bytes, with no padding at the row ends.
   EXPECT_EQ(gfxComputeMipLayout(kGfxTexRGB, 3, 5, 1).total, 45u);
   // A request for too many levels is cut to 14.
   EXPECT_EQ(gfxComputeMipLayout(kGfxTexDXT5, 4, 4, 20).levels, 14);

   gfxInit();
   const GfxHandle t = gfxCreateTexture(kGfxTexDXT1, 256, 256, 1, 9);
   char line[64];
   gfxFormatMemoryStats(line, sizeof line);
   // Current use, then the peak: 43704 / 1024 is 42.680 to three places. After the destroy only
   // the first number falls to 0.
   EXPECT_STREQ(line, "Gfx Memory: 42.680K / 42.680K;");
   gfxDestroyResource(t);
   gfxFormatMemoryStats(line, sizeof line);
   EXPECT_STREQ(line, "Gfx Memory: 0 / 42.680K;");

   const GfxHandle cube = gfxCreateTexture(kGfxTexRGBA | kGfxTexCubeFlag, 8, 8, 6, 1);
   // The count includes the six faces.
   EXPECT_EQ(gfxGetMemoryStats().textureBytes, 6u * 8 * 8 * 4);
   const std::uint8_t face[256] = {};
   mGL->clear();
   EXPECT_EQ(gfxUploadTextureLevel(face, sizeof face, 5, 0, cube), 256u);
   ASSERT_EQ(mGL->count("glTexImage2D"), 1u);
   // GL numbers the cube faces consecutively, so the face index is added to the first target.
   EXPECT_EQ(mGL->named("glTexImage2D")[0].args[0], double(GL_TEXTURE_CUBE_MAP_POSITIVE_X + 5));
   EXPECT_EQ(gfxUploadTextureLevel(face, sizeof face, 6, 0, cube), 0u);
   EXPECT_EQ(gfxUploadTextureLevel(face, sizeof face, 0, 1, cube), 0u);  // no such level
   // The level needs 8 * 8 * 4 = 256 bytes; a short source is refused before GL could read past
   // its end.
   EXPECT_EQ(gfxUploadTextureLevel(face, 100, 0, 0, cube), 0u);          // too few bytes
}

TEST_F(GfxTest, CompressedUploadAndBindAppliesParametersOnce)
{
   gfxGetDevice().anisotropicFiltering = true;
   const GfxHandle t = gfxCreateTexture(kGfxTexDXT5, 8, 8, 1, 2);
   const std::uint8_t level0[64] = {}, level1[16] = {};
   mGL->clear();
   // Level 1 of an 8 by 8 texture is 4 by 4, a single DXT5 block of 16 bytes.
   EXPECT_EQ(gfxUploadTextureLevel(level1, sizeof level1, 0, 1, t), 16u);
   const std::uint32_t name = gfxGetTextureName(t);
   // The upload binds the texture for its own use and leaves the unit with nothing bound.
   EXPECT_CALLS(*mGL, {"glActiveTextureARB", {GL_TEXTURE0}}, {"glBindTexture", {GL_TEXTURE_2D, double(name)}},
                {"glCompressedTexImage2DARB",
                 {GL_TEXTURE_2D, 1, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 4, 0, 16, double(std::uintptr_t(level1))}},
                {"glBindTexture", {GL_TEXTURE_2D, 0}});
   gfxUploadTextureLevel(level0, sizeof level0, 0, 0, t);

   gfxSetTextureParam(t, kGfxParamWrap, 2);
   gfxSetTextureParam(t, kGfxParamFilter, 3);
   // More than the limit: the bind below sends 8.
   gfxSetTextureParamf(t, kGfxParamAnisotropy, 20.0f);
   mGL->clear();
   gfxBindTextureHandle(t);
   // Parameters are only stored when set and go to GL at the next bind. The highest level is 1
   // because the texture has two, numbered from 0.
   EXPECT_CALLS(*mGL, {"glBindTexture", {GL_TEXTURE_2D, double(name)}},
                {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}},
                {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}},
                {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE}},
                {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}},
                {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST}},
                {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1}},
                {"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 8}},
                {"glEnable", {GL_TEXTURE_2D}});

   // Unchanged or equal parameters: a bind costs one bind and one enable.
   gfxSetTextureParam(t, kGfxParamFilter, 3);
   // An unknown parameter is ignored and marks nothing.
   gfxSetTextureParam(t, 12345, 1);
   // 8.5 is limited to 8 as well, which equals the stored value, so nothing needs sending.
   gfxSetTextureParamf(t, kGfxParamAnisotropy, 8.5f);
   mGL->clear();
   gfxBindTextureHandle(t);
   EXPECT_CALLS(*mGL, {"glBindTexture", {GL_TEXTURE_2D, double(name)}}, {"glEnable", {GL_TEXTURE_2D}});

   // Anisotropy below 1 is stored as 1; the mip filter off leaves plain linear filtering.
   gfxSetTextureParamf(t, kGfxParamAnisotropy, 0.5f);
   gfxSetTextureParam(t, kGfxParamFilter, 4);
   gfxSetTextureParam(t, kGfxParamMipFilter, 8);
   mGL->clear();
   gfxBindTextureHandle(t);
   EXPECT_EQ(mGL->named("glTexParameterf"),
             (Calls{{"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1}}}));
   // Entry 4 is the minifying filter, after the three wrap modes and the magnifying filter.
   EXPECT_EQ(mGL->named("glTexParameteri")[4],
             (GfxGLCall{"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}}));

   mGL->clear();
   // Handle 0 unbinds and also turns texturing off.
   gfxBindTextureHandle(0);
   EXPECT_CALLS(*mGL, {"glBindTexture", {GL_TEXTURE_2D, 0}}, {"glDisable", {GL_TEXTURE_2D}});
}

TEST_F(GfxTest, BuffersDrawnThisFrameAreNotHandedOut)
{
   const GfxHandle vb = gfxCreateVertexBuffer(kGfxFormatP, 4, false);
   const GfxHandle tex = gfxCreateTexture(kGfxTexRGBA, 4, 4, 1, 1);
   gfxBeginFrame();
   gfxSetVertexBuffer(vb);
   gfxBindTextureHandle(tex);
   // The buffer was set in the open frame, so pending draws may still read it; the lock is refused
   // with 0.
   EXPECT_EQ(gfxLockResource(vb, "VertexBuffer"), 0u);
   EXPECT_EQ(gfxLockResource(tex, "Texture"), tex); // textures always lock
   EXPECT_EQ(gfxUnlockResource(tex), 0);
   gfxEndFrame();
   EXPECT_EQ(mGL->count("glFlush"), 1u);
   mGL->clear();
   // Ending the frame is enough to make the buffer available again, and the lock maps it.
   ASSERT_EQ(gfxLockResource(vb, "VertexBuffer"), vb);
   EXPECT_EQ(mGL->count("glMapBufferARB"), 1u);

   // A new frame also frees it; beginning a frame inside an open one starts the next.
   gfxUnlockResource(vb);
   gfxBeginFrame();
   // Without this the next call could be taken for a repeat of the current buffer and not count as
   // a use in this frame.
   gfxUnbindBuffers();
   gfxSetVertexBuffer(vb);
   gfxBeginFrame();
   // Three begins give frame 3, although the second frame was never ended.
   EXPECT_EQ(gfxGetFrame(), 3u);
   EXPECT_EQ(gfxLockResource(vb, "VertexBuffer"), vb);
   gfxUnlockResource(vb);
   gfxEndFrame();
}

TEST_F(GfxTest, WritesNeedALockAndStopAtTheEnd)
{
   const GfxHandle vb = gfxCreateVertexBuffer(kGfxFormatP, 3, true);
   const float v[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
   // The result is the number of elements written, so 0 means that nothing was.
   EXPECT_EQ(gfxWriteBuffer(v, 1, vb), 0); // unlocked
   ASSERT_EQ(gfxLockResource(vb, "VertexBuffer"), vb);
   // Writes follow one another: the next one continues after these two vertices.
   EXPECT_EQ(gfxWriteBuffer(v, 2, vb), 2);
   EXPECT_EQ(gfxWriteBuffer(v + 6, 2, vb), 1); // one vertex of room left
   EXPECT_EQ(gfxWriteBuffer(v, 1, vb), 0);
   const GfxSlot* s = gfxGetHandleTable().lookup(vb);
   // The two writes together left the first nine floats, 36 bytes, without a gap.
   EXPECT_EQ(std::memcmp(s->memory, v, 36), 0);
   EXPECT_EQ(gfxUnlockResource(vb), 0);
   EXPECT_EQ(gfxWriteBuffer(v, 1, vb), 0);

   // A GL buffer is written through its mapping; a driver that cannot map refuses the lock.
   const GfxHandle ib = gfxCreateIndexBuffer(kGfxIndex16, 4, false);
   ASSERT_EQ(gfxLockResource(ib, "IndexBuffer"), ib);
   const std::uint16_t idx[4] = {0, 1, 2, 3};
   EXPECT_EQ(gfxWriteBuffer(idx, 4, ib), 4);
   mGL->clear();
   gfxUnlockResource(ib);
   EXPECT_EQ(mGL->count("glUnmapBufferARB"), 1u);
   mGL->setMapFails(true);
   EXPECT_EQ(gfxLockResource(ib, "IndexBuffer"), 0u);
   // After the refused lock the buffer counts as unlocked, so the write is turned down too.
   EXPECT_EQ(gfxWriteBuffer(idx, 1, ib), 0);

   // 3 vertices of 12 bytes and 4 indices of 2 bytes. Both kinds of storage are counted.
   EXPECT_EQ(gfxGetMemoryStats().vertexBufferBytes, 36u);
   EXPECT_EQ(gfxGetMemoryStats().indexBufferBytes, 8u);
   gfxDestroyResource(ib);
   EXPECT_EQ(gfxGetMemoryStats().indexBufferBytes, 0u);
}

TEST_F(GfxTest, CaptureReplacesTheOldTextureAndItsSize)
{
   mGL->setWindowSize(300, 200);
   gfxInit();
   const GfxHandle t = gfxCreateTexture(kGfxTexRGB, 64, 64, 1, 1);
   const std::uint32_t oldName = gfxGetTextureName(t);
   mGL->clear();
   // The texture keeps its handle, but its GL name, size and format are replaced.
   ASSERT_TRUE(gfxCaptureBackBuffer(t));
   EXPECT_EQ(mGL->named("glDeleteTextures"), (Calls{{"glDeleteTextures", {1, double(oldName)}}}));
   EXPECT_EQ(mGL->named("glReadPixels"),
             (Calls{{"glReadPixels", {0, 0, 300, 200, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}}}));
   // Sides are rounded up to powers of two: 300 to 512 and 200 to 256.
   EXPECT_EQ(mGL->named("glTexImage2D")[0].args[3], 512.0);
   EXPECT_EQ(mGL->named("glTexImage2D")[0].args[4], 256.0);
   // Four bytes per texel now, and the 64 * 64 * 3 bytes of the old image are no longer counted.
   EXPECT_EQ(gfxGetMemoryStats().textureBytes, 512u * 256 * 4);
   std::int32_t aw, ah, w, h;
   ASSERT_TRUE(gfxGetTextureAllocSize(t, &aw, &ah, &w, &h));
   // The used size stays apart from the allocated one, so callers can work out which part of the
   // texture holds the picture.
   EXPECT_EQ(std::make_pair(w, h), std::make_pair(300, 200));
   EXPECT_EQ(std::make_pair(aw, ah), std::make_pair(512, 256));
   // The memory for the pixels on their way through has been given back.
   EXPECT_EQ(FrameAllocator::getWaterMark(), 0u);
}

TEST_F(GfxTest, DestroyingATextureForgetsWhatWasBound)
{
   const GfxHandle t = gfxCreateTexture(kGfxTexRGBA, 4, 4, 1, 1);
   gfxSetTexture(t, 0);
   gfxSetTextureMode(4);
   // Mode 4 draws with the block's texture, so settling really binds it.
   settle();
   gfxDestroyResource(t);
   // GL may give a deleted name out again. If the device still remembered the old binding, it
   // could take the new texture for the bound one and skip the bind.
   const GfxHandle u = gfxCreateTexture(kGfxTexRGBA, 4, 4, 1, 1);
   gfxSetTexture(u, 0);
   mGL->clear();
   gfxFlushState(kGfxAllFlags);
   EXPECT_EQ(mGL->named("glBindTexture"), (Calls{{"glBindTexture", {GL_TEXTURE_2D, double(gfxGetTextureName(u))}}}));
}

TEST_F(GfxTest, UploadingBehindTheStateBlockBindsItsTextureAgain)
{
   const GfxHandle t = gfxCreateTexture(kGfxTexRGBA, 2, 2, 1, 1);
   const std::uint8_t texels[16] = {};
   gfxSetTexture(t, 0);
   gfxSetTextureMode(4);
   settle();
   gfxUploadTextureLevel(texels, sizeof texels, 0, 0, t); // leaves unit 0 unbound
   mGL->clear();
   gfxFlushState(kGfxAllFlags);
   // The state block itself never changed; the bind comes only from the upload having disturbed
   // the unit.
   EXPECT_EQ(mGL->named("glBindTexture"), (Calls{{"glBindTexture", {GL_TEXTURE_2D, double(gfxGetTextureName(t))}}}));
}

} // namespace
