// The game view's drawing on a recorded GL device: what stops a frame (no connection, a full
// white-out, damage flash or black-out), the children drawn once either way, the camera query
// that moves the field of view before it asks the view object, and the world drawn from the
// client scene graph with the 2-D state put back.
#include "viewFixture.h"

#include "core/frameAllocator.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "game/view/gameTSCtrl.h"
#include "gui/core/guiControl.h"
#include "gui/core/guiTSCtrl.h"
#include "sceneGraph/sceneGraph.h"

#include <functional>
#include <memory>
#include <numbers>

namespace {

// Counts the traversals that asked it for its render images.
class CountedObject : public SceneObject {
public:
   // A 2-unit cube centred 10 units along +y, in front of an eye at the origin. The box is set
   // before the object is moved, so the move is made with its final bounds.
   CountedObject()
   {
      addTypeMask(0x1);
      mObjBox = Box3F(Point3F(-1, -1, -1), Point3F(1, 1, 1));
      setWorldTransform(MatrixF::fromTranslation(Point3F(0.0f, 10.0f, 0.0f)));
   }
   // Returns false and queues no image: a traversal is counted but draws nothing for this object.
   bool prepRenderImage(SceneRenderQueue&, std::uint32_t) override
   {
      ++prepared;
      return false;
   }
   int prepared = 0;
};

// Counts its draws without calling the base class, so the number rises by one for each time the
// view draws its children.
class CountedChild : public GuiControl {
public:
   void onRender(const Point2F&, const RectF&) override { ++rendered; }
   int rendered = 0;
};

class GameViewRenderTest : public ViewTest {
protected:
   // The recorder gets its window size before the device is reset, and the graph exists before the
   // global that points to it is set. The view and its child are created last and fill in the
   // picture: a full-window view with a small control inside.
   void SetUp() override
   {
      ViewTest::SetUp();
      mGl.setWindowSize(800, 600);
      gfxResetDevice();
      FrameAllocator::init();
      mGraph = std::make_unique<SceneGraph>(true);
      // The view finds its world through this global, while the fixture owns the graph.
      gClientSceneGraph = mGraph.get();
      // The object is a member of the fixture and not owned by the graph, so TearDown has to take
      // it out again before the graph is destroyed.
      mGraph->addObjectToScene(&mCounted);
      mView = new GameTSCtrl;
      ASSERT_TRUE(adopt(mView));
      mView->setBounds(Point2F(0, 0), Point2F(800, 600));
      mChild = new CountedChild;
      ASSERT_TRUE(mChild->registerObject());
      mView->addObject(mChild);
      mChild->setBounds(Point2F(10, 10), Point2F(50, 50));
   }
   void TearDown() override
   {
      // Undone in order: the object leaves the graph, the global is cleared, and then the graph is
      // freed, so the global never points to a destroyed graph.
      mGraph->removeObjectFromScene(&mCounted);
      gClientSceneGraph = nullptr;
      mGraph.reset();
      FrameAllocator::destroy();
      gfxResetDevice();
      ViewTest::TearDown();
   }

   // One frame of the view; true when it drew (the frame counter moved).
   bool renderFrame()
   {
      // The counter is read before and after the call, because onRender returns nothing and a
      // frame that was stopped leaves it unchanged.
      const std::int32_t before = Con::getIntVariable("$TSControl::frameCount");
      mView->onRender(Point2F(0, 0), RectF(0, 0, 800, 600));
      return Con::getIntVariable("$TSControl::frameCount") != before;
   }

   GfxGLRecorder mGl;
   std::unique_ptr<SceneGraph> mGraph;
   CountedObject mCounted;
   GameTSCtrl* mView = nullptr;
   CountedChild* mChild = nullptr;
};

} // namespace

