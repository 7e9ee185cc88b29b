#pragma once
// PhysicsSystem: the physics world that start-up makes and the server side of the frame loop
// steps. NullPhysicsSystem has no world and steps nothing until the physics layer installs
// its own.
//
// Lifetime: owned by the program's Subsystems; the world lives from initPhysicsWorld to the
// system's destruction. Thread: main thread only.
// Failure: a world that cannot be made prints a console error and steps nothing.

class PhysicsSystem {
public:
   virtual ~PhysicsSystem() = default;
   virtual void initPhysicsWorld() = 0;
   // Advances the world by seconds of (scaled) game time; called once per frame while the
   // server process list runs.
   virtual void stepPhysicsWorld(float seconds) = 0;
};

class NullPhysicsSystem : public PhysicsSystem {
public:
   void initPhysicsWorld() override {}
   void stepPhysicsWorld(float) override {}
};
