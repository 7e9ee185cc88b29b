// A combat HUD frame with every effect control animating, through the canvas: three health
// bars bound to characters with all their status icons and the blocking pulse restarted as it
// ends, three initiative buttons on real timer banks (their timers cycling) over scaling
// buttons, the team-up button, a countdown, the scaling gauge, a pulsing prompt and a breathing
// control, the four fades, a drift, a slide, a movement zone, a shake, a splat, an unveil and a
// 500-particle effect. Goals: under 1 ms of CPU a frame on the GL recorder, and under 8 ms a
// frame on Mesa llvmpipe at 1280 x 800 (the real context needs an X display: xvfb-run).
#include "combat/initiative/initiativeTimerBank.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/font/gSurface.h"
#include "dgl/shader/shader.h"
#include "game/player/player.h"
#include "game/screens/guiHealthBar.h"
#include "game/screens/guiInitiativeButtonCtrl.h"
#include "game/screens/guiTimerCtrl.h"
#include "game/screens/guiFadeCtrls.h"
#include "game/screens/guiParticleEffect.h"
#include "game/screens/guiScalingCtrls.h"
#include "game/screens/guiShakeCtrl.h"
#include "game/screens/guiSlideInCtrl.h"
#include "game/screens/guiSplatCtrl.h"
#include "game/screens/guiUnveilChildCtrl.h"
#include "game/screens/screenClock.h"
#include "game/particles/particleEmitter.h"
#include "gui/core/guiCanvas.h"
#include "physics/physicsWorld.h"
#include "platformSDL/video.h"
#include "sim/tickable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Simulated time per frame in milliseconds. It is fixed, so the animation advances equally however
// long a frame takes to draw.
constexpr std::uint32_t kFrameMs = 16;

// Returns null if the name is unknown or the object is not a T. Most callers use the result
// unchecked, so the names and types in kScreen must stay in step with the C++ below. restart()
// looks its controls up again on every call, so that cost is part of the measured frame.
template <class T> T* find(const std::string& name)
{
   return dynamic_cast<T*>(Sim::findObjectByName(StringTable::insert(name.c_str())));
}

// Profiles and datablocks come before the controls that refer to them, and the last statement
// needs an object already registered as "Canvas". The spark settings fix the particle load: one
// particle every 2 units of time with a lifetime of 1000 leaves 1000 / 2 = 500 alive.
const char* const kScreen = R"(
new GuiControlProfile(GuiDefaultProfile) { opaque = true; fillColor = "40 70 110 255"; };
new GuiControlProfile(HudClearProfile : GuiDefaultProfile) { opaque = false; modal = false; };
datablock PlayerData(BenchHeroData) { boundingBox = "1 1 2"; };
// Made with "new": the "datablock" form preloads textures, and this session has no texture manager.
new SpriteParticleDataBlock(BenchSpark) { billboard = true; lifetime = 1000; period = 2;
   particlesPerPeriod = 1; ejectionVelocity = 60; phi = 0; phiVariance = 60; rho = 0;
   baseSizeX = 6; baseSizeY = 6; };
