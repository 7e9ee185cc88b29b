// A frame of the character-appearance view: the sample's body with finer boxes and two parts
// more (about 5,000 vertices in 16 parts) walking in and then idling under the view's two
// lights, with the face pivot turning every animation; the whole canvas frame on the recorder
// and on the real GL device (llvmpipe under Xvfb, where a frame should stay under 4 ms).
#include "shapeBuild.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/font/gSurface.h"
#include "dgl/shader/shader.h"
#include "dgl/texture/textureSeams.h"
#include "game/appearance/guiCrapTSCtrl.h"
#include "game/screens/screenClock.h"
#include "gui/core/guiCanvas.h"
#include "platformSDL/video.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

namespace {

// Simulated time added per frame. It is fixed rather than measured, so each run plays the same
// animation steps however fast the machine draws.
constexpr std::uint32_t kFrameMs = 16;
// The name the built shape is registered under, not a file that gets read. It has to stay below
// the resourcePath given in kScreen, so change the two together.
constexpr const char* kBodyPath = "bench/crap/maleSkinnyCrAP/maleSkinnyCrAP.dts";

// Two parts more than the sample's fourteen, in the torso's material.
constexpr const char* kExtraParts = R"(
object belt_plain node root
box Detail-0 crap_torso -0.31 -0.16 0.88 0.31 0.16 0.96 div 4
object cape_short node root
box Detail-0 crap_torso -0.3 -0.2 0.95 0.3 -0.16 1.45 div 4
)";

// Builds the body from the sample's text description and returns it with one reference that the
// caller must release. On a build error it fills why and returns nullptr. The description has to
// be present and contain "sequence idle", because std::string::insert throws when find comes back
// with npos.
TSShape* buildBody(std::size_t& vertices, std::string& why)
{
   std::ifstream in(std::string(MW_SOURCE_DIR) + "/sample/shapes/crap/maleSkinnyCrAP.txt", std::ios::binary);
   std::string text{std::istreambuf_iterator<char>(in), {}};
   // Runs before the extra parts are inserted; those already carry div 4 and need no change.
   text = std::regex_replace(text, std::regex("div 2"), "div 4");
   // The extra parts go before the sequences.
   text.insert(text.find("sequence idle"), kExtraParts);
   const std::filesystem::path file = std::filesystem::temp_directory_path() / "mw_bench_crap.txt";
   // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
   // file before the builder opens it by path.
   std::ofstream(file, std::ios::binary) << text;
   auto* shape = new TSShape();
   MwShape::BuildError error;
   if (!MwShape::buildFromDescription(file.string(), *shape, error)) {
      why = error.text();
      RefCountedObj::release(shape);
      return nullptr;
   }
   // Counted from the finished meshes, since the finer boxes change the number. Entries in the
   // mesh list may be null and are skipped.
   vertices = 0;
   for (const auto& m : shape->meshes)
      if (m)
         vertices += m->verts.size();
   shape->setPath(kBodyPath);
   return shape;
}

// The view covers x 340 to 940 and y 40 to 760, so its centre is pixel (640, 400), the one frame()
// reads back. The names Canvas and BenchCrap are also used from C++, so they must match there. The
// walk-in starts only once the screen is the canvas content.
const char* const kScreen = R"(
new GuiControlProfile(GuiDefaultProfile) { opaque = true; fillColor = "30 28 40 255"; };
function randomizeCrap() { BenchCrap.randomizeCrap(); }
new GuiControl(BenchScreen) {
   extent = "1280 800";
   new GuiCrapTSCtrl(BenchCrap) { position = "340 40"; extent = "600 720"; resourcePath = "bench/crap";
      hairPivot = "hairPivot"; pivotAngle = 15; cameraOffsets[6] = "0 2.8 1.2"; targetOffsets[6] = 0;
      animationSequenceNames[6] = "idle"; animationSequenceNames[7] = "walkin"; };
};
Canvas.setContent(BenchScreen);
BenchCrap.beginWalkIn();
BenchCrap.setRotation(0.5);
)";

// One complete engine setup for a single run. A null gl means the real device is in use, and both
// frame() and the destructor branch on that. As a member, gl is destroyed after the destructor
// body, so the recorder still exists while resources are being reset.
struct Session {
   std::unique_ptr<GfxGLRecorder> gl;
   GuiCanvas* canvas = nullptr;
   GuiCrapTSCtrl* view = nullptr;
   std::size_t vertices = 0;
   bool ok = true;
   std::string why;

