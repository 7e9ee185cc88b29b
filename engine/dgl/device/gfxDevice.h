#pragma once
// The graphics device layer: the one path from the engine to OpenGL. It keeps a cached copy of
// the fixed-function render state (GfxStateBlock, on a stack of 8), the matrix and viewport
// stacks, the client-array and buffer bindings, and draws immediate primitives, caller arrays
// and vertex buffers. Setters store, compare and mark one of eight render-state groups dirty;
// every draw flushes the dirty groups into an apply mask that the fixed-function
// GraphicsShader turns into GL calls, unless a shader has taken ownership of the state.
//
// One GfxDevice for the program (gfxGetDevice), built on first use; main thread only. GL is
// reached only through the entry table of gfxGL.h. No operation fails: setters ignore values
// out of range and return the previous one, stack overflows and underflows are ignored, and
// projections report failure with false.

#include "math/mColor.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"
#include "math/mRect.h"

#include <array>
#include <cstdint>
#include <vector>

// A device texture, vertex buffer or index buffer: slot index in bits 0..19, the allocation
// stamp in bits 20..31; 0 is none (gfxResources.h).
using GfxHandle = std::uint32_t;

// The cached render state; field groups in the comments (apply bits 1 << group).
struct GfxStateBlock {
   std::int32_t colorWrite = 1;    // 0: colour write, alpha write, alpha test
   std::int32_t alphaWrite = 1;
   std::int32_t alphaTest = 0;     // 0 off, 1 alpha > 0, 2 alpha > 0.5
   std::int32_t depthWrite = 1;    // 1: depth write, depth function, polygon offset
   std::int32_t depthFunc = 4;     // 0 no test, 1 always, 2 never, 3 <, 4 <=, 5 >, 6 >=, 7 ==, 8 !=
   std::int32_t polygonOffset = 0; // 0 none, 1 (-1, -1), 2 (-4, 0)
   std::int32_t stencilMode = 0;   // 2: 0 off, 1 write the reference, 2 draw where equal
   std::int32_t stencilBit = 0;
   std::int32_t scissor = 0;       // 3: scissor on and its rectangle (window pixels, top-left)
   RectF scissorRect{0, 0, 0, 0};
   std::int32_t fillMode = 2;      // 4: 0 points, 1 lines, 2 filled; cull 0 none, 1 front, 2 back
   std::int32_t cullMode = 0;
   float lineWidth = 1.0f;         // 5: line width and point size in pixels
   float pointSize = 1.0f;
   std::int32_t blendMode = 1;     // 6: 0 off, 1 alpha, 2 additive, 3 reverse-subtract, 4 multiply
   std::int32_t textureMode = 2;   // 7: 0 constant colour, 1 texture x constant, 2 untextured,
                                   //    3 replace, 4 modulate, 5 leave the stage alone
   GfxHandle texture0 = 0;
   GfxHandle texture1 = 0;         // kept and pushed, never applied
   ColorF constantColor{1, 1, 1, 1};
};

// Apply-mask bits: render-state groups 0..7, then the matrices.
enum GfxApplyBits : std::uint32_t {
   kGfxApplyColorWrite = 0x1,
   kGfxApplyDepth = 0x2,
   kGfxApplyStencil = 0x4,
   kGfxApplyScissor = 0x8,
   kGfxApplyRaster = 0x10,
   kGfxApplyLineWidth = 0x20,
   kGfxApplyBlend = 0x40,
   kGfxApplyTexture = 0x80,
   kGfxApplyStateGroups = 0xFF,
   kGfxApplyProjection = 0x100, // projection matrix and viewport
   kGfxApplyModelView = 0x200,
   kGfxApplyTextureMatrix = 0x400,
   kGfxApplyAll = 2047,
};

// Flags of gfxFlushState, gfxInvalidateState and the ownership calls.
enum GfxFlushFlags : std::uint32_t {
   kGfxRenderState = 1,
   kGfxMatrices = 2,
   kGfxAllFlags = 255,
};

// Stack indices; 12 and 13 name composites for the queries.
enum GfxMatrixIndex : std::int32_t {
   kGfxProjection = 0,
   kGfxView = 1,
   kGfxWorld = 2,
   kGfxTextureMatrix = 3,
   kGfxModelView = 12,      // view x world
   kGfxViewProjection = 13, // projection x view x world
};

