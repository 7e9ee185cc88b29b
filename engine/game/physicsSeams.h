#pragma once
// Puts the physics world into the engine's start-up and frame-loop seams. Called once by
// DemoGame::main before start-up. Main thread only.

struct EngineServices;

void installPhysicsServices(EngineServices& services);
