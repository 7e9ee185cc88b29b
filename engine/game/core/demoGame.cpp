/*
 * Runs the program from start-up to exit and turns each posted event into work for the network,
 * the simulation, the scripts or the canvas. The main loop only pumps the sources and dispatches;
 * the simulation moves in processTimeEvent, which computes one delta and hands it to the server
 * objects, the simulation queue and the client objects in turn. Scripts change the pace through
 * console variables bound straight to members, so those bindings must not outlive the object.
 * Start-up order matters because the entry script, run as the last step of initGame, may use
 * everything set up before it.
 */
#include "game/core/demoGame.h"

#include "combat/director/directorCombatRules.h"
#include "audio/fmodEventManager.h"
#include "console/bind/scriptConsole.h"
#include "console/bind/simConsoleEvents.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/script/codeBlock.h"
#include "console/script/scriptVM.h"
#include "console/sim/simBase.h"
#include "console/stringTable.h"
#include "core/archiveMgr.h"
#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "game/core/gameConnection.h"
#include "game/view/gameView.h"
#include "game/core/gamerStats.h"
#include "game/core/processList.h"
#include "sim/tickable.h"
#include "game/core/timeManager.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformInit.h"
#include "platformSDL/platformNet.h"
#include "platformSDL/video.h"
#include "services/subsystems.h"
#include "sim/actionMap.h"

#include <cstdio>
#include <functional>

std::uint32_t DemoGame::smRenderFrameCount = 0;

namespace {

// $TypeMasks:: constants, in the order they are defined.
struct TypeMask {
   // Each value is a single bit, so scripts can combine several types with a bitwise or.
   const char* name;
   std::uint32_t value;
};
constexpr TypeMask kTypeMasks[] = {
    {"$TypeMasks::StaticObjectType", 1},
    {"$TypeMasks::EnvironmentObjectType", 2},
    {"$TypeMasks::TerrainObjectType", 4},
    {"$TypeMasks::InteriorObjectType", 8},
    {"$TypeMasks::WaterObjectType", 16},
    {"$TypeMasks::TriggerObjectType", 32},
    {"$TypeMasks::MarkerObjectType", 64},
    {"$TypeMasks::GameBaseObjectType", 1024},
    {"$TypeMasks::ShapeBaseObjectType", 2048},
    {"$TypeMasks::CameraObjectType", 4096},
    {"$TypeMasks::StaticShapeObjectType", 8192},
    {"$TypeMasks::PlayerObjectType", 0x4000},
    {"$TypeMasks::ItemObjectType", 0x8000},
    {"$TypeMasks::VehicleObjectType", 0x10000},
    {"$TypeMasks::VehicleBlockerObjectType", 0x20000},
    {"$TypeMasks::ProjectileObjectType", 0x40000},
    {"$TypeMasks::ExplosionObjectType", 0x80000},
    {"$TypeMasks::CorpseObjectType", 0x100000},
    {"$TypeMasks::DebrisObjectType", 0x400000},
    {"$TypeMasks::PhysicalZoneObjectType", 0x800000},
    {"$TypeMasks::StaticTSObjectType", 0x1000000},
    {"$TypeMasks::StaticRenderedObjectType", 0x4000000},
    {"$TypeMasks::DamagableItemObjectType", 0x8000000},
    {"$TypeMasks::InteriorMapObjectType", 256},
};
// Adding or removing an entry stops the build until this count is changed with it.
static_assert(std::size(kTypeMasks) == 24);

// Runs a compiled block from its start; its result is not used.
void execEntryBlock(CodeBlock& code)
{
   ScriptConsole::vm().execute(code, false);
}

// The engine's move-input variables; the move manager has none that scripts set yet.
void registerMoveVariables() {}

// These must be the names that bindVariables binds. One left out would stay in the console after
// the destructor, pointing into a dead object.
const char* const kBoundNames[] = {"timeScale",      "timeAdvance",   "frameSkip",
                                   "editingMission", "movementSpeed", "cameraFov"};

} // namespace

DemoGame::DemoGame() : mSubsystems(std::make_unique<Subsystems>())
{
   Subsystems::makeCurrent(mSubsystems.get());
}

