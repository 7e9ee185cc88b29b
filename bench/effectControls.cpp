// 1,000 effect controls, a hundred of each kind (the movement zones with five children each),
// ticked and drawn through the canvas on the GL recorder frame after frame, every effect
// started again as soon as it ends. Goal: under 2 ms a frame and no heap allocation per frame
// once warm (the counters "allocationsPerFrame" and "glCallsPerFrame").
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/font/gSurface.h"
#include "game/screens/guiFadeCtrls.h"
#include "game/screens/guiMovementZoneCtrl.h"
#include "game/screens/guiShakeCtrl.h"
#include "game/screens/guiSlideInCtrl.h"
#include "game/screens/guiSplatCtrl.h"
#include "game/screens/guiUnveilChildCtrl.h"
#include "game/screens/screenClock.h"
#include "gui/core/guiCanvas.h"
#include "platformSDL/video.h"
#include "sim/tickable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// The counting operator new below pairs with its own delete; GCC's check does not see that
// the replaced global operators belong together.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
// Atomic because operator new can be called from more than one thread. Its constant initial value
// is in place before any constructor of a global object runs, so even the earliest allocations can
// be counted.
std::atomic<std::uint64_t> gAllocations{0};
} // namespace

// Replaces the global operator for the whole program. The standard new[] calls it too and is
// counted as well, but direct calls of malloc are not. A size of 0 becomes 1, because malloc(0)
// may return null, which would be taken for lack of memory.
void* operator new(std::size_t size)
{
   ++gAllocations;
   if (void* p = std::malloc(size ? size : 1))
      return p;
   throw std::bad_alloc();
}
// Has to be free, the partner of the malloc above. The sized form below does the same and needs no
// size.
void operator delete(void* p) noexcept
{
   std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
   std::free(p);
}

namespace {

constexpr int kEach = 100;
constexpr std::uint32_t kFrameMs = 16;

// The index in this list is part of each control's name: "Fx7_12" is shake control 12. The
// constructor looks up kinds 2, 3, 5, 7, 8 and 9 by number and gives children to kind 6, so a
// change of order here must be followed there.
const char* const kKinds[] = {
    "GuiFadeinBitmapCtrl", "GuiFadeinAlphaBitmapCtrl", "GuiFadeoutBitmapCtrl", "GuiExpandAndFadeoutBitmapCtrl",
    "GuiDriftCtrl",        "GuiSlideInCtrl",           "GuiMovementZoneCtrl",  "GuiShakeCtrl",
    "GuiSplatCtrl",        "GuiUnveilChildCtrl"};

struct Session {
   GfxGLRecorder gl;
   GuiCanvas* canvas = nullptr;
   std::vector<GuiSlideInCtrl*> slides;
   std::vector<GuiShakeCtrl*> shakes;
   std::vector<GuiSplatCtrl*> splats;
   std::vector<GuiUnveilChildCtrl*> unveils;
   // Holds two kinds, the plain fade-outs (2) and the expanding ones (3), 200 controls in all.
   std::vector<GuiFadeoutBitmapCtrl*> fades;

