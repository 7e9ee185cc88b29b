#pragma once
// What the texture manager gives the rendering subsystem (dgl/dglRenderingSystem.cpp): start-up,
// shutdown and device changes, and the loading screen's texture loads. Main thread only.

#include <cstdint>

namespace TextureSeams {

// TextureManager::create.
void createManager();
// Drops the loading screen's textures, then TextureManager::destroy.
void destroyManager();
void zombify();
void resurrect();

// The loading screen's texture of a name (type Bitmap, clamped): its GL name (0 when missing)
// and pixel size. The reference is kept until releaseLoadingTexture of that GL name.
std::uint32_t loadLoadingTexture(const char* name, std::int32_t& width, std::int32_t& height);
// Drops the reference; GL names that no load gave are ignored.
void releaseLoadingTexture(std::uint32_t glName);

} // namespace TextureSeams
