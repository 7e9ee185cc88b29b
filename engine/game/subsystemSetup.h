#pragma once
// The one place where the engine's real subsystems are put into the game object's set: each
// layer that implements a subsystem interface (rendering, scene, physics world, GUI canvas,
// development tools; see services/subsystems.h) adds its install line here. Whatever is not
// installed stays Null. Main thread only; runs when the game object is made.

class Subsystems;

void installEngineSubsystems(Subsystems& subsystems);
