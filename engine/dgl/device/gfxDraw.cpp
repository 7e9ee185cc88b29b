// Vertex formats, client arrays, immediate mode, array and buffer draws, debug shapes,
// clears, read-back and stencil bits of the device.
#include "core/frameAllocator.h"
#include "dgl/device/gfxBindings.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGL.h"
#include "dgl/device/gfxResources.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Tested against the format's high 16 bits once shifted down: kGfxFormatPCT, 0x1B0005, gives 0x1B,
// which is 0x10 + 0x8 + 0x2 + 0x1, so a three-float position, a colour and a texture coordinate.
constexpr std::uint32_t kHasPosition = 0x1, kHasColor = 0x2, kHasNormal = 0x4, kHasTexCoord = 0x8,
                        kPosition3 = 0x10, kPosition2 = 0x20;

std::uint32_t components(std::uint32_t format)
{
   return format >> 16;
}

GfxImmediate& immediate()
{
   return gfxGetDevice().immediate;
}

// Appends bytes to the open primitive; refused past the count given to gfxBegin.
void append(const void* data, std::int32_t bytes)
{
   GfxImmediate& im = immediate();
   // A component that does not fit is dropped whole. A null buffer means that no primitive is open
   // or that gfxBegin got no memory.
   if (!im.buffer || im.writePos + bytes > im.capacityBytes)
      return;
   // Bytes are packed in call order, so callers must give each vertex's components in the order of
   // gfxVertexLayout: position, colour, normal, texture coordinate.
   std::memcpy(im.buffer + im.writePos, data, std::size_t(bytes));
   im.writePos += bytes;
}

// The current vertex or index buffers no longer match what GL draws from.
void forgetCurrentBuffers()
{
   // Zeroing the handles makes the next gfxSetVertexBuffer or gfxSetIndexBuffer bind again, even
   // for the same handle; otherwise its early return would leave GL on the wrong arrays.
   GfxDevice& d = gfxGetDevice();
   d.currentVertexBuffer = 0;
   d.currentIndexBuffer = 0;
}

// With buffer 0 bound, GL takes array and index pointers as memory addresses instead of buffer
// offsets, so this comes before any use of client memory.
void unbindGLBuffers()
{
   gfxBindArrayBuffer(0);
   gfxBindElementBuffer(0);
   forgetCurrentBuffers();
}

std::int32_t indexSize(std::int32_t type)
{
   // The 0 for an unknown type is what gfxDrawIndexedArray uses to refuse the draw.
   return type == kGfxIndex16 ? 2 : type == kGfxIndex32 ? 4 : 0;
}

GLenum indexGLType(std::int32_t type)
{
   return type == kGfxIndex16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
}

// Null when the lookup finds nothing or the slot is of another kind, so a texture's handle cannot
// be drawn as vertices.
GfxSlot* bufferSlot(GfxHandle handle, GfxResourceKind kind)
{
   GfxSlot* s = gfxGetHandleTable().lookup(handle);
   return s && s->kind == kind ? s : nullptr;
}

struct Quadric {
   const GfxGLTable* table = nullptr;
   GLUquadric* quadric = nullptr;
};

// One quadric per shape kind, made again when the GL table changed.
GLUquadric* quadricFor(Quadric& q)
{
   const GfxGLTable& gl = gfxGL();
   // A failed NewQuadric leaves the pointer null, so the next call tries again.
   if (q.table != &gl || !q.quadric) {
      q.table = &gl;
      q.quadric = gl.NewQuadric();
   }
   return q.quadric;
}

// Leaves the world matrix pushed, also when it returns null, so every caller must pop it
// afterwards.
GLUquadric* prepareQuadric(Quadric& shape, const Point3F& position, float r, float g, float b, float a)
{
   gfxPushMatrix(kGfxWorld);
   gfxTranslate(kGfxWorld, position.x, position.y, position.z);
   // The flush comes after the translation so that GL gets the moved matrix, and before Color4f so
   // that state applied by the flush cannot replace the shape's colour.
   gfxFlushState(kGfxAllFlags);
   const GfxGLTable& gl = gfxGL();
   gl.Color4f(r, g, b, a);
   GLUquadric* q = quadricFor(shape);
   if (q) {
      gl.QuadricDrawStyle(q, gfxGetState().fillMode == 2 ? GLU_LINE : GLU_FILL);
      gl.QuadricNormals(q, GLU_SMOOTH);
   }
   return q;
}

} // namespace

