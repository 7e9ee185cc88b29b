// The prop and shape particle kinds: a prop particle's instance (prop, state, grace, delete
// timer in seconds, scale, transform, group or "MissionCleanup"), nothing for an unknown prop,
// the prop outliving its particle, colours handed to the prop; a shape particle's own
// instance per spawn, its lights and drawing; both data blocks' packets.
#include "particleFixtures.h"

#include "core/refCountedObj.h"
#include "core/resourceManager.h"
#include "dgl/shader/lightManager.h"
#include "game/particles/statePropParticle.h"
#include "game/particles/tsShapeParticle.h"
#include "game/stateProp/statePropInstance.h"
#include "net/bitStream.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <numbers>

using namespace particletest;

namespace {

// Shape installation and data block use this one path, since the resource is found by it.
constexpr const char* kShape = "art/test/pebble.dts";

class PropAndShapeParticleTest : public ParticleTest {
protected:
   // The simulation is shut down first so that objects using shapes are gone before the shared
   // resource manager is released. The base fixture cleans up last.
   void TearDown() override
   {
      Sim::shutdown();
      ResourceMgr::releaseShared();
      ParticleTest::TearDown();
   }
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }
   // A lamp prop of one state through the console.
   static void declareLamp()
   {
      // The two states are declared before the prop, because its slots refer to them by name.
      eval("datablock StatePropState(LampOff) { name = \"state0\"; };"
           "datablock StatePropState(LampOn) { name = \"lit\"; };"
           "datablock StateProp(Lamp) { states[0] = LampOff; states[1] = LampOn; };");
   }
   // Prepares a block with a predictable spawn: rho 0 puts the particle at the emitter's own
   // position and theta variance 0 removes the random turn. The caller still has to bind it to an
   // emitter.
   StatePropParticleDataBlock* propData(const char* name, const char* prop)
   {
      auto* d = dataBlock<StatePropParticleDataBlock>(name);
      d->propName = StringTable::insert(prop);
      d->rho = 0.0f;
      d->thetaVariance = 0.0f;
      d->lifetime = 1500;
      return d;
   }
   // Builds a one-node shape in memory and registers it under kShape, so loading that path needs
   // no file on disk.
   static void installShape()
   {
      auto* shape = new TSShape;
      TSShape::Node root;
      root.nameIndex = shape->addName("root");
      // A parent index of -1 marks a node without a parent.
      root.parentIndex = -1;
      shape->nodes.push_back(root);
      shape->bounds = Box3F(-1, -2, 0, 2, 2, 2);
      shape->setPath(kShape);
      ResourceMgr::getShared()->addResource(shape);
      // Drops the creator's reference. The resource manager keeps the shape alive from here on, so
      // the local pointer is not used again.
      RefCountedObj::release(shape);
   }
   // Spawns one particle and returns it as P, or null when the data block handed out none. The
   // cast is unchecked, so P must be the particle type that the given data block makes.
   template <class P> static P* spawn(NewParticleEmitter* e, NewParticleDataBlock* d, const MatrixF& m,
                                      SimSet* group = nullptr)
   {
      NewParticle** head = e->addParticle(m, Point3F(0, 0, 0), d, group);
      return head ? static_cast<P*>(*head) : nullptr;
   }
};