   Session()
   {
      gl.setLogging(false);
      // The console is set up once per process; the rest is built by each Session and taken down
      // by its destructor.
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
      // The screen clock is fixed and moves only when frame() advances it, so the effects run the
      // same course however long a real frame takes.
      ScreenClock::shared().fix(1000, 1000);
      Video::setCurrentMode(Resolution{1920, 1080, 32}, false);
      canvas = new GuiCanvas;
      canvas->registerObjectWithName("Canvas");
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);
      std::string gui = "new GuiControlProfile(GuiDefaultProfile) { opaque = true; fillColor = \"40 70 110 255\"; };"
                        "new GuiControl(EffectScreen) { extent = \"1280 800\";";
      for (int k = 0; k < 10; ++k)
         for (int i = 0; i < kEach; ++i) {
            // Each kind has a band 78 high, with ten columns 120 apart and ten rows that overlap,
            // only 6 apart. Control 37 of kind 2 is at x = 7 * 120 + 20 = 860 and y = 156 + 18 =
            // 174. The last control ends at (1200, 796), just inside the 1280 by 800 screen.
            const int x = (i % 10) * 120 + 20, y = k * 78 + (i / 10) * 6;
            gui += std::string("new ") + kKinds[k] + "(Fx" + std::to_string(k) + "_" + std::to_string(i) +
                   ") { position = \"" + std::to_string(x) + " " + std::to_string(y) +
                   "\"; extent = \"100 40\"; driftVector = \"3 1\"; direction = \"20 0\"; wrap = " +
                   std::to_string(i % 2) +
                   "; turbulence = 1; turbulenceFreq = 100; turbulenceFactor = \"4 4\";"
                   " shakeAmplitude = 4; shakeFrequency = 5; scaleFactor = 1.5; timeToSplat = 0.5;"
                   " timeToUnveil = 0.5; wipeScale = 1.5; wipeTime = 0.5; waitTime = 100; fadeoutTime = 400;";
            if (k == 6)
               for (int c = 0; c < 5; ++c)
                  gui += "new GuiControl() { position = \"" + std::to_string(c * 18) + " 10\"; extent = \"12 12\"; };";
            gui += "};";
         }
      gui += "}; Canvas.setContent(EffectScreen);";
      Con::evaluate(gui.c_str(), false, "bench");
      // The pointers are collected once, so that restart() needs no lookup by name, which would
      // add to the measured frame.
      for (int i = 0; i < kEach; ++i) {
         const std::string n = "_" + std::to_string(i);
         slides.push_back(find<GuiSlideInCtrl>("Fx5" + n));
         shakes.push_back(find<GuiShakeCtrl>("Fx7" + n));
         splats.push_back(find<GuiSplatCtrl>("Fx8" + n));
         unveils.push_back(find<GuiUnveilChildCtrl>("Fx9" + n));
         fades.push_back(find<GuiFadeoutBitmapCtrl>("Fx2" + n));
         fades.push_back(find<GuiFadeoutBitmapCtrl>("Fx3" + n));
      }
   }
   // The cast is not checked: the name must belong to a T or a class derived from it. A name that
   // is not found gives null.
   template <class T> static T* find(const std::string& name)
   {
      return static_cast<T*>(Sim::findObjectByName(StringTable::insert(name.c_str())));
   }
   // The canvas goes first, while the simulation, the graphics resources and the device are still
   // up. The clock is released too, since it is shared and would otherwise stay fixed.
   ~Session()
   {
      canvas->deleteObject();
      Sim::shutdown();
      ScreenClock::shared().release();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      Video::setCurrentMode(Resolution{}, false);
   }
   // Every ended effect starts again, so that each frame has all kinds at work.
   void restart()
   {
      // A slide that has ended inside goes out and any other ended one comes in, so the controls
      // move back and forth.
      for (GuiSlideInCtrl* s : slides)
         if (!s->isSliding()) {
            if (s->isSlidIn())
               s->slideOut(300);
            else
               s->slideIn(300);
         }
      // Shakes are asked for in every frame, with no test whether one is still running.
      for (GuiShakeCtrl* s : shakes)
         s->shake();
      for (GuiSplatCtrl* s : splats)
         if (!s->isSplatting())
            s->splat();
      for (GuiUnveilChildCtrl* u : unveils)
         if (!u->isUnveiling()) {
            // Preparing comes before each unveiling, not just the first.
            u->prepareToUnveil();
            u->unveil();
         }
      for (GuiFadeoutBitmapCtrl* f : fades)
         if (f->isDone())
            f->resetWakeTime();
   }
   // The clock moves first, so that ticks and drawing see the same time. Restarting between them
   // means that an effect ended by this tick is running again when the frame is drawn.
   void frame()
   {
      ScreenClock::shared().advance(kFrameMs);
      ITickable::advanceTime(kFrameMs);
      restart();
      canvas->renderFrame(false, false);
   }
};

void BM_EffectControlsFrame(benchmark::State& state)
{
   Session s;
   // 64 frames of 16 ms are 1,024 ms, longer than the splats and unveilings of 0.5 s and the 500
   // ms of waiting and fading out. Allocations made on first use therefore fall before the counts
   // are taken.
   for (int i = 0; i < 64; ++i) // warm: every kind has started and ended once
      s.frame();
   // Both counts run from the start of the program or session, so the values before the loop are
   // subtracted to leave only the timed frames.
   const std::uint64_t calls = s.gl.callCount();
   const std::uint64_t allocations = gAllocations.load();
   for (auto _ : state)
      s.frame();
   const double frames = double(std::max<std::int64_t>(state.iterations(), 1));
   state.counters["glCallsPerFrame"] = double(s.gl.callCount() - calls) / frames;
   state.counters["allocationsPerFrame"] = double(gAllocations.load() - allocations) / frames;
}
BENCHMARK(BM_EffectControlsFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
