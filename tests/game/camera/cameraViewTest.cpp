// The camera view functions: the field-of-view tween and its script setters, the camera
// query and camera transform from the view object, the audio listener that follows it, the
// world render's frame-allocator mark and the panorama's headings.
#include "game/view/viewFixture.h"

#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "game/view/gameView.h"
#include "game/view/screenShot.h"
#include "gui/core/guiTSCtrl.h"
#include "platformSDL/platform.h"
#include "platformSDL/video.h"
#include "services/canvasSystem.h"
#include "services/subsystemGuard.h"
#include "support/consoleCall.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

namespace {

using TestSupport::callScript;

constexpr float kPi = std::numbers::pi_v<float>;

// Game time moves on by ms and the view updates its field of view once.
float advanceAndUpdate(std::uint32_t ms)
{
   // The clock has to move before the update, because the tween steps by the time passed since the
   // previous update. Zero milliseconds is a valid argument and is used below for a second update
   // at the same moment.
   Platform::advanceGameTime(ms);
   GameUpdateCameraFov();
   return GameGetCameraFov();
}

} // namespace

TEST_F(ViewTest, FovTweensAtNinetyDegreesPerZoomSpeed)
{
   advanceAndUpdate(10); // the tween counts from the last update
   callScript({"setFov", "45"});
   // The tween covers 90 degrees in 500 ms here, so 125 ms move it 90 * 125 / 500 = 22.5 degrees,
   // from 90 down to 67.5.
   EXPECT_FLOAT_EQ(advanceAndUpdate(125), 67.5f);
   EXPECT_FLOAT_EQ(advanceAndUpdate(125), 45.0f);
   EXPECT_FLOAT_EQ(advanceAndUpdate(125), 45.0f) << "not past the target";
   EXPECT_FLOAT_EQ(Con::getFloatVariable("cameraFov"), 45.0f);

   // Upward the same way; a second update within the same millisecond lands at once.
   callScript({"setFov", "90"});
   // 50 ms are worth 9 degrees, so the view goes from 45 to 54 on its way back up.
   EXPECT_FLOAT_EQ(advanceAndUpdate(50), 54.0f);
   EXPECT_FLOAT_EQ(advanceAndUpdate(0), 90.0f);

   GameSetCameraFovNow(30.0f);
   EXPECT_FLOAT_EQ(GameGetCameraFov(), 30.0f);
   EXPECT_FLOAT_EQ(advanceAndUpdate(1), 30.0f) << "current and target move together";
}

TEST_F(ViewTest, ScriptSettersClampAndDefaultMovesTheTargetOnlyAtRest)
{
   struct Case {
      const char* function;
      const char* value;
      // A pointer to member lets one table check both the target and the default field of view.
      float CameraFovState::*field;
      float expected;
   };
   // The rows run in order on the same state. The "nan" row expects 60 because the row before it
   // left the target there, which shows that a value that is not a number changes nothing. Numbers
   // are clamped to 1 through 179.
   const Case floats[] = {
       {"setFov", "500", &CameraFovState::targetFov, 179.0f},
       {"setFov", "0", &CameraFovState::targetFov, 1.0f},
       {"setFov", "60", &CameraFovState::targetFov, 60.0f},
       {"setFov", "nan", &CameraFovState::targetFov, 60.0f},
       {"setDefaultFov", "-3", &CameraFovState::defaultFov, 1.0f},
       {"setDefaultFov", "400", &CameraFovState::defaultFov, 179.0f},
   };
   for (const Case& c : floats) {
      callScript({c.function, c.value});
      EXPECT_FLOAT_EQ(cameraFovState().*c.field, c.expected) << c.function << "(" << c.value << ")";
   }
   // Zoom speeds are held between 0 and 2000. The loop leaves 750 behind, which is still in force
   // until the speed is set again at the end of the test.
   for (const auto& [value, expected] : std::vector<std::pair<const char*, int>>{{"-5", 0}, {"2500", 2000}, {"750", 750}}) {
      callScript({"setZoomSpeed", value});
      EXPECT_EQ(cameraFovState().zoomSpeedMs, expected) << value;
   }

   // Moving (target 60, current 90): the default changes, the target does not.
   callScript({"setDefaultFov", "70"});
   EXPECT_FLOAT_EQ(cameraFovState().defaultFov, 70.0f);
   EXPECT_FLOAT_EQ(cameraFovState().targetFov, 60.0f);
   // At rest it does.
   GameSetCameraFovNow(60.0f);
   // Current and target are both 60 at this point, which counts as rest, so the new default also
   // becomes the target. The current value stays at 60 until the next update.
   callScript({"setDefaultFov", "75"});
   EXPECT_FLOAT_EQ(cameraFovState().targetFov, 75.0f);

   // Zoom speed 0: the next change is immediate.
   callScript({"setZoomSpeed", "-5"});
   // The -5 was clamped to 0, so a single millisecond covers the 15 degrees from 60 to 75. At the
   // earlier speed of 750 it would have moved only 0.12 degrees.
   EXPECT_FLOAT_EQ(advanceAndUpdate(1), 75.0f);
}