TEST_F(PropAndShapeParticleTest, APropParticleSpawnsALivePropInstance)
{
   declareLamp();
   StatePropParticleDataBlock* d = propData("LampBits", "Lamp");
   // Without size variance the scale expected further down is exact.
   d->sizeVariance = 0.0f;
   d->baseSizeX = 2.0f;
   d->baseSizeY = 3.0f;
   d->baseSizeZ = 4.0f;
   d->collisionWaitTime = 0.75f;
   // Axis times spin rate gives the spawn spin: (0, 0, 1) * 2 = (0, 0, 2).
   d->rotationAxis = Point3F(0, 0, 1);
   d->spinRate[0] = 2.0f;
   NewParticleEmitter* e = emitter(emitterData("LampSpray", {"LampBits"}));
   // Scaling x alone separates the axes: y and z keep their base sizes 3 and 4 in the prop's
   // scale, while x grows beyond its base size 2.
   e->setObjectScale(Point3F(2, 1, 1));

   auto* group = new SimGroup;
   ASSERT_TRUE(adopt(group));
   // This matrix hides the fixture's at() helper within the test.
   const MatrixF at = MatrixF::fromTranslation(Point3F(1, 2, 3));
   auto* p = spawn<StatePropParticle>(e, d, at, group);
   ASSERT_NE(p, nullptr);
   StatePropInstance* prop = p->getProp();
   ASSERT_NE(prop, nullptr);
   EXPECT_TRUE(prop->isProperlyAdded());
   EXPECT_EQ(prop->getProp(), dynamic_cast<StateProp*>(Sim::findObjectByName(StringTable::insert("Lamp"))));
   EXPECT_STREQ(prop->getStateName(), "state0");
   EXPECT_FLOAT_EQ(prop->getContactGrace(), 0.75f);
   EXPECT_FLOAT_EQ(prop->getDeleteTimer(), 1.5f) << "the particle's lifetime in seconds";
   EXPECT_EQ(prop->getGroup(), group);
   EXPECT_TRUE(prop->getTransform().getPosition().equal(Point3F(1, 2, 3)));
   // The emitter's scale and the size are both counted twice on x: 2 x (2 x 2) x 1.
   EXPECT_TRUE(prop->getScale().equal(Point3F(8, 3, 4), 1e-4f));
   EXPECT_TRUE(p->getSpawnSpin().equal(Point3F(0, 0, 2)));

   // Another state, no group: "MissionCleanup".
   eval("new SimGroup(MissionCleanup);");
   d->initialStateName = StringTable::insert("lit");
   auto* q = spawn<StatePropParticle>(e, d, at);
   ASSERT_NE(q->getProp(), nullptr);
   EXPECT_STREQ(q->getProp()->getStateName(), "lit");
   EXPECT_EQ(q->getProp()->getGroup(), Sim::findObjectByName(StringTable::insert("MissionCleanup")));
}

// Compares the prop's x axis with one turned by the particle's own rotation value taken as
// radians. The rotation is random, so several spawns are tried.
TEST_F(PropAndShapeParticleTest, RandomSpinTurnsThePropByRadians)
{
   declareLamp();
   StatePropParticleDataBlock* d = propData("Spun", "Lamp");
   d->randomInitialSpin = true;
   d->rotationAxis = Point3F(0, 0, 1);
   NewParticleEmitter* e = emitter(emitterData("SpunSpray", {"Spun"}));
   for (int i = 0; i < 5; ++i) {
      auto* p = spawn<StatePropParticle>(e, d, MatrixF());
      ASSERT_NE(p->getProp(), nullptr);
      const Point3F x = p->getProp()->getTransform().getColumn(0);
      const Point3F asRadians = MatrixF::fromAxisAngle(Point3F(0, 0, 1), p->rotation).getColumn(0);
      EXPECT_TRUE(x.equal(asRadians, 1e-4f)) << p->rotation;
   }
}