struct GfxMatrixStack {
   std::vector<MatrixF> entries; // capacity; the top is entries[depth - 1]
   std::int32_t depth = 1;
   std::uint32_t changeCount = 1;
   bool dirty = true;
   MatrixF& top() { return entries[std::size_t(depth - 1)]; }
   const MatrixF& top() const { return entries[std::size_t(depth - 1)]; }
};

// Immediate-mode vertices: 32 in the device's own block, more from the frame allocator.
inline constexpr std::int32_t kGfxStaticVertices = 32;
inline constexpr std::int32_t kGfxMaxStride = 36;

struct GfxImmediate {
   std::int32_t kind = 0;
   std::uint32_t format = 0;
   std::int32_t stride = 0;
   std::int32_t capacityBytes = 0;
   std::int32_t writePos = 0; // bytes
   std::uint8_t* buffer = nullptr;
   bool fromFrameAllocator = false;
   std::uint32_t waterMark = 0;
   std::size_t heapBlocks = 0;
   alignas(16) std::array<std::uint8_t, kGfxStaticVertices * kGfxMaxStride> staticBlock{};
};

struct GfxDevice {
   GfxDevice();

   // Render state (first part of the layer).
   std::array<GfxStateBlock, 8> stateStack{};
   std::int32_t stateDepth = 1;
   std::uint32_t dirtyGroups = kGfxApplyStateGroups; // one bit per group, as in the apply mask
   std::uint32_t applyMask = kGfxApplyAll;
   bool stateOwned = false;
   bool matricesOwned = false;
   GfxStateBlock& top() { return stateStack[std::size_t(stateDepth - 1)]; }
   const GfxStateBlock& top() const { return stateStack[std::size_t(stateDepth - 1)]; }

   // Matrices and the viewport stack, which moves with the projection stack.
   std::array<GfxMatrixStack, 4> matrices;
   std::array<RectF, 8> viewports{};
   std::int32_t viewportDepth = 1;

   // Cached GL-side bindings; unknown ones are set again by their next use.
   static constexpr std::uint32_t kUnknownBuffer = ~0u;
   std::uint32_t clientFormat = 0;
   bool clientFormatValid = false;
   std::uint32_t boundArrayBuffer = kUnknownBuffer;
   std::uint32_t boundElementBuffer = kUnknownBuffer;
   GfxHandle currentVertexBuffer = 0;
   GfxHandle currentIndexBuffer = 0;
   bool drawingFromBuffer = false;

   GfxImmediate immediate;

   // Stencil bits: the count is read from GL on first use (-1 before).
   std::int32_t stencilBitCount = -1;
   std::int32_t nextStencilBit = 0;

   // Texture-coordinate generation planes (a, b, c, d).
   std::array<float, 4> texGenS{1, 0, 0, 0};
   std::array<float, 4> texGenT{0, 1, 0, 0};

   // The platform reports anisotropic filtering (set from the video layer's driver check).
   bool anisotropicFiltering = false;
};

// The one device.
GfxDevice& gfxGetDevice();
// Puts the device back to its start state (tests; the handle table is gfxResetResources).
void gfxResetDevice();

// Render-state setters: each returns the top block's previous value, also when it ignores the
// new one (out of range, or negative).
std::int32_t gfxSetColorWrite(std::int32_t on);
std::int32_t gfxSetAlphaWrite(std::int32_t on);
std::int32_t gfxSetAlphaTest(std::int32_t mode);
std::int32_t gfxSetDepthWrite(std::int32_t on);
std::int32_t gfxSetDepthFunc(std::int32_t func);
std::int32_t gfxSetPolygonOffset(std::int32_t mode);
std::int32_t gfxSetStencilMode(std::int32_t mode);
// Always stored and marked.
std::int32_t gfxSetStencilBit(std::int32_t bit);
std::int32_t gfxSetScissorEnable(std::int32_t on);
// Always stored and marked.
RectF gfxSetScissorRect(const RectF& rect);
RectF gfxGetScissorRect();
std::int32_t gfxSetFillMode(std::int32_t mode);
std::int32_t gfxSetCullMode(std::int32_t mode);
// Widths and sizes of 0 or below are ignored.
float gfxSetLineWidth(float width);
float gfxSetPointSize(float size);
std::int32_t gfxSetBlendMode(std::int32_t mode);
std::int32_t gfxSetTextureMode(std::int32_t mode);
// Stage 0 or 1; other stages do nothing and return 0.
GfxHandle gfxSetTexture(GfxHandle texture, std::int32_t stage);
// Always stored and marked.
ColorF gfxSetConstantColor(const ColorF& color);
// The top block (read-only).
const GfxStateBlock& gfxGetState();

