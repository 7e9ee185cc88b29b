/*
 * Passes start-up, shutdown and device changes on to TextureManager and loads textures for a
 * loading screen that knows them only by GL name. A static list pairs each such name with a
 * TextureRef, which keeps the texture referenced until it is released.
 */
#include "dgl/texture/textureSeams.h"

#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/graphicsShader.h"
#include "dgl/texture/textureManager.h"

#include <algorithm>
#include <vector>

namespace {

struct LoadingTexture {
   std::uint32_t glName = 0;
   TextureRef texture;
};

std::vector<LoadingTexture>& loadingTextures()
{
   static std::vector<LoadingTexture> held;
   return held;
}

} // namespace

namespace TextureSeams {

void createManager()
{
   TextureManager::create();
}

void destroyManager()
{
   // Must come first: references still held during destroy would leave their objects behind,
   // emptied.
   loadingTextures().clear();
   TextureManager::destroy();
}

void zombify()
{
   TextureManager::makeZombie();
}

void resurrect()
{
   TextureManager::resurrect();
}

std::uint32_t loadLoadingTexture(const char* name, std::int32_t& width, std::int32_t& height)
{
   width = height = 0;
   TextureRef texture;
   // Without a device an object can load yet have no handle, which counts as a failure here too.
   if (!texture.initByName(name, BitmapTexture, true) || !texture.getHandle())
      return 0;
   // The loading screen binds the GL name itself: the sampling parameters go to GL now.
   gfxBindTextureHandle(texture.getHandle());
   gfxBindTextureHandle(0);
   // The binding was changed behind the shader's and the device's back, so both must set their
   // texture again.
   GraphicsShader::forgetBoundTexture();
   gfxGetDevice().dirtyGroups |= kGfxApplyTexture;
   const std::uint32_t glName = gfxGetTextureName(texture.getHandle());
   width = std::int32_t(texture->bitmapWidth);
   height = std::int32_t(texture->bitmapHeight);
   loadingTextures().push_back({glName, std::move(texture)});
   return glName;
}

void releaseLoadingTexture(std::uint32_t glName)
{
   auto& held = loadingTextures();
   // Removes one entry at most, so a texture loaded twice needs two releases.
   const auto it =
       std::find_if(held.begin(), held.end(), [glName](const LoadingTexture& t) { return t.glName == glName; });
   if (it != held.end())
      held.erase(it);
}

} // namespace TextureSeams