   // On failure it sets ok and why and returns early. The object still counts as constructed, so
   // its destructor runs, and the caller has to check ok before calling frame().
   explicit Session(bool realContext)
   {
      // The console is started once per process, while a Session is built for each call of run().
      static const bool consoleUp = [] {
         Con::init();
         return true;
      }();
      (void)consoleUp;
      if (realContext) {
         // Keeps llvmpipe's rasterising on the calling thread, so frame times don't depend on the
         // number of cores. The last argument 0 leaves a value already set by the user alone. It
         // has to be set before the context is created.
         setenv("LP_NUM_THREADS", "0", 0);
         if (!std::getenv("DISPLAY") || !Platform::initVideo(1280, 800, "appearanceFrame")) {
            ok = false;
            why = "needs an X display with GLX (run under xvfb-run)";
            return;
         }
      }
      else {
         gl = std::make_unique<GfxGLRecorder>();
         gl->setLogging(false);
         // No window is opened here, so the mode is set by hand to the same 1280 x 800 the real
         // device gets.
         Video::setCurrentMode(Resolution{1280, 800, 32}, false);
      }
      FrameAllocator::init();
      Shader::setActive(nullptr, 0);
      // An earlier Session in this process may have used the other kind of device, so device,
      // resource and font state start afresh.
      gfxResetDevice();
      gfxResetResources();
      GSurface::reset();
      TextureSeams::createManager();
      Sim::init();
      ScreenClock::shared().fix(1000, 1000);
      TSShape* body = buildBody(vertices, why);
      if (!body) {
         ok = false;
         return;
      }
      ResourceMgr::getShared()->addResource(body);
      // Drops the reference held since buildBody, leaving the shape to the resource manager.
      // Registration must come before kScreen is evaluated, because the view is asked for its
      // shape instance right after the script.
      RefCountedObj::release(body);
      canvas = new GuiCanvas;
      // The script calls Canvas.setContent, so the canvas needs this name before the evaluation
      // below.
      canvas->registerObjectWithName("Canvas");
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);
      Con::evaluate(kScreen, false, "bench");
      view = dynamic_cast<GuiCrapTSCtrl*>(Sim::findObjectByName(StringTable::insert("BenchCrap")));
      ok = view && view->getShapeInstance();
      if (!ok)
         why = "the body did not load";
   }
   ~Session()
   {
      // Still null when the constructor returned early. Otherwise the canvas goes first, while the
      // simulation, resources and device it draws with are still up.
      if (canvas)
         canvas->deleteObject();
      Sim::shutdown();
      ResourceMgr::releaseShared();
      TextureSeams::destroyManager();
      ScreenClock::shared().release();
      Shader::setActive(nullptr, 0);
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      if (!gl)
         Video::shutdown();
      else
         Video::setCurrentMode(Resolution{}, false);
   }
   void frame()
   {
      ScreenClock::shared().advance(kFrameMs);
      canvas->renderFrame(false, false);
      // Reading one pixel makes GL finish the frame. Without it the timing could cover little more
      // than queuing the commands.
      if (!gl) {
         std::uint8_t px[4];
         gfxReadPixels(640, 400, 1, 1, px);
      }
   }
};

// The benchmark library may call this several times with growing iteration counts, and each call
// builds its own Session. Setup and the ten warm-up frames, 160 ms of simulated time, lie outside
// the timed loop.
void run(benchmark::State& state, bool realContext)
{
   Session s(realContext);
   if (!s.ok) {
      state.SkipWithError(s.why.c_str());
      return;
   }
   for (int i = 0; i < 10; ++i) // the first frames build the dot3 textures
      s.frame();
   for (auto _ : state)
      s.frame();
   state.counters["vertices"] = double(s.vertices);
   state.counters["parts"] = double(s.view->getCrapSetup().getPartCount());
}

void BM_AppearanceFrameOnRecorder(benchmark::State& state)
{
   run(state, false);
}
BENCHMARK(BM_AppearanceFrameOnRecorder)->Unit(benchmark::kMicrosecond);

void BM_AppearanceFrameOnLlvmpipe(benchmark::State& state)
{
   run(state, true);
}
BENCHMARK(BM_AppearanceFrameOnLlvmpipe)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