TEST_F(ViewTest, FovGoesToTheViewObjectOrFollowsItsClamp)
{
   TestViewObject* view = viewFrom(Point3F(0, 0, 0));
   // The object accepts 20 through 100 degrees: 80 passes unchanged, while 150 comes back as 100.
   view->minFov = 20.0f;
   view->maxFov = 100.0f;
   GameSetCameraFovNow(80.0f);
   advanceAndUpdate(1);
   EXPECT_FLOAT_EQ(view->fov, 80.0f);

   // The object refuses 150 and clamps: current and target take its value.
   GameSetCameraFovNow(150.0f);
   advanceAndUpdate(1);
   EXPECT_FLOAT_EQ(view->fov, 100.0f);
   EXPECT_FLOAT_EQ(cameraFovState().currentFov, 100.0f);
   EXPECT_FLOAT_EQ(cameraFovState().targetFov, 100.0f);
   EXPECT_FLOAT_EQ(Con::getFloatVariable("cameraFov"), 100.0f);
}

TEST_F(ViewTest, CameraQueryWithoutAndWithAViewObjectAndAShake)
{
   CameraQuery query;
   // An unlikely value serves as a marker: it must survive the failed queries. The transform and
   // velocity of 9, 9, 9 below are set up in the same way.
   query.nearPlane = 7.0f;
   EXPECT_FALSE(GameFillCameraQuery(&query)) << "no connection";
   MatrixF transform = MatrixF::fromTranslation(Point3F(9, 9, 9));
   Point3F velocity(9, 9, 9);
   EXPECT_FALSE(GameGetCameraTransform(&transform, &velocity));

   connectClient();
   EXPECT_FALSE(GameFillCameraQuery(&query)) << "no view object";
   EXPECT_FLOAT_EQ(query.nearPlane, 7.0f) << "left unfilled";

   auto* view = new TestViewObject;
   ASSERT_TRUE(adopt(view));
   mClient->setControlObject(view);
   view->viewable = false;
   EXPECT_FALSE(GameFillCameraQuery(&query)) << "a view object without a camera";
   EXPECT_FALSE(GameGetCameraTransform(&transform, &velocity));
   EXPECT_EQ(transform.getPosition(), Point3F(9, 9, 9));

   view->viewable = true;
   // The pose has both a rotation and a translation, so that multiplying it with the shake gives
   // different results on the left and on the right.
   MatrixF placed(EulerF(0.0f, 0.0f, 0.5f));
   placed.setPosition(Point3F(1, 2, 3));
   view->setWorldTransform(placed);
   view->fov = 60.0f;
   view->velocity = Point3F(0, 4, 0);
   ASSERT_TRUE(GameFillCameraQuery(&query));
   EXPECT_FLOAT_EQ(view->lastDt, 0.032f);
   EXPECT_EQ(query.object, view);
   EXPECT_FLOAT_EQ(query.nearPlane, 0.1f);
   EXPECT_FLOAT_EQ(query.farPlane, 1000.0f);
   EXPECT_FALSE(query.ortho);
   // The object states its field of view in degrees and the query returns radians: 60 * pi / 180 =
   // pi / 3.
   EXPECT_FLOAT_EQ(query.fov, kPi / 3.0f);
   EXPECT_TRUE(query.cameraMatrix.equal(placed));
   ASSERT_TRUE(GameGetCameraTransform(&transform, &velocity));
   EXPECT_TRUE(transform.equal(placed));
   EXPECT_EQ(velocity, Point3F(0, 4, 0));

   // A running shake acts in camera space, on the right.
   auto shake = std::make_unique<CameraShake>();
   shake->duration = 10.0f;
   shake->frequency = Point3F(3, 5, 7);
   shake->amplitudeBase = Point3F(0.4f, 0.3f, 0.2f);
   shake->init();
   // The manager takes ownership here, so shake is empty afterwards and must not be used again.
   CameraFXManager::shared().addFX(std::move(shake));
   CameraFXManager::shared().update(0.05f);
   const MatrixF combined = CameraFXManager::shared().getCombinedTransform();
   // With an identity shake both products below would equal the plain pose, and the order of
   // multiplication could not be told apart.
   ASSERT_FALSE(combined.isIdentity());
   ASSERT_TRUE(GameFillCameraQuery(&query));
   EXPECT_TRUE(query.cameraMatrix.equal(placed * combined));
   EXPECT_FALSE(query.cameraMatrix.equal(combined * placed));
}