// Copies the top block to a new top (nothing at depth 8).
void gfxPushState();
// Drops the top block and marks every group dirty (nothing at depth 1).
void gfxPopState();
// Turns the dirty groups (flag 1) and dirty matrix stacks (flag 2) into apply bits and has
// GraphicsShader apply them, unless a shader owns the state. Draws call it with kGfxAllFlags.
void gfxFlushState(std::uint32_t flags);
// Flag 2 marks every matrix stack dirty, flag 1 every group; both forget the cached client
// arrays and buffer bindings. For use after another thread drew with the GL context.
void gfxInvalidateState(std::uint32_t flags);
void gfxSetShaderOwnsState(std::uint32_t flags);
void gfxClearShaderOwnsState(std::uint32_t flags);

// Matrices (n a stack index 0..3; 4..10 and larger are ignored).
void gfxPushMatrix(std::int32_t n);
void gfxPopMatrix(std::int32_t n);
void gfxLoadIdentity(std::int32_t n);
// False for a null matrix (nothing changes).
bool gfxLoadMatrix(std::int32_t n, const MatrixF* m);
// top = top x m; false for a null matrix.
bool gfxMultMatrix(std::int32_t n, const MatrixF* m);
void gfxTranslate(std::int32_t n, float x, float y, float z);
void gfxScale(std::int32_t n, float x, float y, float z);
// The axis is expected to be of unit length.
void gfxRotate(std::int32_t n, float degrees, float ax, float ay, float az);
// The top of 0..3 or a composite 12 or 13; false (out untouched) for other indices.
bool gfxGetMatrix(std::int32_t n, MatrixF* out);
// The top, or a composite recomputed on each call (valid until the next call for that index);
// null for other indices.
const MatrixF* gfxGetMatrixRef(std::int32_t n);
// 12: view + world counters, 13: that plus projection; 0 for indices without a stack.
std::uint32_t gfxGetMatrixChangeCount(std::int32_t n);
void gfxSetOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);
void gfxSetFrustum(float left, float right, float bottom, float top, float nearZ, float farZ);
void gfxSetPerspective(float fovYDegrees, float aspect, float nearZ, float farZ);
// The top viewport (window pixels, top-left origin); setting it marks the projection dirty.
void gfxSetViewport(float x, float y, float w, float h);
void gfxGetViewport(float* x, float* y, float* w, float* h);
RectF gfxGetViewportRect();
// Gauss-Jordan with partial pivoting; false (out untouched) when singular.
bool gfxInvertMatrix(const MatrixF& m, MatrixF* out);
// Window x, y (top-left origin) and depth 0..1 of a point; false when clip w is 0.
bool gfxProjectPointWith(const Point3F& point, const MatrixF& world, const MatrixF& view, const MatrixF& projection,
                         const RectF& viewport, Point3F* out);
bool gfxProjectPoint(const Point3F& point, Point3F* out);
// The inverse of gfxProjectPointWith; false when the transform is singular or w is 0.
bool gfxUnprojectPoint(const Point3F& window, const MatrixF& world, const MatrixF& view, const MatrixF& projection,
                       const RectF& viewport, Point3F* out);

