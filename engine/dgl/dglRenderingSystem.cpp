// The rendering subsystem as far as the graphics device layer provides it: graphics start-up,
// the device listeners, the shader system, the device state cache and the bitmap readers. The
// texture manager, shapes, toon colours and the window icon stay as the Null ones do until
// their layers land and take their places here.
#include "dgl/deviceEvents.h"
#include "dgl/gBitmapResources.h"
#include "dgl/gfxDevice.h"
#include "dgl/gfxResources.h"
#include "dgl/shader.h"
#include "dgl/shaderSystem.h"
#include "services/subsystems.h"

#include <GL/glew.h>

#include <memory>

namespace {

class DglRenderingSystem final : public NullRenderingSystem {
public:
   void runDeviceKillCallbacks() override { runDeviceReleaseCallbacks(); }
   void runDeviceResurrectCallbacks() override { runDeviceRestoreCallbacks(); }
   void gfxInit() override { ::gfxInit(); }
   bool initShaders() override { return ::initShaders(); }
   void shutdownShaders() override { ::shutdownShaders(); }
   void deactivateShader() override { Shader::setActive(nullptr, 0); }
   void invalidateDeviceState() override { gfxInvalidateState(kGfxAllFlags); }
   // The loading screen's textures are plain GL objects until the texture manager owns them.
   void releaseTexture(std::uint32_t texture) override
   {
      const GLuint id = texture;
      glDeleteTextures(1, &id);
   }
   void fillResourceReaders(EngineResourceReaders& readers) const override { addBitmapResourceReaders(readers); }
};

const SubsystemRegistration<RenderingSystem> kRegistration{[]() -> std::unique_ptr<RenderingSystem> {
   return std::make_unique<DglRenderingSystem>();
}};

} // namespace