TEST_F(ViewTest, AudioListenerFollowsTheViewObject)
{
   startAudio();
   installCameraListener();
   const Point3F at(1, 2, 0);
   ASSERT_TRUE(gFMODEventManager.playEvent(kEvent, &at));
   // No view yet: the listener stays at the origin facing +y, the event sounds to the right.
   auto [l, r] = level();
   // The event lies at x = 1 and y = 2, so a listener at the origin looking along +y has it ahead
   // and to the right.
   EXPECT_LT(l, r);

   viewFrom(at);
   gFMODEventManager.update(); // the listener moves in this pass and is heard from the next
   std::tie(l, r) = level();
   EXPECT_NEAR(l, 16384, 4) << "heard from where the view object stands";
   EXPECT_NEAR(r, 16384, 4);
}

TEST_F(ViewTest, RenderWorldKeepsTheCallersScratchMemory)
{
   GfxGLRecorder gl;
   gl.setStencilBits(8);
   gfxResetDevice();
   FrameAllocator::init();
   // This block stands for memory the caller still holds while the world renders. The mark is read
   // after it, so a render that reset the allocator or failed to give back its own memory would
   // change the mark, and one that wrote over the block would change its value.
   auto* outer = static_cast<std::uint32_t*>(FrameAllocator::alloc(64));
   ASSERT_NE(outer, nullptr);
   *outer = 0xC0FFEEu;
   const std::uint32_t mark = FrameAllocator::getWaterMark();
   const GfxStateBlock before = gfxGetState();

   GameRenderWorld();
   EXPECT_EQ(FrameAllocator::getWaterMark(), mark);
   EXPECT_EQ(*outer, 0xC0FFEEu);
   EXPECT_EQ(gfxGetDevice().stateDepth, 1) << "the render state is popped";
   EXPECT_EQ(gfxGetState().depthFunc, before.depthFunc);
   EXPECT_EQ(gameWorldStencilBit(), 0);
   EXPECT_EQ(gfxGetDevice().nextStencilBit, 1) << "one bit reserved for the frame";
   bool clearedDepthAndStencil = false;
   // 0x100 is OpenGL's depth buffer bit and 0x400 its stencil buffer bit. Both must appear in the
   // same glClear call; further bits, such as colour, are allowed.
   for (const GfxGLCall& c : gl.named("glClear"))
      clearedDepthAndStencil |= c.args.size() == 1 && (std::uint32_t(c.args[0]) & 0x500u) == 0x500u;
   EXPECT_TRUE(clearedDepthAndStencil) << gl.dump();

   // A second frame frees the bits again before it reserves.
   GameRenderWorld();
   // If the first frame's bit were still reserved, the second frame would get bit 1 instead of 0.
   EXPECT_EQ(gameWorldStencilBit(), 0);
   FrameAllocator::destroy();
   gfxResetDevice();
}

