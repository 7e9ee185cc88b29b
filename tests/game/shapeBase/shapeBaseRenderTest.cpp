// Drawing shape objects: what one shape with two images queues with and without the
// translucent passes, what each queued image draws, the state billboard and the planar
// shadow's rules.
#include "shapeBaseFixture.h"

#include "game/recordingQueue.h"

#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/planarShadowShader.h"
#include "dgl/shader/shader.h"
#include "game/view/gameView.h"
#include "game/shapeBase/shapeBasePlanarShadow.h"
#include "sim/sceneGraphSeam.h"

#include <tuple>

using namespace ShapeBaseFixtures;

namespace {

// Records each drawing step; billboards also reach the device through the shared default.
class RecordingDrawing : public ShapeBaseDrawing {
public:
   void selectLights(const ShapeBase&) override { log.push_back("lights"); }
   // Logs the pass and whose instance it is. A shadow entry is added only while a
   // PlanarShadowShader is on top of the shader stack, and the world matrix has to be read here,
   // during the draw, because the caller pops it afterwards.
   void drawInstance(const ShapeBaseInstance& instance, const MatrixF& transform, const Point3F&, Pass pass) override
   {
      log.push_back(std::string(pass == OpaqueParts ? "opaque " : pass == ShadowParts ? "shadow " : "translucent ") +
                    name(instance));
      if (const auto* shader = dynamic_cast<const PlanarShadowShader*>(ShaderStack::top())) {
         MatrixF world;
         gfxGetMatrix(kGfxWorld, &world);
         shadows.push_back({world * transform, transform, shader->getDarkness(), shader->getStencilBit()});
      }
   }
   void drawMotionTrails(const ShapeBaseInstance& instance, const MatrixF&, const Point3F&, float) override
   {
      log.push_back("trails " + name(instance));
   }
   void drawNodeAxes(const ShapeBaseInstance& instance, const MatrixF&, const Point3F&) override
   {
      log.push_back("axes " + name(instance));
   }
   // Unlike the other overrides, this one forwards to the base class, so a billboard is the one
   // step that leaves both a log entry and device calls.
   void drawBillboard(const Billboard& billboard) override
   {
      log.push_back("billboard");
      last = billboard;
      ShapeBaseDrawing::drawBillboard(billboard);
   }
   // Instances are told apart by address alone. Both mounted images come out as "image", so tests
   // rely on the order of the log to know which slot was drawn.
   std::string name(const ShapeBaseInstance& instance) const
   {
      return &instance == owner ? "owner" : "image";
   }

   // An instance drawn with the shadow shader on the shader stack.
   struct ShadowDraw {
      MatrixF drawMatrix; // the world stack's top times the instance's transform
      MatrixF transform;
      float darkness;
      std::int32_t stencilBit;
   };

   // Has to be set before anything is drawn; while it is null, every instance is named "image".
   const ShapeBaseInstance* owner = nullptr;
   std::vector<std::string> log;
   std::vector<ShadowDraw> shadows;
   Billboard last;
};

class ShapeDrawing : public ShapeBaseTest {
protected:
   // The recorder is created before the device and resource resets, and the crate is made and its
   // images mounted only once the device, resources and frame allocator are ready.
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      mGL = std::make_unique<GfxGLRecorder>();
      Shader::setActive(nullptr, 0);
      gfxResetDevice();
      gfxResetResources();
      FrameAllocator::init();
      // The crate itself serves as the image's shape; slot 2 shows a muzzle flash.
      run("datablock ShapeBaseImageData(Lamp) { shapeFile = \"art/test/crate.dts\"; stateName[0] = \"On\"; };"
          "datablock ShapeBaseImageData(Flash) { shapeFile = \"art/test/crate.dts\"; stateName[0] = \"Bang\";"
          " stateBillboardTexture[0] = \"art/test/flash\"; stateBillboardScale[0] = 2;"
          " stateBillboardColor[0] = \"255 128 0 200\"; };");
      mBox = make("Crate", "Box");
      run("Box.mountImage(Lamp, 0); Box.mountImage(Flash, 2);");
      mDrawing.owner = mBox->getShapeInstance();
      // The drawing is installed as a plain pointer to a member of this fixture, so TearDown has
      // to uninstall it before the fixture is destroyed.
      ShapeBaseDrawing::install(&mDrawing);
      // This flag is static and outlives a test, so it is set on both entry and exit; a test that
      // stops between its two toggles cannot change what the next one queues.
      ShapeBase::sRenderTranslucents = true;
   }
   // Undoes SetUp roughly in reverse: the drawing is detached first, and the recorder goes only
   // after the resource and device resets, which may still issue calls.
   void TearDown() override
   {
      ShapeBaseDrawing::install(nullptr);
      ShapeBase::sRenderTranslucents = true;
      FrameAllocator::destroy();
      gfxResetResources();
      gfxResetDevice();
      mGL.reset();
      ShapeBaseTest::TearDown();
   }
   // "part translucency" of each queued image.
   static std::vector<std::string> describe(const std::vector<SceneRenderImage>& images)
   {
      std::vector<std::string> out;
      for (const SceneRenderImage& image : images)
         out.push_back(std::to_string(image.part) + (image.isTranslucent ? " translucent" : " opaque"));
      return out;
   }

