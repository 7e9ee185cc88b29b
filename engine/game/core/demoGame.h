#pragma once
// DemoGame: the program's game object. main brings the libraries and the game up in a fixed
// order, runs the compiled entry script "main.cs.dso", turns the loop until a quit event and
// tears everything down in a fixed order. Each pass the network, the platform's pump and the
// time manager post events, and the pass's time event drives the simulation, the 32 ms ticks
// and the frame. The buffer swap paces a window's loop; without a canvas each pass waits
// about 1 ms.
//
// Lifetimes: one instance for the program (programMain's), constructed before main runs.
// Tests make their own to drive single steps (bindVariables, processTimeEvent) without main.
//
// Failure: a network start-up failure shows "Network Error" and main returns 1 without any
// shutdown; a missing or unreadable entry script shows "Error" / "Failed to initialize
// game, shutting down.", skips the loop, shuts down in order and main returns 1. A failed
// video start (its own box) ends the running script, skips or ends the loop, shuts down in
// order and main returns 1. A normal quit returns 0.
//
// Threads: main thread only, except what GameInterface allows (postEvent).

#include "game/core/frameTiming.h"
#include "game/core/gameConnectionMoves.h"
#include "game/core/gameInterface.h"

#include <cstdint>
#include <memory>

class Subsystems;

class DemoGame : public GameInterface {
public:
   DemoGame();
   ~DemoGame() override;

   // 0 after a normal quit, 1 after a start-up failure.
   int main(int argc, const char** argv) override;

   void textureKill() override;
   void textureResurrect() override;
   void refreshWindow() override;

   void processPacketReceiveEvent(const PacketReceiveEvent* event) override;
   void processMouseMoveEvent(const MouseMoveEvent* event) override;
   void processInputEvent(const InputEvent* event) override;
   void processQuitEvent() override;
   void processTimeEvent(const TimeEvent* event) override;
   void processConsoleEvent(const ConsoleEvent* event) override;
   void processScriptCallEvent(const ScriptCallEvent* event) override;

   // Start-up and shutdown steps (main runs them in order). False on failure.
   bool initLibraries();
   bool initGame(int argc, const char** argv);
   bool runEntryScript();
   void shutdownGame();
   void shutdownLibraries();

   // Binds timeScale, timeAdvance, frameSkip and editingMission to this object.
   void bindVariables();
   // Server objects: physics and the server process list; false when paused or no tick ran.
   bool advanceServerObjects(std::uint32_t deltaMs);
   // Shape viewer, tickables, the ghost process list, lag icon and audio; true when the
   // ghost list ticked.
   bool advanceClientObjects(std::uint32_t deltaMs);
   void fpsUpdate();

   // The game's subsystems (rendering, scene, physics, canvas, tools); current while this
   // object lives.
   Subsystems& subsystems() const { return *mSubsystems; }

   float getTimeScale() const { return mTimeScale; }
   std::uint32_t getFrameCount() const { return mFrameCount; }

   // Incremented just before each canvas render; shape rendering tells frames apart by it.
   static std::uint32_t smRenderFrameCount;
   // The name the entry script runs under and the file it is read from.
   static constexpr const char* kEntryScriptName = "main.cs";
   static constexpr const char* kEntryScriptFile = "main.cs.dso";

private:
   std::unique_ptr<Subsystems> mSubsystems;
   float mTimeScale = 1.0f;
   std::int32_t mTimeAdvance = 0;
   double mCarriedSimMs = 0.0; // the part of a millisecond of simulation time not yet run
   std::int32_t mFrameSkip = 0;
   bool mEditingMission = false;
   float mMovementSpeed = 1.0f;
   float mCameraFov = 90.0f;
   std::uint32_t mFrameCount = 0;
   FpsCounter mFps;
   bool mVariablesBound = false;
   // Set by a failed video start: main ends with it once everything is shut down.
   int mStartupExitCode = 0;
   GameConnectionSource mConnectionSource; // installed while the network is up
};