namespace {

// A canvas that records the control object's heading (from +y toward +x) each time it renders.
class HeadingCanvas final : public NullCanvasSystem {
public:
   explicit HeadingCanvas(const SceneObject* watched) : mWatched(watched) {}
   bool canvasExists() override { return true; }
   void renderFrame(bool preRenderOnly, bool swap) override
   {
      // Column 1 is the object's own +y axis in world space. Passing x before y to atan2 makes the
      // heading 0 along +y and pi / 2 along +x.
      const Point3F f = mWatched->getTransform().getColumn(1);
      headings.push_back(std::atan2(f.x, f.y));
      // Either flag makes the entry true, so false means a complete frame that was not swapped.
      swaps.push_back(swap || preRenderOnly);
   }
   std::vector<float> headings;
   std::vector<bool> swaps;

private:
   // Not owned: the watched object has to stay alive for as long as frames are rendered.
   const SceneObject* mWatched;
};

} // namespace

TEST_F(ViewTest, PanoramaTurnsTheControlObjectStepByStep)
{
   GfxGLRecorder gl;
   gfxResetDevice();
   Video::setCurrentMode(Resolution{8, 6, 32}, false);
   TestSupport::TempFolder dir("mw_panorama");
   TestViewObject* view = viewFrom(Point3F(3, 0, 1));
   view->fov = 40.0f; // 30-degree steps
   auto canvas = std::make_unique<HeadingCanvas>(view);
   // The reference is taken before the pointer is moved into the guard, since canvas is empty from
   // then on.
   HeadingCanvas& recorded = *canvas;
   SubsystemGuard<CanvasSystem> guard(std::move(canvas));

   EXPECT_EQ(takePanoramaScreenShot((dir / "pan").c_str(), 4), 4);
   const float step = 30.0f * kPi / 180.0f;
   ASSERT_EQ(recorded.headings.size(), 4u);
   for (int i = 0; i < 4; ++i) {
      // The four pictures centre on index 4 / 2 = 2, which gives headings of -60, -30, 0 and 30
      // degrees.
      EXPECT_NEAR(recorded.headings[std::size_t(i)], float(i - 2) * step, 1e-5f) << i;
      EXPECT_FALSE(recorded.swaps[std::size_t(i)]) << "a full frame, read before any swap";
      EXPECT_TRUE(std::filesystem::exists(dir / ("pan-" + std::to_string(i) + ".png"))) << i;
   }
   EXPECT_EQ(gl.count("glReadPixels"), 4u);
   EXPECT_EQ(view->getTransform().getPosition(), Point3F(3, 0, 1));
   const Point3F last = view->getTransform().getColumn(1);
   EXPECT_NEAR(std::atan2(last.x, last.y), step, 1e-5f) << "the object keeps the last step";

   // Odd counts centre on count / 2; a file that cannot be made ends the series.
   recorded.headings.clear();
   // The first series left the object turned by 30 degrees, so it is set back to face +y.
   view->setWorldTransform(MatrixF::fromTranslation(Point3F(3, 0, 1)));
   TestSupport::ConsoleCapture console;
   // The first series wrote pan-0.png as an ordinary file. Using it as a folder makes opening the
   // new picture fail.
   const std::string blocked = dir / "pan-0.png/x";
   EXPECT_EQ(takePanoramaScreenShot(blocked.c_str(), 3), 0);
   // One heading is recorded although nothing was saved: the frame is rendered before the failed
   // file ends the series.
   ASSERT_EQ(recorded.headings.size(), 1u);
   // Integer division puts the centre at 3 / 2 = 1, so the first picture is one step to the left,
   // at -30 degrees.
   EXPECT_NEAR(recorded.headings[0], -step, 1e-5f);
   EXPECT_TRUE(console.contains("Failed to open file '" + blocked + "-0.png'."));

   // Without a scene object to turn nothing happens.
   recorded.headings.clear();
   auto* plain = new NetObject;
   ASSERT_TRUE(adopt(plain));
   mClient->setControlObject(plain);
   // The camera object could be turned, yet the result is still 0: the panorama depends on the
   // control object.
   mClient->assignCameraObject(view);
   EXPECT_EQ(takePanoramaScreenShot((dir / "none").c_str(), 2), 0);
   EXPECT_TRUE(recorded.headings.empty());
   Video::setCurrentMode(Resolution{}, false);
   gfxResetDevice();
}

