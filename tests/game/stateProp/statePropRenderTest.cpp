// Drawing state props on the GL recorder: which images a prop queues (once per traversal,
// translucent ones only while translucents are on), what an image draws, the planar shadow
// under a prop mounted on a shape object, the collision view and the forced toon outlines of
// the ghost's own shaders.
#include "propShapes.h"
#include "statePropFixture.h"

#include "../../physics/physicsFixture.h"
#include "../recordingQueue.h"

#include "core/resourcePath.h"
#include "dgl/shader/arbProgramToonShader.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/shader.h"
#include "game/shapeBase/shapeBase.h"
#include "game/stateProp/statePropInstance.h"
#include "game/stateProp/statePropMountOwner.h"
#include "sceneGraph/sceneState.h"

#include <cmath>

using namespace propstest;

namespace {

// One advance of this length is enough to fire the billboard event, which is due at 0 ms.
constexpr float kFrame = 0.032f;
constexpr const char* kSolidShape = "art/test/propsolid.dts";
constexpr const char* kGlassShape = "art/test/propglass.dts";

class Owner : public SimObject, public StatePropMountOwner {
public:
   SimObject* getMountOwnerObject() override { return this; }
   // Ignores the node and puts the mount one unit above the owner, so a mounted prop can be told
   // from one drawn at the owner's own position.
   void getPropMountTransform(std::int32_t, MatrixF* out) const override
   {
      *out = MatrixF::fromTranslation(position + Point3F(0, 0, 1));
   }
   Point3F getPropMountOwnerScale() const override { return Point3F(1, 1, 1); }
   Point3F getPropMountOwnerRenderPosition() const override { return position; }
   std::uint32_t getPropMountOwnerCategory() const override { return category; }
   void removeMountedProp(StatePropInstance*) override {}