datablock NewParticleEmitterDataBlock(BenchSparks) { name[0] = "BenchSpark"; };
new SimSet(InitiativeTimerGroup);
new GuiControl(HudScreen) {
   profile = HudClearProfile; extent = "1280 800";
   new GuiHealthBar(Bar0) { position = "40 600"; extent = "600 80"; drawCentre = "0.2 0.5"; meterHeight = 40; };
   new GuiHealthBar(Bar1) { position = "40 520"; extent = "480 60"; drawCentre = "0.2 0.5"; meterHeight = 24; };
   new GuiHealthBar(Bar2) { position = "40 450"; extent = "480 60"; drawCentre = "0.2 0.5"; meterHeight = 24; };
   new GuiScalingBitmapButtonCtrl(Ready0) { position = "660 610"; extent = "64 32"; alwaysOverrideClip = 1; };
   new GuiScalingBitmapButtonCtrl(Ready1) { position = "660 540"; extent = "64 32"; alwaysOverrideClip = 1; };
   new GuiScalingBitmapButtonCtrl(Ready2) { position = "660 470"; extent = "64 32"; alwaysOverrideClip = 1; };
   new GuiInitiativeButtonCtrl(Init0) { position = "660 646"; extent = "64 16"; };
   new GuiInitiativeButtonCtrl(Init1) { position = "660 576"; extent = "64 16"; reverseOffset = 1; };
   new GuiInitiativeButtonCtrl(Init2) { position = "660 506"; extent = "64 16"; clampPCT = 0.9; };
   new GuiTeamUpButtonCtrl(TeamUp) { position = "760 620"; extent = "64 32"; };
   new GuiTimerCtrl(Countdown) { extent = "1 1"; };
   new GuiScalingCtrl(Gauge) { position = "840 450"; extent = "20 200"; scaleFromBottom = 1; scaleTime = 0.5;
      new GuiControl() { extent = "20 200"; }; };
   new GuiPulsingScalingBitmapButtonCtrl(Prompt) { position = "860 620"; extent = "96 32"; };
   new GuiPulsingCtrl(Glow) { initialPos = "150 586"; initialExtents = "20 20"; maxPlusePctX = 1.4;
      maxPlusePctY = 1.4; pulsing = 1;
      new GuiParticleEffect(Sparks) { position = "10 10"; extent = "1 1"; emitterData = BenchSparks; }; };
   new GuiFadeinBitmapCtrl(FadeIn) { position = "980 40"; extent = "100 40"; };
   new GuiFadeinAlphaBitmapCtrl(FadeAlpha) { position = "980 90"; extent = "100 40"; fadeOutTime = 500; };
   new GuiFadeoutBitmapCtrl(FadeOut) { position = "980 140"; extent = "100 40"; waitTime = 100; fadeoutTime = 400; };
   new GuiExpandAndFadeoutBitmapCtrl(Expand) { position = "980 190"; extent = "100 40"; waitTime = 100;
      fadeoutTime = 400; };
   new GuiDriftCtrl(Drift) { position = "980 240"; extent = "100 40"; driftVector = "3 1"; };
   new GuiSlideInCtrl(Slide) { position = "980 290"; extent = "100 40"; };
   new GuiMovementZoneCtrl(Zone) { position = "980 340"; extent = "200 60"; direction = "20 0"; wrap = 1;
      turbulence = 1; turbulenceFreq = 100; turbulenceFactor = "4 4";
      new GuiControl() { extent = "12 12"; }; new GuiControl() { position = "20 0"; extent = "12 12"; }; };
   new GuiShakeCtrl(Shake) { position = "980 410"; extent = "100 40"; shakeAmplitude = 4; shakeFrequency = 5; };
   new GuiSplatCtrl(Splat) { position = "980 460"; extent = "100 40"; scaleFactor = 1.5; timeToSplat = 0.5; };
   new GuiUnveilChildCtrl(Unveil) { position = "980 510"; extent = "100 40"; timeToUnveil = 0.5; wipeScale = 1.5;
      wipeTime = 0.5; };
};
Canvas.setContent(HudScreen);
)";

// The screen, its three characters and their timers for one benchmark call. A null gl means that a
// real context is in use, and the destructor and frame() choose their path by that.
struct Session {
   std::unique_ptr<GfxGLRecorder> gl;
   GuiCanvas* canvas = nullptr;
   // heroes, banks and handles are filled together, so index i in each belongs to Hero i, Bank i
   // and the controls numbered i.
   std::vector<Player*> heroes;
   std::vector<InitiativeTimerBank*> banks;
   std::vector<std::int32_t> handles;
   std::uint32_t frames = 0;
   // Becomes false when no real context could be opened. The constructor then returns early with
   // the canvas still null, so the caller must test this before calling frame().
   bool ok = true;