namespace {

// A view object that is ghosted to the client; server object and ghost move at one velocity.
class GhostedViewObject : public TestViewObject {
   typedef TestViewObject Parent;

public:
   DECLARE_CONOBJECT(GhostedViewObject);
   GhostedViewObject()
   {
      setGhostable(true);
      setScopeAlways(true);
   }
   Point3F getVelocity() const override { return sVelocity; }
   // Being static, the value is shared by the server object and its ghost, so a test can change
   // the ghost's speed without sending an update.
   static inline Point3F sVelocity{0.0f, 0.0f, 0.0f};
};
IMPLEMENT_CO_NETOBJECT_V1(GhostedViewObject);

} // namespace

TEST_F(ViewTest, SpeedOfTheControlGhostAsWholeAndFirstDecimal)
{
   EXPECT_EQ(callScript({"getControlObjectSpeed"}), "0") << "no connection";
   connectClient();
   EXPECT_EQ(callScript({"getControlObjectSpeed"}), "0") << "no control object";
   mServer->activateGhosting();
   auto* server = new GhostedViewObject;
   ASSERT_TRUE(adopt(server));
   // The ghost exists on the client only after the connections have exchanged packets, so the
   // lookup has to come after this.
   pump(4);
   // The server's ghost index for the object is also the key under which the client finds its
   // copy.
   auto* ghost = dynamic_cast<GhostedViewObject*>(mClient->getGhostObject(mServer->findGhostIndex(server)));
   ASSERT_NE(ghost, nullptr);

   mClient->setControlObject(server);
   GhostedViewObject::sVelocity = Point3F(3.27f, 0.0f, 0.0f);
   EXPECT_EQ(callScript({"getControlObjectSpeed"}), "0") << "a server object";

   mClient->setControlObject(ghost);
   // The first decimal is cut off, not rounded: 3.27 reads 3.2 and 12.99 reads 12.9. The speed is
   // the length of the whole vector, so 3 and 4 give 5.0. A slow ghost reads "0.0", unlike the
   // bare "0" returned when there is no control ghost.
   const std::pair<Point3F, const char*> cases[] = {
       {{3.27f, 0.0f, 0.0f}, "3.2"}, {{0.0f, 3.0f, 4.0f}, "5.0"}, {{0.05f, 0.0f, 0.0f}, "0.0"}, {{0.0f, 0.0f, -12.99f}, "12.9"}};
   for (const auto& [velocity, text] : cases) {
      GhostedViewObject::sVelocity = velocity;
      EXPECT_EQ(callScript({"getControlObjectSpeed"}), text);
   }
   GhostedViewObject::sVelocity = Point3F(0.0f, 0.0f, 0.0f);
   EXPECT_EQ(callScript({"getControlObjectAltitude"}), "0");
}
