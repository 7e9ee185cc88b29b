#include "game/engineSeams.h"

#include "dgl/deviceEvents.h"
#include "dgl/gfxResources.h"
#include "dgl/textureSeams.h"
#include "dgl/toonShader.h"
#include "game/cameraFX.h"
#include "ts/tsMaterialList.h"

namespace {

EngineServices makeDefaults()
{
   EngineServices s;
   s.createTextureManager = TextureSeams::createManager;
   s.destroyTextureManager = TextureSeams::destroyManager;
   s.zombifyTextures = TextureSeams::zombify;
   s.resurrectTextures = TextureSeams::resurrect;
   s.gfxInit = gfxInit;
   // Calling an empty std::function throws std::bad_function_call, so unused slots get an empty
   // lambda. The chained assignment gives each slot its own copy.
   s.initShapeRenderStatics = s.freeShapeStaticTexture = [] {};
   s.advanceToonColours = ToonShader::advanceColorMatrix;
   s.setShapeTexturePath = [](const char* folder) { TSMaterialList::setTexturePathOverride(folder ? folder : ""); };
   s.runDeviceKillCallbacks = runDeviceReleaseCallbacks;
   s.runDeviceResurrectCallbacks = runDeviceRestoreCallbacks;
   s.createSceneGraphs = s.destroySceneGraphs = [] {};
   s.createDetailManager = s.destroyDetailManager = s.createMaterialPropertyMap = [] {};
   // Leaves the id vector as it was, so callers must clear it beforehand.
   s.findInServerContainer = [](std::uint32_t, const Box3F&, std::vector<std::uint32_t>&) {};

   s.initFileAccessLog = s.initPlaytestLog = s.writePlaytestEnd = s.initPhysicsWorld = [] {};
   s.stepPhysicsWorld = [](float) {};
   s.initShapeViewer = [] {};
   s.advanceShapeViewer = [](std::uint32_t) {};
   s.registerMoveVariables = s.createPathManager = s.destroyPathManager = [] {};
   s.clearPaths = [] {};
   s.clearCameraEffects = [] { CameraFXManager::shared().clear(); };

   s.canvasExists = [] { return false; };
   s.canvasRenderFrame = [](bool, bool) {};
   s.canvasProcessInput = [](const InputEvent&) { return false; };
   s.canvasProcessMouseMove = [](const MouseMoveEvent&) {};
   s.canvasRepaint = [] {};
   return s;
}

} // namespace

namespace Engine {

EngineServices& services()
{
   // Built on the first call, so it is ready even for code that runs during static initialisation.
   static EngineServices s = makeDefaults();
   return s;
}

void resetServices()
{
   // Assigns in place: references from services stay valid, but the functions installed in the
   // table are replaced.
   services() = makeDefaults();
}

} // namespace Engine
