#pragma once
// What the texture manager plugs into the layers that call it before it exists: the engine
// core's start-up, shutdown and device-change services, the loading screen's texture loads
// and the script functions "FlagResourcesForPurge" and "PurgeResources". Each fill is one
// function here; the seam tables name them. Main thread only.

#include <cstdint>

namespace TextureSeams {

// TextureManager::create, and the purge seams of the script function library.
void createManager();
// Clears those seams again, then TextureManager::destroy.
void destroyManager();
void zombify();
void resurrect();

// The loading screen's texture of a name (type Bitmap, clamped): its GL name (0 when missing)
// and pixel size. The reference is kept until releaseLoadingTexture of that GL name.
std::uint32_t loadLoadingTexture(const char* name, std::int32_t& width, std::int32_t& height);
// Drops the reference; GL names that no load gave are ignored.
void releaseLoadingTexture(std::uint32_t glName);

} // namespace TextureSeams
