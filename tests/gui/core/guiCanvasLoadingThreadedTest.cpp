// The canvas on a real window while the loading screen's thread owns the GL context: a frame
// then makes no GL call, runs no pre-render and presents nothing, also when a pre-render hook
// is what started the loading screen.
#include "support/videoTestSupport.h"

#include "console/sim/simBase.h"
#include "dgl/device/gfxGLRecorder.h"
#include "gui/core/guiCanvas.h"

#include <chrono>
#include <thread>

using namespace videotest;

namespace {

int gPreRenders = 0;
bool gStartLoadingInPreRender = false;

class GuiPreRenderLogCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiPreRenderLogCtrl);
   void onPreRender() override
   {
      ++gPreRenders;
      if (gStartLoadingInPreRender) {
         gStartLoadingInPreRender = false;
         LoadingAdjunct::start(nullptr, false);
      }
   }
};
IMPLEMENT_CONOBJECT(GuiPreRenderLogCtrl);

bool waitForLoadingFrames(std::uint32_t n)
{
   const std::uint32_t target = LoadingAdjunct::getFramesDrawn() + n;
   const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
   while (LoadingAdjunct::getFramesDrawn() < target) {
      if (std::chrono::steady_clock::now() > deadline)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
   }
   return true;
}

class CanvasLoadingThreaded : public WindowTest {
protected:
   void SetUp() override
   {
      WindowTest::SetUp();
      if (IsSkipped())
         return;
      ASSERT_TRUE(open(800, 600, "Canvas"));
      Sim::init();
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile); new GuiPreRenderLogCtrl(Content);", false, "test");
      auto* canvas = new GuiCanvas;
      ASSERT_TRUE(canvas->registerObjectWithName("Canvas"));
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);
      Con::evaluate("Canvas.setContent(Content);", false, "test");
      gPreRenders = 0;
   }
   void TearDown() override
   {
      LoadingAdjunct::endIfRunning();
      if (gCanvas)
         gCanvas->deleteObject();
      Sim::shutdown();
      WindowTest::TearDown();
   }
   // One frame with the GL table replaced by a recorder: the number of GL calls it made.
   static std::uint64_t recordedFrame(bool swap)
   {
      GfxGLRecorder recorder;
      recorder.setLogging(false);
      gCanvas->renderFrame(false, swap);
      return recorder.callCount();
   }
};

TEST_F(CanvasLoadingThreaded, AFrameMakesNoGLCallWhileTheLoadingScreenRuns)
{
   EXPECT_GT(recordedFrame(false), 0u);
   EXPECT_EQ(gPreRenders, 1);

   LoadingAdjunct::start(nullptr, false);
   ASSERT_TRUE(LoadingAdjunct::isRunning());
   ASSERT_TRUE(waitForLoadingFrames(2));
   const std::uint32_t presented = Video::smFrameCount;
   EXPECT_EQ(recordedFrame(true), 0u);
   EXPECT_EQ(gPreRenders, 1);
   EXPECT_EQ(Video::smFrameCount, presented);
   LoadingAdjunct::end(true);

   // A pre-render hook that starts the loading screen stops the frame before the device frame.
   gStartLoadingInPreRender = true;
   EXPECT_EQ(recordedFrame(false), 0u);
   EXPECT_EQ(gPreRenders, 2);
   EXPECT_TRUE(LoadingAdjunct::isRunning());
   LoadingAdjunct::end(true);
}

} // namespace
