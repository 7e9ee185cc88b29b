// The rendering subsystem as far as the rendering layer provides it: the texture manager,
// graphics start-up (with the physics debug drawing's device), the device listeners, the
// shader system, the device state cache, the loading screen's textures, the shape texture
// path, the toon colour tweens, the bitmap, font and shape readers and the window icon. Shape
// render statics stay as the Null ones do until their part lands and takes its place here.
#include "console/console.h"
#include "core/resourceFacade.h"
#include "core/resourceTypes.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/device/deviceEvents.h"
#include "dgl/bitmap/gBitmapResources.h"
#include "dgl/font/gFontResources.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/device/glPhysicsDebugDevice.h"
#include "dgl/shader/shader.h"
#include "dgl/shader/shaderSystem.h"
#include "dgl/texture/textureManager.h"
#include "dgl/texture/textureSeams.h"
#include "dgl/shader/toonShader.h"
#include "services/subsystems.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShape.h"

#include <SDL/SDL.h>

#include <memory>

namespace {

// The game's icon: a PNG in the mounted archives; the window keeps SDL's default without it.
constexpr const char* kWindowIcon = "ui/icon.png";

SDL_Surface* loadIconSurface()
{
   Stream* stream = ResourceFacade::openStream(kWindowIcon);
   if (!stream)
      return nullptr;
   GBitmap bitmap;
   const bool read = bitmap.readPng(*stream);
   ResourceFacade::closeStream(stream);
   if (!read || (bitmap.getFormat() != GBitmap::RGBA && bitmap.getFormat() != GBitmap::RGB) ||
       bitmap.getWidth() == 0 || bitmap.getWidth() > 256 || bitmap.getHeight() == 0 || bitmap.getHeight() > 256) {
      Con::printWarning("The window icon %s is not an RGB or RGBA PNG of at most 256 x 256; the window keeps none.",
                        kWindowIcon);
      return nullptr;
   }
   const int w = int(bitmap.getWidth()), h = int(bitmap.getHeight());
   SDL_Surface* icon = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
   if (!icon)
      return nullptr;
   SDL_LockSurface(icon);
   const std::uint8_t* bits = bitmap.getBits();
   const std::uint32_t bpp = bitmap.getBytesPerPixel();
   for (int y = 0; y < h; ++y) {
      auto* row = static_cast<std::uint8_t*>(icon->pixels) + std::ptrdiff_t(y) * icon->pitch;
      for (int x = 0; x < w; ++x) {
         const std::uint8_t* p = bits + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * bpp;
         row[x * 4 + 0] = p[0];
         row[x * 4 + 1] = p[1];
         row[x * 4 + 2] = p[2];
         row[x * 4 + 3] = bpp == 4 ? p[3] : 255;
      }
   }
   SDL_UnlockSurface(icon);
   return icon;
}

class DglRenderingSystem final : public NullRenderingSystem {
public:
   void createTextureManager() override { TextureSeams::createManager(); }
   void destroyTextureManager() override { TextureSeams::destroyManager(); }
   void zombifyTextures() override { TextureSeams::zombify(); }
   void resurrectTextures() override { TextureSeams::resurrect(); }
   void flagTexturesForPurge() override { TextureManager::flagAllForPurge(); }
   void purgeTextures() override { TextureManager::freeUnusedTextures(false); }
   void runDeviceKillCallbacks() override { runDeviceReleaseCallbacks(); }
   void runDeviceResurrectCallbacks() override { runDeviceRestoreCallbacks(); }
   void gfxInit() override
   {
      ::gfxInit();
      // Collision views, editor boxes and test objects draw through the device layer from now.
      Physics::setDebugDevice(&GLPhysicsDebugDevice::shared());
   }
   bool initShaders() override
   {
      // Called once the first device is up: textures loaded before it get their uploads now.
      TextureManager::uploadPending();
      return ::initShaders();
   }
   SDL_Surface* loadWindowIcon() override { return loadIconSurface(); }
   void shutdownShaders() override { ::shutdownShaders(); }
   void deactivateShader() override { Shader::setActive(nullptr, 0); }
   void invalidateDeviceState() override { gfxInvalidateState(kGfxAllFlags); }
   void advanceToonColours(float seconds) override { ToonShader::advanceColorMatrix(seconds); }
   void setShapeTexturePath(const char* folder) override { TSMaterialList::setTexturePathOverride(folder ? folder : ""); }
   std::uint32_t loadTexture(const char* name, std::int32_t& width, std::int32_t& height) override
   {
      return TextureSeams::loadLoadingTexture(name, width, height);
   }
   void releaseTexture(std::uint32_t texture) override { TextureSeams::releaseLoadingTexture(texture); }
   void fillResourceReaders(EngineResourceReaders& readers) const override
   {
      addBitmapResourceReaders(readers);
      addFontResourceReaders(readers);
      readers.createShape = &TSShape::createResource;
      readers.readShape = &TSShape::loadResource;
   }
};

const SubsystemRegistration<RenderingSystem> kRegistration{[]() -> std::unique_ptr<RenderingSystem> {
   return std::make_unique<DglRenderingSystem>();
}};

} // namespace
