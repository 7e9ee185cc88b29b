// Name tags over a crowd: 200 player followers, each over its own character, placed in one
// frame's pre-render pass (the character read through the follower's reader, the point
// projected through a real 3-D view control's matrices). Goal: at most 0.2 ms a frame.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/font/gSurface.h"
#include "gui/controls/guiFollowSubject.h"
#include "gui/controls/guiPlayerFollowingCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiTSCtrl.h"
#include "platformSDL/video.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Characters stand on a 20 x 10 grid; each has a root joint 1 unit up and a 2-unit box.
class CrowdSubject final : public GuiFollowSubject {
public:
   // Only objects entered in mAt count as players. The follower sees this class only through the
   // GuiFollowSubject interface, so the map is the whole world it can ask about.
   bool isPlayer(SimObject* object) const override { return mAt.count(object) != 0; }
   SimObject* getClientObject(SimObject* player) const override { return player; }
   MatrixF getRenderTransform(SimObject* object) const override
   {
      MatrixF m;
      // Column 3 carries the position. at() throws for a character that was never entered, so each
      // one goes into the map before its tag is bound to it.
      m.setColumn(3, mAt.at(object));
      return m;
   }
   // The same joint is reported for every object and joint name, and the call cannot fail.
   bool getNodeTransform(SimObject*, const char*, MatrixF* out) const override
   {
      *out = MatrixF();
      out->setColumn(3, Point3F(0, 0, 1));
      return true;
   }
   Point3F getRenderPosition(SimObject* object) const override { return mAt.at(object); }
   Box3F getObjBox(SimObject*) const override { return Box3F(-0.4f, -0.4f, 0.0f, 0.4f, 0.4f, 2.0f); }

   std::unordered_map<const SimObject*, Point3F> mAt;
};

void BM_FollowersPreRender(benchmark::State& state)
{
   const int count = int(state.range(0));
   GfxGLRecorder gl;
   gl.setLogging(false);
   // The benchmark library may call this function several times while it settles the iteration
   // count. The console comes up once per process, while everything below is built and torn down
   // on each call.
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
   Video::setCurrentMode(Resolution{1280, 800, 32}, false);
   Con::evaluate("new GuiControlProfile(GuiDefaultProfile) { };", false, "bench");
   auto* canvas = new GuiCanvas;
   canvas->registerObjectWithName("Canvas");
   gCanvas = canvas;
   Sim::getGuiGroup()->addObject(canvas);

   CrowdSubject subject;
   // The subject is a local variable, so the earlier one is kept here and put back before this
   // function returns.
   const GuiFollowSubject* previous = GuiFollowSubject::get();
   GuiFollowSubject::install(&subject);
   auto* screen = new GuiControl;
   screen->registerObject();
   screen->setBounds(Point2F(0, 0), Point2F(1280, 800));
   auto* view = new GuiTSCtrl;
   view->registerObjectWithName("CrowdView");
   view->setBounds(Point2F(0, 0), Point2F(1280, 800));
   screen->addObject(view);
   canvas->setContentControl(screen);
   canvas->renderFrame(false, false); // the view keeps its matrices from a render

   std::vector<GuiPlayerFollowingCtrl*> tags;
   for (int i = 0; i < count; ++i) {
      auto* character = new SimObject;
      character->registerObject();
      // Integer division picks the row: character 47 stands at x = 7 - 10 = -3 and y = 10 + 2 =
      // 12, and the last of 200 at x = 9, y = 19.
      subject.mAt[character] = Point3F(float(i % 20) - 10.0f, 10.0f + float(i / 20), 0.0f);
      auto* tag = new GuiPlayerFollowingCtrl;
      tag->registerObject();
      // The tag finds its view by name, so the view has to be registered as "CrowdView" first.
      tag->setFieldFromString("TSControl", "CrowdView");
      tag->setFieldFromString("useTopOfBoundingBox", "1");
      tag->setFieldFromString("heightCap", "1.5");
      tag->setBounds(Point2F(0, 0), Point2F(100, 20));
      view->addObject(tag);
      tag->setControlObject(character);
      tags.push_back(tag);
   }
   // One untimed pass proves that a tag really gets placed. front() needs at least one tag, so the
   // count must not be 0. After SkipWithError the timed loop runs no iterations, and control still
   // reaches the teardown below.
   tags.front()->onPreRender();
   if (!tags.front()->isPositioned())
      state.SkipWithError("the follower placed nothing");
   for (auto _ : state)
      for (GuiPlayerFollowingCtrl* tag : tags) {
         tag->onPreRender();
         benchmark::DoNotOptimize(tag->getPosition());
      }
   // One iteration places every tag, so the item rate is tags per second, not frames per second.
   state.SetItemsProcessed(state.iterations() * count);

   GuiFollowSubject::install(previous);
   canvas->deleteObject();
   Sim::shutdown();
   gfxResetResources();
   gfxResetDevice();
   FrameAllocator::destroy();
   Video::setCurrentMode(Resolution{}, false);
}
BENCHMARK(BM_FollowersPreRender)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