DemoGame::~DemoGame()
{
   // Cleared only if it is still this object's, since another instance may have installed its own.
   // This also covers an instance that never reached shutdownLibraries.
   if (ProcessList::getConnectionSource() == &mConnectionSource)
      ProcessList::setConnectionSource(nullptr);
   // After a full run of main the console is already shut down and there is nothing to remove; an
   // instance that only bound its variables still has to take them out.
   if (mVariablesBound && Con::isActive())
      for (const char* name : kBoundNames)
         Con::removeVariable(name);
}

//------------------------------------------------------------------------------ main

int DemoGame::main(int argc, const char** argv)
{
   if (!initLibraries())
      return 1;

   // Set before initGame because the entry script runs inside it. Two arguments give Game::argc =
   // 2, Game::argv0 and Game::argv1.
   Con::setIntVariable("Game::argc", argc);
   for (int i = 0; i < argc; ++i) {
      char name[32];
      // The prefix takes 10 characters and an int at most 11, so 32 bytes hold the name and its
      // terminator.
      std::snprintf(name, sizeof name, "Game::argv%d", i);
      Con::setVariable(name, argv[i]);
   }

   // A failed video start has shown its box: the script that asked for the window stops, and
   // the program ends through the ordinary shutdown (the stats thread joined, the console
   // log complete) rather than exiting from inside the script.
   Video::setStartupExitHandler([this](int code) {
      mStartupExitCode = code;
      setRunning(false);
      Script::ScriptVM::requestInterrupt();
   });

   int result = 0;
   if (!initGame(argc, argv)) {
      Platform::showMessageBox("Error", "Failed to initialize game, shutting down.");
      result = 1;
   }
   else {
      // The exit code is tested besides the running flag, so a video failure during initGame skips
      // the loop altogether.
      while (isRunning() && mStartupExitCode == 0) {
         // The first three calls gather input for the pass; processEvents then dispatches what was
         // posted, the time event included.
         Net::process();
         Platform::processEvents();
         TimeManager::process();
         processEvents();
         // The buffer swap paces a window's passes; without one the loop would spin a core.
         if (!mSubsystems->canvas().canvasExists())
            Platform::sleep(1);
      }
   }

   // A video failure's code takes precedence over the result of initGame.
   if (mStartupExitCode != 0)
      result = mStartupExitCode;
   shutdownGame();
   shutdownLibraries();
   // The handler captures this object, so it must be gone before main returns and the object can
   // be destroyed.
   Video::setStartupExitHandler(nullptr);
   return result;
}

bool DemoGame::initLibraries()
{
   RenderingSystem& rendering = mSubsystems->rendering();
   // The network comes first because its failure is the one that returns early: at this point
   // nothing else is up that would need shutting down.
   if (!Net::init()) {
      Platform::showMessageBox("Network Error", "Unable to initialize the network... aborting.");
      return false;
   }
   ProcessList::setConnectionSource(&mConnectionSource);
   FrameAllocator::init();
   rendering.createTextureManager();
   EngineResourceReaders readers;
   // The rendering side supplies the readers, which are then registered with the shared resource
   // manager, so resource types are known before a script can load anything.
   rendering.fillResourceReaders(readers);
   registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
   Con::init();
   NetStringTable::create();
   Processor::init();
   Math::init();
   Platform::init();
   rendering.gfxInit();
   rendering.initShapeRenderStatics();
   GamerStats::startWorker(); // its result never ends the program
   return true;
}

// The console writes directly into the members and processTimeEvent reads them on each pass, so a
// script's change takes effect at the next time event. The type given must match the member's
// type, or the console would write the wrong size or format.
void DemoGame::bindVariables()
{
   Con::bindVariable("timeScale", TypeF32, &mTimeScale);
   Con::bindVariable("timeAdvance", TypeS32, &mTimeAdvance);
   Con::bindVariable("frameSkip", TypeS32, &mFrameSkip);
   Con::bindVariable("editingMission", TypeBool, &mEditingMission);
   Con::bindVariable("movementSpeed", TypeF32, &mMovementSpeed);
   Con::bindVariable("cameraFov", TypeF32, &mCameraFov);
   mVariablesBound = true;
}