   std::unique_ptr<GfxGLRecorder> mGL;
   RecordingDrawing mDrawing;
   ShapeBase* mBox = nullptr;
};

// Follows one shape from queueing to drawing. Part numbers are the image slots 0 and 2, with -1
// for the shape itself, and each part is queued as an opaque entry followed by its translucent
// twin.
TEST_F(ShapeDrawing, OneShapeWithTwoImagesQueuesAndDrawsWithAndWithoutTranslucents)
{
   RecordingQueue queue;
   mBox->prepRenderImage(queue, queue.key);
   const std::vector<std::string> withTwins = {"0 opaque",  "0 translucent",  "2 opaque",
                                               "2 translucent", "-1 opaque", "-1 translucent"};
   EXPECT_EQ(describe(queue.images), withTwins);
   for (const SceneRenderImage& image : queue.images)
      EXPECT_EQ(image.hasRefPoint, image.isTranslucent) << "twins sort by their distance from the viewer";
   // The same key stands for the same scene state, so this second call adds nothing and the queue
   // stays at six. Later queues in these tests take a new key, since a repeated one would leave
   // them empty.
   mBox->prepRenderImage(queue, queue.key);
   EXPECT_EQ(queue.images.size(), 6u) << "once per scene state";

   mGL->clear();
   for (const SceneRenderImage& image : queue.images)
      mBox->renderObject(image);
   // Two log entries per queued image, lights being selected again before each draw. The extras
   // hang on the translucent twins: slot 2 adds its billboard, since Lamp in slot 0 has none, and
   // the shape itself adds its motion trails.
   const std::vector<std::string> drawn = {
       "lights", "opaque image",      "lights",    "translucent image",
       "lights", "opaque image",      "lights",    "translucent image", "billboard",
       "lights", "opaque owner",      "lights",    "translucent owner", "trails owner",
   };
   EXPECT_EQ(mDrawing.log, drawn);
   // Only drawBillboard passes through the recording override to the device, so the single draw
   // call must be the flash quad.
   EXPECT_EQ(mGL->count("glDrawArrays"), 1u) << "the flash quad reaches the device\n" << mGL->dump();

   // The flag starts out true, so this call turns the translucent twins off and the second call
   // further down turns them back on. With them off, the queue shrinks from six entries to three.
   EXPECT_EQ(eval("toggleTranslucents(1, 2, 3);"), "") << "any arguments, no answer";
   RecordingQueue opaqueOnly;
   opaqueOnly.key = 2;
   mBox->prepRenderImage(opaqueOnly, opaqueOnly.key);
   EXPECT_EQ(describe(opaqueOnly.images), (std::vector<std::string>{"0 opaque", "2 opaque", "-1 opaque"}));
   run("toggleTranslucents();");
   EXPECT_TRUE(ShapeBase::sRenderTranslucents);
}

