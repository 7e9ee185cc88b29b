#pragma once
// The services of later layers that start-up, the frame loop and shutdown call: the loopback
// network, rendering (textures, scene graphs, decals, shaders), the physics world, the GUI
// canvas, input, video, development tools and the path and camera-effect managers. Each is a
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
struct PacketReceiveEvent;
class Box3F;

struct EngineServices {
   // Loopback network and the network interface.
   std::function<bool()> netInit;    // false: the device could not start (default true)
   std::function<void()> netProcess; // queued packets become packet events
   std::function<void()> netShutdown;
   std::function<void(const PacketReceiveEvent&)> handlePacket;
   std::function<void()> flushConnectionsToClients;
   std::function<void()> flushConnectionsToServer;
   std::function<void()> checkConnectTimeouts;
   std::function<void()> updateLagIcon;
   std::function<void()> createNetStringTable;
   std::function<void()> destroyNetStringTable;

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
   std::function<void()> initPhysicsWorld;
   std::function<void(float seconds)> stepPhysicsWorld;
   std::function<void()> initShapeViewer;
   std::function<void(std::uint32_t ms)> advanceShapeViewer;
   std::function<void()> registerMoveVariables;
   std::function<void()> createPathManager;
   std::function<void()> destroyPathManager;
   std::function<void()> clearPaths;
   std::function<void()> clearCameraEffects;

   // GUI canvas (optional: the loop runs without one).
   std::function<bool()> canvasExists;
   std::function<void(bool preRenderOnly, bool swapBuffers)> canvasRenderFrame;
   std::function<bool(const InputEvent&)> canvasProcessInput;
   std::function<void(const MouseMoveEvent&)> canvasProcessMouseMove;
   std::function<void()> canvasRepaint;

   // Input manager and action maps.
   std::function<void()> createInputManager; // made and started by the platform's start-up
   std::function<void()> destroyInputManager;
   std::function<void()> postInputEvents; // takes device events off SDL's queue
   std::function<bool()> isInputEnabled;
   std::function<void(bool grab)> lockMouse;
   std::function<void()> createGlobalActionMap;
   std::function<bool(const InputEvent&)> handleGlobalInput;
   std::function<bool()> isTopActionMapFrozen;
   std::function<bool(const InputEvent&)> handleActionMapInput;

   // Video and the loading screen.
   std::function<void()> resetVideo;
   std::function<void()> shutdownVideo;
   std::function<void()> endLoadingScreen;
};

namespace Engine {
// The table in use; defaults installed.
EngineServices& services();
// Puts every default back.
void resetServices();
} // namespace Engine
