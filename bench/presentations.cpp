// The presentation manager's steps on a fixture GUI on the GL recorder: the cell transition
// (with a party of three), the level intro with its camera glide and the item presentation,
// each run again as soon as it ends. Only the manager's own step is timed; the steps that
// capture the screen, the effect controls' ticks and the canvas drawing are not. Goal: under
// 20 us a step.
#include "combat/party/party.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/font/gSurface.h"
#include "game/camera/camera.h"
#include "game/player/player.h"
#include "game/screens/guiPresentationManager.h"
#include "game/screens/screenClock.h"
#include "gui/core/guiCanvas.h"
#include "physics/physicsWorld.h"
#include "platformSDL/video.h"
#include "sim/pathManager.h"
#include "sim/tickable.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Drives the shared presentation manager through three presentations, frame by frame, and times
// its advanceTime alone. A Session builds the device, console objects, GUI and level that the
// manager needs, and takes them down in its destructor. runSteps owns the Session and the loop:
// with the timer paused it restarts an idle manager, supplies the click and runs restOfFrame, then
// it times one step. Each benchmark passes only a way to start its presentation and the states
// whose steps stay untimed.
constexpr std::uint32_t kFrameMs = 16;

// gl is the first member, so it is destroyed last: the recorder outlives the destructor body,
// which still resets device resources. Only one Session should live at a time, because it sets up
// global state such as gCanvas, Sim and the screen clock.
struct Session {
   GfxGLRecorder gl;
   GuiCanvas* canvas = nullptr;
   Camera* camera = nullptr;
   std::uint32_t nowMs = 1000;

   Session()
   {
      gl.setLogging(false);
      static const bool consoleUp = [] {
         Con::init();
         return true;
      }();
      (void)consoleUp;
      FrameAllocator::init();
      gfxResetDevice();
      gfxResetResources();
      GSurface::reset();
      Sim::init();
      Physics::initPhysicsWorld();
      if (!PathManager::get())
         PathManager::create();
      // The screen clock is set from nowMs, so time moves in steps of kFrameMs and does not depend
      // on how fast the machine runs the loop.
      ScreenClock::shared().fix(nowMs, nowMs);
      Video::setCurrentMode(Resolution{1280, 800, 32}, false);
      canvas = new GuiCanvas;
      canvas->registerObjectWithName("Canvas");
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);
      // Order matters in this script: the canvas must already be registered for Canvas.setContent
      // to find it, the datablocks come before the players and cameras that name them, and the
      // three players come before the party that takes them in. The small functions at the top
      // stand in for game script with fixed answers.
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile) { opaque = true; fillColor = \"40 70 110 255\"; };"
                    "function isPauseMenuActive() { return 0; } function isAgencyScreenUp() { return 0; }"
                    "function testAndSetForFirstTimeReceivingItem(%i) { return 0; }"
                    "new ScriptObject(moveMap) {}; function moveMap::push(%this) {}"
                    "datablock PlayerData(Walker) { boundingBox = \"1 1 2\"; };"
                    "datablock CameraData(GlideCam) {};"
                    "datablock ShapeBaseData(Trinket) { iconBitmap = \"ui/none\"; };"
                    "new GuiControl(PlayGuiBase) { extent = \"1280 800\";"
                    "  new GuiSlideInCtrl(PlayGuiSlider) { extent = \"1280 800\"; };"
                    "  new GuiSlideInCtrl(ScreenShotGuiSlider) { extent = \"1280 800\"; visible = false;"
                    "    new GuiBitmapCtrl(ScreenShotGui) { extent = \"1280 800\"; visible = false; }; };"
                    "  new GuiPanelCtrl(RegularBorderGui) { extent = \"1280 800\"; visible = false; };"
                    "  new GuiFadeoutBitmapCtrl(FullScreenFadeoutBitmap) { extent = \"1280 800\"; waitTime = 0;"
                    "    fadeoutTime = 100; visible = false; };"
                    "  new GuiBitmapCtrl(InGameItemPresentationBar) { position = \"100 600\"; extent = \"400 80\"; };"
                    "  new GuiBitmapCtrl(InGameItemPresentationBmpBackground) { extent = \"60 60\"; };"
                    "  new GuiBitmapCtrl(InGameItemPresentationBmp) { extent = \"60 60\"; };"
                    "  new GuiBitmapCtrl(InGameItemPresentationMaxBmp) { extent = \"20 20\"; };"
                    "  new GuiMLTextCtrl(InGameItemPresentationText) { extent = \"200 20\"; };"
                    "  new GuiMLTextCtrl(InGameItemPresentationTooltipText) { extent = \"200 20\"; };"
                    "  new GuiSplatCtrl(InGameItemPresentationSplat) { extent = \"60 60\"; timeToSplat = 0.1; };"
                    "  new GuiControl(InGameItemPresentationClick) { extent = \"1280 800\"; };"
                    "  new GuiMLTextCtrl(InGameItemPresentationClickToContinue) { extent = \"200 20\"; };"
                    "};"
                    "Canvas.setContent(PlayGuiBase);"
                    "new Player(Ruvi) { dataBlock = Walker; }; new Player(Bram) { dataBlock = Walker; };"
                    "new Player(Orrin) { dataBlock = Walker; };"
                    "new Party(PlayerParty) {}; PlayerParty.addMember(Ruvi); PlayerParty.addMember(Bram);"
                    "PlayerParty.addMember(Orrin);"
                    "new Path(levelStartInterpolationPath) { isLooping = false; };"
                    "levelStartInterpolationPath.add(new Marker(levelStartInterpolationPath_m0) { seqNum = 0; });"
                    "levelStartInterpolationPath.add(new Marker(levelStartInterpolationPath_m1) { seqNum = 1; });"
                    "new Camera(levelIntroCam) { dataBlock = GlideCam; };"
                    "new Marker(IntroMarker) { position = \"10 -20 5\"; };"
                    "new Camera(IntroEnd) { dataBlock = GlideCam; position = \"1 2 3\"; };",
                    false, "bench");
      // The camera comes from the script above and is used without a null check in restOfFrame, so
      // levelIntroCam must keep its name and its class.
      camera = static_cast<Camera*>(Sim::findObjectByName(StringTable::insert("levelIntroCam")));
      // The manager outlives a Session, so state from an earlier run is dropped first; binding
      // comes after the script because the level objects must exist by then.
      getPresentationManager().reset();
      getPresentationManager().bindLevelObjects();
   }
   // The manager is reset while the objects it worked with still exist, and the canvas is deleted
   // before Sim goes down. The device and the frame allocator go after the objects that may use
   // them.
   ~Session()
   {
      getPresentationManager().reset();
      canvas->deleteObject();
      Sim::shutdown();
      PathManager::destroy();
      Physics::shutdownPhysicsWorld();
      ScreenClock::shared().release();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      Video::setCurrentMode(Resolution{}, false);
   }
   // What the rest of a frame does around the manager's step: clocks, effect ticks, the canvas
   // and the glide camera.
   void restOfFrame()
   {
      nowMs += kFrameMs;
      ScreenClock::shared().fix(nowMs, nowMs);
      canvas->renderFrame(false, false);
      // The pause keeps the manager still while the other tickables advance, so that its step is
      // left to runSteps, where it is timed.
      getPresentationManager().setPausedByPauseMenu(true);
      ITickable::advanceTime(kFrameMs);
      getPresentationManager().setPausedByPauseMenu(false);
      camera->advanceAlongPath(float(kFrameMs) / 1000.0f);
   }
};

