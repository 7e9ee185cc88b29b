/*
 * Starts and releases the shaders' device objects and keeps the shading mode that script may
 * change. initShaders creates the objects, then registers the same create and release steps as
 * device-event callbacks, so both paths share one sequence. The chosen mode is held in a
 * function-local static beside the marking flag and the callback entry. Console functions at the
 * end change that state or pass their arguments to the shader classes.
 */
#include "dgl/shader/shaderSystem.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "dgl/device/deviceEvents.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGL.h"
#include "dgl/shader/graphicsShader.h"
#include "dgl/shader/planarShadowShader.h"
#include "dgl/shader/arbProgramToonShader.h"
#include "dgl/shader/fixedFunctionToonShader.h"
#include "dgl/shader/toonShader.h"
#include "platformSDL/glCapabilities.h"

#include <cstdlib>
#include <cstring>

namespace {

struct ShaderSystemState {
   std::int32_t shadingMode = 0;
   bool missingShaderMarking = false;
   // Negative means not registered; 0 is a valid entry.
   std::int32_t deviceEntry = -1;
};

ShaderSystemState& state()
{
   static ShaderSystemState s;
   return s;
}

// Also runs from the device event, so each step has to bear repeating. If the toon shaders fail,
// none of the later steps run.
bool initDeviceObjects()
{
   if (!ToonShader::initDevice())
      return false;
   gfxGetDevice().anisotropicFiltering = Video::getGLCaps().textureFilterAnisotropic;
   const GLubyte* vendor = gfxGL().GetString(GL_VENDOR);
   // Compares three characters only, so any vendor string beginning with ATI matches. On such a
   // device each run puts the offset back to -700, replacing one set by script.
   if (vendor && std::strncmp(reinterpret_cast<const char*>(vendor), "ATI", 3) == 0)
      PlanarShadowShader::setPolygonOffset(0.0f, -700.0f);
   // The counters may still match matrices uploaded earlier, and applyState would then skip
   // loading them.
   PlanarShadowShader::resetMatrixCaches();
   GraphicsShader::initDevice();
   return true;
}

void releaseDeviceObjects()
{
   GraphicsShader::releaseDevice();
   Con::printMessage("Terminating toon shader:");
   FixedFunctionToonShader::releaseDevice();
   if (ARBProgramToonShader::isInitialised()) {
      ARBProgramToonShader::releasePrograms();
      // From here on isShadingModeSupported(1) answers false until the programs are initialised
      // again.
      ARBProgramToonShader::setInitialised(false);
   }
}

} // namespace

bool initShaders()
{
   if (!initDeviceObjects())
      return false;
   ShaderSystemState& s = state();
   // The entry check keeps a second initShaders call from registering the callbacks twice.
   if (s.deviceEntry < 0)
      s.deviceEntry = registerDeviceEventCallback([](void*) { initDeviceObjects(); },
                                                  [](void*) { releaseDeviceObjects(); }, nullptr);
   const char* pref = Con::getVariable("$pref::Video::shading");
   const std::int32_t mode = pref && *pref ? std::atoi(pref) : 0;
   // Has to follow initDeviceObjects, because support for mode 1 depends on the ARB programs being
   // initialised. A missing, empty or non-numeric preference gives 0, and so does an unsupported
   // mode such as 5.
   s.shadingMode = isShadingModeSupported(mode) ? mode : 0;
   return true;
}

void shutdownShaders()
{
   ShaderSystemState& s = state();
   // Unregistered before the release, so a later device event cannot create the objects again.
   if (s.deviceEntry >= 0)
      unregisterDeviceEventCallback(s.deviceEntry);
   s.deviceEntry = -1;
   releaseDeviceObjects();
}

std::int32_t getShadingMode()
{
   return state().shadingMode;
}

bool isShadingModeSupported(std::int32_t mode)
{
   return mode == 0 || (mode == 1 && ARBProgramToonShader::isInitialised());
}

bool getMissingShaderMarking()
{
   return state().missingShaderMarking;
}

ConsoleFunction(isShadingModeSupported, bool, 2, 2, "( int mode )")
{
   return isShadingModeSupported(std::atoi(argv[1]));
}

// An unsupported mode is ignored and the current one stays.
ConsoleFunction(setShadingModeHint, void, 2, 2, "( int mode )")
{
   const std::int32_t mode = std::atoi(argv[1]);
   if (isShadingModeSupported(mode))
      state().shadingMode = mode;
}

ConsoleFunction(getShadingModeHint, int, 1, 1, "()")
{
   return state().shadingMode;
}

ConsoleFunction(pushLightCountShader, void, 1, 1, "()")
{
   Con::printError("Light count shader not available.");
}

ConsoleFunction(pushMeshShader, void, 1, 1, "()")
{
   Con::printError("Mesh shader not available.");
}

ConsoleFunction(popShader, void, 1, 1, "()")
{
   // Removes whatever is on top, whoever pushed it.
   ShaderStack::pop();
}

ConsoleFunction(toggleMissingShaderMarking, void, 1, 1, "()")
{
   state().missingShaderMarking = !state().missingShaderMarking;
}

ConsoleFunction(setPlanarShadowShaderPolygonOffset, void, 3, 3, "( float factor, float units )")
{
   PlanarShadowShader::setPolygonOffset(float(std::atof(argv[1])), float(std::atof(argv[2])));
}
