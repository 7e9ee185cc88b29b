#pragma once
// The services of later layers that start-up, the frame loop and shutdown call: rendering
// (textures, scene graphs, decals, shaders), the physics world, the GUI canvas, development
// tools and the path and camera-effect managers. Each is a
// replaceable function whose default does nothing (queries answer false or empty), so the
// loop runs before those layers exist; each layer installs its own when it lands, and tests
// install fakes.
//
// Main thread only. The table lives for the whole program.

#include <cstdint>
#include <functional>
#include <vector>

struct InputEvent;
struct MouseMoveEvent;
class Box3F;

struct EngineServices {
   // Rendering.
   std::function<void()> createTextureManager;
   std::function<void()> destroyTextureManager;
   std::function<void()> zombifyTextures;
   std::function<void()> resurrectTextures;
   std::function<void()> gfxInit;
   std::function<void()> initShapeRenderStatics;
   std::function<void()> freeShapeStaticTexture;
   std::function<void(float seconds)> advanceToonColours;
   std::function<void(const char* folder)> setShapeTexturePath;
   std::function<void()> runDeviceKillCallbacks;
   std::function<void()> runDeviceResurrectCallbacks;
   // The client and server scene graphs with their roots and the decal manager.
   std::function<void()> createSceneGraphs;
   std::function<void()> destroySceneGraphs;
   std::function<void()> createDetailManager;
   std::function<void()> destroyDetailManager;
   std::function<void()> createMaterialPropertyMap;
   // Objects of the server container matching mask that touch box; their ids.
   std::function<void(std::uint32_t mask, const Box3F& box, std::vector<std::uint32_t>& ids)> findInServerContainer;

   // Game module, tools, paths and camera effects.
   std::function<void()> initFileAccessLog;
   std::function<void()> initPlaytestLog;
   std::function<void()> writePlaytestEnd;
   std::function<void()> initPhysicsWorld;
   std::function<void(float seconds)> stepPhysicsWorld;
   std::function<void()> initShapeViewer;
   std::function<void(std::uint32_t ms)> advanceShapeViewer;
   std::function<void()> registerMoveVariables;
   std::function<void()> createPathManager;
   std::function<void()> destroyPathManager;
   std::function<void()> clearPaths;
   std::function<void()> clearCameraEffects; // default: CameraFXManager::clear

   // GUI canvas (optional: the loop runs without one).
   std::function<bool()> canvasExists;
   std::function<void(bool preRenderOnly, bool swapBuffers)> canvasRenderFrame;
   std::function<bool(const InputEvent&)> canvasProcessInput;
   std::function<void(const MouseMoveEvent&)> canvasProcessMouseMove;
   std::function<void()> canvasRepaint;
};

namespace Engine {
// The table in use; defaults installed.
EngineServices& services();
// Puts every default back.
void resetServices();
} // namespace Engine
