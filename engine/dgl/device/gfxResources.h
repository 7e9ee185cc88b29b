#pragma once
// The GPU objects of the device layer behind GfxHandle values: textures (2-D and cube maps,
// uncompressed and DXT1/DXT5, mip chains, sampling parameters applied lazily at bind,
// back-buffer capture), vertex and index buffers (GL buffer objects or system memory, with
// lock, write and unlock), per-frame use stamps that refuse to hand out a buffer drawn from in
// the current frame, and memory counters.
//
// One handle table for the program; main thread only. GL objects are created, filled, mapped
// and deleted under the loading screen's GL-context lock. Every operation on a zero, stale or
// wrong-kind handle does nothing and returns its failure value (0, -1 or false); a full table
// makes the create operations return 0.

#include "dgl/device/gfxDevice.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum class GfxResourceKind : std::int32_t { None = 0, Texture = 1, VertexBuffer = 2, IndexBuffer = 3 };

// Texture formats (the low 16 bits of a texture format word); 0x10000 marks a cube map.
enum GfxTextureFormat : std::uint32_t {
   kGfxTexRGB = 1,
   kGfxTexRGBA = 2,
   kGfxTexAlpha = 3,
   kGfxTexLuminance = 4,
   kGfxTexBGR = 5,
   kGfxTexBGRA = 6,
   kGfxTexDXT1 = 7,
   kGfxTexDXT5 = 8,
   kGfxTexCubeFlag = 0x10000,
};

// Keys of gfxSetTextureParam / gfxSetTextureParamf and their values.
inline constexpr std::uint32_t kGfxParamWrap = 4103409516u;       // 1 repeat, 2 clamp to edge
inline constexpr std::uint32_t kGfxParamFilter = 3549427830u;     // 3 nearest, 4 or 5 linear, 6 linear, no mips
inline constexpr std::uint32_t kGfxParamMipFilter = 2816185222u;  // 7 use the chain, other values none
inline constexpr std::uint32_t kGfxParamAnisotropy = 2921033835u; // float, 1..8

inline constexpr std::int32_t kGfxMaxMipLevels = 14;

struct GfxSlot {
   GfxHandle handle = 0; // 0 when free
   GfxResourceKind kind = GfxResourceKind::None;
   std::uint32_t lastUseFrame = 0;

   // Texture.
   std::uint32_t target = 0;
   std::uint32_t glName = 0;
   std::uint32_t format = 0;
   std::uint32_t size = 0; // bytes of all levels of all faces
   std::int32_t lockState = -1;
   std::uint16_t width = 0, height = 0;
   std::int32_t faces = 1;
   std::int32_t mipLevels = 1;
   std::int32_t wrap = 1;
   std::int32_t filter = 4;
   std::int32_t anisotropy = 1;
   std::int32_t mipFilter = 7;
   bool paramsChanged = true;

   // Vertex or index buffer (glName 0 for system memory).
   std::uint32_t bufferFormat = 0; // vertex format word or index type
   std::int32_t count = 0;
   std::int32_t stride = 0;
   std::unique_ptr<std::uint8_t[]> systemMemory;
   std::uint8_t* memory = nullptr; // system memory, or the mapped GL memory while locked
   std::int32_t writeCursor = -1;  // bytes; -1 unlocked
};

class GfxHandleTable {
public:
   static constexpr std::uint32_t kSlots = 16384;

   GfxHandleTable();
   // The first free slot from the search index on, wrapping to slot 1; null when full.
   GfxSlot* allocSlot(GfxResourceKind kind);
   // Null for 0, an index beyond the table or a handle that no longer holds its slot.
   GfxSlot* lookup(GfxHandle handle);
   // Empties the slot (its resources must be gone).
   void freeSlot(GfxSlot& slot);
   std::uint32_t liveCount() const { return mLive; }
   std::uint32_t peakCount() const { return mPeak; }

private:
   std::vector<GfxSlot> mSlots;
   std::uint32_t mNextSearch = 1;
   std::uint32_t mCounter = 0;
   std::uint32_t mLive = 0;
   std::uint32_t mPeak = 0;
};