void gfxBindArrayBuffer(std::uint32_t name)
{
   GfxDevice& d = gfxGetDevice();
   // The cache starts at kUnknownBuffer, which differs from 0, so even a first unbinding reaches
   // GL. Binding behind this function's back would make the comparison wrong.
   if (d.boundArrayBuffer == name)
      return;
   gfxGL().BindBuffer(GL_ARRAY_BUFFER_ARB, name);
   d.boundArrayBuffer = name;
}

void gfxBindElementBuffer(std::uint32_t name)
{
   GfxDevice& d = gfxGetDevice();
   if (d.boundElementBuffer == name)
      return;
   gfxGL().BindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, name);
   d.boundElementBuffer = name;
}

std::uint32_t gfxPrimitiveToGL(std::int32_t kind)
{
   // Indexed by the kind itself, so the order must follow GfxPrimitive. Kinds outside 0..7 draw as
   // points.
   constexpr GLenum kKinds[] = {GL_POINTS,         GL_POINTS,         GL_LINES,       GL_LINE_STRIP,
                                GL_TRIANGLES,      GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS};
   return kind >= 0 && kind < 8 ? kKinds[kind] : GL_POINTS;
}

std::int32_t gfxVertexStride(std::uint32_t format)
{
   // Indexed by the format's low 16 bits and must agree with the offsets of gfxVertexLayout:
   // kGfxFormatPCT has index 5 and 12 + 4 + 8 = 24 bytes.
   constexpr std::int32_t kStrides[] = {0, 12, 16, 20, 28, 24, 32, 36, 16};
   const std::uint32_t index = format & 0xFFFFu;
   return index < std::size(kStrides) ? kStrides[index] : 0;
}

// Offsets run up in packing order and absent components keep -1. For kGfxFormatPCNT the colour is
// at 12, the normal at 16 and the texture coordinate at 28, which ends the vertex at 36 bytes.
GfxVertexLayout gfxVertexLayout(std::uint32_t format)
{
   const std::uint32_t c = components(format);
   GfxVertexLayout l;
   l.positionSize = (c & kPosition3) ? 3 : (c & kPosition2) ? 2 : 0;
   std::int32_t offset = l.positionSize * 4;
   if (c & kHasColor) {
      l.color = offset;
      offset += 4;
   }
   if (c & kHasNormal) {
      l.normal = offset;
      offset += 12;
   }
   if (c & kHasTexCoord)
      l.texCoord = offset;
   return l;
}

// Enables and disables only the arrays that differ from the cached format, but sets the pointers
// on each call because the base may have moved. GL ties a pointer to the array buffer bound at
// that moment, so the buffer must be bound first.
void gfxBindClientArrays(std::int32_t stride, std::uint32_t format, const void* base)
{
   GfxDevice& d = gfxGetDevice();
   const GfxGLTable& gl = gfxGL();
   const std::uint32_t now = components(format);
   const std::uint32_t before = d.clientFormatValid ? components(d.clientFormat) : 0;
   const bool valid = d.clientFormatValid;
   const GfxVertexLayout l = gfxVertexLayout(format);
   const auto* bytes = static_cast<const std::uint8_t*>(base);
   struct Array {
      std::uint32_t flag;
      GLenum array;
      std::int32_t offset;
   };
   const Array arrays[] = {{kHasColor, GL_COLOR_ARRAY, l.color},
                           {kHasNormal, GL_NORMAL_ARRAY, l.normal},
                           {kHasTexCoord, GL_TEXTURE_COORD_ARRAY, l.texCoord}};
   // Without a valid cached format, each array is switched explicitly on or off, as GL's current
   // setting is unknown.
   for (const Array& a : arrays) {
      if (now & a.flag) {
         if (!valid || !(before & a.flag))
            gl.EnableClientState(a.array);
         // With a bound buffer the base is null and the pointer is an offset into it.
         const void* p = bytes ? static_cast<const void*>(bytes + a.offset)
                               : reinterpret_cast<const void*>(std::uintptr_t(a.offset));
         if (a.array == GL_COLOR_ARRAY)
            gl.ColorPointer(4, GL_UNSIGNED_BYTE, stride, p);
         else if (a.array == GL_NORMAL_ARRAY)
            gl.NormalPointer(GL_FLOAT, stride, p);
         else
            gl.TexCoordPointer(2, GL_FLOAT, stride, p);
      } else if (!valid || (before & a.flag)) {
         gl.DisableClientState(a.array);
      }
   }
   if (!valid || !(before & kHasPosition))
      gl.EnableClientState(GL_VERTEX_ARRAY);
   // GL rejects a size of 0, so a format without position flags falls back to three floats.
   gl.VertexPointer(l.positionSize ? l.positionSize : 3, GL_FLOAT, stride, base);
   d.clientFormat = format;
   d.clientFormatValid = true;
}

