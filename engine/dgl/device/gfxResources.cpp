// Handles, textures, vertex and index buffers, frames and memory counters of the device.
#include "dgl/device/gfxResources.h"

#include "core/frameAllocator.h"
#include "core/stringFunctions.h"
#include "dgl/device/gfxBindings.h"
#include "dgl/device/gfxContextLock.h"
#include "dgl/device/gfxGL.h"
#include "dgl/shader/graphicsShader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A block is the smallest unit stored: one texel for plain formats, 4 by 4 texels for DXT. The
// compressed rows leave format and type at 0, since CompressedTexImage2D takes just the internal
// format.
struct TextureFormat {
   GLenum format, type, internal;
   std::int32_t blockWidth, blockBytes;
};

// Indexed by the format index; 0 is unused.
constexpr TextureFormat kTextureFormats[] = {
    {0, 0, 0, 1, 0},
    {GL_RGB, GL_UNSIGNED_BYTE, GL_RGB8, 1, 3},
    {GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, GL_RGBA8, 1, 4},
    {GL_ALPHA, GL_UNSIGNED_BYTE, GL_ALPHA8, 1, 1},
    {GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE8, 1, 1},
    {GL_BGR, GL_UNSIGNED_BYTE, GL_RGB8, 1, 3},
    {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, GL_RGBA8, 1, 4},
    {0, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 8},
    {0, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 16},
};

const TextureFormat* textureFormat(std::uint32_t format)
{
   // The mask drops the cube flag, so 0x10002 finds the same row as 2.
   const std::uint32_t index = format & 0xFFFFu;
   return index >= 1 && index < std::size(kTextureFormats) ? &kTextureFormats[index] : nullptr;
}

bool isCompressed(std::uint32_t format)
{
   const std::uint32_t index = format & 0xFFFFu;
   return index == kGfxTexDXT1 || index == kGfxTexDXT5;
}

struct Resources {
   GfxHandleTable table;
   GfxMemoryStats memory;
   std::uint32_t frame = 0;
   bool inFrame = false;
};

Resources& resources()
{
   static Resources r;
   return r;
}

// counter has to be a field of resources().memory, or the total compared with the peak would miss
// the new bytes.
void grow(std::uint32_t& counter, std::uint32_t bytes)
{
   counter += bytes;
   GfxMemoryStats& m = resources().memory;
   m.peakBytes = std::max(m.peakBytes, m.total());
}

void shrink(std::uint32_t& counter, std::uint32_t bytes)
{
   // Stops at 0 instead of wrapping. gfxInit can clear the counters while objects still exist, and
   // destroying one of those later would subtract more than is left.
   counter -= std::min(counter, bytes);
}

GfxSlot* slotOf(GfxHandle handle, GfxResourceKind kind)
{
   GfxSlot* s = resources().table.lookup(handle);
   return s && s->kind == kind ? s : nullptr;
}

bool isBuffer(const GfxSlot& s)
{
   return s.kind == GfxResourceKind::VertexBuffer || s.kind == GfxResourceKind::IndexBuffer;
}

GLenum bufferTarget(const GfxSlot& s)
{
   return s.kind == GfxResourceKind::VertexBuffer ? GL_ARRAY_BUFFER_ARB : GL_ELEMENT_ARRAY_BUFFER_ARB;
}

void bindBuffer(const GfxSlot& s, std::uint32_t name)
{
   if (s.kind == GfxResourceKind::VertexBuffer)
      gfxBindArrayBuffer(name);
   else
      gfxBindElementBuffer(name);
}

// Outside a frame nothing counts as in use, even with a matching stamp.
bool usedThisFrame(const GfxSlot& s)
{
   const Resources& r = resources();
   return r.inFrame && s.lastUseFrame == r.frame;
}

// A new GL texture starts with GL's own sampling defaults, not these, so paramsChanged is set to
// have the next bind send them.
void setTextureDefaults(GfxSlot& s)
{
   s.wrap = 1;
   s.filter = 4;
   s.mipFilter = 7;
   s.anisotropy = 1;
   s.paramsChanged = true;
   s.lockState = -1;
}