TEST_F(PropAndShapeParticleTest, AnUnknownPropSpawnsNothingAndThePropOutlivesItsParticle)
{
   eval("new SimGroup(MissionCleanup);");
   auto* cleanup = dynamic_cast<SimGroup*>(Sim::findObjectByName(StringTable::insert("MissionCleanup")));
   ASSERT_NE(cleanup, nullptr);
   // An object that can be found by name but is a state and not a prop, so the class check is
   // tested as well as the lookup.
   eval("datablock StatePropState(AState) { name = \"state0\"; };");
   int n = 0;
   for (const char* name : {"NoSuchProp", "AState", ""}) {
      SCOPED_TRACE(name);
      // Numbered names keep the data blocks of the three rounds apart.
      const std::string kind = "Kind" + std::to_string(++n);
      StatePropParticleDataBlock* d = propData(kind.c_str(), name);
      NewParticleEmitter* e = emitter(emitterData(("Spray" + kind).c_str(), {kind.c_str()}));
      // Empties the captured console lines, so that what is read after the spawn comes from the
      // spawn itself.
      lines();
      auto* p = spawn<StatePropParticle>(e, d, MatrixF());
      ASSERT_NE(p, nullptr) << "the particle lives on without a prop";
      EXPECT_EQ(p->getProp(), nullptr);
      EXPECT_TRUE(lines().empty()) << "silently";
   }
   // The fallback group exists during these spawns, so a count of 0 shows that no half-made
   // instance was left in it.
   EXPECT_EQ(cleanup->size(), 0u);

   declareLamp();
   StatePropParticleDataBlock* d = propData("Brief", "Lamp");
   d->lifetime = 100;
   NewParticleEmitter* e = emitter(emitterData("BriefSpray", {"Brief"}));
   e->addParticleColor(ColorF(1, 0, 0, 1));
   e->addParticleColor(ColorF(0, 1, 0, 1));
   auto* p = spawn<StatePropParticle>(e, d, MatrixF());
   StatePropInstance* prop = p->getProp();
   ASSERT_NE(prop, nullptr);
   EXPECT_EQ(prop->getColorCount(), 2u) << "the emitter's whole colour list";
   EXPECT_FLOAT_EQ(prop->getColor(1).green, 1.0f);
   // The id is kept so that the later check goes through the simulation's lookup and does not read
   // through a pointer whose object may be gone.
   const SimObjectId id = prop->getId();
   e->emitParticles(false, MatrixF(), Point3F(0, 0, 0), 0, nullptr); // starts its clock
   // 200 ms pass the particle's lifetime of 100. The emitter alone is advanced, so the prop's own
   // delete timer plays no part.
   e->advanceTime(0.2f);
   EXPECT_EQ(e->getParticleCount(), 0u);
   EXPECT_EQ(Sim::findObjectById(id), prop) << "the particle does not delete its prop";
}

TEST_F(PropAndShapeParticleTest, ShapeParticlesOwnAnInstancePerSpawnAndDrawWithTheirLights)
{
   installShape();
   auto* d = dataBlock<TSShapeParticleDataBlock>("Pebbles");
   d->shapeName = StringTable::insert(kShape);
   d->rho = 0.0f;
   d->thetaVariance = 0.0f;
   // Lifetime 0 never expires, so the particle stays while it is drawn and inspected.
   d->lifetime = 0;
   d->baseSizeX = 2.0f;
   d->rotationAxis = Point3F(0, 0, 1);
   char reason[256] = "";
   // Preload resolves the path to the shape. It has to come before the spawn, because the particle
   // builds its instance from the loaded shape.
   ASSERT_TRUE(d->preload(false, reason)) << reason;
   ASSERT_NE(d->getShape(), nullptr);
   NewParticleEmitter* e = emitter(emitterData("PebbleSpray", {"Pebbles"}));

   auto* p = spawn<TSShapeParticle>(e, d, MatrixF::fromTranslation(Point3F(3, 0, 0)));
   ASSERT_NE(p, nullptr);
   TSShapeInstance* first = p->getShapeInstance();
   ASSERT_NE(first, nullptr);
   EXPECT_TRUE(first->ownsMaterialList());
   EXPECT_NE(e->getPlainParticles(), nullptr) << "drawn one by one, not batched";

   // Place, size, then the turn in degrees.
   p->rotation = 90.0f;
   const MatrixF drawn = p->drawTransform();
   EXPECT_TRUE(drawn.getPosition().equal(Point3F(3, 0, 0)));
   // The size scales world axes (x by 2) and the turn comes after it: the shape's x axis
   // lies along world y at size 1, its y axis along world x at size 2.
   EXPECT_NEAR(std::fabs(drawn.getColumn(0).y), 1.0f, 1e-5f) << "a quarter turn: 90 taken as degrees";
   EXPECT_NEAR(std::fabs(drawn.getColumn(1).x), 2.0f, 1e-5f);

   // Lights of category 0x2000 reach it; others do not.
   LightRecord reaching, other;
   // Both lights share one position, which leaves the mask as the difference that decides whether
   // one is selected.
   reaching.position = other.position = Point3F(3, 0, 1);
   reaching.mask = 0x2000;
   other.mask = 0x1;
   clientLightManager().addLight(&reaching);
   clientLightManager().addLight(&other);
   p->render(nullptr, MatrixF());
   EXPECT_EQ(clientLightManager().getSelectedCount(), 1u);
   // These flags are static and shared by shape instances in general, so rendering must leave them
   // off or later drawing would skip surfaces.
   EXPECT_FALSE(TSShapeInstance::smDrawOpaqueOnly);
   EXPECT_FALSE(TSShapeInstance::smDrawTranslucentOnly);
   // The manager was given the addresses of local records, so they are taken out again before the
   // records go out of scope.
   clientLightManager().removeLight(&reaching);
   clientLightManager().removeLight(&other);

   // Released and spawned again, the pooled particle gets a new instance.
   e->reset(true);
   auto* again = spawn<TSShapeParticle>(e, d, MatrixF());
   EXPECT_EQ(again, p) << "the same pooled particle";
   EXPECT_NE(again->getShapeInstance(), nullptr);

   // A shape that does not load is no error; its particles draw nothing.
   auto* missing = dataBlock<TSShapeParticleDataBlock>("Missing");
   missing->shapeName = StringTable::insert("art/none.dts");
   EXPECT_TRUE(missing->preload(false, reason));
   NewParticleEmitter* e2 = emitter(emitterData("MissingSpray", {"Missing"}));
   auto* none = spawn<TSShapeParticle>(e2, missing, MatrixF());
   EXPECT_EQ(none->getShapeInstance(), nullptr);
   // Earlier drawing is wiped from the recorded calls, so the count of 0 belongs to this render
   // alone.
   mGL->clear();
   none->render(nullptr, MatrixF());
   EXPECT_EQ(mGL->callCount(), 0u);
}