void gfxBegin(std::int32_t kind, std::uint32_t format, std::int32_t count)
{
   GfxImmediate& im = immediate();
   if (im.fromFrameAllocator)
      gfxEnd(); // an unclosed primitive gives its memory back first
   im.kind = kind;
   im.format = format;
   im.stride = gfxVertexStride(format);
   // An unclosed primitive in the static block is discarded here without being drawn, while one
   // from the frame allocator was drawn by the gfxEnd above.
   im.writePos = 0;
   im.fromFrameAllocator = false;
   im.buffer = nullptr;
   im.capacityBytes = 0;
   // An unknown format or an empty count leaves the buffer null; later appends are then refused
   // and gfxEnd draws nothing.
   if (im.stride == 0 || count <= 0)
      return;
   if (count > kGfxStaticVertices) {
      // The mark and block count are read before the allocation, so that restoring them in gfxEnd
      // releases it.
      im.waterMark = FrameAllocator::getWaterMark();
      im.heapBlocks = FrameAllocator::getHeapBlockCount();
      im.buffer = static_cast<std::uint8_t*>(FrameAllocator::alloc(std::size_t(count) * std::size_t(im.stride)));
      im.fromFrameAllocator = im.buffer != nullptr;
   } else {
      // 32 vertices of the largest stride, 36, take 1152 bytes, exactly the size of the block.
      im.buffer = im.staticBlock.data();
   }
   if (!im.buffer)
      return;
   im.capacityBytes = count * im.stride;
   unbindGLBuffers();
   // The arrays are set up here and not again at the draw, so nothing else may bind arrays between
   // gfxBegin and gfxEnd.
   gfxBindClientArrays(im.stride, format, im.buffer);
}

void gfxVertex3f(float x, float y, float z)
{
   const float v[3] = {x, y, z};
   append(v, sizeof v);
}

void gfxTexCoord2f(float u, float v)
{
   const float t[2] = {u, v};
   append(t, sizeof t);
}

void gfxNormal3f(float x, float y, float z)
{
   const float n[3] = {x, y, z};
   append(n, sizeof n);
}

void gfxColor4ub(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
   const std::uint8_t c[4] = {r, g, b, a};
   append(c, sizeof c);
}

namespace {

// x 255, truncated toward zero, clamped to 0..255 (NaN gives 0).
std::uint8_t toByte(float v)
{
   const float scaled = v * 255.0f;
   // Written as a negation because comparisons with NaN are false; a plain test for <= 0 would let
   // NaN through to the cast.
   if (!(scaled > 0.0f))
      return 0;
   if (scaled >= 255.0f)
      return 255;
   // 0.5 gives 127.5 and so 127.
   return std::uint8_t(scaled);
}

} // namespace

void gfxColor4f(float r, float g, float b, float a)
{
   gfxColor4ub(toByte(r), toByte(g), toByte(b), toByte(a));
}

void gfxFlushVertices()
{
   GfxImmediate& im = immediate();
   if (im.writePos == 0 || im.stride == 0)
      return;
   // The division drops an unfinished last vertex: 40 bytes at stride 16 draw 2 vertices and lose
   // 8 bytes.
   const std::int32_t vertices = im.writePos / im.stride;
   // Buffer and capacity stay, so the same primitive can take a further full count of vertices. A
   // strip or fan does not continue across the flush, since the next draw starts from its own
   // first vertex.
   im.writePos = 0;
   if (vertices == 0)
      return;
   gfxFlushState(kGfxAllFlags);
   gfxGL().DrawArrays(gfxPrimitiveToGL(im.kind), 0, vertices);
}