TEST_F(GameViewRenderTest, NothingIsDrawnWithoutAConnectionOrAtAFullScreenEffect)
{
   // viewFrom has not been called yet, so there is no connection to take a camera from.
   EXPECT_FALSE(renderFrame()) << "no connection";
   EXPECT_FALSE(mView->hasRendered());

   viewFrom(Point3F(0.0f, 0.0f, 0.0f));
   struct Case {
      const char* name;
      // Each setter is wrapped in a function, so the same steps can be run for all three effects.
      std::function<void(GameConnection&, float)> set;
   };
   const Case cases[] = {
       {"white-out", [](GameConnection& c, float v) { c.setWhiteOut(v); }},
       {"damage flash", [](GameConnection& c, float v) { c.setDamageFlash(v); }},
       {"black-out", [](GameConnection& c, float v) { c.setBlackOut(v); }},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Exactly full and beyond full both stop the frame, so the limit is 1 or more, not equality.
      for (const float full : {1.0f, 1.5f}) {
         c.set(*mClient, full);
         EXPECT_FALSE(renderFrame());
      }
      // Brought just below full, so the next case is stopped by its own effect and not by this
      // one. After the last case all three stand at 0.99.
      c.set(*mClient, 0.99f); // not yet full
   }
   // Still false after the frame without a connection and the six at a full effect; the counters
   // below show that neither the world nor the child was touched.
   EXPECT_FALSE(mView->hasRendered());
   EXPECT_EQ(mCounted.prepared, 0);
   EXPECT_EQ(mChild->rendered, 0);

   // All three effects at 0.99 together still let the frame through.
   EXPECT_TRUE(renderFrame());
   EXPECT_TRUE(mView->hasRendered());
   EXPECT_EQ(mCounted.prepared, 1) << "the world comes from the client scene graph";
}

TEST_F(GameViewRenderTest, ChildrenAreDrawnOnceWhicheverDrawsThem)
{
   viewFrom(Point3F(0.0f, 0.0f, 0.0f));
   for (const bool filterChildren : {true, false}) {
      SCOPED_TRACE(filterChildren);
      // Written by field name, as a script or a GUI file would, and then checked through the
      // getter.
      mView->writeField(StringTable::insert("applyFilterToChildren"), nullptr, filterChildren ? "1" : "0");
      ASSERT_EQ(mView->getApplyFilterToChildren(), filterChildren);
      // Reset for each setting, so a count of 1 means one draw in this frame: 0 would be a child
      // left out, 2 a child drawn by both paths.
      mChild->rendered = 0;
      ASSERT_TRUE(renderFrame());
      EXPECT_EQ(mChild->rendered, 1);
   }
}

TEST_F(GameViewRenderTest, CameraQueryMovesTheFieldOfViewBeforeAskingTheViewObject)
{
   CameraQuery query;
   EXPECT_FALSE(mView->processCameraQuery(query)) << "no connection";

   TestViewObject* eye = viewFrom(Point3F(1.0f, 2.0f, 3.0f));
   // The object starts at 90 and the view is set to 60, so the value read afterwards tells which
   // of the two was used.
   eye->fov = 90.0f;
   GameSetCameraFovNow(60.0f);
   ASSERT_TRUE(mView->processCameraQuery(query));
   EXPECT_FLOAT_EQ(eye->fov, 60.0f) << "the update handed the view's value to the view object";
   // The query holds radians: 60 degrees is about 1.0472.
   EXPECT_FLOAT_EQ(query.fov, 60.0f * std::numbers::pi_v<float> / 180.0f) << "and the query read it afterwards";
   EXPECT_EQ(query.cameraMatrix.getPosition(), Point3F(1.0f, 2.0f, 3.0f));
   EXPECT_EQ(query.object, eye);
   EXPECT_FLOAT_EQ(Con::getFloatVariable("cameraFov"), 60.0f);
}

TEST_F(GameViewRenderTest, RenderWorldDrawsTheSceneAndPutsTheClipAndWorldMatrixBack)
{
   viewFrom(Point3F(0.0f, 0.0f, 0.0f));
   const MatrixF moved = MatrixF::fromTranslation(Point3F(5.0f, 0.0f, 0.0f));
   // The world matrix starts 5 units off and the clip as the full window, so the values checked at
   // the end can't be leftovers of the starting state.
   gfxLoadMatrix(kGfxWorld, &moved);
   const RectF update(100, 50, 300, 200);
   GSurface::setViewport(RectF(0, 0, 800, 600));
   // renderWorld is called directly here, not through onRender, so the test supplies the viewport,
   // frustum and view itself.
   GSurface::setFrustum(-0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 1000.0f, false);
   const MatrixF view = MatrixF::fromTranslation(Point3F(0.0f, 0.0f, 0.0f));
   gfxLoadMatrix(kGfxView, &view);
   mView->renderWorld(update);
   EXPECT_EQ(mCounted.prepared, 1);
   // The clip ends up as the rectangle passed in, 300 x 200 at (100, 50), and not as the full
   // viewport set before the call.
   EXPECT_EQ(GSurface::getClipRect(), update);
   MatrixF world;
   gfxGetMatrix(kGfxWorld, &world);
   EXPECT_EQ(world, MatrixF()) << "the 2-D drawing after it starts from the identity";
}