// Steps one presentation again and again; start() begins it, captures are the states whose
// step captures the screen.
template <class Start>
void runSteps(benchmark::State& state, Start start, std::initializer_list<std::uint32_t> captures)
{
   Session s;
   GuiPresentationManager& manager = getPresentationManager();
   const float dt = float(kFrameMs) / 1000.0f;
   std::int64_t steps = 0;
   for (auto _ : state) {
      state.PauseTiming();
      // State 0 means that nothing is running. Without the restart, iterations after the first
      // presentation would time an idle manager.
      if (manager.getState() == 0)
         start();
      // The click the item presentation waits for comes from script in the game.
      if (manager.getState() == GuiPresentationManager::ItemWaitClick)
         manager.itemPresentationClick();
      s.restOfFrame();
      // The state is compared only now, after the start, the click and the rest of the frame,
      // since each of these could change which step comes next. An empty list leaves this false.
      bool capture = false;
      for (const std::uint32_t c : captures)
         capture = capture || manager.getState() == c;
      // A capture step still has to run, or the presentation would not get past it, but it runs
      // with the timer paused. The timer must be resumed before continue, because the next
      // iteration begins by pausing it.
      if (capture) {
         manager.advanceTime(dt);
         state.ResumeTiming();
         continue;
      }
      state.ResumeTiming();
      manager.advanceTime(dt);
      ++steps;
   }
   // Iterations that ran a capture step are left out here: 1000 iterations with 10 captures give
   // 990.
   state.counters["timedSteps"] = double(steps);
}

void BM_CellTransitionStep(benchmark::State& state)
{
   // The lambda refers to this array instead of copying it, which holds because runSteps makes all
   // its calls before it returns.
   const float values[7] = {5, 5, 0, 0, 0, 1, 1.5f};
   runSteps(state,
            [&values] {
               getPresentationManager().triggerCellTransition(GuiPresentationManager::cellTransform(values), "up", "");
            },
            {5});
}
BENCHMARK(BM_CellTransitionStep)->Unit(benchmark::kMicrosecond);

void BM_LevelIntroStep(benchmark::State& state)
{
   // IntroMarker and IntroEnd are created by the Session's script, so this can run only from
   // inside runSteps, once the Session is up.
   runSteps(state, [] { Con::evaluate("PresentationManager_BeginLevelIntro(IntroMarker, IntroEnd);", false, "bench"); },
            {99});
}
BENCHMARK(BM_LevelIntroStep)->Unit(benchmark::kMicrosecond);

void BM_ItemPresentationStep(benchmark::State& state)
{
   // No capture states are listed, so every step is timed; the wait for a click is ended by
   // runSteps in its untimed part.
   runSteps(state,
            [] {
               GuiPresentationManager& m = getPresentationManager();
               if (m.getState() == 0)
                  m.triggerItemPresentation("Trinket", false);
            },
            {});
}
BENCHMARK(BM_ItemPresentationStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