bool DemoGame::initGame(int argc, const char** argv)
{
   DevToolsSystem& tools = mSubsystems->devTools();
   SceneSystem& scene = mSubsystems->scene();
   Con::setFloatVariable("Video::texResidentPercentage", -1.0f);
   Con::setIntVariable("Video::textureCacheMisses", -1);
   bindVariables();

   // The masks are defined before the entry script runs, so its code can use them from the first
   // statement.
   for (const TypeMask& m : kTypeMasks)
      Con::setIntVariable(m.name, std::int32_t(m.value));

   bindAudioSwitches();
   installCameraListener();
   Con::setVariable("MasterServerAddress", "");

   tools.initFileAccessLog();
   tools.initPlaytestLog();
   mSubsystems->physics().initPhysicsWorld();

   tools.initShapeViewer();
   registerMoveVariables();
   Sim::init();

   ActionMap::createGlobalActionMap();
   scene.createMaterialPropertyMap();
   scene.createSceneGraphs();
   scene.createDetailManager();
   scene.createPathManager();

   // The director's answers reach the characters and the view before any script runs.
   DirectorCombatRules::installForProgram();
   // The script's loading decides the result of initGame: a failure here makes main show its error
   // box and skip the loop.
   return runEntryScript();
}

bool DemoGame::runEntryScript()
{
   const char* name = StringTable::insert(kEntryScriptName);
   FileStream file;
   if (!file.open(kEntryScriptFile, File::Read)) {
      Con::printError("Could not open the entry script \"%s\".", kEntryScriptFile);
      return false;
   }
   std::uint32_t version = 0;
   // This takes the leading 32-bit word off the stream, so the block's own read starts just after
   // it. A file too short to hold the word is reported as empty.
   if (!file.read(&version)) {
      Con::printError("The entry script \"%s\" is empty.", kEntryScriptFile);
      return false;
   }
   const CodeBlockRef code = CodeBlockRef::make();
   if (!code->read(name, file))
      return false;
   execEntryBlock(*code);
   file.close();
   return true;
}

void DemoGame::shutdownGame()
{
   SceneSystem& scene = mSubsystems->scene();
   mSubsystems->devTools().writePlaytestEnd();
   // The script's onExit runs while the simulation and the scene still exist, so it can still
   // reach its objects.
   Con::callFunction("onExit");
   scene.destroyPathManager();
   scene.destroyDetailManager();
   Sim::shutdown();
   // The scene graphs are destroyed after Sim::shutdown, so they are still there while the
   // simulation takes its objects down.
   scene.destroySceneGraphs();
}

void DemoGame::shutdownLibraries()
{
   RenderingSystem& rendering = mSubsystems->rendering();
   // The dictionary is emptied early, while the texture manager and console are still up; the
   // manager itself is released further down.
   if (ResourceMgr* mgr = ResourceMgr::getShared())
      mgr->clearDictionary();
   GamerStats::shutdown();
   rendering.freeShapeStaticTexture();
   Platform::shutdown();
   NetStringTable::destroy();
   Con::shutdown();
   ResourceMgr::releaseShared();
   ArchiveMgr::releaseShared();
   rendering.destroyTextureManager();
   FrameAllocator::destroy();
   // The connection source goes before the network it serves is shut down.
   if (ProcessList::getConnectionSource() == &mConnectionSource)
      ProcessList::setConnectionSource(nullptr);
   Net::shutdown();
}

//------------------------------------------------------------------------------ device hooks

void DemoGame::textureKill()
{
   mSubsystems->rendering().killDeviceTextures();
}

void DemoGame::textureResurrect()
{
   mSubsystems->rendering().resurrectDeviceTextures();
}

void DemoGame::refreshWindow()
{
   mSubsystems->canvas().repaint();
}

//------------------------------------------------------------------------------ events

void DemoGame::processPacketReceiveEvent(const PacketReceiveEvent* event)
{
   GNetInterface->processPacketReceiveEvent(event);
}

void DemoGame::processMouseMoveEvent(const MouseMoveEvent* event)
{
   CanvasSystem& canvas = mSubsystems->canvas();
   if (canvas.canvasExists())
      canvas.processMouseMove(*event);
}

