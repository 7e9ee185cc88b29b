// The sample's whole main menu (its own scripts and mwguiart's images from
// build/game/data/sample.qxa) drawn on the GL recorder, frame after frame: the time and the GL
// calls of one frame. Goal: at most 1 ms a frame. Without the built archive the bench skips.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/archiveMgr.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "dgl/bitmap/gBitmapResources.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/font/gFontResources.h"
#include "dgl/font/gSurface.h"
#include "dgl/texture/textureSeams.h"
#include "gui/core/guiCanvas.h"
#include "platformSDL/platform.h"
#include "platformSDL/video.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

struct Session {
   GfxGLRecorder gl;
   GuiCanvas* canvas = nullptr;
   bool archive = false;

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
      archive = ArchiveMgr::getShared()->mount(MW_BINARY_DIR "/game/data/sample", true);
      EngineResourceReaders readers;
      addBitmapResourceReaders(readers);
      addFontResourceReaders(readers);
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
      TextureSeams::createManager();
      Con::setVariable("$fontPath", "fonts");
      Video::setCurrentMode(Resolution{1920, 1080, 32}, false);
      canvas = new GuiCanvas;
      canvas->registerObjectWithName("Canvas");
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);
      if (!archive)
         return;
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 20;"
                    "  fontColor = \"230 230 210 255\"; fontColorHL = \"255 220 90 255\"; };"
                    "exec(\"scripts/mainMenu.cs\"); $mainMenuFill = 0.6; MainMenuRing.arcPCT = 0.6;"
                    "Canvas.setContent(MainMenuGui);",
                    false, "bench");
   }
   ~Session()
   {
      canvas->deleteObject();
      Sim::shutdown();
      TextureSeams::destroyManager();
      ResourceMgr::releaseShared();
      ArchiveMgr::releaseShared();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      Video::setCurrentMode(Resolution{}, false);
   }
};

void BM_MainMenuFrame(benchmark::State& state)
{
   Session s;
   if (!s.archive) {
      state.SkipWithError("build the sample first (build/game/data/sample.qxa)");
      return;
   }
   s.canvas->renderFrame(false, false); // textures and fonts load on the first frame
   const std::uint64_t before = s.gl.callCount();
   for (auto _ : state) {
      Platform::advanceGameTime(16); // the emblem turns and the lantern flickers
      s.canvas->renderFrame(false, false);
   }
   state.counters["glCallsPerFrame"] =
       double(s.gl.callCount() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