void gfxEnd()
{
   // Must come before the restore, because GL reads the vertices from that memory during the draw.
   gfxFlushVertices();
   GfxImmediate& im = immediate();
   if (im.fromFrameAllocator)
      FrameAllocator::restore(im.waterMark, im.heapBlocks);
   // With the fields cleared, appends after the end are refused and a second gfxEnd does not
   // restore the allocator again.
   im.kind = 0;
   im.format = 0;
   im.stride = 0;
   im.writePos = 0;
   im.capacityBytes = 0;
   im.buffer = nullptr;
   im.fromFrameAllocator = false;
}

void gfxSetVertexArray(std::uint32_t format, const void* data, std::int32_t count, std::int32_t stride)
{
   // Also forgets the current buffer handles, so gfxDrawPrimitive draws nothing until a vertex
   // buffer is set again. GL keeps only the pointer to the data, which must stay valid until the
   // last draw from it.
   unbindGLBuffers();
   gfxBindClientArrays(stride, format, data);
}

void gfxClearVertexArray()
{
   // The arrays stay pointed at the caller's memory until the next binding; nothing draws
   // from them meanwhile.
}

void gfxDrawArray(std::int32_t kind, std::int32_t first, std::int32_t count)
{
   if (count == 0)
      return;
   // Draws from whatever arrays were bound last. Their length is not known here, so keeping first
   // and count within it is up to the caller.
   gfxFlushState(kGfxAllFlags);
   gfxGL().DrawArrays(gfxPrimitiveToGL(kind), first, count);
}

void gfxDrawIndexedArray(std::int32_t kind, std::int32_t indexType, const void* indices, std::int32_t first,
                         std::int32_t count)
{
   const std::int32_t size = indexSize(indexType);
   if (count == 0 || size == 0)
      return;
   gfxFlushState(kGfxAllFlags);
   // The start is counted in indices and scaled to bytes: first = 6 with 16-bit indices begins at
   // byte 12. The pointer is a memory address only while no element buffer is bound, as
   // gfxSetVertexArray arranges.
   gfxGL().DrawElements(gfxPrimitiveToGL(kind), count, indexGLType(indexType),
                        static_cast<const std::uint8_t*>(indices) + std::ptrdiff_t(first) * size);
}

void gfxSetVertexBuffer(GfxHandle handle)
{
   GfxDevice& d = gfxGetDevice();
   GfxSlot* s = bufferSlot(handle, GfxResourceKind::VertexBuffer);
   // A handle that does not name a vertex buffer counts as 0. The GL binding then stays as it was,
   // but gfxDrawPrimitive refuses to draw.
   const GfxHandle now = s ? handle : 0;
   if (now == d.currentVertexBuffer)
      return;
   d.currentVertexBuffer = now;
   if (!s)
      return;
   s->lastUseFrame = gfxGetFrame();
   // A slot with a GL name is read through offsets from a null base; one without is read from its
   // own memory, which needs buffer 0 bound first.
   if (s->glName) {
      gfxBindArrayBuffer(s->glName);
      gfxBindClientArrays(s->stride, s->bufferFormat, nullptr);
   } else {
      gfxBindArrayBuffer(0);
      gfxBindClientArrays(s->stride, s->bufferFormat, s->memory);
   }
}

void gfxSetIndexBuffer(GfxHandle handle)
{
   GfxDevice& d = gfxGetDevice();
   GfxSlot* s = bufferSlot(handle, GfxResourceKind::IndexBuffer);
   const GfxHandle now = s ? handle : 0;
   if (now == d.currentIndexBuffer)
      return;
   d.currentIndexBuffer = now;
   if (!s)
      return;
   s->lastUseFrame = gfxGetFrame();
   // A slot kept in memory has the name 0, which unbinds the element buffer so that
   // gfxDrawPrimitive can pass a real pointer.
   gfxBindElementBuffer(s->glName);
}