TEST_F(ShapeDrawing, HiddenUnseenAndSkeletonShapesQueueLess)
{
   RecordingQueue unseen;
   unseen.visible = false;
   mBox->prepRenderImage(unseen, unseen.key);
   EXPECT_TRUE(unseen.images.empty());

   // In skeleton mode the mounted images are left out and the shape queues one opaque entry.
   // Drawing it logs only the node axes, without selecting lights first.
   mBox->toggleRenderSkeleton();
   RecordingQueue skeleton;
   skeleton.key = 3;
   mBox->prepRenderImage(skeleton, skeleton.key);
   EXPECT_EQ(describe(skeleton.images), std::vector<std::string>{"-1 opaque"});
   mBox->renderObject(skeleton.images[0]);
   EXPECT_EQ(mDrawing.log, std::vector<std::string>{"axes owner"});
}

TEST_F(ShapeDrawing, TheStateBillboardFacesTheViewer)
{
   // The crate's mount0 is 1 to the right; the image has no MountFX, so the quad sits there.
   ShapeBaseDrawing::Billboard quad;
   ASSERT_TRUE(mBox->computeStateBillboard(2, Point3F(1, -10, 0), &quad));
   EXPECT_FALSE(mBox->computeStateBillboard(0, Point3F(1, -10, 0), &quad)) << "Lamp's state has no billboard";
   // Computed again after the refused call for slot 0, so the checks below look at slot 2's quad
   // whatever that call did to the output.
   ASSERT_TRUE(mBox->computeStateBillboard(2, Point3F(1, -10, 0), &quad));
   // Corners 0 and 2 are diagonally opposite, so their midpoint is the centre of the quad.
   const Point3F centre = (quad.corners[0] + quad.corners[2]) * 0.5f;
   EXPECT_NEAR((centre - Point3F(1, 0, 0)).len(), 0.0f, 1e-5f);
   // Scale 2: a quad 2 wide and 2 high across the line of sight.
   EXPECT_NEAR((quad.corners[1] - quad.corners[0]).len(), 2.0f, 1e-5f);
   EXPECT_NEAR((quad.corners[3] - quad.corners[0]).len(), 2.0f, 1e-5f);
   // The viewer at (1, -10, 0) looks at the centre (1, 0, 0) straight along y, so an edge that
   // faces the viewer has no y component.
   EXPECT_NEAR(mDot(quad.corners[1] - quad.corners[0], Point3F(0, 1, 0)), 0.0f, 1e-5f);
   EXPECT_EQ(quad.colour.green, 128);
   EXPECT_EQ(quad.colour.alpha, 200);

   run("Flash.stateBillboardOffsetToCamera[0] = 1;");
   ShapeBaseImageData* flash = nullptr;
   Sim::findObject("Flash", flash);
   // The new offset was written to the datablock's script field; buildStates must run again before
   // the state that computeStateBillboard reads picks it up.
   flash->buildStates();
   ASSERT_TRUE(mBox->computeStateBillboard(2, Point3F(1, -10, 0), &quad));
   // An offset of 1 moves the centre one unit from (1, 0, 0) toward the viewer at y = -10, which
   // gives y = -1.
   EXPECT_NEAR(((quad.corners[0] + quad.corners[2]) * 0.5f).y, -1.0f, 1e-5f) << "pulled toward the camera";
}