struct GfxMemoryStats {
   std::uint32_t textureBytes = 0;
   std::uint32_t vertexBufferBytes = 0;
   std::uint32_t indexBufferBytes = 0;
   std::uint32_t peakBytes = 0;
   std::uint32_t total() const { return textureBytes + vertexBufferBytes + indexBufferBytes; }
};

// The one table.
GfxHandleTable& gfxGetHandleTable();
// Frees every object and starts a new table, counters and frame number (tests).
void gfxResetResources();
const GfxMemoryStats& gfxGetMemoryStats();

// Frames.
void gfxBeginFrame();
void gfxEndFrame();
std::uint32_t gfxGetFrame();
bool gfxInFrame();
// Start-up: clears the memory counters. Shutdown does nothing.
void gfxInit();
void gfxShutdown();
// "Gfx Memory: <sum> / <peak>;"
void gfxFormatMemoryStats(char* buffer, std::size_t size);

// Sizes of a texture's levels, as laid out in memory.
struct GfxMipLayout {
   std::int32_t levels = 0;
   std::array<std::uint32_t, kGfxMaxMipLevels> levelBytes{};
   std::array<std::int32_t, kGfxMaxMipLevels> levelWidth{};
   std::array<std::int32_t, kGfxMaxMipLevels> levelHeight{};
   std::uint32_t total = 0;
};
// Levels are clamped to 1..14; an unknown format gives zero sizes.
GfxMipLayout gfxComputeMipLayout(std::uint32_t format, std::int32_t width, std::int32_t height, std::int32_t levels);
std::uint32_t gfxNextPow2(std::uint32_t v);

// Textures. Levels are clamped to 1..14; sides to 1..65535.
GfxHandle gfxCreateTexture(std::uint32_t format, std::int32_t width, std::int32_t height, std::int32_t faces,
                           std::int32_t levels);
// Returns the bytes uploaded; 0 for a non-texture, a level or face it lacks, or fewer bytes
// than the level holds (GL would read past them).
std::uint32_t gfxUploadTextureLevel(const void* data, std::uint32_t bytes, std::int32_t face, std::int32_t level,
                                    GfxHandle handle);
// Stored now, applied at the next bind. Always false.
bool gfxSetTextureParam(GfxHandle handle, std::uint32_t key, std::int32_t value);
bool gfxSetTextureParamf(GfxHandle handle, std::uint32_t key, float value);
// Binds on the active unit; 0 or an invalid handle unbinds and disables 2-D texturing.
void gfxBindTextureHandle(GfxHandle handle);
bool gfxGetTextureSize(GfxHandle handle, std::int32_t* w, std::int32_t* h);
bool gfxGetTextureAllocSize(GfxHandle handle, std::int32_t* allocW, std::int32_t* allocH, std::int32_t* w,
                            std::int32_t* h);
// 0 for a non-texture; stamps the last-use frame.
std::uint32_t gfxGetTextureName(GfxHandle handle);
std::uint32_t gfxGetVertexBufferName(GfxHandle handle);
// Makes the texture a copy of the back buffer (window size, BGRA, padded to powers of two).
bool gfxCaptureBackBuffer(GfxHandle handle);

// Vertex and index buffers.
GfxHandle gfxCreateVertexBuffer(std::uint32_t format, std::int32_t count, bool systemMemory);
GfxHandle gfxCreateIndexBuffer(std::int32_t indexType, std::int32_t count, bool systemMemory);
// The handle on success; 0 for a buffer drawn from in the current frame or one that cannot
// be mapped. A texture always locks.
GfxHandle gfxLockResource(GfxHandle handle, const char* kindName);
// Copies up to n elements to the locked buffer at its cursor, never past its end; returns
// the elements written (0 for an unlocked buffer).
std::int32_t gfxWriteBuffer(const void* source, std::int32_t n, GfxHandle handle);
// -1 for an invalid handle, 0 otherwise.
std::int32_t gfxUnlockResource(GfxHandle handle);
void gfxDestroyResource(GfxHandle handle);
