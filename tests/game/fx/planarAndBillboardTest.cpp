// The planar emitter's spawn points and registration, and billboarded quads over a real
// loopback connection: the fields reach the ghost, a sheet's cell only with "restart", the
// texture coordinates of a cell, the distance fade and the missing-texture message.
#include "fxFixture.h"

#include "game/fx/billboardedQuad.h"
#include "game/particles/planarParticleEmitter.h"

#include <cmath>

using namespace fxtest;

namespace {

// Checks two kinds of flat effect. Planar emitters are built locally with no connection, and their
// spawn points, emitted particles and registration are examined directly. Billboarded quads are
// created on the server, pumped across and read back from their ghosts, except where the fade and
// the sheet stepping can be tested on a lone object. Both fixtures set fields before registering
// an object, since registration and the first update depend on them.
class PlanarEmitter : public FxTest {
protected:
   // Registers its data blocks under the fixed names "Sheet" and "EveryMs", so a test that calls
   // it again must delete the previous ones first.
   PlanarParticleEmitter* planar(float x, float y, bool circular, const Point3F& scale)
   {
      everyMs("EveryMs");
      auto* db = emitterData<PlanarParticleEmitterDataBlock>("Sheet", "EveryMs");
      db->extentX = x;
      db->extentY = y;
      db->isCircular = circular;
      auto* e = dynamic_cast<PlanarParticleEmitter*>(db->createEmitter());
      EXPECT_NE(e, nullptr);
      // Has to precede registration, which refuses a planar emitter without a planar data block.
      e->bindDataBlock(db);
      e->setObjectScale(scale);
      EXPECT_TRUE(adopt(e));
      return e;
   }
};

TEST_F(PlanarEmitter, RectangleAndDiscSpawnPointsLieInsideTheirShape)
{
   struct Case {
      float x, y;
      bool circular;
      Point3F scale;
   };
   // A rectangle takes its extents as full widths, so 4 by 2 reaches 2 and 1 from the centre, or 4
   // and 3 at scale (2, 3). A disc takes extentX as its radius: 3 at scale 2 reaches 6, and the
   // 100 is there to show up if it were used.
   for (const Case& c : {Case{4, 2, false, {1, 1, 1}}, Case{4, 2, false, {2, 3, 1}}, Case{3, 100, true, {2, 1, 1}}}) {
      PlanarParticleEmitter* e = planar(c.x, c.y, c.circular, c.scale);
      float widest = 0.0f;
      for (int i = 0; i < 500; ++i) {
         const Point3F p = e->spawnPoint();
         ASSERT_EQ(p.z, 0.0f);
         if (c.circular) {
            const float r = std::sqrt(p.x * p.x + p.y * p.y);
            ASSERT_LT(r, c.x * c.scale.x) << "extentY has no effect on a disc";
            widest = std::max(widest, r);
         } else {
            ASSERT_LE(std::fabs(p.x), c.x / 2 * c.scale.x);
            ASSERT_LE(std::fabs(p.y), c.y / 2 * c.scale.y);
            // Kept as a share of the half width, so one threshold fits both rectangles. The disc
            // keeps its plain radius and is compared with 0.9 x 6 = 5.4.
            widest = std::max(widest, std::fabs(p.x) / (c.x / 2 * c.scale.x));
         }
      }
      EXPECT_GT(widest, c.circular ? 0.9f * c.x * c.scale.x : 0.9f) << "the points spread over the shape";
      // The emitter goes before the data blocks it uses, and the names become free for the next
      // case.
      e->deleteObject();
      Sim::findObjectByName(StringTable::insert("Sheet"))->deleteObject();
      Sim::findObjectByName(StringTable::insert("EveryMs"))->deleteObject();
   }
}

TEST_F(PlanarEmitter, ParticlesStartOnThePlaneAtTheTransformAndTakeNoListColour)
{
   PlanarParticleEmitter* e = planar(2, 2, false, {1, 1, 1});
   // Puts red on the emitter's colour list, so an override left at zero shows that the list was
   // not consulted.
   e->addParticleColor(ColorF(1, 0, 0, 1));
   // 50 ms at one particle a millisecond gives the 50 expected. A 2 by 2 sheet moved to (10, 20,
   // 30) keeps x and y within 1 of the centre.
   e->emitParticles(false, MatrixF::fromTranslation(Point3F(10, 20, 30)), Point3F(0, 0, 0), 50, nullptr);
   ASSERT_EQ(e->getParticleCount(), 50u);
   for (NewParticle* p = e->getPlainParticles(); p; p = p->next) {
      EXPECT_NEAR(p->getPosition().z, 30.0f, 1e-4f);
      EXPECT_LE(std::fabs(p->getPosition().x - 10.0f), 1.0f);
      EXPECT_LE(std::fabs(p->getPosition().y - 20.0f), 1.0f);
      EXPECT_EQ(p->colorOverride, ColorF(0, 0, 0, 0)) << "no colour from the list";
   }
}

TEST_F(PlanarEmitter, RegistrationNeedsAPlanarDataBlockAndJoinsMissionCleanup)
{
   // The group must exist under this name before the emitter registers, because the emitter is
   // placed in it at that moment.
   auto* cleanup = new SimGroup;
   ASSERT_TRUE(cleanup->registerObjectWithName("MissionCleanup"));
   Sim::getRootGroup()->addObject(cleanup);
   everyMs("EveryMs");
   auto* sheet = emitterData<PlanarParticleEmitterDataBlock>("Sheet", "EveryMs");
   // Made through the base class pointer, so the block itself has to supply the planar emitter.
   NewParticleEmitter* good = sheet->createEmitter();
   good->bindDataBlock(sheet);
   ASSERT_TRUE(good->registerObject());
   EXPECT_EQ(good->getGroup(), cleanup);

   NewParticleEmitterDataBlock* plain = emitterData("Plain", "EveryMs");
   // Registration is refused, so the simulation does not take hold of this stack object.
   PlanarParticleEmitter bad;
   bad.bindDataBlock(plain);
   lines();
   EXPECT_FALSE(bad.registerObject());
   EXPECT_TRUE(printed("Planar Particle Emitter Data missing!"));
}

// Adds a live connection to the effect fixture, for quads whose fields have to reach a ghost.
class BillboardNet : public FxTest {
protected:
   void SetUp() override
   {
      FxTest::SetUp();
      connect();
   }
   // Writes the fields as script text before adopt, so the ghost's first update carries them all.
   template <class T> T* quad(std::initializer_list<std::pair<const char*, const char*>> fields)
   {
      auto* q = new T;
      for (const auto& [name, value] : fields)
         q->writeField(StringTable::insert(name), nullptr, value);
      EXPECT_TRUE(adopt(q));
      return q;
   }
};

TEST_F(BillboardNet, TheFieldsReachTheGhostAndAMissingTextureIsReported)
{
   auto* server = quad<BillboardedQuad>({{"textureName", "art/none/such"},
                                         {"clampZ", "1"},
                                         {"color", "10 20 30 40"},
                                         {"overrideColor", "1"},
                                         {"offset", "0.5"},
                                         {"disableDepthTest", "1"},
                                         {"drawHorizontal", "1"},
                                         {"position", "1 2 3"},
                                         {"scale", "2 1 3"}});
   // Drops what the server quad printed while registering, so the texture error found below must
   // come from the pumps that create the ghost.
   lines();
   pump(4);
   auto* ghost = ghostOf<BillboardedQuad>(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_STREQ(ghost->getTextureName(), "art/none/such");
   EXPECT_TRUE(ghost->isClampZ());
   EXPECT_FALSE(ghost->isClampAll());
   EXPECT_EQ(ghost->getColor(), ColorI(10, 20, 30, 40));
   EXPECT_TRUE(ghost->isOverrideColor());
   EXPECT_EQ(ghost->getOffset(), 0.5f);
   EXPECT_TRUE(ghost->isDepthTestDisabled());
   EXPECT_TRUE(ghost->isDrawHorizontal());
   EXPECT_TRUE(ghost->getWorldPosition().equal(Point3F(1, 2, 3)));
   EXPECT_TRUE(ghost->getScale().equal(Point3F(2, 1, 3)));
   EXPECT_FALSE(ghost->getTexture());
   EXPECT_TRUE(ConsoleCapture::get().contains(Con::ConsoleLogLevel::Error, "Missing billboard texture: art/none/such"));

   // The field write alone is enough to schedule an update, with no mask bit set by the test.
   server->writeField(StringTable::insert("offset"), nullptr, "2");
   pump(2);
   EXPECT_EQ(ghost->getOffset(), 2.0f) << "a field change is sent";
}

TEST_F(BillboardNet, TheFadeRunsFromSixUnitsToThree)
{
   struct Case {
      float distance, share;
   };
   // The share is (distance - 3) / 3 held between 0 and 1, so 4.5 gives 0.5. NaN fails ordinary
   // comparisons, and the case fixes its result at invisible.
   for (const Case& c : {Case{0, 0}, Case{3, 0}, Case{4.5f, 0.5f}, Case{6, 1}, Case{40, 1}, Case{NAN, 0}})
      EXPECT_FLOAT_EQ(BillboardedQuad::fadeAt(c.distance), c.share) << c.distance;
}

TEST_F(BillboardNet, ASheetCellReachesTheGhostOnlyWithRestart)
{
   auto* server =
       quad<AnimatedBillboardedQuad>({{"horizontalCount", "4"}, {"verticalCount", "2"}, {"switchTime", "0.1"}});
   pump(4);
   auto* ghost = ghostOf<AnimatedBillboardedQuad>(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getHorizontalCount(), 4);
   EXPECT_EQ(ghost->getVerticalCount(), 2);
   EXPECT_FLOAT_EQ(ghost->getSwitchTime(), 0.1f);

   // 0.55 s at 0.1 s a step makes five steps with about 0.05 s left over. With four columns, step
   // 5 wraps once and lands on column 1 of row 1.
   ghost->advanceTime(0.55f); // five steps: column 1 of row 1
   EXPECT_EQ(ghost->getColumn(), 1);
   EXPECT_EQ(ghost->getRow(), 1);
   const BillboardedQuad::TexCoords uv = ghost->getTexCoords();
   // A cell is 1/4 wide and 1/2 high, so column 1 of row 1 spans u from 0.25 to 0.5 and v from 0.5
   // to 1. The corners start at low u and high v and go round from there.
   const Point2F want[4] = {{0.25f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}, {0.25f, 0.5f}};
   for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(uv[std::size_t(i)].equal(want[i])) << "corner " << i;
   // The qualified call bypasses the sheet's override and gives the corner of the whole texture.
   EXPECT_TRUE(ghost->BillboardedQuad::getTexCoords()[0].equal(Point2F(0, 1)));

   server->writeField(StringTable::insert("horizontalCount"), nullptr, "8");
   pump(2);
   EXPECT_EQ(ghost->getHorizontalCount(), 4) << "a count change waits for restart";
   // Sends the waiting count and puts the ghost back on cell 0, 0. The leftover time stays, so the
   // first step after a restart can come early.
   server->restart();
   pump(2);
   EXPECT_EQ(ghost->getHorizontalCount(), 8);
   EXPECT_EQ(ghost->getColumn(), 0);
   EXPECT_EQ(ghost->getRow(), 0);
   EXPECT_GT(ghost->getAccumulated(), 0.0f) << "restart keeps the accumulated time";
}

TEST_F(BillboardNet, StepsEndForSwitchTimesOfZeroOrLessAndCountsBelowOne)
{
   AnimatedBillboardedQuad still;
   // Taking a switch time of 0 off the accumulated time would never use it up, so such a sheet
   // must not enter the stepping at all and gathers no time.
   still.writeField(StringTable::insert("switchTime"), nullptr, "0");
   still.advanceTime(5.0f);
   EXPECT_EQ(still.getColumn(), 0);
   EXPECT_EQ(still.getAccumulated(), 0.0f);

   AnimatedBillboardedQuad empty;
   empty.writeField(StringTable::insert("horizontalCount"), nullptr, "0");
   empty.writeField(StringTable::insert("verticalCount"), nullptr, "-3");
   empty.writeField(StringTable::insert("switchTime"), nullptr, "0.5");
   // Four steps of 0.5 s. Counts of 0 and -3 act as 1, so each step wraps back to the single cell
   // and nothing is divided by zero.
   empty.advanceTime(2.0f);
   EXPECT_EQ(empty.getColumn(), 0);
   EXPECT_EQ(empty.getRow(), 0);
   EXPECT_TRUE(empty.getTexCoords()[0].equal(Point2F(0, 1))) << "one cell, the whole texture";
}

} // namespace