   Point3F position{0, 0, 0};
   // Starts as a shape object's category, which a planar shadow requires. A test sets it to 0 to
   // have the shadow refused.
   std::uint32_t category = ShapeBase::kShapeBaseTypeBit;
};

class PropDrawing : public PropTest {
protected:
   // The shapes must be installed before prop() preloads one of them. The flag is a static shared
   // by all tests, so it is set here and not assumed.
   void SetUp() override
   {
      PropTest::SetUp();
      installPropShape(kSolidShape, false);
      installPropShape(kGlassShape, true);
      ShapeBase::sRenderTranslucents = true;
   }
   // Puts back the static switches that the tests change. The collision view can only be toggled,
   // so it is asked first, or a test that left it off would have it turned on here. The debug
   // device is a local of its test and must not stay registered.
   void TearDown() override
   {
      ShapeBase::sRenderTranslucents = true;
      if (Physics::isCollisionRenderEnabled())
         Physics::toggleCollisionRender();
      Physics::setDebugDevice(nullptr);
      TSShapeInstance::smDrawOpaqueOnly = false;
      TSShapeInstance::smDrawTranslucentOnly = false;
      ARBProgramToonShader::setInitialised(false);
      PropTest::TearDown();
   }
   // A prop of the shape (none for null) with a state "on" whose billboard fires at 0 ms
   // when billboard is set.
   StateProp* prop(const char* shape, bool billboard = false)
   {
      auto* on = new StatePropState;
      on->name = StringTable::insert("on");
      EXPECT_TRUE(on->assignDataBlockId());
      EXPECT_TRUE(adopt(on));
      auto* p = new StateProp;
      if (shape)
         p->shapeName = StringTable::insert(shape);
      p->states[0] = on;
      // The event has to be in its slot before preload runs. It sits in slot 3 with the slots
      // before it empty, and its stateName ties it to the state "on".
      if (billboard) {
         auto* quadEvent = event<StatePropBillboardQuadEvent>();
         quadEvent->stateName = on->name;
         quadEvent->overrideColor = true;
         quadEvent->color = ColorI(255, 0, 0, 255);
         p->events[3] = quadEvent;
      }
      EXPECT_TRUE(p->assignDataBlockId());
      EXPECT_TRUE(adopt(p));
      char error[256] = {};
      EXPECT_TRUE(p->preload(true, error)) << error;
      return p;
   }
   // Setting the state does not fire its events; that takes an advanceTime call, which is left to
   // the tests because one of them checks the time before it.
   StatePropInstance* instance(StateProp* p, const Point3F& at = Point3F(0, 0, 0))
   {
      auto* inst = new StatePropInstance;
      inst->setProp(p);
      inst->setWorldTransform(MatrixF::fromTranslation(at));
      EXPECT_TRUE(adopt(inst));
      inst->setStateName("on");
      return inst;
   }
   static std::vector<std::string> describe(const std::vector<SceneRenderImage>& images)
   {
      std::vector<std::string> out;
      // The shadow flag is looked at first, as a shadow is sorted among the translucent images and
      // should still be reported as a shadow.
      for (const SceneRenderImage& image : images)
         out.push_back(image.isShadow ? "shadow" : image.isTranslucent ? "translucent" : "opaque");
      return out;
   }
   // Adds up both indexed GL calls, so it does not matter which of them a shape is drawn with.
   // Billboards and skeleton lines go through glDrawArrays and are counted apart from this.
   std::size_t draws() const { return mGL->count("glDrawElements") + mGL->count("glDrawRangeElements"); }
};

using Images = std::vector<std::string>;

TEST_F(PropDrawing, TheImagesQueuedFollowWhatIsToBeDrawn)
{
   struct Case {
      const char* name;
      const char* shape;
      bool billboard;
      bool translucents;
      Images images;
   };
   // The last two rows show that turning translucents off removes billboards as well as
   // translucent parts; a prop that has nothing else then queues no image at all.
   const Case cases[] = {
       {"opaque parts only", kSolidShape, false, true, {"opaque"}},
       {"opaque and translucent parts", kGlassShape, false, true, {"opaque", "translucent"}},
       {"a fired billboard without a shape", nullptr, true, true, {"translucent"}},
       {"translucents off", kGlassShape, true, false, {"opaque"}},
       {"a billboard with translucents off", nullptr, true, false, {}},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ShapeBase::sRenderTranslucents = c.translucents;
      StatePropInstance* inst = instance(prop(c.shape, c.billboard));
      // Fires the billboard where there is one. Without this the rows that expect a translucent
      // image from a billboard alone would queue nothing.
      inst->advanceTime(kFrame);
      RecordingQueue queue;
      inst->prepRenderImage(queue, queue.key);
      EXPECT_EQ(describe(queue.images), c.images);
      for (const SceneRenderImage& image : queue.images)
         if (image.isTranslucent) {
            EXPECT_EQ(image.sortKind, SceneRenderImage::Translucent);
            EXPECT_TRUE(image.hasRefPoint);
            // Translucent images are sorted by a point, and the middle of the world box serves as
            // that point.
            EXPECT_EQ(image.refPoint, inst->getWorldBox().getCenter());
         }
      const std::size_t queued = queue.images.size();
      // The same key stands for the same traversal, so the second call must leave the queue as it
      // is.
      inst->prepRenderImage(queue, queue.key);
      EXPECT_EQ(queue.images.size(), queued) << "once per traversal";
      RecordingQueue next;
      // A new key starts a new traversal. With the old one the queue would stay empty even for a
      // visible prop, and the check for hiding would prove nothing.
      next.key = 2;
      inst->applyHidden(true);
      inst->prepRenderImage(next, next.key);
      EXPECT_TRUE(next.images.empty()) << "hidden";
      inst->deleteObject();
   }
}

TEST_F(PropDrawing, EachImageDrawsItsPartAndNothingElse)
{
   connect();
   StatePropInstance* server = instance(prop(kGlassShape, true));
   // Gives the ghost time to arrive; the pointer is checked below before it is used.
   pump(4);
   auto* ghost = ghostOf<StatePropInstance>(server);
   ASSERT_NE(ghost, nullptr);
   // The ghost runs its own events, so it has to be advanced itself for its billboard to fire.
   ghost->advanceTime(kFrame);

   SceneStateDesc desc;
   desc.cameraPosition = Point3F(0, -5, 0.5f);
   SceneState state(nullptr, desc);
   ghost->prepRenderImage(state, state.getStateKey());
   // An ASSERT, because the rest of the test picks images by index: 0 is the opaque one and 1 the
   // translucent one.
   ASSERT_EQ(describe(state.images()), (Images{"opaque", "translucent"}));

   // The recorder is emptied before each drawing, so the counts belong to that one call.
   mGL->clear();
   ghost->renderObject(state.images()[0]);
   EXPECT_EQ(draws(), 1u) << "the opaque quad";
   EXPECT_EQ(mGL->count("glDrawArrays"), 0u) << "no billboard in the opaque pass";
   // The switch is a static shared by all shapes. If it stayed on, the next shape drawn would lose
   // its translucent parts.
   EXPECT_FALSE(TSShapeInstance::smDrawOpaqueOnly) << "switches reset";

   mGL->clear();
   ghost->renderObject(state.images()[1]);
   EXPECT_EQ(draws(), 1u) << "the translucent quad";
   EXPECT_EQ(mGL->count("glDrawArrays"), 1u) << "the billboard";
   EXPECT_FALSE(TSShapeInstance::smDrawTranslucentOnly);

   // Toggled on the server and pumped, since the ghost, which does the drawing, learns of it over
   // the connection.
   server->toggleJointDisplay();
   pump(2);
   ASSERT_TRUE(ghost->isJointDisplay());
   mGL->clear();
   ghost->renderObject(state.images()[0]);
   EXPECT_EQ(draws(), 1u);
   const std::vector<GfxGLCall> lines = mGL->named("glDrawArrays");
   ASSERT_EQ(lines.size(), 1u) << "the skeleton drawn after the shape";
   // The first argument is the primitive mode, and 1 is GL_LINES.
   EXPECT_EQ(lines[0].args[0], 1.0) << "as lines";

   // The collision view draws the server's physics instead, and only for the opaque image.
   RecordingDebugDevice debug;
   Physics::setDebugDevice(&debug);
   Physics::toggleCollisionRender();
   mGL->clear();
   // The translucent image comes first, while the device's list is still empty; in the other order
   // the calls of the opaque image would hide a wrong one. The recorder is not cleared in between,
   // so the draw count of 0 below covers both images.
   ghost->renderObject(state.images()[1]);
   EXPECT_TRUE(debug.calls.empty());
   ghost->renderObject(state.images()[0]);
   EXPECT_EQ(draws(), 0u);
   EXPECT_FALSE(debug.calls.empty()) << "the server's base geometry";
}

TEST_F(PropDrawing, OrientOnVelocityTurnsTheDrawMatrixAlongTheBody)
{
   StateProp* p = prop(nullptr);
   // The prop has no shape, but it needs a rigid body to have a velocity at all.
   p->hasRigidBody = true;
   p->orientOnVelocity = true;
   StatePropInstance* inst = instance(p, Point3F(1, 2, 3));
   // A zero velocity has no direction, so the matrix must fall back to the plain transform.
   EXPECT_EQ(inst->getDrawMatrix(), MatrixF::fromTranslation(Point3F(1, 2, 3))) << "standing still";
   // Straight down is the awkward direction: it is parallel to the world's z axis, and a cross
   // product of the two is zero. Column 1 is the forward axis, and the speed of 4 must not show in
   // its length.
   inst->setLinearVelocity(Point3F(0, 0, -4));
   const MatrixF draw = inst->getDrawMatrix();
   const Point3F forward = draw.getColumn(1);
   EXPECT_NEAR(forward.z, -1.0f, 1e-5f);
   EXPECT_EQ(draw.getPosition(), Point3F(1, 2, 3));
   // The flag is read from the shared data on each call, so clearing it changes the result at
   // once. The object's own transform was never turned.
   p->orientOnVelocity = false;
   EXPECT_EQ(inst->getDrawMatrix(), inst->getTransform());
}

TEST_F(PropDrawing, AFiredBillboardOfAPropWithoutShapeDrawsItsQuad)
{
   StatePropInstance* inst = instance(prop(nullptr, true));
   // Uses a queue of its own, so the empty result before firing does not mix with the images
   // collected afterwards.
   RecordingQueue unfired;
   inst->prepRenderImage(unfired, unfired.key);
   EXPECT_TRUE(unfired.images.empty()) << "not fired yet";
   inst->advanceTime(kFrame);
   SceneStateDesc desc;
   desc.cameraPosition = Point3F(0, -5, 0);
   SceneState state(nullptr, desc);
   inst->prepRenderImage(state, state.getStateKey());
   ASSERT_EQ(describe(state.images()), (Images{"translucent"}));
   mGL->clear();
   inst->renderObject(state.images()[0]);
   // Mode 7 is GL_QUADS, starting at vertex 0 with 4 vertices. Comparing the whole list also rules
   // out a second call.
   EXPECT_EQ(mGL->named("glDrawArrays"), (std::vector<GfxGLCall>{{"glDrawArrays", {7, 0, 4}}})) << "one quad";
   EXPECT_EQ(draws(), 0u) << "no shape to draw";
}

TEST_F(PropDrawing, AMountedPropCastsAPlanarShadowThatFadesWithDistance)
{
   connect();
   StatePropInstance* server = instance(prop(kSolidShape));
   pump(4);
   auto* ghost = ghostOf<StatePropInstance>(server);
   ASSERT_NE(ghost, nullptr);
   LightRecord sun;
   sun.type = LightRecord::Point;
   sun.position = Point3F(0, 0, 50);
   sun.color = ColorF(1, 1, 1, 1);

   // One queue serves all three tries. It must stay empty through the first two, so the single
   // image found at the end comes from the third.
   RecordingQueue queue;
   ghost->prepSpecialRenderImage(queue, &sun);
   EXPECT_TRUE(queue.images.empty()) << "not mounted";
   auto* owner = new Owner;
   ASSERT_TRUE(adopt(owner));
   // Mounting is done on the server, while the ghost is the one asked for the shadow.
   server->mountTo(owner, 0);
   owner->category = 0;
   ghost->prepSpecialRenderImage(queue, &sun);
   EXPECT_TRUE(queue.images.empty()) << "the owner is no shape object";
   owner->category = ShapeBase::kShapeBaseTypeBit;
   ghost->prepSpecialRenderImage(queue, &sun);
   ASSERT_EQ(describe(queue.images), (Images{"shadow"}));
   EXPECT_EQ(queue.images[0].light, &sun);
   EXPECT_EQ(queue.images[0].sortKind, SceneRenderImage::Translucent);

   LightRecord away = sun;
   away.type = LightRecord::Spot;
   away.spotAngle = 30.0f;
   // The light hangs at z = 50 and the mounted prop is at z = 1, so a cone pointing up misses it
   // and one pointing down hits it.
   away.basis[1] = Point3F(0, 0, 1); // shining up, away from the prop below it
   LightRecord towards = away;
   towards.basis[1] = Point3F(0, 0, -1);
   struct Case {
      const LightRecord* light;
      float distance;
      float darkness;
   };
   // Near the viewer the darkness is 0.5. At 18.5 it has faded to half of that, at 20 it is zero,
   // and further out it stays zero instead of turning negative. The spot lights are tried at 10,
   // where distance takes nothing away, so the difference is due to their direction.
   const Case cases[] = {{&sun, 10.0f, 0.5f},     {&sun, 18.5f, 0.25f},   {&sun, 20.0f, 0.0f},
                         {&sun, 25.0f, 0.0f},     {&away, 10.0f, 0.0f},   {&towards, 10.0f, 0.5f}};
   for (const Case& c : cases) {
      SCOPED_TRACE(c.distance);
      const Point3F viewer = ghost->getRenderPosition() + Point3F(c.distance, 0, 0);
      EXPECT_NEAR(ghost->planarShadowDarkness(*c.light, viewer), c.darkness, 1e-5f);
   }

   // Drawing: the shape once through the shadow shader, which is gone afterwards.
   const std::size_t stack = ShaderStack::size();
   SceneStateDesc desc;
   desc.cameraPosition = ghost->getRenderPosition() + Point3F(10, 0, 0);
   SceneState near(nullptr, desc);
   // renderObject is given no scene state, so the viewer's distance has to come from the latest
   // prepRenderImage call. That is why one is made before each drawing of the shadow image.
   ghost->prepRenderImage(near, near.getStateKey());
   mGL->clear();
   ghost->renderObject(queue.images[0]);
   EXPECT_EQ(draws(), 1u);
   // The shadow shader is pushed for the drawing and must be popped again, or shapes drawn later
   // would use it.
   EXPECT_EQ(ShaderStack::size(), stack);
   EXPECT_TRUE(TSShapeInstance::smDrawTranslucentOnly) << "left as the translucent pass has it";
   EXPECT_FALSE(TSShapeInstance::smDrawOpaqueOnly);
   EXPECT_EQ(ghost->getTransform().getPosition(), Point3F(0, 0, 1)) << "drawn at the owner's mount";

   // The same image is drawn again with the camera 21 units away, past the 20 where the darkness
   // reaches zero. Nothing but the distance has changed.
   desc.cameraPosition = ghost->getRenderPosition() + Point3F(21, 0, 0);
   SceneState far(nullptr, desc);
   ghost->prepRenderImage(far, far.getStateKey());
   mGL->clear();
   ghost->renderObject(queue.images[0]);
   EXPECT_EQ(draws(), 0u) << "too far for a shadow";
}

TEST_F(PropDrawing, AnOutlineSetBeforeTheGhostBuildsItsRecordsIsApplied)
{
   // Outlines are parameters of the toon shader's program variant.
   ARBProgramToonShader::setInitialised(true);
   constexpr const char* toonShape = "art/test/proptoon.dts";
   installPropShape(toonShape, false);
   connect();
   StatePropInstance* server = instance(prop(toonShape));
   // Set before the first pump, when there is no ghost and so no record to apply it to. The ghost
   // must pick it up when it builds its records.
   server->setOutline(ColorF(1, 0.5f, 0, 1), 6.0f);
   EXPECT_TRUE(server->isOutlineForced());
   pump(4);
   auto* ghost = ghostOf<StatePropInstance>(server);
   ASSERT_NE(ghost, nullptr);
   // With its own material list the ghost can change shader parameters without changing those of
   // other props that have the same shape.
   ASSERT_TRUE(ghost->getInstanceShape()->ownsMaterialList()) << "the ghost's own copy";
   ASSERT_EQ(ghost->getToonRecords().size(), 1u);
   // A copy, so the recorded defaults stay at hand for comparison while the outline is changed and
   // restored below.
   const StatePropInstance::ToonRecord record = ghost->getToonRecords()[0];
   EXPECT_EQ(record.lineWidth, 2.0f) << "recorded before forcing";
   EXPECT_NE(record.shader, server->getInstanceShape()->getMaterialList()
                                ? server->getInstanceShape()->getMaterialList()->getMaterialShader(0)
                                : nullptr);

   // Asks the shader for its parameter, not the prop for its setting, so it shows what would
   // really be drawn.
   const auto width = [&] {
      ShaderParamValue v;
      v.type = ShaderParamValue::kFloat;
      EXPECT_TRUE(record.shader->queryParameter(v, hashPath("lineWidth")));
      return v.f;
   };
   const auto red = [&] {
      ShaderParamValue v;
      v.type = ShaderParamValue::kColor4;
      EXPECT_TRUE(record.shader->queryParameter(v, hashPath("lineColor")));
      return v.color[0];
   };
   EXPECT_EQ(width(), 6.0f);
   EXPECT_EQ(red(), 1.0f);

   // Restoring writes the recorded values back: the width goes from 6 to 2. There is no pump
   // before the checks here, so the server's call has to reach the ghost's shader directly.
   server->restoreOutline();
   EXPECT_FALSE(server->isOutlineForced());
   EXPECT_EQ(width(), 2.0f);
   EXPECT_EQ(red(), record.lineColor.red);
   // Forcing again after a restore must work as it did the first time, now with the records
   // already built.
   server->setOutline(ColorF(0, 0, 1, 1), 4.0f);
   EXPECT_EQ(width(), 4.0f);
   EXPECT_EQ(red(), 0.0f);

   // Setting the same prop again still rebuilds the instance and drops the forced outline. The
   // width of 3 is the instance's own default, not the 2 recorded from the material.
   server->setProp(server->getProp()); // rebuilt: the defaults again
   EXPECT_FALSE(server->isOutlineForced());
   EXPECT_EQ(server->getOutlineWidth(), 3.0f);
   ARBProgramToonShader::setInitialised(false);
}

} // namespace