TEST_F(ShapeDrawing, PlanarShadowRules)
{
   // {distance from the viewer, darkness}
   const std::tuple<float, float> distances[] = {
       {0.0f, 0.5f}, {17.0f, 0.5f}, {18.5f, 0.25f}, {19.9f, 0.0166667f}, {19.95f, 0.0f}, {20.0f, 0.0f}, {35.0f, 0.0f},
   };
   // Darkness holds at 0.5 up to 17 units and then falls linearly to 0 at 20. At 18.5 that is 0.5
   // * 1.5 / 3 = 0.25, and at 19.9 it is 0.5 * 0.1 / 3 = 0.0167. At 19.95 the line would still
   // give 0.0083, but a value that faint is cut to 0.
   for (const auto& [distance, darkness] : distances)
      EXPECT_NEAR(PlanarShadowRules::darkness(distance), darkness, 1e-4f) << distance;

   struct Case {
      const char* name;
      std::uint32_t type;
      ColorF colour;
      Point3F object;
      bool casts;
   };
   // The two dim lights differ only in green, 0.05 against 0.06, which pins the brightness limit
   // between them. The ambient light is refused at full brightness, so its type alone rules it
   // out.
   const Case cases[] = {
       {"bright point", LightRecord::Point, ColorF(1, 1, 1, 1), Point3F(0, 0, 0), true},
       {"just too dim", LightRecord::Point, ColorF(0.2f, 0.05f, 0, 1), Point3F(0, 0, 0), false},
       {"just bright enough", LightRecord::Point, ColorF(0.2f, 0.06f, 0, 1), Point3F(0, 0, 0), true},
       {"ambient", LightRecord::Ambient, ColorF(1, 1, 1, 1), Point3F(0, 0, 0), false},
       {"directional", LightRecord::Vector, ColorF(1, 1, 1, 1), Point3F(0, 0, 0), true},
       {"under the spot", LightRecord::Spot, ColorF(1, 1, 1, 1), Point3F(0, 0, 0), true},
       {"outside the spot's cone", LightRecord::Spot, ColorF(1, 1, 1, 1), Point3F(10, 0, 0), false},
   };
   for (const Case& c : cases) {
      LightRecord light;
      light.type = c.type;
      light.color = c.colour;
      light.position = Point3F(0, 0, 10);
      light.basis[1] = Point3F(0, 0, -1); // shining down
      // The spot hangs at height 10 and points straight down. The origin lies on its axis, while
      // (10, 0, 0) is 45 degrees off it and so outside a 30 degree cone.
      light.spotAngle = 30.0f;
      EXPECT_EQ(PlanarShadowRules::castsShadow(light, c.object), c.casts) << c.name;
   }
   LightRecord sun;
   sun.type = LightRecord::Vector;
   sun.basis[1] = Point3F(0, 0.6f, -0.8f);
   // A directional light has no position of its own, so one is made up 1000 units back against its
   // direction: (0, 0.6, -0.8) times -1000 is (0, -600, 800).
   const Point3F at = PlanarShadowRules::shadowLightPosition(sun);
   EXPECT_NEAR((at - Point3F(0, -600, 800)).len(), 0.0f, 1e-3f);
}

// The shape stands at the origin, so the viewer's offset along y is the distance: 25 is beyond the
// 20 unit limit and draws nothing, while 18.5 falls in the fading range.
TEST_F(ShapeDrawing, APlanarShadowDrawsTheShapeAndItsImagesOnlyNearTheViewer)
{
   LightRecord light;
   light.position = Point3F(0, 0, 10);
   mBox->renderPlanarShadow(light, Point3F(0, -25, 0));
   EXPECT_TRUE(mDrawing.log.empty()) << "25 units away: no shadow";
   mGL->clear();
   mBox->renderPlanarShadow(light, Point3F(0, -18.5f, 0));
   // The shape comes first and its two images follow. A shadow pass selects no lights and draws
   // neither the billboard nor the trails.
   EXPECT_EQ(mDrawing.log, (std::vector<std::string>{"shadow owner", "shadow image", "shadow image"}));
   ASSERT_EQ(mDrawing.shadows.size(), 3u) << "each through the shadow shader on the shader stack";
   for (const RecordingDrawing::ShadowDraw& draw : mDrawing.shadows) {
      // All three draws share the darkness of the shape's own distance, 0.25 at 18.5 units, rather
      // than one worked out per image.
      EXPECT_NEAR(draw.darkness, 0.25f, 1e-5f);
      EXPECT_EQ(draw.stencilBit, gameWorldStencilBit());
   }
   EXPECT_EQ(ShaderStack::top(), nullptr) << "popped again";
   // A depth of 1 is the bare stack with just its base matrix.
   EXPECT_EQ(gfxGetDevice().matrices[kGfxWorld].depth, 1) << "every push has its pop";
}

