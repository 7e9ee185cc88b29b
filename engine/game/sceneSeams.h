#pragma once
// Puts the server container and the path manager into the engine's start-up, shutdown and
// script seams. Called once by DemoGame::main before start-up. Main thread only.

struct EngineServices;

void installSceneServices(EngineServices& services);