// Vertex formats: the low 16 bits select the stride, the high 16 are component flags.
enum GfxVertexFormat : std::uint32_t {
   kGfxFormatP = 0x110001,
   kGfxFormatPC = 0x130002,
   kGfxFormatPT = 0x190003,
   kGfxFormatPCN = 0x170004,
   kGfxFormatPCT = 0x1B0005,
   kGfxFormatPNT = 0x1D0006,
   kGfxFormatPCNT = 0x1F0007,
   kGfxFormat2DT = 0x290008,
};
// Primitive kinds: 0 and 1 points, 2 lines, 3 line strip, 4 triangles, 5 strip, 6 fan, 7 quads.
enum GfxPrimitive : std::int32_t {
   kGfxPoints = 1,
   kGfxLines = 2,
   kGfxLineStrip = 3,
   kGfxTriangles = 4,
   kGfxTriangleStrip = 5,
   kGfxTriangleFan = 6,
   kGfxQuads = 7,
};
// Index types: 1 16-bit, 2 32-bit.
enum GfxIndexType : std::int32_t { kGfxIndex16 = 1, kGfxIndex32 = 2 };

// Bytes per vertex of a format word (0 for unknown indices).
std::int32_t gfxVertexStride(std::uint32_t format);
// Byte offsets of the components within a vertex of the format.
struct GfxVertexLayout {
   std::int32_t positionSize = 0; // floats: 3, 2 or 0
   std::int32_t color = -1, normal = -1, texCoord = -1;
};
GfxVertexLayout gfxVertexLayout(std::uint32_t format);
// Points the GL client arrays at base (memory, or an offset into the bound buffer).
void gfxBindClientArrays(std::int32_t stride, std::uint32_t format, const void* base);

// Immediate mode: at most count vertices; more than 32 come from the frame allocator (null
// there leaves the primitive empty).
void gfxBegin(std::int32_t kind, std::uint32_t format, std::int32_t count);
void gfxVertex3f(float x, float y, float z);
void gfxTexCoord2f(float u, float v);
void gfxNormal3f(float x, float y, float z);
void gfxColor4ub(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// Each component x 255, truncated and clamped to 0..255.
void gfxColor4f(float r, float g, float b, float a);
// Draws what was appended and starts again at the buffer's start.
void gfxFlushVertices();
void gfxEnd();

// Caller arrays.
void gfxSetVertexArray(std::uint32_t format, const void* data, std::int32_t count, std::int32_t stride);
void gfxClearVertexArray();
void gfxDrawArray(std::int32_t kind, std::int32_t first, std::int32_t count);
void gfxDrawIndexedArray(std::int32_t kind, std::int32_t indexType, const void* indices, std::int32_t first,
                         std::int32_t count);

// Vertex and index buffers of gfxResources.h.
void gfxSetVertexBuffer(GfxHandle handle);
void gfxSetIndexBuffer(GfxHandle handle);
void gfxDrawPrimitive(std::int32_t kind, std::int32_t first, std::int32_t count);
void gfxUnbindBuffers();
void gfxSetBufferSource();

// Debug shapes.
void gfxDrawLine3D(const Point3F& p0, const Point3F& p1, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::uint8_t a);
void gfxDrawWireBox(const Point3F& min, const Point3F& max, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                    std::uint8_t a);
void gfxDrawSphere(const Point3F& position, float radius, float r, float g, float b, float a);
void gfxDrawCylinder(const Point3F& position, float radius, float height, float r, float g, float b, float a);

// Flags: 1 colour (cleared to r, g, b, a), 2 depth, 4 stencil (to 0). Scissoring goes off.
enum GfxClearFlags : std::uint32_t { kGfxClearColor = 1, kGfxClearDepth = 2, kGfxClearStencil = 4 };
void gfxClear(std::uint32_t flags, float r, float g, float b, float a);
// RGBA bytes of the back buffer rectangle (x, y in GL's bottom-left origin), top row first
// with alpha 255; returns w x h x 4 (0 for an empty rectangle).
std::int32_t gfxReadPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t* out);
// Swaps rows top to bottom and sets alpha to 255 in every swapped row.
void gfxFlipRows(std::uint8_t* pixels, std::int32_t w, std::int32_t h);
// First of n consecutive free stencil bits; clears the stencil buffer and starts again at 0
// when they do not fit.
std::int32_t gfxAllocStencilBits(std::int32_t n);
void gfxResetStencilBits();
void gfxSetTexGenPlaneS(float a, float b, float c, float d);
void gfxSetTexGenPlaneT(float a, float b, float c, float d);
void gfxComputeTexGen(float x, float y, float z, float* s, float* t);

// The GL primitive of a kind.
std::uint32_t gfxPrimitiveToGL(std::int32_t kind);