void gfxDrawPrimitive(std::int32_t kind, std::int32_t first, std::int32_t count)
{
   GfxDevice& d = gfxGetDevice();
   // Looked up again at each draw, since the slot may have gone since the handle was set.
   GfxSlot* vb = bufferSlot(d.currentVertexBuffer, GfxResourceKind::VertexBuffer);
   if (!vb || count <= 0 || first < 0)
      return;
   // Optional: with an index buffer, first and count are in indices, otherwise in vertices. The
   // check below adds in 64 bits so that the sum cannot overflow; of 36 elements, first 30 with
   // count 6 passes and with count 7 is refused.
   GfxSlot* ib = bufferSlot(d.currentIndexBuffer, GfxResourceKind::IndexBuffer);
   // GL would read past the buffer's end.
   if (std::int64_t(first) + count > (ib ? ib->count : vb->count))
      return;
   gfxFlushState(kGfxAllFlags);
   if (ib) {
      // A GL index buffer takes a byte offset in place of a pointer.
      const std::uintptr_t offset = std::uintptr_t(first) * std::uintptr_t(ib->stride);
      const void* indices = ib->glName ? reinterpret_cast<const void*>(offset)
                                       : static_cast<const void*>(ib->memory + offset);
      // For an index buffer, bufferFormat holds the index type, not a vertex format.
      gfxGL().DrawElements(gfxPrimitiveToGL(kind), count, indexGLType(std::int32_t(ib->bufferFormat)), indices);
   } else {
      gfxGL().DrawArrays(gfxPrimitiveToGL(kind), first, count);
   }
}

void gfxUnbindBuffers()
{
   // GL's bindings and their cache stay as they are; only the handles go, so gfxDrawPrimitive does
   // nothing until a vertex buffer is set.
   forgetCurrentBuffers();
}

void gfxSetBufferSource()
{
   gfxGetDevice().drawingFromBuffer = true;
}

void gfxDrawLine3D(const Point3F& p0, const Point3F& p1, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::uint8_t a)
{
   // Position goes before colour in each vertex, as kGfxFormatPC lays them out.
   gfxBegin(kGfxLines, kGfxFormatPC, 2);
   gfxVertex3f(p0.x, p0.y, p0.z);
   gfxColor4ub(r, g, b, a);
   gfxVertex3f(p1.x, p1.y, p1.z);
   gfxColor4ub(r, g, b, a);
   gfxEnd();
}

void gfxDrawWireBox(const Point3F& min, const Point3F& max, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                    std::uint8_t a)
{
   const Point3F corners[8] = {{min.x, min.y, min.z}, {min.x, min.y, max.z}, {min.x, max.y, max.z},
                               {min.x, max.y, min.z}, {max.x, min.y, min.z}, {max.x, min.y, max.z},
                               {max.x, max.y, max.z}, {max.x, max.y, min.z}};
   struct Face {
      int corner[4];
      Point3F normal;
   };
   // Each face lists its corners around the edge, counter-clockwise seen from outside in
   // right-handed axes, which matches its outward normal. Reordering them would change what
   // culling removes.
   const Face faces[6] = {{{0, 1, 2, 3}, {-1, 0, 0}}, {{3, 2, 6, 7}, {0, 1, 0}}, {{7, 6, 5, 4}, {1, 0, 0}},
                          {{4, 5, 1, 0}, {0, -1, 0}}, {{5, 6, 2, 1}, {0, 0, 1}}, {{7, 4, 0, 3}, {0, 0, -1}}};
   // 6 faces of 4 corners make 24 vertices, few enough for the static block. The current fill mode
   // decides whether the quads appear as outlines or filled.
   gfxBegin(kGfxQuads, kGfxFormatPCN, 24);
   for (const Face& f : faces)
      for (int c : f.corner) {
         gfxVertex3f(corners[c].x, corners[c].y, corners[c].z);
         gfxColor4ub(r, g, b, a);
         gfxNormal3f(f.normal.x, f.normal.y, f.normal.z);
      }
   gfxEnd();
}

void gfxDrawSphere(const Point3F& position, float radius, float r, float g, float b, float a)
{
   // Static, so one quadric serves all later calls.
   static Quadric sphere;
   if (GLUquadric* q = prepareQuadric(sphere, position, r, g, b, a))
      gfxGL().Sphere(q, radius, 12, 8);
   // Outside the condition because prepareQuadric pushes the matrix even when there is no quadric.
   gfxPopMatrix(kGfxWorld);
}