TEST_F(ShapeDrawing, AMovedAndTurnedShapesShadowFallsOnTheGroundUnderItAwayFromTheLight)
{
   // Standing on the ground at height 2, turned a quarter about z; a light 10 units up and
   // 3 to the side.
   MatrixF at = MatrixF::fromAxisAngle(Point3F(0, 0, 1), 1.5707964f);
   // The turn and the offset are there to catch a shadow matrix multiplied in the wrong order,
   // which an unmoved shape at the origin would not reveal.
   at.setPosition(Point3F(5, 3, 2));
   mBox->setWorldTransform(at);
   ASSERT_NEAR((mBox->getRenderTransform().getPosition() - Point3F(5, 3, 2)).len(), 0.0f, 1e-5f);
   LightRecord light;
   light.position = Point3F(8, 3, 12);
   // The viewer is 8 units from the shape, well inside the range where the shadow is drawn.
   mBox->renderPlanarShadow(light, Point3F(5, -5, 2));
   ASSERT_FALSE(mDrawing.shadows.empty());
   // The shape's own draw is recorded before those of its images, so the front entry belongs to
   // it.
   const RecordingDrawing::ShadowDraw& owner = mDrawing.shadows.front();

   // Points of the shape in its own space: each lands where the ray from the light through its
   // world position meets the plane z = 2.
   for (const Point3F& local : {Point3F(0, 0, 0), Point3F(1, 0, 1), Point3F(-1, 3, 2), Point3F(0.5f, -2, 0.5f)}) {
      Point3F world;
      owner.transform.mulP(local, &world);
      // The share of the ray at which it meets z = 2, with the light at z = 12. A turn about z
      // leaves heights alone, so local (0, 0, 0) sits at world z 2 and t = 10 / 10 = 1: it is its
      // own shadow. Local (1, 0, 1) sits at z 3, so t = 10 / 9 and the point lands farther out,
      // away from the light.
      const float t = (light.position.z - 2.0f) / (light.position.z - world.z);
      const Point3F expected = light.position + (world - light.position) * t;
      Point4F drawn(local.x, local.y, local.z, 1.0f);
      owner.drawMatrix.mul(drawn);
      // Projecting from a point light is a perspective transform, so the result has to be divided
      // by w before it can be compared; w near zero would mean the point has no finite landing
      // place.
      ASSERT_GT(std::abs(drawn.w), 1e-6f);
      const Point3F landed(drawn.x / drawn.w, drawn.y / drawn.w, drawn.z / drawn.w);
      EXPECT_NEAR((landed - expected).len(), 0.0f, 1e-3f)
          << local.x << " " << local.y << " " << local.z << " landed at " << landed.x << " " << landed.y << " "
          << landed.z << ", not " << expected.x << " " << expected.y << " " << expected.z;
   }
}

} // namespace

namespace {

TEST_F(ShapeDrawing, TheSharedDrawingReachesTheDeviceThroughTheShapeInstances)
{
   // Takes out the recording drawing that SetUp installed, so the default drawing runs for every
   // step and mDrawing's log stays empty here.
   ShapeBaseDrawing::install(nullptr);
   RecordingQueue queue;
   mBox->prepRenderImage(queue, queue.key);
   ASSERT_EQ(queue.images.size(), 6u);
   mGL->clear();
   for (const SceneRenderImage& image : queue.images)
      mBox->renderObject(image);
   // The test shapes have no meshes: only the flash quad is drawn; the world matrix is
   // pushed and popped around each of the six instance draws.
   EXPECT_EQ(mGL->count("glDrawArrays"), 1u) << mGL->dump();
   // The recording override never touched the world matrix, so it is this test that checks the
   // default drawInstance leaves the stack balanced.
   EXPECT_EQ(gfxGetDevice().matrices[kGfxWorld].depth, 1) << "every push has its pop";

   mBox->toggleRenderSkeleton();
   RecordingQueue skeleton;
   skeleton.key = 5;
   mBox->prepRenderImage(skeleton, skeleton.key);
   // Cleared after queueing, so the call count below covers only the skeleton draw.
   mGL->clear();
   mBox->renderObject(skeleton.images.at(0));
   EXPECT_GT(mGL->callCount(), 0u) << "the node axes are drawn";
}

} // namespace
