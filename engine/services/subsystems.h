#pragma once
// Subsystems: the one owner of the engine's replaceable subsystems (rendering, scene, physics
// world, GUI canvas, development tools). Every slot always holds one: the Null one until a
// layer installs its own. The program's game object owns the set the program uses and makes it
// current; code below the game layer (video, the loading screen, the script library, compiled
// script reading) reaches it through Subsystems::current().
//
// How a layer plugs in: it derives from its interface (e.g. PhysicsSystem) and the game
// object's installEngineSubsystems (engine/game/subsystemSetup.cpp) installs it with
// `subsystems.install(std::make_unique<OdePhysicsSystem>())`. Tests swap one subsystem for a
// scope with SubsystemGuard (subsystemGuard.h), which puts the previous one back.
//
// Lifetime: a subsystem lives as long as it is installed; install hands the previous one
// back. While no game object exists, current() is a program-wide set of Null subsystems.
// Thread: main thread only (installing and reaching).

#include "services/canvasSystem.h"
#include "services/devToolsSystem.h"
#include "services/physicsSystem.h"
#include "services/renderingSystem.h"
#include "services/sceneSystem.h"

#include <memory>
#include <tuple>

// The Null subsystem of each kind, chosen by the (unused) pointer's type.
inline std::unique_ptr<RenderingSystem> makeNullSystem(RenderingSystem*)
{
   return std::make_unique<NullRenderingSystem>();
}
inline std::unique_ptr<SceneSystem> makeNullSystem(SceneSystem*)
{
   return std::make_unique<NullSceneSystem>();
}
inline std::unique_ptr<PhysicsSystem> makeNullSystem(PhysicsSystem*)
{
   return std::make_unique<NullPhysicsSystem>();
}
inline std::unique_ptr<CanvasSystem> makeNullSystem(CanvasSystem*)
{
   return std::make_unique<NullCanvasSystem>();
}
inline std::unique_ptr<DevToolsSystem> makeNullSystem(DevToolsSystem*)
{
   return std::make_unique<NullDevToolsSystem>();
}

class Subsystems {
public:
   // Every subsystem Null.
   Subsystems();
   ~Subsystems();
   Subsystems(const Subsystems&) = delete;
   Subsystems& operator=(const Subsystems&) = delete;

   RenderingSystem& rendering() const { return get<RenderingSystem>(); }
   SceneSystem& scene() const { return get<SceneSystem>(); }
   PhysicsSystem& physics() const { return get<PhysicsSystem>(); }
   CanvasSystem& canvas() const { return get<CanvasSystem>(); }
   DevToolsSystem& devTools() const { return get<DevToolsSystem>(); }

   template <class System>
   System& get() const
   {
      return *std::get<std::unique_ptr<System>>(mSystems);
   }
   // Installs system (null installs the Null one) and hands back the one it replaces.
   std::unique_ptr<RenderingSystem> install(std::unique_ptr<RenderingSystem> system) { return swapIn(std::move(system)); }
   std::unique_ptr<SceneSystem> install(std::unique_ptr<SceneSystem> system) { return swapIn(std::move(system)); }
   std::unique_ptr<PhysicsSystem> install(std::unique_ptr<PhysicsSystem> system) { return swapIn(std::move(system)); }
   std::unique_ptr<CanvasSystem> install(std::unique_ptr<CanvasSystem> system) { return swapIn(std::move(system)); }
   std::unique_ptr<DevToolsSystem> install(std::unique_ptr<DevToolsSystem> system) { return swapIn(std::move(system)); }

   // The game object's set, or the program-wide Null set while there is none.
   static Subsystems& current();
   // Makes set current (null: the program-wide Null set). The game object does this.
   static void makeCurrent(Subsystems* set);

private:
   template <class System>
   std::unique_ptr<System> swapIn(std::unique_ptr<System> system)
   {
      if (!system)
         system = makeNullSystem(static_cast<System*>(nullptr));
      std::swap(std::get<std::unique_ptr<System>>(mSystems), system);
      return system;
   }

   std::tuple<std::unique_ptr<RenderingSystem>, std::unique_ptr<SceneSystem>, std::unique_ptr<PhysicsSystem>,
              std::unique_ptr<CanvasSystem>, std::unique_ptr<DevToolsSystem>>
       mSystems;
};