void DemoGame::processInputEvent(const InputEvent* event)
{
   // The canvas is passed as a callback, so the action map decides when it is offered the event.
   // Without a canvas the callback returns false, meaning not handled.
   const std::function<bool(const InputEvent&)> canvas = [&c = mSubsystems->canvas()](const InputEvent& e) {
      return c.canvasExists() && c.processInput(e);
   };
   ActionMap::dispatchInputEvent(*event, canvas);
}

void DemoGame::processQuitEvent()
{
   // Only the flag changes: the current pass runs to its end and the loop stops at its next test.
   setRunning(false);
}

void DemoGame::processConsoleEvent(const ConsoleEvent* event)
{
   const char* argv[] = {"eval", event->data};
   // The text becomes an "eval" call queued on the root group at the current simulation time, so
   // it runs from the simulation's queue and not at once, unlike processScriptCallEvent.
   Sim::postEvent(Sim::getRootGroup(), std::make_unique<SimConsoleEvent>(2, argv, false), Sim::getCurrentTime());
}

void DemoGame::processScriptCallEvent(const ScriptCallEvent* event)
{
   // Evaluated as it stands, never used as a format.
   Con::evaluate(event->data);
}

// The order carries data through one pass: server objects move, their state is flushed to the
// clients, queued simulation events run, client objects move, and the client's packets are flushed
// to the server. Rendering comes after all of it and so shows this pass's state.
void DemoGame::processTimeEvent(const TimeEvent* event)
{
   CanvasSystem& canvas = mSubsystems->canvas();
   const std::uint32_t elapsed = FrameTiming::clampElapsed(event->elapsedTime);
   const std::uint32_t delta = FrameTiming::computeDelta(elapsed, mTimeScale, mTimeAdvance, mCarriedSimMs);

   // Game time takes the clamped but unscaled time. With 40 ms elapsed and a timeScale of 0.5,
   // game time advances 40 ms while delta is 20.
   Platform::advanceGameTime(elapsed);
   mSubsystems->rendering().advanceToonColours(float(delta) / 1000.0f);
   advanceServerObjects(delta);
   GNetInterface->flushConnectionsToClients();
   if (!areProcessListsPaused() || isSimTimeKeptWhilePaused())
      Sim::advanceTime(delta);
   advanceClientObjects(delta);
   GNetInterface->flushConnectionsToServer();

   if (canvas.canvasExists()) {
      // The count is read before it is raised, so the first frame is number 0 and renders fully.
      // With frameSkip 3, frames 0, 3 and 6 are full and those between stop at the pre-render
      // pass.
      const bool preRenderOnly = FrameTiming::isPreRenderOnly(mFrameCount, mFrameSkip);
      ++smRenderFrameCount;
      canvas.renderFrame(preRenderOnly, true);
      ++mFrameCount;
   }
   GNetInterface->checkConnectTimeouts();
   fpsUpdate();
   Con::setFloatVariable("Sim::Time", float(Platform::getGameTimeMs()) / 1000.0f);
}

bool DemoGame::advanceServerObjects(std::uint32_t deltaMs)
{
   if (areProcessListsPaused())
      return false;
   // Physics takes seconds, so 32 ms becomes 0.032. It steps before the server list, whose ticks
   // then see the new physics state.
   mSubsystems->physics().stepPhysicsWorld(float(deltaMs) / 1000.0f);
   return serverProcessList.advanceServerTime(deltaMs);
}

bool DemoGame::advanceClientObjects(std::uint32_t deltaMs)
{
   // This function makes no pause test of its own, so the viewer, tickables and audio are still
   // called while the process lists are paused.
   mSubsystems->devTools().advanceShapeViewer(deltaMs);
   ITickable::advanceTime(deltaMs);
   const bool ticked = ghostProcessList.advanceClientTime(deltaMs);
   if (GameConnection* server = GameConnection::getConnectionToServer())
      server->updateLagIcon();
   gFMODEventManager.update();
   return ticked;
}

void DemoGame::fpsUpdate()
{
   // The console variables are written only when new texts were published; between times scripts
   // keep reading the last ones.
   if (mFps.update(Platform::getRealTimeMs(), Platform::getGameTimeMs())) {
      Con::setVariable("fps::real", mFps.realText());
      Con::setVariable("fps::virtual", mFps.virtualText());
   }
}