// Writes two different data blocks one after the other into one buffer and reads them back in the
// same order.
TEST_F(PropAndShapeParticleTest, PacketsCarryTheKindsFields)
{
   std::vector<std::uint8_t> buffer(4096);
   // These blocks are never registered, so the simulation does not own them and the test deletes
   // them at the end.
   auto* prop = new StatePropParticleDataBlock;
   prop->propName = StringTable::insert("Lamp");
   prop->initialStateName = StringTable::insert("lit");
   prop->collisionWaitTime = 1.25f;
   prop->lifetime = 777;
   BitStream out(buffer.data(), std::uint32_t(buffer.size()));
   prop->packData(&out);
   auto* shape = new TSShapeParticleDataBlock;
   shape->shapeName = StringTable::insert(kShape);
   shape->packData(&out);
   // The position after both writes is compared with the position after both reads. If a block
   // read more or fewer bits than it wrote, the next one would start at the wrong place.
   const std::uint32_t bits = out.getBitPosition();

   // A second stream over the same memory starts again at the first bit.
   BitStream in(buffer.data(), std::uint32_t(buffer.size()));
   StatePropParticleDataBlock gotProp;
   gotProp.unpackData(&in);
   TSShapeParticleDataBlock gotShape;
   gotShape.unpackData(&in);
   EXPECT_EQ(in.getBitPosition(), bits);
   // This compares pointers, not characters: the name read from the packet must be the string
   // table's own entry. The next check compares text alone.
   EXPECT_EQ(gotProp.propName, StringTable::insert("Lamp")) << "interned";
   EXPECT_STREQ(gotProp.initialStateName, "lit");
   EXPECT_FLOAT_EQ(gotProp.collisionWaitTime, 1.25f);
   EXPECT_EQ(gotProp.lifetime, 777);
   EXPECT_STREQ(gotShape.shapeName, kShape);
   delete prop;
   delete shape;

   StatePropParticleDataBlock defaults;
   EXPECT_STREQ(defaults.initialStateName, "state0");
   EXPECT_FLOAT_EQ(defaults.collisionWaitTime, 0.5f);
}

} // namespace