   explicit Session(bool realContext)
   {
      static const bool consoleUp = [] {
         Con::init();
         return true;
      }();
      (void)consoleUp;
      if (realContext) {
         // Zero worker threads makes llvmpipe rasterize in the calling thread. It is set before
         // the context is created, since the driver reads it on startup; the last argument keeps a
         // value that the user has already set.
         setenv("LP_NUM_THREADS", "0", 0);
         // DISPLAY is tested first, so without it no attempt is made to open a window.
         if (!std::getenv("DISPLAY") || !Platform::initVideo(1280, 800, "hudFrame")) {
            ok = false;
            return;
         }
      }
      else {
         gl = std::make_unique<GfxGLRecorder>();
         gl->setLogging(false);
         Video::setCurrentMode(Resolution{1280, 800, 32}, false);
      }
      FrameAllocator::init();
      // Shader and device state outlive a session, so each one starts by clearing what an earlier
      // one may have left.
      Shader::setActive(nullptr, 0);
      gfxResetDevice();
      gfxResetResources();
      GSurface::reset();
      Sim::init();
      Physics::initPhysicsWorld();
      // The screen clock starts from a fixed value, and frame() then steps it, so effects do not
      // depend on the real time of day.
      ScreenClock::shared().fix(1000, 1000);
      canvas = new GuiCanvas;
      canvas->registerObjectWithName("Canvas");
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);
      // This has to follow the registration of the canvas and precede the loop below, whose
      // scripts address Bar0, Init0, Ready0 and TeamUp by name.
      Con::evaluate(kScreen, false, "bench");
      for (int i = 0; i < 3; ++i) {
         const std::string n = std::to_string(i);
         // For i = 1 this makes Hero1, Kit1 and Bank1, shows Hero1 in Bar1, lets Init1 drive
         // Ready1 and adds Bank1 to the team-up button. The bank joins InitiativeTimerGroup before
         // it is activated.
         Con::evaluate(("new Player(Hero" + n + ") { dataBlock = BenchHeroData; };"
                        "new Inventory(Kit" + n + "); new InitiativeTimerBank(Bank" + n + ");"
                        "InitiativeTimerGroup.add(Bank" + n + "); Bank" + n + ".activate();"
                        "Bar" + n + ".setControlObject(Hero" + n + ");"
                        "Init" + n + ".setActive(1); Init" + n + ".addOtherControl(Ready" + n + ");"
                        "TeamUp.addTimer(Bank" + n + ");")
                           .c_str(),
                       false, "bench");
         Player* hero = find<Player>("Hero" + n);
         // The base is raised before the points are given, which leaves room for the 300 and 900
         // that restart() passes later.
         hero->mBaseHitPoints = 1000;
         hero->changeHitPoints(1000, false);
         // Every icon: one buff kind per hero (a bank holds one buff), and all three afflictions.
         hero->addBuff(i % 2 ? -5 : 5, 1e6f, i);
         hero->setStunned(true);
         hero->numBleedEffects = 1;
         hero->numMustardGasEffects = 1;
         heroes.push_back(hero);
         InitiativeTimerBank* bank = find<InitiativeTimerBank>("Bank" + n);
         // The handle identifies this timer within its bank. The button gets it here, and
         // restart() uses the same one to set the timer's fraction.
         handles.push_back(bank->createButtonTimer(2.0f, 0));
         find<GuiInitiativeButtonCtrl>("Init" + n)->setTimer(bank, handles.back());
         banks.push_back(bank);
      }
      // The gauge starts at 0, so the first restart() sends it towards 1.
      Con::evaluate("Countdown.setActive(1); Countdown.setTime(5); Countdown.addOtherControl(Prompt);"
                    "Prompt.setActive(1); Ready0.setActive(1); Ready1.setActive(1); Ready2.setActive(1);"
                    "Gauge.setCurrentScalePercentage(0);",
                    false, "bench");
   }
   ~Session()
   {
      // The failed constructor returned before it set anything up, so there is nothing to undo.
      if (!ok)
         return;
      // The canvas is deleted while Sim is still running, and the physics world closes only after
      // Sim, which the heroes are registered with.
      canvas->deleteObject();
      Sim::shutdown();
      Physics::shutdownPhysicsWorld();
      ScreenClock::shared().release();
      Shader::setActive(nullptr, 0);
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      // Only a real context has a window to close. The recorder is a member and is destroyed after
      // this body, so it is still there for the resets above.
      if (!gl)
         Video::shutdown();
      else
         Video::setCurrentMode(Resolution{}, false);
   }
   // Every ended effect starts again and the values the HUD polls keep changing.
   void restart()
   {
      // Counted before use, so the first call works with frame 1.
      ++frames;
      for (std::size_t i = 0; i < heroes.size(); ++i) {
         auto* bar = find<GuiHealthBar>("Bar" + std::to_string(i));
         // Step 0 means that no pulse is running; restarting only then lets each pulse play to its
         // end.
         if (bar->getPulseStep() == 0)
            bar->startBlockingPulse();
         // Hero 0 changes on frames 30 and 60, hero 1 on 10 and 40, hero 2 on 20 and 50, so one
         // bar gets a new value every 10 frames. Testing against 500 makes it swing between a high
         // and a low value.
         if (frames % 30 == i * 10)
            heroes[i]->changeHitPoints(heroes[i]->getHitPoints() > 500 ? 300 : 900, false);
         // The timers run down over 60 frames, then start again.
         banks[i]->setTimerFraction(handles[i], 1.0f - float((frames + i * 20) % 60) / 59.0f);
      }
      auto* gauge = find<GuiScalingCtrl>("Gauge");
      // A finished gauge is sent to the opposite end, chosen by the side of 0.5 on which it
      // stopped.
      if (!gauge->isScaling()) {
         Con::evaluate(gauge->getCurrentScale() > 0.5f ? "Gauge.targetScale = 0; Gauge.startScaling();"
                                                      : "Gauge.targetScale = 1; Gauge.startScaling();",
                       false, "bench");
      }
      if (find<GuiTimerCtrl>("Countdown")->getTimeLeft() <= 0.0f)
         find<GuiTimerCtrl>("Countdown")->setTime(5);
      auto* slide = find<GuiSlideInCtrl>("Slide");
      // Alternates between in and out, and only once the previous movement has finished.
      if (!slide->isSliding()) {
         if (slide->isSlidIn())
            slide->slideOut(300);
         else
            slide->slideIn(300);
      }
      // Asked for on every frame without a test, unlike the effects around it.
      find<GuiShakeCtrl>("Shake")->shake();
      if (auto* s = find<GuiSplatCtrl>("Splat"); !s->isSplatting())
         s->splat();
      if (auto* u = find<GuiUnveilChildCtrl>("Unveil"); !u->isUnveiling()) {
         // The control is put back into its covered state before each new run.
         u->prepareToUnveil();
         u->unveil();
      }
      // Both names are looked up as GuiFadeoutBitmapCtrl, which works because the expanding
      // control can be cast to that type; a name that cannot would give null here.
      for (const char* name : {"FadeOut", "Expand"})
         if (auto* f = find<GuiFadeoutBitmapCtrl>(name); f->isDone())
            f->resetWakeTime();
   }
   // Time moves first, so that restart() sees which effects have just ended and the frame drawn
   // afterwards already shows them running again.
   void frame()
   {
      // The screen clock and the tick lists are separate and must advance by the same step, or
      // controls and timers would drift apart.
      ScreenClock::shared().advance(kFrameMs);
      ITickable::advanceTime(kFrameMs);
      restart();
      canvas->renderFrame(false, false);
      // OpenGL may return before the drawing is done. Reading back one pixel, at the centre of the
      // 1280 x 800 screen, makes the call wait for the frame, so rasterizing is included in the
      // time. The value itself is not used, and the recorder draws nothing to wait for.
      if (!gl) {
         std::uint8_t px[4];
         gfxReadPixels(640, 400, 1, 1, px);
      }
   }
};

