#pragma once
// Subsystems: the one owner of the engine's replaceable subsystems (rendering, scene, physics
// world, GUI canvas, development tools). The program's game object owns the set the program
// uses and makes it current; code below the game layer (video, the loading screen, the script
// library, compiled script reading) reaches it through Subsystems::current().
//
// How a layer plugs in: it implements the interface (e.g. `class OdePhysicsSystem : public
// PhysicsSystem`) and registers a maker for it in one of its own .cpp files:
//    const SubsystemRegistration<PhysicsSystem> kOde{[] { return std::make_unique<OdePhysicsSystem>(); }};
// A set makes each subsystem on first use from the registered maker, or the Null one when no
// layer registered any; so the layers below never name the layer above. One registration per
// interface (a second one is a programming error). Tests swap one subsystem for a scope with
// SubsystemGuard (subsystemGuard.h), which puts the previous one back.
//
// Lifetime: a subsystem lives as long as it is installed (install hands the previous one back)
// or its set lives. While no game object exists, current() is a program-wide set.
// Thread: main thread only (installing and reaching); registrations run before main.

#include "services/canvasSystem.h"
#include "services/devToolsSystem.h"
#include "services/physicsSystem.h"
#include "services/renderingSystem.h"
#include "services/sceneSystem.h"

#include <cassert>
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

// The maker a layer registered for an interface; null when none did.
template <class System>
using SubsystemMaker = std::unique_ptr<System> (*)();
template <class System>
SubsystemMaker<System>& registeredSubsystemMaker()
{
   static SubsystemMaker<System> maker = nullptr;
   return maker;
}

// A layer's registration of its implementation of System (a namespace-scope constant).
template <class System>
class SubsystemRegistration {
public:
   explicit SubsystemRegistration(SubsystemMaker<System> maker)
   {
      assert(!registeredSubsystemMaker<System>() && "one registration per subsystem interface");
      registeredSubsystemMaker<System>() = maker;
   }
};

template <class System>
std::unique_ptr<System> makeRegisteredSystem(System* tag)
{
   if (SubsystemMaker<System> maker = registeredSubsystemMaker<System>())
      return maker();
   return makeNullSystem(tag);
}

class Subsystems {
public:
   // Each subsystem is made on first use.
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
      std::unique_ptr<System>& slot = std::get<std::unique_ptr<System>>(mSystems);
      if (!slot)
         slot = makeRegisteredSystem(static_cast<System*>(nullptr));
      return *slot;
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
      get<System>(); // the one replaced is handed back, made if it was not yet
      std::swap(std::get<std::unique_ptr<System>>(mSystems), system);
      return system;
   }

   // Made on first use (registered maker or Null).
   mutable std::tuple<std::unique_ptr<RenderingSystem>, std::unique_ptr<SceneSystem>, std::unique_ptr<PhysicsSystem>,
              std::unique_ptr<CanvasSystem>, std::unique_ptr<DevToolsSystem>>
       mSystems;
};