void gfxDrawCylinder(const Point3F& position, float radius, float height, float r, float g, float b, float a)
{
   static Quadric cylinder;
   if (GLUquadric* q = prepareQuadric(cylinder, position, r, g, b, a))
      gfxGL().Cylinder(q, radius, radius, height, 12, 4);
   gfxPopMatrix(kGfxWorld);
}

void gfxClear(std::uint32_t flags, float r, float g, float b, float a)
{
   const GfxGLTable& gl = gfxGL();
   // GL limits clears to the scissor rectangle, so a full clear needs it off.
   gl.Disable(GL_SCISSOR_TEST);
   // GL no longer holds the scissoring the state block asks for.
   gfxGetDevice().dirtyGroups |= kGfxApplyScissor;
   GLbitfield mask = 0;
   if (flags & kGfxClearColor) {
      gl.ClearColor(r, g, b, a);
      mask |= GL_COLOR_BUFFER_BIT;
   }
   if (flags & kGfxClearDepth)
      mask |= GL_DEPTH_BUFFER_BIT;
   if (flags & kGfxClearStencil) {
      gl.ClearStencil(0);
      mask |= GL_STENCIL_BUFFER_BIT;
   }
   if (mask)
      gl.Clear(mask);
}

void gfxFlipRows(std::uint8_t* pixels, std::int32_t w, std::int32_t h)
{
   if (!pixels || w <= 0 || h <= 0)
      return;
   // Rows are taken as tightly packed, four bytes a pixel.
   const std::size_t row = std::size_t(w) * 4;
   auto opaque = [&](std::uint8_t* p) {
      for (std::size_t i = 3; i < row; i += 4)
         p[i] = 255;
   };
   // The two rows move towards each other: a height of 5 swaps 0 with 4 and 1 with 3, leaving row
   // 2 in place.
   for (std::int32_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
      std::uint8_t* a = pixels + row * std::size_t(top);
      std::uint8_t* b = pixels + row * std::size_t(bottom);
      std::swap_ranges(a, a + row, b);
      opaque(a);
      opaque(b);
   }
   // The middle row of an odd height is opaque like the rest.
   if (h % 2)
      opaque(pixels + row * std::size_t(h / 2));
}

std::int32_t gfxReadPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t* out)
{
   if (!out || w <= 0 || h <= 0)
      return 0;
   const GfxGLTable& gl = gfxGL();
   gl.ReadBuffer(GL_BACK);
   // On a little-endian machine this packed type puts red in the first byte. The caller's memory
   // must hold w x h x 4 bytes.
   gl.ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
   // GL delivers the bottom row first.
   gfxFlipRows(out, w, h);
   return w * h * 4;
}

std::int32_t gfxAllocStencilBits(std::int32_t n)
{
   GfxDevice& d = gfxGetDevice();
   const GfxGLTable& gl = gfxGL();
   if (d.stencilBitCount < 0) {
      GLint bits = 0;
      gl.GetIntegerv(GL_STENCIL_BITS, &bits);
      d.stencilBitCount = bits;
   }
   n = std::max(n, 0);
   // With 8 bits, 6 used and 3 wanted, 9 does not fit: the buffer is cleared, 0 is returned and
   // the next free bit is 3. Bits handed out earlier lose their contents and may be given out
   // again.
   if (d.nextStencilBit + n > d.stencilBitCount) {
      // A scissored clear would leave old bits outside the rectangle.
      gl.Disable(GL_SCISSOR_TEST);
      d.dirtyGroups |= kGfxApplyScissor;
      // Clears obey the stencil write mask, so a narrower one would leave old bits standing.
      gl.StencilMask(255);
      gl.ClearStencil(0);
      gl.Clear(GL_STENCIL_BUFFER_BIT);
      d.nextStencilBit = 0;
   }
   const std::int32_t first = d.nextStencilBit;
   d.nextStencilBit += n;
   return first;
}

void gfxResetStencilBits()
{
   // Only the counter goes back. The stencil buffer keeps its contents, so bits handed out next
   // may still be set until something clears it.
   gfxGetDevice().nextStencilBit = 0;
}