void run(benchmark::State& state, bool realContext)
{
   Session s(realContext);
   if (!s.ok) {
      state.SkipWithError("needs an X display with GLX (run under xvfb-run)");
      return;
   }
   // 120 frames of 16 ms are 1,920 ms, longer than the 1000 ms a particle lives, so births and
   // deaths are in balance before timing starts.
   for (int i = 0; i < 120; ++i) // warm: the particle effect at its steady 500
      s.frame();

   for (auto _ : state)
      s.frame();
   // Reported so that a run with too few particles can be told from a fast one. A missing emitter
   // shows as 0.
   const NewParticleEmitter* emitter = find<GuiParticleEffect>("Sparks")->getEmitter();
   state.counters["particles"] = emitter ? double(emitter->getParticleCount()) : 0.0;
}

void BM_HudFrameOnRecorder(benchmark::State& state)
{
   run(state, false);
}
BENCHMARK(BM_HudFrameOnRecorder)->Unit(benchmark::kMicrosecond);

void BM_HudFrameOnLlvmpipe(benchmark::State& state)
{
   run(state, true);
}
// Wall-clock time also counts waiting outside this thread. The fixed count of 200 frames covers
// 3.2 simulated seconds and spares the library its trial runs, each of which would open the window
// again.
BENCHMARK(BM_HudFrameOnLlvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

} // namespace

BENCHMARK_MAIN();
