// The rendering subsystem as far as the rendering layer provides it: the texture manager,
// graphics start-up (with the physics debug drawing's device), the device listeners, the
// shader system, the device state cache, the loading screen's textures, the shape texture
// path, the toon colour tweens and the bitmap, font and shape readers. Shape render statics
// and the window icon stay as the Null ones do until their parts land and take their places
// here.
#include "core/resourceTypes.h"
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

#include <memory>

namespace {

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