// TexParameteri acts on the texture bound to the target, so s must be bound already, as
// gfxBindTextureHandle does. Filter values outside 3..6 leave both GL filters as they were.
void applyTextureParams(const GfxSlot& s)
{
   const GfxGLTable& gl = gfxGL();
   const GLenum t = s.target;
   const GLint wrap = s.wrap == 2 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
   gl.TexParameteri(t, GL_TEXTURE_WRAP_S, wrap);
   gl.TexParameteri(t, GL_TEXTURE_WRAP_T, wrap);
   gl.TexParameteri(t, GL_TEXTURE_WRAP_R, wrap);
   const bool mips = s.mipLevels > 1 && s.mipFilter == 7;
   if (s.filter == 3) {
      gl.TexParameteri(t, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      gl.TexParameteri(t, GL_TEXTURE_MIN_FILTER, mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
   } else if (s.filter == 4 || s.filter == 5) {
      gl.TexParameteri(t, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      gl.TexParameteri(t, GL_TEXTURE_MIN_FILTER, mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
   } else if (s.filter == 6) {
      gl.TexParameteri(t, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      gl.TexParameteri(t, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
   }
   // The chain ends at the last level given, so a partial chain is complete.
   gl.TexParameteri(t, GL_TEXTURE_MAX_LEVEL, s.mipLevels - 1);
   // A change of this device flag reaches a texture only once its paramsChanged is set again.
   if (gfxGetDevice().anisotropicFiltering)
      gl.TexParameterf(t, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(s.anisotropy));
}

// Unit 0 was bound behind the fixed-function shader's back: the next draw binds its texture again.
void unitZeroChanged()
{
   GraphicsShader::forgetBoundTexture();
   gfxGetDevice().dirtyGroups |= kGfxApplyTexture;
}

void deleteTextureObject(GfxSlot& s)
{
   if (s.glName) {
      GfxContextLock lock;
      gfxGL().DeleteTextures(1, &s.glName);
   }
   s.glName = 0;
}

} // namespace

//------------------------------------------------------------------------------ handle table

GfxHandleTable::GfxHandleTable() : mSlots(kSlots) {}

GfxSlot* GfxHandleTable::allocSlot(GfxResourceKind kind)
{
   auto take = [&](std::uint32_t i) {
      GfxSlot& s = mSlots[i];
      s = GfxSlot();
      // The low 20 bits hold the index and the upper 12 a running tag: slot 3 with counter 5 gives
      // 0x500003. Indices start at 1, so a handle is never 0, the mark of a free slot.
      s.handle = i | ((mCounter & 0xFFFu) << 20);
      s.kind = kind;
      s.lastUseFrame = 0;
      ++mCounter;
      ++mLive;
      mPeak = std::max(mPeak, mLive);
      // The search moves on past this slot, so if it is freed at once it isn't the next one handed
      // out unless no other is free.
      mNextSearch = i + 1 < kSlots ? i + 1 : 1;
      return &s;
   };
   for (std::uint32_t i = mNextSearch; i < kSlots; ++i)
      if (mSlots[i].handle == 0)
         return take(i);
   for (std::uint32_t i = 1; i < mNextSearch && i < kSlots; ++i)
      if (mSlots[i].handle == 0)
         return take(i);
   return nullptr;
}

GfxSlot* GfxHandleTable::lookup(GfxHandle handle)
{
   const std::uint32_t index = handle & 0xFFFFFu;
   if (handle == 0 || index >= kSlots)
      return nullptr;
   GfxSlot& s = mSlots[index];
   // The whole handle is compared: after a free the slot holds 0, and after reuse a new tag, so
   // 0x500003 no longer matches a slot that now holds 0x900003.
   return s.handle == handle ? &s : nullptr;
}

void GfxHandleTable::freeSlot(GfxSlot& slot)
{
   if (slot.handle == 0)
      return;
   slot = GfxSlot();
   --mLive;
}

GfxHandleTable& gfxGetHandleTable()
{
   return resources().table;
}

// The new table restarts its tags as well: the first handle is 1 again, so handles kept from
// before could match new objects and must be dropped.
void gfxResetResources()
{
   Resources& r = resources();
   r.table = GfxHandleTable();
   r.memory = GfxMemoryStats();
   r.frame = 0;
   r.inFrame = false;
}

const GfxMemoryStats& gfxGetMemoryStats()
{
   return resources().memory;
}

//------------------------------------------------------------------------------ frames

void gfxBeginFrame()
{
   Resources& r = resources();
   // Frames count from 1, so a new slot's stamp of 0 doesn't match the first frame.
   ++r.frame;
   r.inFrame = true;
}

void gfxEndFrame()
{
   // From here until the next gfxBeginFrame, buffers stamped in this frame can be locked. Flush
   // submits the queued commands without waiting for them to finish.
   resources().inFrame = false;
   gfxGL().Flush();
}

std::uint32_t gfxGetFrame()
{
   return resources().frame;
}

bool gfxInFrame()
{
   return resources().inFrame;
}

void gfxInit()
{
   resources().memory = GfxMemoryStats();
}

void gfxShutdown() {}

void gfxFormatMemoryStats(char* buffer, std::size_t size)
{
   if (!buffer || size == 0)
      return;
   const GfxMemoryStats& m = resources().memory;
   char total[32], peak[32];
   formatByteSize(total, sizeof total, m.total());
   formatByteSize(peak, sizeof peak, m.peakBytes);
   std::snprintf(buffer, size, "Gfx Memory: %s / %s;", total, peak);
}

//------------------------------------------------------------------------------ textures

std::uint32_t gfxNextPow2(std::uint32_t v)
{
   std::uint32_t p = 1;
   // 0 and 1 give 1, 5 gives 8 and 300 gives 512. The second test stops at the top bit: another
   // shift would give 0, and the loop would never end.
   while (p < v && p < 0x80000000u)
      p <<= 1;
   return p;
}

GfxMipLayout gfxComputeMipLayout(std::uint32_t format, std::int32_t width, std::int32_t height, std::int32_t levels)
{
   GfxMipLayout l;
   const TextureFormat* f = textureFormat(format);
   l.levels = std::clamp(levels, 1, kGfxMaxMipLevels);
   if (!f)
      return l;
   std::int32_t w = std::max(width, 1), h = std::max(height, 1);
   // Partly filled blocks count in full. DXT1 at 16 by 8 texels is 4 by 2 blocks of 8 bytes, 64 in
   // all; the next levels take 16 and 8, so three levels total 88.
   std::int32_t across = std::max(1, (w + f->blockWidth - 1) / f->blockWidth);
   std::int32_t down = std::max(1, (h + f->blockWidth - 1) / f->blockWidth);
   for (std::int32_t i = 0; i < l.levels; ++i) {
      l.levelWidth[std::size_t(i)] = w;
      l.levelHeight[std::size_t(i)] = h;
      l.levelBytes[std::size_t(i)] = std::uint32_t(across) * std::uint32_t(f->blockBytes) * std::uint32_t(down);
      l.total += l.levelBytes[std::size_t(i)];
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
      across = std::max(1, across / 2);
      down = std::max(1, down / 2);
   }
   return l;
}

GfxHandle gfxCreateTexture(std::uint32_t format, std::int32_t width, std::int32_t height, std::int32_t faces,
                           std::int32_t levels)
{
   // Tested before a slot is taken, so a refusal leaves nothing to undo. It is also why
   // gfxUploadTextureLevel can use the result of textureFormat() without a null test.
   if (!textureFormat(format) || !gfxDriverReady())
      return 0;
   Resources& r = resources();
   GfxSlot* s = r.table.allocSlot(GfxResourceKind::Texture);
   if (!s)
      return 0;
   const bool cube = (format & kGfxTexCubeFlag) != 0;
   s->target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
   s->format = format;
   s->width = std::uint16_t(std::clamp(width, 1, 65535));
   s->height = std::uint16_t(std::clamp(height, 1, 65535));
   s->faces = cube ? 6 : 1;
   s->mipLevels = std::clamp(levels, 1, kGfxMaxMipLevels);
   setTextureDefaults(*s);
   // A cube map of 64 by 64 RGBA with one level counts 64 * 64 * 4 * 6 = 98304 bytes. They are
   // counted now, though GL gets its storage level by level in gfxUploadTextureLevel.
   s->size = gfxComputeMipLayout(format, s->width, s->height, s->mipLevels).total * std::uint32_t(s->faces);
   {
      GfxContextLock lock;
      gfxGL().GenTextures(1, &s->glName);
   }
   grow(r.memory.textureBytes, s->size);
   return s->handle;
}

std::uint32_t gfxUploadTextureLevel(const void* data, std::uint32_t bytes, std::int32_t face, std::int32_t level,
                                    GfxHandle handle)
{
   GfxSlot* s = slotOf(handle, GfxResourceKind::Texture);
   if (!s || !data || level < 0 || level >= s->mipLevels || face < 0 || face >= s->faces)
      return 0;
   const GfxMipLayout layout = gfxComputeMipLayout(s->format, s->width, s->height, s->mipLevels);
   const std::size_t l = std::size_t(level);
   if (bytes < layout.levelBytes[l])
      return 0;
   const TextureFormat& f = *textureFormat(s->format);
   // GL numbers the six cube faces in a row, so face 2 gives GL_TEXTURE_CUBE_MAP_POSITIVE_Y.
   // Binding still takes the whole cube target.
   const GLenum target = s->target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : s->target;
   const GfxGLTable& gl = gfxGL();
   {
      GfxContextLock lock;
      // The upload uses unit 0 and leaves it active with nothing bound to this target, so
      // unitZeroChanged() has to follow.
      gl.ActiveTexture(GL_TEXTURE0);
      gl.BindTexture(s->target, s->glName);
      if (isCompressed(s->format))
         gl.CompressedTexImage2D(target, level, f.internal, layout.levelWidth[l], layout.levelHeight[l], 0,
                                 GLsizei(layout.levelBytes[l]), data);
      else
         gl.TexImage2D(target, level, GLint(f.internal), layout.levelWidth[l], layout.levelHeight[l], 0, f.format,
                       f.type, data);
      gl.BindTexture(s->target, 0);
   }
   unitZeroChanged();
   s->paramsChanged = true;
   return bytes;
}

bool gfxSetTextureParam(GfxHandle handle, std::uint32_t key, std::int32_t value)
{
   GfxSlot* s = slotOf(handle, GfxResourceKind::Texture);
   if (!s)
      return false;
   std::int32_t* field = key == kGfxParamWrap ? &s->wrap
                         : key == kGfxParamFilter ? &s->filter
                         : key == kGfxParamMipFilter ? &s->mipFilter
                         : nullptr;
   // An unknown key gives a null field and changes nothing. An equal value leaves the flag as it
   // was, which saves GL calls at the next bind.
   if (field && *field != value) {
      *field = value;
      s->paramsChanged = true;
   }
   return false;
}

// The limits are tested before the cast, so a huge value can't overflow the integer: 3.7 becomes 3
// and 20 becomes 8.
bool gfxSetTextureParamf(GfxHandle handle, std::uint32_t key, float value)
{
   GfxSlot* s = slotOf(handle, GfxResourceKind::Texture);
   if (!s || key != kGfxParamAnisotropy)
      return false;
   // NaN counts as the lowest setting.
   const std::int32_t whole = value >= 8.0f ? 8 : value > 1.0f ? std::int32_t(value) : 1;
   if (whole != s->anisotropy) {
      s->anisotropy = whole;
      s->paramsChanged = true;
   }
   return false;
}

void gfxBindTextureHandle(GfxHandle handle)
{
   const GfxGLTable& gl = gfxGL();
   GfxSlot* s = slotOf(handle, GfxResourceKind::Texture);
   if (!s) {
      gl.BindTexture(GL_TEXTURE_2D, 0);
      gl.Disable(GL_TEXTURE_2D);
      return;
   }
   s->lastUseFrame = resources().frame;
   gl.BindTexture(s->target, s->glName);
   // Runs after BindTexture, because parameters go to the bound texture. The flag limits the calls
   // to binds that follow a change.
   if (s->paramsChanged) {
      applyTextureParams(*s);
      s->paramsChanged = false;
   }
   gl.Enable(s->target);
}

bool gfxGetTextureSize(GfxHandle handle, std::int32_t* w, std::int32_t* h)
{
   const GfxSlot* s = slotOf(handle, GfxResourceKind::Texture);
   if (!s)
      return false;
   *w = s->width;
   *h = s->height;
   return true;
}

// The allocated sides are computed, not stored: 300 by 200 gives 512 by 256. All four pointers
// must be valid, as w and h are read back here.
bool gfxGetTextureAllocSize(GfxHandle handle, std::int32_t* allocW, std::int32_t* allocH, std::int32_t* w,
                            std::int32_t* h)
{
   if (!gfxGetTextureSize(handle, w, h))
      return false;
   *allocW = std::int32_t(gfxNextPow2(std::uint32_t(*w)));
   *allocH = std::int32_t(gfxNextPow2(std::uint32_t(*h)));
   return true;
}

std::uint32_t gfxGetTextureName(GfxHandle handle)
{
   GfxSlot* s = slotOf(handle, GfxResourceKind::Texture);
   if (!s)
      return 0;
   s->lastUseFrame = resources().frame;
   return s->glName;
}

std::uint32_t gfxGetVertexBufferName(GfxHandle handle)
{
   // Unlike gfxGetTextureName this leaves the use stamp alone. A system-memory buffer also gives
   // 0.
   const GfxSlot* s = slotOf(handle, GfxResourceKind::VertexBuffer);
   return s ? s->glName : 0;
}

// The handle stays the same while its GL object is replaced. The old object and its bytes go
// first, so the early return for an empty window leaves a valid handle with no GL name and size 0,
// which gfxDestroyResource can still take.
bool gfxCaptureBackBuffer(GfxHandle handle)
{
   GfxSlot* s = slotOf(handle, GfxResourceKind::Texture);
   if (!s)
      return false;
   const GfxGLTable& gl = gfxGL();
   std::int32_t w = 0, h = 0;
   gl.GetWindowSize(&w, &h);
   deleteTextureObject(*s);
   Resources& r = resources();
   shrink(r.memory.textureBytes, s->size);
   s->size = 0;
   s->target = GL_TEXTURE_2D;
   s->format = kGfxTexBGRA;
   s->width = std::uint16_t(std::clamp(w, 1, 65535));
   s->height = std::uint16_t(std::clamp(h, 1, 65535));
   s->faces = 1;
   s->mipLevels = 1;
   setTextureDefaults(*s);
   if (w <= 0 || h <= 0)
      return false;
   const std::uint32_t potW = gfxNextPow2(std::uint32_t(w)), potH = gfxNextPow2(std::uint32_t(h));
   FrameAllocatorMarker scratch;
   auto* pixels = static_cast<std::uint8_t*>(scratch.alloc(std::size_t(w) * std::size_t(h) * 4));
   {
      GfxContextLock lock;
      gl.GenTextures(1, &s->glName);
      // Without scratch memory the texture is still created at full size, with undefined contents,
      // and the result is false.
      if (pixels) {
         gl.ReadBuffer(GL_BACK);
         gl.ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
         // ReadPixels starts with the bottom row; the flip puts the top row first.
         gfxFlipRows(pixels, w, h);
      }
      gl.ActiveTexture(GL_TEXTURE0);
      gl.BindTexture(GL_TEXTURE_2D, s->glName);
      // The storage is padded and the image fills one corner: a window of 800 by 600 gets 1024 by
      // 1024, so its right edge lies at s = 800 / 1024 = 0.78125. The slot keeps the window size
      // in width and height.
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(potW), GLsizei(potH), 0, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
      if (pixels)
         gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
      gl.BindTexture(GL_TEXTURE_2D, 0);
   }
   unitZeroChanged();
   s->size = potW * potH * 4;
   grow(r.memory.textureBytes, s->size);
   return pixels != nullptr;
}

//------------------------------------------------------------------------------ buffers

namespace {

GfxHandle createBuffer(GfxResourceKind kind, std::uint32_t format, std::int32_t stride, std::int32_t count,
                       bool systemMemory)
{
   if (stride <= 0 || count <= 0)
      return 0;
   Resources& r = resources();
   GfxSlot* s = r.table.allocSlot(kind);
   if (!s)
      return 0;
   s->bufferFormat = format;
   s->count = count;
   s->stride = stride;
   s->size = std::uint32_t(count) * std::uint32_t(stride);
   s->writeCursor = -1;
   if (systemMemory) {
      // make_unique fills the block with zeros. Here memory stays set for the buffer's life, while
      // a GL buffer has it only while mapped.
      s->systemMemory = std::make_unique<std::uint8_t[]>(s->size);
      s->memory = s->systemMemory.get();
   } else {
      const GfxGLTable& gl = gfxGL();
      GfxContextLock lock;
      gl.GenBuffers(1, &s->glName);
      bindBuffer(*s, s->glName);
      // Null data reserves the storage and leaves its contents undefined until they are written
      // under a lock.
      gl.BufferData(bufferTarget(*s), GLsizeiptr(s->size), nullptr, GL_STATIC_DRAW_ARB);
      bindBuffer(*s, 0);
   }
   grow(kind == GfxResourceKind::VertexBuffer ? r.memory.vertexBufferBytes : r.memory.indexBufferBytes, s->size);
   return s->handle;
}

void unlockSlot(GfxSlot& s)
{
   if (s.kind == GfxResourceKind::Texture) {
      s.lockState = -1;
      return;
   }
   // An unlocked buffer stops here, so UnmapBuffer runs only after a successful map and callers
   // may unlock without checking.
   if (s.writeCursor < 0)
      return;
   if (s.glName) {
      const GfxGLTable& gl = gfxGL();
      GfxContextLock lock;
      bindBuffer(s, s.glName);
      gl.UnmapBuffer(bufferTarget(s));
      bindBuffer(s, 0);
      s.memory = nullptr;
   }
   s.writeCursor = -1;
}

} // namespace

GfxHandle gfxCreateVertexBuffer(std::uint32_t format, std::int32_t count, bool systemMemory)
{
   return createBuffer(GfxResourceKind::VertexBuffer, format, gfxVertexStride(format), count, systemMemory);
}

GfxHandle gfxCreateIndexBuffer(std::int32_t indexType, std::int32_t count, bool systemMemory)
{
   // Another index type gives stride 0, which createBuffer refuses before it takes a slot.
   const std::int32_t stride = indexType == kGfxIndex16 ? 2 : indexType == kGfxIndex32 ? 4 : 0;
   return createBuffer(GfxResourceKind::IndexBuffer, std::uint32_t(indexType), stride, count, systemMemory);
}

GfxHandle gfxLockResource(GfxHandle handle, const char* kindName)
{
   GfxSlot* s = resources().table.lookup(handle);
   if (!s)
      return 0;
   // Ends an earlier lock even if this one is refused below; locking twice restarts writing at the
   // buffer's first byte.
   unlockSlot(*s);
   if (s->kind == GfxResourceKind::Texture) {
      // Locking a texture drawn this frame is allowed; the debug note about it is dropped.
      (void)kindName;
      s->lockState = 0;
      return handle;
   }
   if (usedThisFrame(*s))
      return 0;
   if (s->glName) {
      const GfxGLTable& gl = gfxGL();
      GfxContextLock lock;
      bindBuffer(*s, s->glName);
      s->memory = static_cast<std::uint8_t*>(gl.MapBuffer(bufferTarget(*s), GL_READ_WRITE_ARB));
      bindBuffer(*s, 0);
      // The cursor is still -1 here, so gfxWriteBuffer and unlockSlot treat the buffer as
      // unlocked.
      if (!s->memory)
         return 0;
   }
   s->writeCursor = 0;
   return handle;
}

std::int32_t gfxWriteBuffer(const void* source, std::int32_t n, GfxHandle handle)
{
   GfxSlot* s = resources().table.lookup(handle);
   if (!s || !isBuffer(*s) || s->writeCursor < 0 || !s->memory || !source || n <= 0)
      return 0;
   // Room is in whole elements while the cursor is in bytes. With size 96, stride 12 and cursor
   // 60, (96 - 60) / 12 = 3, so a request for 5 writes 3 and the cursor ends at 96. Until then,
   // each call goes on where the last one stopped.
   const std::int32_t room = (std::int32_t(s->size) - s->writeCursor) / s->stride;
   const std::int32_t written = std::min(n, room);
   if (written <= 0)
      return 0;
   const std::size_t bytes = std::size_t(written) * std::size_t(s->stride);
   std::memcpy(s->memory + s->writeCursor, source, bytes);
   s->writeCursor += std::int32_t(bytes);
   return written;
}

std::int32_t gfxUnlockResource(GfxHandle handle)
{
   GfxSlot* s = resources().table.lookup(handle);
   if (!s)
      return -1;
   unlockSlot(*s);
   return 0;
}

void gfxDestroyResource(GfxHandle handle)
{
   Resources& r = resources();
   GfxSlot* s = r.table.lookup(handle);
   if (!s)
      return;
   // Unmaps a locked buffer while its GL name still exists.
   unlockSlot(*s);
   GfxDevice& d = gfxGetDevice();
   if (s->kind == GfxResourceKind::Texture) {
      deleteTextureObject(*s);
      shrink(r.memory.textureBytes, s->size);
      gfxInvalidateState(kGfxRenderState);
   } else {
      if (s->glName) {
         GfxContextLock lock;
         gfxGL().DeleteBuffers(1, &s->glName);
         // GL drops a deleted buffer's bindings.
         if (s->kind == GfxResourceKind::VertexBuffer && d.boundArrayBuffer == s->glName)
            d.boundArrayBuffer = 0;
         if (s->kind == GfxResourceKind::IndexBuffer && d.boundElementBuffer == s->glName)
            d.boundElementBuffer = 0;
      }
      shrink(s->kind == GfxResourceKind::VertexBuffer ? r.memory.vertexBufferBytes : r.memory.indexBufferBytes,
             s->size);
      if (d.currentVertexBuffer == handle)
         d.currentVertexBuffer = 0;
      if (d.currentIndexBuffer == handle)
         d.currentIndexBuffer = 0;
   }
   // Comes last: the steps above read the kind, name and size that this clears, and from here on
   // the handle is stale.
   r.table.freeSlot(*s);
}
