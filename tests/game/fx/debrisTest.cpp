// Debris: the data block's warnings and repairs through the console, its packet with the
// emitter ids, "init" placing a piece, the launch values (lifetime, bounces, spin, speed,
// radius mass), the fall onto a floor with its bounces and max-bounce behaviours, terminal
// velocity, the emitters' hand-over and the refusal without a connection.
#include "debrisFixture.h"

#include "core/frameAllocator.h"
#include "core/refCountedObj.h"
#include "core/resourceManager.h"
#include "dgl/font/gSurface.h"
#include "sim/sceneGraphSeam.h"
#include "ts/tsShape.h"
#include "net/bitStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace fxtest;

namespace {

std::string eval(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

// The whole text has to match, not a part of it, so a warning that names another data block or
// another field does not count.
bool hasWarning(const std::vector<CapturedLine>& got, const std::string& text)
{
   for (const CapturedLine& l : got)
      if (l.level == Con::Warning && l.text == text)
         return true;
   return false;
}

// Each case is declared in script under a name of its own (Bad1, Bad2 and so on), because the
// warning quotes the name. The repaired value is read back as console text, so "0.2" is compared
// as a string and not as a float.
TEST_F(DebrisTest, EachOutOfRangeValueIsReportedAndRepaired)
{
   struct Case {
      const char* fields;
      const char* warned; // the field named in the warning
      const char* field;  // the field read back
      const char* repaired;
   };
   // The repairs differ by field. A velocityVariance above velocity is cut to it (5 becomes 2),
   // while a lifetimeVariance or bounceVariance above its base drops to 0. A minSpinSpeed that is
   // out of order or range ends one below maxSpinSpeed: 2 gives 1 and 10 gives 9. In the row where
   // both spins are "nan" the maximum becomes 0 first and the minimum then reads -1, so the
   // maximum has to be repaired before the minimum.
   const Case cases[] = {
       {"velocity = 2; velocityVariance = 5;", "velocityVariance", "velocityVariance", "2"},
       {"friction = 11;", "friction", "friction", "0.2"},
       {"elasticity = -11;", "elasticity", "elasticity", "0.2"},
       {"lifetime = 1001;", "lifetime", "lifetime", "3"},
       {"lifetime = 3; lifetimeVariance = 4;", "lifetimeVariance", "lifetimeVariance", "0"},
       {"lifetimeVariance = -1;", "lifetimeVariance", "lifetimeVariance", "0"},
       {"numBounces = -1;", "numBounces", "numBounces", "3"},
       {"numBounces = 10001;", "numBounces", "numBounces", "3"},
       {"numBounces = 2; bounceVariance = 5;", "bounceVariance", "bounceVariance", "0"},
       {"minSpinSpeed = 5; maxSpinSpeed = 2;", "minSpinSpeed", "minSpinSpeed", "1"},
       {"minSpinSpeed = -20000; maxSpinSpeed = 10;", "minSpinSpeed", "minSpinSpeed", "9"},
       {"minSpinSpeed = -30000; maxSpinSpeed = -20000;", "maxSpinSpeed", "maxSpinSpeed", "0"},
       // Values that are not numbers, and infinities where no range is checked.
       {"friction = \"nan\";", "friction", "friction", "0.2"},
       {"lifetime = \"nan\";", "lifetime", "lifetime", "3"},
       {"lifetimeVariance = \"nan\";", "lifetimeVariance", "lifetimeVariance", "0"},
       {"minSpinSpeed = \"nan\"; maxSpinSpeed = \"nan\";", "maxSpinSpeed", "minSpinSpeed", "-1"},
       {"velocity = \"nan\";", "velocity", "velocity", "0"},
       {"velocity = 2; velocityVariance = \"-inf\";", "velocityVariance", "velocityVariance", "0"},
       {"gravModifier = \"inf\";", "gravModifier", "gravModifier", "1"},
       {"baseRadius = \"nan\";", "baseRadius", "baseRadius", "1"},
   };
   int n = 0;
   for (const Case& c : cases) {
      const std::string name = "Bad" + std::to_string(++n);
      SCOPED_TRACE(c.fields);
      // Emptied before each declaration, otherwise a line from an earlier step would be searched
      // as well.
      ConsoleCapture::get().take();
      eval("datablock DebrisData(" + name + ") { " + c.fields + " };");
      const std::vector<CapturedLine> got = ConsoleCapture::get().take();
      EXPECT_TRUE(hasWarning(got, "DebrisData(" + name + ")::onAdd: " + c.warned + " invalid"));
      EXPECT_EQ(eval("return " + name + "." + c.field + ";"), c.repaired);
   }

   ConsoleCapture::get().take();
   // These values sit exactly on their limits and must pass without a warning: each variance
   // equals its base, and lifetime 1000 is one below the 1001 refused above. Comparing with <
   // instead of <= in a range check would show up here.
   eval("datablock DebrisData(Fine) { numBounces = 4; bounceVariance = 4; velocity = 3; velocityVariance = 3; "
        "minSpinSpeed = -10000; maxSpinSpeed = 10000; lifetime = 1000; lifetimeVariance = 1000; };");
   for (const CapturedLine& l : ConsoleCapture::get().take())
      EXPECT_NE(l.level, Con::Warning) << l.text;
}

// Packs and unpacks by hand, without a connection. Unpacking only stores the emitter ids; the
// pointers are filled in when the data block is added. That is why the ids are checked before
// adopt() and the emitters after it.
TEST_F(DebrisTest, ThePacketCarriesTheEmitterIdsAndABadOneIsReported)
{
   everyMs("EveryMs");
   NewParticleEmitterDataBlock* spray = emitterData("Spray", "EveryMs");
   // This data block is never registered, so it is freed with a plain delete further down and not
   // with deleteObject().
   auto* sent = new DebrisData;
   sent->numBounces = 7;
   sent->minSpinSpeed = -4.0f;
   sent->maxSpinSpeed = 8.0f;
   sent->snapOnMaxBounce = true;
   sent->fade = false;
   sent->useRadiusMass = true;
   sent->baseRadius = 0.5f;
   sent->terminalVelocity = 12.0f;
   sent->shapeFile = StringTable::insert("art/casing.dts");
   sent->emitters[1] = spray;

   std::vector<std::uint8_t> buffer(1024);
   BitStream out(buffer.data(), std::uint32_t(buffer.size()));
   sent->packData(&out);
   const std::uint32_t bits = out.getBitPosition();

   auto* got = new DebrisData;
   BitStream in(buffer.data(), std::uint32_t(buffer.size()));
   got->unpackData(&in);
   // Equal bit positions show that the reader consumed exactly what was written. A field read in
   // the wrong width or left out would shift whatever follows it in the stream, even if the values
   // checked below happened to match.
   EXPECT_EQ(in.getBitPosition(), bits) << "the reader mirrors the writer";
   EXPECT_EQ(got->numBounces, 7);
   EXPECT_FLOAT_EQ(got->minSpinSpeed, -4.0f);
   EXPECT_TRUE(got->snapOnMaxBounce);
   EXPECT_FALSE(got->fade);
   EXPECT_TRUE(got->useRadiusMass);
   EXPECT_FLOAT_EQ(got->terminalVelocity, 12.0f);
   EXPECT_STREQ(got->shapeFile, "art/casing.dts");
   // Slot 0 had no emitter when the packet was written, and it arrives as id 0, the mark of an
   // empty slot.
   EXPECT_EQ(got->getReceivedEmitterId(0), 0u);
   EXPECT_EQ(got->getReceivedEmitterId(1), spray->getId());
   ASSERT_TRUE(adopt(got));
   EXPECT_EQ(got->emitters[1], spray) << "the received id is looked up when the data block is added";
   delete sent;

   // An id that names no emitter data block: the error line, the slot stays empty.
   auto* other = new DebrisData;
   other->emitters[0] = spray;
   BitStream out2(buffer.data(), std::uint32_t(buffer.size()));
   other->packData(&out2);
   delete other;
   // The id is read while the emitter data block still exists, since spray must not be touched
   // after deleteObject(). The packet was also written before the deletion, so it carries a real
   // id that no longer names anything by the time orphan is added.
   const SimObjectId sprayId = spray->getId();
   spray->deleteObject();
   auto* orphan = new DebrisData;
   BitStream in2(buffer.data(), std::uint32_t(buffer.size()));
   orphan->unpackData(&in2);
   lines();
   ASSERT_TRUE(adopt(orphan));
   // %x writes the id in lower-case hex without padding, and std::find below wants a printed line
   // equal to this text from end to end.
   char expected[96];
   std::snprintf(expected, sizeof expected, "DebrisData::onAdd: Invalid packet, bad datablockId(emitter): 0x%x",
                 sprayId);
   const std::vector<std::string> printed = lines();
   EXPECT_NE(std::find(printed.begin(), printed.end(), expected), printed.end());
   // Adding the data block still succeeds with a bad emitter id: the ASSERT_TRUE above holds, and
   // only the slot is left null.
   EXPECT_EQ(orphan->emitters[0], nullptr);
}

TEST_F(DebrisTest, InitPlacesThePieceThroughTheConsoleAndItJoinsTheClientSide)
{
   eval("datablock DebrisData(Casing) {};");
   // The script returns the new object's id as text. It serves twice: as a number to find the C++
   // object, and as the name on which the "init" method is called.
   const std::string id = eval("%d = new Debris() { dataBlock = Casing; }; return %d;");
   auto* p = dynamic_cast<Debris*>(Sim::findObjectById(SimObjectId(std::stoul(id))));
   ASSERT_NE(p, nullptr);
   EXPECT_EQ(eval("return " + id + ".init(\"1 2 3\", \"0.5 0 6\");"), "1");
   EXPECT_TRUE(p->getTransform().getPosition().equal(Point3F(1, 2, 3)));
   EXPECT_TRUE(p->getRenderTransform().getPosition().equal(Point3F(1, 2, 3)));
   EXPECT_TRUE(p->getLinearVelocity().equal(Point3F(0.5f, 0, 6)));
   EXPECT_EQ(p->getGroup(), mClient) << "the client connection's group";
   EXPECT_EQ(p->getProcessList(), &ghostProcessList);
   EXPECT_NE(p->getType() & Debris::kDebrisTypeBit, 0u);
   EXPECT_NE(p->getCollisionCategory() & Debris::kDebrisCategoryBit, 0u);
}

TEST_F(DebrisTest, AThrownCasingStartsAtItsTransformWithItsVelocity)
{
   auto* data = dataBlock<DebrisData>("Casing");
   // A turn of 0.5 radians about z is combined with a position, so a throw that kept only the
   // position would fail the comparisons below.
   MatrixF at = MatrixF::fromAxisAngle(Point3F(0, 0, 1), 0.5f);
   at.setPosition(Point3F(4, 5, 6));
   Debris* p = Debris::throwPiece(data, at, Point3F(1, 0, 2));
   ASSERT_NE(p, nullptr);
   EXPECT_TRUE(p->getInitialTransform().equal(at));
   EXPECT_TRUE(p->getRenderTransform().equal(at));
   EXPECT_TRUE(p->getLinearVelocity().equal(Point3F(1, 0, 2)));

   // Without a connection to the server a piece is refused.
   mClient->deleteObject();
   // The connection is gone, so the fixture's pointer is cleared with it and nothing later can
   // follow it.
   mClient = nullptr;
   EXPECT_EQ(Debris::throwPiece(data, at, Point3F(1, 0, 2)), nullptr);
   // piece() returns nullptr when registerObject() fails, so the refusal is seen at registration
   // too, not only in throwPiece().
   EXPECT_EQ(piece(data, Point3F(0, 0, 1)), nullptr);
}

// The values are random, so the test draws 200 pieces and checks that each stays within its
// limits, then that the lifetimes as a group spread towards both ends.
TEST_F(DebrisTest, LaunchValuesFollowTheDataBlock)
{
   auto* data = dataBlock<DebrisData>("Casing");
   data->lifetime = 2.0f;
   data->lifetimeVariance = 1.0f;
   data->numBounces = 4;
   data->bounceVariance = 2;
   data->minSpinSpeed = 10.0f;
   data->maxSpinSpeed = 20.0f;
   data->velocity = 5.0f;
   data->velocityVariance = 1.0f;
   // Both start outside the possible range of -1 to 3, so the first piece replaces them.
   float lowest = 10, highest = -10;
   for (int i = 0; i < 200; ++i) {
      Debris* p = piece(data, Point3F(0, 0, 1));
      ASSERT_NE(p, nullptr);
      lowest = std::min(lowest, p->getLifetime());
      highest = std::max(highest, p->getLifetime());
      // numBounces 4 with a variance of 2 gives 2 to 6, both ends included.
      EXPECT_GE(p->getBouncesLeft(), 2);
      EXPECT_LE(p->getBouncesLeft(), 6);
      const Point3F spin = p->getSpin();
      EXPECT_GE(spin.x, 10.0f);
      EXPECT_LT(spin.x, 20.0f);
      EXPECT_EQ(spin.y, 0.0f);
      // The z spin is a share between 0.1 and 0.5 of a speed from the x range, so it lies between
      // 0.1 x 10 = 1 and 0.5 x 20 = 10.
      EXPECT_GE(spin.z, 0.1f * 10.0f);
      EXPECT_LT(spin.z, 0.5f * 20.0f);
      p->deleteObject();
   }
   // lifetime + variance x (4r - 3): from 3 below to 1 above.
   EXPECT_GE(lowest, -1.0f);
   // With lifetime 2 and variance 1 a piece starts below 0 when r is under 0.25, and above 2.5
   // when r is over 0.875. Among 200 draws the chance of missing either is negligible, so these
   // two checks do not fail by bad luck.
   EXPECT_LT(lowest, 0.0f) << "lifetimes reach below 0";
   EXPECT_LT(highest, 3.0f);
   EXPECT_GT(highest, 2.5f);

   // The data block's speed acts on the velocity the piece has when it is added (0 0 4): up.
   data->velocityVariance = 0.0f;
   // Made by hand instead of through piece(), which launches straight after registering and would
   // overwrite the velocity that registration has set.
   auto* p = new Debris;
   p->setDataBlock(data);
   ASSERT_TRUE(p->registerObject());
   EXPECT_TRUE(p->getLinearVelocity().equal(Point3F(0, 0, 5)));
   p->launch(Point3F(0, 0, 1), Point3F(3, 0, 0));
   EXPECT_TRUE(p->getLinearVelocity().equal(Point3F(3, 0, 0))) << "a later launch keeps its own velocity";
}

TEST_F(DebrisTest, RadiusMassScalesByBaseRadiusOverTheRadius)
{
   auto* data = dataBlock<DebrisData>("Heavy");
   data->useRadiusMass = true;
   // Equal limits take the randomness out of the x spin, so the factor can be read off it exactly.
   data->minSpinSpeed = data->maxSpinSpeed = 100.0f;
   data->elasticity = 0.4f;
   data->friction = 0.6f;
   struct Case {
      float baseRadius, radius, factor;
   };
   // The radius is the larger of 0.2 and baseRadius, so the factor is 1 unless baseRadius is
   // below 0.2; a piece of radius 0 would keep its values (factor 1).
   for (const Case& c : {Case{2.0f, 2.0f, 1.0f}, Case{0.1f, 0.2f, 0.5f}}) {
      data->baseRadius = c.baseRadius;
      Debris* p = piece(data, Point3F(0, 0, 1));
      ASSERT_NE(p, nullptr);
      EXPECT_FLOAT_EQ(p->getRadius(), c.radius);
      EXPECT_FLOAT_EQ(p->getElasticity(), 0.4f * c.factor);
      EXPECT_FLOAT_EQ(p->getFriction(), 0.6f * c.factor);
      EXPECT_FLOAT_EQ(p->getSpin().x, 100.0f * c.factor);
   }
}

// Each case goes through the same drop and differs only in which max-bounce flag is set. The count
// runs 2, 1, 0: the first hit is an ordinary bounce and the second one triggers the behaviour.
TEST_F(DebrisTest, AFallOntoTheFloorUsesBouncesUntilTheMaxBounceBehaviour)
{
   addFloor(0.0f);
   struct Case {
      const char* name;
      bool explode, isStatic, snap;
   };
   const Case cases[] = {
       {"explode", true, false, false},
       {"static", false, true, false},
       {"snap", false, false, true},
       {"none", false, false, false},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto* data = dataBlock<DebrisData>(c.name);
      // Long enough not to run out during the test, so a lifetime of 0 further down can only come
      // from explodeOnMaxBounce.
      data->lifetime = 100.0f;
      data->numBounces = 2;
      data->explodeOnMaxBounce = c.explode;
      data->staticOnMaxBounce = c.isStatic;
      data->snapOnMaxBounce = c.snap;
      // The piece has to be turning as it falls, or the upright check of the snap case would pass
      // without any snapping.
      data->minSpinSpeed = 30.0f;
      data->maxSpinSpeed = 90.0f;
      Debris* p = piece(data, Point3F(1, 2, 1));
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(p->getBouncesLeft(), 2);

      // About 0.45 s of fall; the ray reaches one radius past the step.
      const int steps = fallUntilBounce(p);
      EXPECT_GT(steps, 20);
      EXPECT_LT(steps, 30);
      EXPECT_EQ(p->getBouncesLeft(), 1);
      EXPECT_TRUE(p->getLinearVelocity().isZero());
      EXPECT_NEAR(p->getRenderPosition().z, 0.0f, 1e-4f) << "moved to the hit point";
      EXPECT_FALSE(p->isStatic());

      // At rest gravity pulls it into the floor again: a bounce a step.
      p->advanceTime(1.0f / 60.0f);
      EXPECT_EQ(p->getBouncesLeft(), 0);
      EXPECT_EQ(p->isStatic(), c.isStatic);
      // Comparing the two truth values checks both directions at once: the lifetime is 0 in the
      // explode case and is not 0 in the other three.
      EXPECT_EQ(p->getLifetime() == 0.0f, c.explode);
      if (c.snap) {
         // The snap sets the piece 0.1 above the hit point, which lies on the floor's top at z =
         // 0, and keeps x and y.
         EXPECT_TRUE(p->getRenderPosition().equal(Point3F(1, 2, 0.1f), 1e-4f));
         EXPECT_TRUE(p->getRenderTransform().getColumn(2).equal(Point3F(0, 0, 1), 1e-5f)) << "upright";
      }
      // Taken after the max-bounce hit, so the next step shows whether the piece is still
      // simulated. In the snap and plain cases the count falls below 0 instead of stopping there.
      const Point3F rested = p->getRenderPosition();
      p->advanceTime(1.0f / 60.0f);
      if (c.isStatic || c.explode) {
         EXPECT_TRUE(p->getRenderPosition() == rested) << "nothing moves any more";
      } else {
         EXPECT_EQ(p->getBouncesLeft(), -1) << "it goes on hitting";
      }

      // processTick() deletes an exploded piece, so its id is kept beforehand and p is used
      // afterwards only in the cases that survive.
      const SimObjectId id = p->getId();
      p->processTick(nullptr);
      EXPECT_EQ(Sim::findObjectById(id) == nullptr, c.explode) << "an ended lifetime deletes it at the tick";
      if (!c.explode) {
         EXPECT_TRUE(p->getTransform() == p->getRenderTransform()) << "the tick takes the render transform";
      }
   }
}

TEST_F(DebrisTest, NoBouncesMeansTheFirstHitIsTheLast)
{
   addFloor(0.0f);
   auto* data = dataBlock<DebrisData>("Brittle");
   data->explodeOnMaxBounce = true;
   Debris* p = piece(data, Point3F(0, 0, 0.5f));
   ASSERT_NE(p, nullptr);
   // fallUntilBounce() returns -1 when the steps run out, so a positive result means that the
   // floor was really hit.
   EXPECT_GT(fallUntilBounce(p), 0);
   // The count went from 0 to -1 on the first hit, so the max-bounce behaviour must also act on
   // counts below 0, not only on exactly 0.
   EXPECT_EQ(p->getBouncesLeft(), -1);
   EXPECT_EQ(p->getLifetime(), 0.0f);
}

TEST_F(DebrisTest, TerminalVelocityCapsTheSpeedAndZeroNeverCaps)
{
   auto* capped = dataBlock<DebrisData>("Capped");
   capped->terminalVelocity = 3.0f;
   capped->lifetime = 100.0f;
   auto* uncapped = dataBlock<DebrisData>("Free");
   uncapped->lifetime = 100.0f;
   // Both start at speed 10, already above the cap of 3, and high enough that nothing is hit
   // within the second simulated here.
   Debris* a = piece(capped, Point3F(0, 0, 1000), Point3F(0, 0, -10));
   Debris* b = piece(uncapped, Point3F(10, 0, 1000), Point3F(0, 0, -10));
   ASSERT_NE(a, nullptr);
   ASSERT_NE(b, nullptr);
   for (int i = 0; i < 60; ++i) {
      a->advanceTime(1.0f / 60.0f);
      b->advanceTime(1.0f / 60.0f);
   }
   // The capped piece may carry one step of gravity beyond its limit: 3 + 9.81 / 60 is about 3.16.
   // The free one gains a full second's worth and ends at -10 - 9.81 = -19.81.
   EXPECT_LE(a->getLinearVelocity().len(), 3.0f + 9.81f / 60.0f + 1e-4f);
   EXPECT_NEAR(b->getLinearVelocity().z, -10.0f - 9.81f, 1e-3f);

   // Spin turns the render transform and keeps its place.
   auto* spinning = dataBlock<DebrisData>("Spinning");
   spinning->minSpinSpeed = spinning->maxSpinSpeed = 90.0f;
   spinning->lifetime = 100.0f;
   Debris* s = piece(spinning, Point3F(0, 20, 1000));
   ASSERT_NE(s, nullptr);
   s->advanceTime(0.5f);
   EXPECT_FALSE(s->getRenderTransform().getColumn(1).equal(Point3F(0, 1, 0), 0.1f)) << "turned";
   EXPECT_NEAR(s->getRenderTransform().getColumn(1).len(), 1.0f, 1e-4f) << "a rotation, no scale";
}

TEST_F(DebrisTest, AnEndedLifetimeStopsTheMotionAndANegativeOneGoesAtTheNextTick)
{
   auto* data = dataBlock<DebrisData>("Short");
   // The lifetime starts at exactly 0, so advanceTime() does not move the piece at all and the
   // deletion is left to processTick(), as after an explosion.
   data->lifetime = 0.0f;
   Debris* p = piece(data, Point3F(0, 0, 5));
   ASSERT_NE(p, nullptr);
   p->advanceTime(0.1f);
   EXPECT_EQ(p->getLifetime(), 0.0f);
   EXPECT_TRUE(p->getRenderPosition().equal(Point3F(0, 0, 5))) << "nothing more happens";
   const SimObjectId id = p->getId();
   p->processTick(nullptr);
   EXPECT_EQ(Sim::findObjectById(id), nullptr);
}

TEST_F(DebrisTest, EmittersAreMadeWithThePieceAndHandedOverWhenItGoes)
{
   everyMs("EveryMs");
   NewParticleEmitterDataBlock* spray = emitterData("Spray", "EveryMs");
   auto* data = dataBlock<DebrisData>("Smoking");
   data->emitters[0] = spray;
   Debris* p = piece(data, Point3F(0, 0, 5));
   ASSERT_NE(p, nullptr);
   NewParticleEmitter* emitter = p->getEmitter(0);
   ASSERT_NE(emitter, nullptr);
   EXPECT_EQ(p->getEmitter(1), nullptr);
   EXPECT_TRUE(emitter->isProperlyAdded());
   // The emitter may be gone together with the piece, so only its id is used after deleteObject().
   const SimObjectId emitterId = emitter->getId();
   p->deleteObject();
   // Without "ParticleCleanup" and with no particles, the emitter goes with it.
   EXPECT_EQ(Sim::findObjectById(emitterId), nullptr);
}

} // namespace

namespace {

// Adds a small shape built in memory to the debris fixture. It is registered with the resource
// manager under kShape, so a data block with that shapeFile can load it without a file on disk.
class DebrisShapeTest : public DebrisTest {
protected:
   static constexpr const char* kShape = "art/test/casing.dts";
   void SetUp() override
   {
      DebrisTest::SetUp();
      auto* shape = new TSShape;
      TSShape::Node root;
      root.nameIndex = shape->addName("root");
      root.parentIndex = -1;
      shape->nodes.push_back(root);
      shape->bounds = Box3F(-0.1f, -0.2f, 0, 0.1f, 0.2f, 0.05f);
      shape->radius = 0.25f;
      TSShape::Detail detail;
      detail.nameIndex = shape->addName("detail8");
      // The only detail level needs a size of 8 pixels, and smallestVisibleSize below repeats that
      // number. Below it no level is chosen, which the render test uses for its distant piece.
      detail.size = 8.0f;
      shape->details.push_back(detail);
      shape->smallestVisibleDL = 0;
      shape->smallestVisibleSize = 8.0f;
      shape->setPath(kShape);
      ResourceMgr::getShared()->addResource(shape);
      // Gives up the reference held here, so it has to come after addResource(); from then on the
      // shape lives by what the manager and its users hold.
      RefCountedObj::release(shape);
   }
   void TearDown() override
   {
      Sim::shutdown(); // the data blocks and pieces let go of the shape first
      ResourceMgr::releaseShared();
      DebrisTest::TearDown();
   }
};

// An 800-pixel-wide perspective view for the detail choice, put back afterwards.
class ViewGuard {
public:
   // The old viewport, frustum and projection kind are read before the new ones are set, because
   // the destructor has nothing else to restore them from.
   ViewGuard()
   {
      mViewport = GSurface::getViewport();
      GSurface::getFrustum(&mFrustum[0], &mFrustum[1], &mFrustum[2], &mFrustum[3], &mFrustum[4], &mFrustum[5]);
      mOrtho = GSurface::isOrtho();
      GSurface::setViewport(RectF(0, 0, 800, 600));
      // At distance 1 this view shows 800 x 0.1 / 0.2 = 400 pixels per unit. The shape's radius of
      // 0.25 therefore measures 400 x 0.25 / 5 = 20 pixels at 5 units, above the detail's 8, and
      // 0.025 pixels at 4000 units.
      GSurface::setFrustum(-0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 1000.0f, false);
   }
   // Restoring in the destructor also covers a failed ASSERT, which returns from the test early
   // and would otherwise leave this view to the tests that follow.
   ~ViewGuard()
   {
      GSurface::setViewport(mViewport);
      GSurface::setFrustum(mFrustum[0], mFrustum[1], mFrustum[2], mFrustum[3], mFrustum[4], mFrustum[5], mOrtho);
   }

private:
   RectF mViewport;
   float mFrustum[6] = {};
   bool mOrtho = false;
};

// Stands in for the scene's render queue: it stores the images it is given, answers visibility
// from a flag the test can switch, and leaves the projection alone.
class RecordingQueue : public SceneRenderQueue {
public:
   void insertRenderImage(const SceneRenderImage& image) override { images.push_back(image); }
   std::uint32_t getStateKey() const override { return 1; }
   bool isObjectVisible(const Box3F&) const override { return visible; }
   void setupBaseProjection() const override {}
   void setupObjectProjection(const SceneObject&) const override {}
   std::vector<SceneRenderImage> images;
   bool visible = true;
};

TEST_F(DebrisShapeTest, TheClientPreloadsTheShapeAndAPieceWithOneIsQueuedTranslucent)
{
   char reason[256] = "";
   auto* missing = dataBlock<DebrisData>("Missing");
   missing->shapeFile = StringTable::insert("art/test/none.dts");
   // The first argument is true for the server side, which accepts the missing file, so only the
   // client's preload can report it.
   EXPECT_TRUE(missing->preload(true, reason)) << "the server loads nothing";
   EXPECT_FALSE(missing->preload(false, reason)) << "a missing shape fails the client's preload";

   auto* data = dataBlock<DebrisData>("Casing");
   data->shapeFile = StringTable::insert(kShape);
   data->lifetime = 100.0f;
   // Preloading comes before the piece is made, since the piece takes its shape instance and its
   // bounds from the shape loaded here.
   ASSERT_TRUE(data->preload(false, reason)) << reason;
   ASSERT_NE(data->getShape(), nullptr);

   Debris* p = piece(data, Point3F(0, 5, 1));
   ASSERT_NE(p, nullptr);
   ASSERT_NE(p->getShapeInstance(), nullptr);
   EXPECT_TRUE(p->getObjBox().maxExtents.equal(Point3F(0.1f, 0.2f, 0.05f))) << "the shape's bounds";

   // A view 800 pixels wide: the piece 5 units away is 20 pixels across, one 4000 away none.
   ViewGuard view;
   RecordingQueue queue;
   p->prepRenderImage(queue, 11);
   ASSERT_EQ(queue.images.size(), 1u);
   EXPECT_TRUE(queue.images[0].isTranslucent);
   EXPECT_EQ(queue.images[0].sortKind, std::int32_t(SceneRenderImage::Translucent));
   // The number 11 is repeated on purpose: the piece remembers it and queues nothing again for the
   // same traversal. The next call uses 12, so there the missing image is due to visibility alone.
   p->prepRenderImage(queue, 11);
   EXPECT_EQ(queue.images.size(), 1u) << "one image a traversal";
   EXPECT_EQ(p->getChosenDetail(), 0);
   queue.visible = false;
   p->prepRenderImage(queue, 12);
   EXPECT_EQ(queue.images.size(), 1u) << "not visible: not queued";

   // Far from the camera the detail manager picks no level: not queued.
   queue.visible = true;
   Debris* far = piece(data, Point3F(0, 4000, 1));
   ASSERT_NE(far, nullptr);
   far->prepRenderImage(queue, 12);
   EXPECT_LT(far->getChosenDetail(), 0);
   EXPECT_EQ(queue.images.size(), 1u);

   // A piece without a shape is never queued, its 2-D marker included.
   auto* bare = dataBlock<DebrisData>("Bare");
   bare->render2D = true;
   Debris* q = piece(bare, Point3F(0, 5, 1));
   ASSERT_NE(q, nullptr);
   EXPECT_TRUE(q->getObjBox().maxExtents.equal(Point3F(1, 1, 1)));
   queue.visible = true;
   // The earlier image is dropped, so an empty list speaks for the piece without a shape only.
   queue.images.clear();
   q->prepRenderImage(queue, 13);
   EXPECT_TRUE(queue.images.empty());
}

} // namespace
