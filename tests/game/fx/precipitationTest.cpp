// Precipitation over a real loopback connection: the drop count through the console
// (percentage, density, storms), drops stopped by rays against a floor and a roof, splashes
// only where a drop meets something, the storm's fade on the ghost and its late arrival when
// other parts go along, the box rules (wrap, sizes of 0), masses and the count limit, drawing.
#include "dgl/texture/textureFixtures.h"
#include "debrisFixture.h"

#include "game/fx/precipitation.h"
#include "sim/sceneGraphSeam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace fxtest;

namespace {

// Keeps what an object submits in `images` and culls nothing: isObjectVisible says yes to whatever
// box it gets, so an empty list means the object itself chose not to draw.
class RecordingQueue : public SceneRenderQueue {
public:
   void insertRenderImage(const SceneRenderImage& image) override { images.push_back(image); }
   std::uint32_t getStateKey() const override { return 1; }
   bool isObjectVisible(const Box3F&) const override { return true; }
   void setupBaseProjection() const override {}
   void setupObjectProjection(const SceneObject&) const override {}
   std::vector<SceneRenderImage> images;
};

// A camera at a fixed place looking along +y.
class TestView final : public PrecipitationView {
public:
   bool getView(MatrixF& out, float& fov, Point3F& v) const override
   {
      if (!present)
         return false;
      out = eye;
      fov = fovDegrees;
      v = velocity;
      return true;
   }
   bool present = true;
   MatrixF eye = MatrixF::fromTranslation(Point3F(0, 0, 10));
   float fovDegrees = 90.0f;
   Point3F velocity{0, 0, 0};
};

class PrecipitationTest : public DebrisTest {
protected:
   void SetUp() override
   {
      // The density preference is a global console variable, so it is emptied below to keep one
      // test's setting out of the next. The fixed seed gives std::rand the same sequence for each
      // test.
      DebrisTest::SetUp();
      texturetest::startTextures({{"art/rain/drop.png", texturetest::solidPng(4, 4, 90)},
                                  {"art/rain/splash.png", texturetest::solidPng(4, 4, 200)}});
      PrecipitationView::install(&mView);
      Con::setVariable("$pref::precipitationDensity", "");
      std::srand(7);
   }
   void TearDown() override
   {
      // The installed view is a member of this fixture, so its pointer is withdrawn before
      // anything else is taken down.
      PrecipitationView::install(nullptr);
      for (dGeomID g : mGeoms)
         dGeomDestroy(g);
      mGeoms.clear();
      Sim::shutdown(); // the objects let go of their textures first
      texturetest::stopTextures();
      DebrisTest::TearDown();
   }
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }
   // A server object of numDrops drops and its ghost.
   Precipitation* rain(std::int32_t drops = 5000, bool splashTexture = true)
   {
      auto* data = new PrecipitationData;
      data->assignName(splashTexture ? "Rain" : "DryRain");
      data->dropTexture = StringTable::insert("art/rain/drop");
      data->splashTexture = StringTable::insert(splashTexture ? "art/rain/splash" : "");
      // The data block gets its id and is registered before the object that refers to it, and the
      // object's fields are set before it is adopted. The pump then carries it across the loopback
      // so that ghostOf can find the ghost; callers check the result for null.
      EXPECT_TRUE(data->assignDataBlockId());
      EXPECT_TRUE(adopt(data));
      mServerRain = new Precipitation;
      mServerRain->setDataBlock(data);
      mServerRain->numDrops = drops;
      EXPECT_TRUE(adopt(mServerRain));
      pump(4);
      return ghostOf<Precipitation>(mServerRain);
   }
   static std::size_t splashing(const Precipitation* p) { return p->getSplashes().size(); }

   TestView mView;
   Precipitation* mServerRain = nullptr;
};

TEST_F(PrecipitationTest, TheConsoleSetsTheAmountAndTheGhostFollows)
{
   eval("datablock PrecipitationData(Drizzle) { dropTexture = \"art/rain/drop\"; };"
        "new Precipitation(Weather) { dataBlock = Drizzle; numDrops = 5000; };");
   pump(4);
   auto* server = dynamic_cast<Precipitation*>(Sim::findObjectByName(StringTable::insert("Weather")));
   ASSERT_NE(server, nullptr);
   Precipitation* ghost = ghostOf<Precipitation>(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(server->getDrops().size(), 0u) << "drops live on the ghost only";
   EXPECT_EQ(ghost->getDrops().size(), 5000u);

   struct Case {
      const char* script;
      std::size_t drops;
   };
   // The expected count is numDrops times density times percentage. In the first case 5000 * 0.5 *
   // 0.5 = 1250; in the third an emptied density counts as 1, so 5000 * 1 * 2 = 10000. The cases
   // run in order on the same object and a density set by one stays for the next, so moving a case
   // can change its result.
   const Case cases[] = {
       {"$pref::precipitationDensity = 0.5; Weather.setPercentage(0.5);", 1250},
       {"Weather.setPercentage(0);", 0},
       {"$pref::precipitationDensity = \"\"; Weather.setPercentage(2);", 10000}, // not clamped
       {"Weather.setPercentage(1);", 5000},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.script);
      eval(c.script);
      pump(2);
      EXPECT_EQ(ghost->getDrops().size(), c.drops);
   }

   // A storm towards 1.5 ends at 1; towards -1 at 0. With 0 seconds it lands at the next tick.
   eval("Weather.setPercentage(0.5);");
   pump(2);
   eval("Weather.modifyStorm(1.5, 0);");
   pump(2);
   EXPECT_FLOAT_EQ(server->getPercentage(), 0.5f) << "the server's own percentage stays";
   EXPECT_TRUE(ghost->isStormInProgress());
   ghost->processTick(nullptr);
   EXPECT_FALSE(ghost->isStormInProgress());
   EXPECT_FLOAT_EQ(ghost->getPercentage(), 1.0f);
   EXPECT_EQ(ghost->getDrops().size(), 5000u);
   eval("Weather.modifyStorm(-1, 0);");
   pump(2);
   ghost->processTick(nullptr);
   EXPECT_FLOAT_EQ(ghost->getPercentage(), 0.0f);
   EXPECT_EQ(ghost->getDrops().size(), 0u);
}

TEST_F(PrecipitationTest, DropsStopOnTheFloorAndThoseUnderARoofAreNotDrawn)
{
   addFloor(-20.0f, 1000.0f);
   // A roof over x > 0 with its top at z = 20.
   dGeomID roof = dCreateBox(nullptr, 500, 1000, 1);
   // ODE places a box by its centre: 19.5 plus half the thickness of 1 puts the top at 20, and 250
   // minus half the width of 500 puts one edge at x = 0.
   dGeomSetPosition(roof, 250, 0, 19.5);
   // With no collide bits the roof seeks no contacts itself; a ray finds it when the ray's own
   // collide bits contain 2.
   dGeomSetCategoryBits(roof, 2);
   dGeomSetCollideBits(roof, 0);
   Physics::assignCollisionSpace(roof);
   mGeoms.push_back(roof);
   mView.eye = MatrixF::fromTranslation(Point3F(0, -60, 0)); // drops ahead of it are in view

   Precipitation* ghost = rain(2000);
   ASSERT_NE(ghost, nullptr);
   int underRoof = 0, open = 0;
   for (const Precipitation::Drop& d : ghost->getDrops()) {
      // A drop's hit is the topmost surface in its column: 20 over x > 0 and -20 elsewhere. At x =
      // 5, a drop at z = 0 lies below its hit of 20 and is not valid, while one at z = 30 has the
      // same hit and is valid. Away from the roof, drops at or under the floor are not checked.
      const bool roofed = d.position.x > 0.0f && d.position.z < 20.0f;
      if (roofed) {
         ++underRoof;
         EXPECT_FALSE(d.valid) << "its hit is above it";
         EXPECT_NEAR(d.hitPosition.z, 20.0f, 1e-3f);
      } else if (d.position.z > -20.0f) {
         ++open;
         EXPECT_TRUE(d.valid);
         EXPECT_NEAR(d.hitPosition.z, d.position.x > 0.0f ? 20.0f : -20.0f, 1e-3f);
      }
   }
   // Without these minimums the loop could pass with no drop having entered one of its branches.
   EXPECT_GT(underRoof, 100);
   EXPECT_GT(open, 100);

   ghost->processTick(nullptr);
   int drawn = 0;
   for (const Precipitation::Drop& d : ghost->getDrops()) {
      if (d.toRender)
         ++drawn;
      EXPECT_FALSE(d.toRender && !d.valid);
      if (d.valid) {
         EXPECT_GE(d.position.z, d.hitPosition.z) << "a valid drop is never below its hit";
      }
   }
   EXPECT_GT(drawn, 0);

   // Falling on, a tick every 32 ms: drops meet the floor or the roof and splash there.
   std::size_t most = 0;
   for (int i = 0; i < 40; ++i) {
      // Splash ages are measured on the simulation clock, so the test moves it forward before each
      // tick.
      Sim::advanceToTime(Sim::getCurrentTime() + 32);
      ghost->processTick(nullptr);
      most = std::max(most, splashing(ghost));
      for (std::uint32_t index : ghost->getSplashes()) {
         const Precipitation::Drop& d = ghost->getDrops()[index];
         EXPECT_FALSE(d.valid);
         EXPECT_TRUE(std::fabs(d.hitPosition.z - 20.0f) < 1e-3f || std::fabs(d.hitPosition.z + 20.0f) < 1e-3f);
         // Four frames share the 250 ms in whole steps: at 32 ms 128 / 250 gives frame 0, at 64 ms
         // 256 / 250 gives 1, at 224 ms 896 / 250 gives 3. The cap holds the frame at 3 should the
         // age reach 250.
         EXPECT_EQ(d.splashFrame, std::min((Sim::getCurrentTime() - d.splashStart) * 4 / 250, 3u));
      }
   }
   // The peak is tested and not the final count, because splashes end while others begin.
   EXPECT_GT(most, 10u);
   // splashMS (250) later only the splashes started in that tick are left.
   Sim::advanceToTime(Sim::getCurrentTime() + 250);
   ghost->processTick(nullptr);
   for (std::uint32_t index : ghost->getSplashes())
      EXPECT_EQ(ghost->getDrops()[index].splashStart, Sim::getCurrentTime());
}

TEST_F(PrecipitationTest, WithoutAHitADropNeverSplashes)
{
   Precipitation* ghost = rain(500);
   ASSERT_NE(ghost, nullptr);
   for (const Precipitation::Drop& d : ghost->getDrops()) {
      EXPECT_TRUE(d.valid);
      EXPECT_EQ(d.hitPosition.z, Precipitation::kNoHitZ);
   }
   // 300 ticks move every drop through the box several times, wrapping it each time.
   for (int i = 0; i < 300; ++i) {
      ghost->processTick(nullptr);
      ASSERT_EQ(splashing(ghost), 0u) << "tick " << i;
   }
   const Box3F& box = ghost->getDropBox();
   for (const Precipitation::Drop& d : ghost->getDrops()) {
      EXPECT_GE(d.position.x, box.minExtents.x - 1e-3f);
      EXPECT_LE(d.position.x, box.maxExtents.x + 1e-3f);
      EXPECT_GE(d.position.z, box.minExtents.z - 2.0f) << "at most one fall below before it is made new";
   }
}

TEST_F(PrecipitationTest, AMissingSplashTextureShowsNoSplashButStillStops)
{
   addFloor(0.0f, 1000.0f);
   Precipitation* ghost = rain(500, false);
   ASSERT_NE(ghost, nullptr);
   EXPECT_FALSE(ghost->hasSplashTexture());
   for (int i = 0; i < 60; ++i)
      ghost->processTick(nullptr);
   // The list would also be empty if drops fell straight through the floor, so the loop below
   // checks that those still valid have not passed their hit.
   EXPECT_EQ(splashing(ghost), 0u);
   for (const Precipitation::Drop& d : ghost->getDrops()) {
      if (d.valid) {
         EXPECT_GE(d.position.z, d.hitPosition.z);
      }
   }
}

TEST_F(PrecipitationTest, ASplashTimeOfZeroOrLessEndsEachSplashAtOnce)
{
   addFloor(0.0f, 1000.0f);
   Precipitation* ghost = rain(500);
   ASSERT_NE(ghost, nullptr);
   // splashMS is the divisor in the frame reckoning (elapsed * 4 / 250 in the floor and roof
   // test), so 0 and negative values are the edge cases. A splash may still be listed in the tick
   // that starts it, at frame 0, but must be gone by the next tick, 32 ms later.
   for (std::int32_t ms : {0, -100}) {
      SCOPED_TRACE(ms);
      ghost->getPrecipitationData()->splashMS = ms;
      for (int i = 0; i < 60; ++i) {
         Sim::advanceToTime(Sim::getCurrentTime() + 32);
         ghost->processTick(nullptr);
         for (std::uint32_t index : ghost->getSplashes()) {
            const Precipitation::Drop& d = ghost->getDrops()[index];
            ASSERT_EQ(d.splashStart, Sim::getCurrentTime()) << "no splash outlives its tick";
            EXPECT_EQ(d.splashFrame, 0u);
         }
      }
   }
}

TEST_F(PrecipitationTest, TheStormFadesOnTheGhostOverItsDuration)
{
   Precipitation* ghost = rain(5000);
   ASSERT_NE(ghost, nullptr);
   ghost->modifyStorm(0.0f, 1000);
   struct Step {
      std::uint32_t ms;
      float percentage;
      std::size_t drops;
      bool running;
   };
   std::uint32_t start = Sim::getCurrentTime();
   // The percentage runs linearly from 1 to 0 over 1000 ms: after 250 ms it is 0.75, and 0.75 *
   // 5000 = 3750 drops. The times count from `start`, not from the previous step, and the step at
   // 1500 shows that a finished storm leaves its final value alone.
   for (const Step& s : {Step{250, 0.75f, 3750, true}, Step{500, 0.5f, 2500, true}, Step{1000, 0.0f, 0, false},
                         Step{1500, 0.0f, 0, false}}) {
      SCOPED_TRACE(s.ms);
      Sim::advanceToTime(start + s.ms);
      ghost->processTick(nullptr);
      EXPECT_NEAR(ghost->getPercentage(), s.percentage, 1e-5f);
      EXPECT_EQ(ghost->getDrops().size(), s.drops);
      EXPECT_EQ(ghost->isStormInProgress(), s.running);
   }
   // Without a view (or a connection) the tick does nothing, the storm included.
   ghost->modifyStorm(1.0f, 0);
   // A storm of 0 ms would end at the next tick, so finding it still running proves that the tick
   // stopped early.
   mView.present = false;
   ghost->processTick(nullptr);
   EXPECT_TRUE(ghost->isStormInProgress());
   EXPECT_EQ(ghost->getDrops().size(), 0u);
}

TEST_F(PrecipitationTest, TheStormWaitsForAnUpdateWithoutOtherParts)
{
   Precipitation* ghost = rain(1000);
   ASSERT_NE(ghost, nullptr);
   mServerRain->modifyStorm(0.5f, 2000);
   mServerRain->setMaskBits(GameBase::ExtendedInfoMask);
   pump(1);
   EXPECT_FALSE(ghost->isStormInProgress()) << "held back while another part went along";
   pump(1);
   EXPECT_TRUE(ghost->isStormInProgress()) << "sent with the next update";

   // With the amount or the settings it goes at once.
   ghost->processTick(nullptr);
   // 5000 ms outlast the storm's 2000, so the first storm is over before the second is set up.
   Sim::advanceToTime(Sim::getCurrentTime() + 5000);
   ghost->processTick(nullptr);
   ASSERT_FALSE(ghost->isStormInProgress());
   // Storm and percentage cross in the same update. The final 0.25 shows that the storm is applied
   // on top of the new amount; a lost storm would leave 0.9.
   mServerRain->modifyStorm(0.25f, 0);
   mServerRain->setPercentage(0.9f);
   mServerRain->setMaskBits(Precipitation::DataMask);
   pump(1);
   EXPECT_TRUE(ghost->isStormInProgress());
   pump(3);
   ghost->processTick(nullptr);
   EXPECT_FLOAT_EQ(ghost->getPercentage(), 0.25f) << "sent once, not again with later updates";
}

TEST_F(PrecipitationTest, BoxMassAndCountLimits)
{
   Precipitation* ghost = rain(100);
   ASSERT_NE(ghost, nullptr);

   // A box of no size would wrap forever: the drops stay and nothing is drawn.
   ghost->boxWidth = 0.0f;
   ghost->processTick(nullptr);
   RecordingQueue queue;
   ghost->prepRenderImage(queue, 77);
   EXPECT_TRUE(queue.images.empty());
   ghost->boxWidth = 200.0f;
   ghost->prepRenderImage(queue, 78);
   ASSERT_EQ(queue.images.size(), 1u);
   EXPECT_TRUE(queue.images[0].isTranslucent);
   EXPECT_EQ(queue.images[0].sortKind, Precipitation::kRenderSortKind);

   // Masses are never 0 (the wind is divided by them).
   ghost->minMass = ghost->maxMass = 0.0f;
   // The first 100 drops were made before the masses were set to 0, so the check covers indexes
   // 100 to 199, those the rebuild adds.
   ghost->numDrops = 200;
   ghost->rebuildDrops();
   for (std::size_t i = 100; i < 200; ++i)
      EXPECT_FLOAT_EQ(ghost->getDrops()[i].mass, Precipitation::kMinMass);

   // A camera jump far past the box: every drop lands in the new box in one tick.
   setWindVelocity(Point3F(0, 0, 0));
   // The box is 200 wide, so 4000 along x is 20 box widths; wrapping by a single width per tick
   // would leave the drops outside. The wind is zeroed first to keep drift out of the check.
   mView.eye = MatrixF::fromTranslation(Point3F(4000, -3000, 200));
   ghost->processTick(nullptr);
   const Box3F& box = ghost->getDropBox();
   for (const Precipitation::Drop& d : ghost->getDrops()) {
      EXPECT_GE(d.position.x, box.minExtents.x - 1e-2f);
      EXPECT_LE(d.position.y, box.maxExtents.y + 1e-2f);
      EXPECT_GE(d.position.z, box.minExtents.z - 1e-2f);
   }

   // The count stays within 0 and 100000, with one warning.
   lines();
   // 2000000000 * 4 is 8000000000, more than a 32-bit integer holds, so the limit has to apply
   // before the product is converted. The second call checks that the warning is not repeated.
   ghost->numDrops = 2000000000;
   ghost->setPercentage(4.0f);
   EXPECT_EQ(ghost->computeDropCount(), Precipitation::kMaxDrops);
   EXPECT_EQ(ghost->computeDropCount(), Precipitation::kMaxDrops);
   int warnings = 0;
   for (const std::string& l : lines())
      warnings += l.find("Precipitation:") != std::string::npos;
   EXPECT_EQ(warnings, 1);
   ghost->setPercentage(-1.0f);
   EXPECT_EQ(ghost->computeDropCount(), 0);
}

TEST_F(PrecipitationTest, DrawingMakesAFanADropAndASplash)
{
   addFloor(0.0f, 1000.0f);
   mView.eye = MatrixF::fromTranslation(Point3F(0, -60, 5));
   Precipitation* ghost = rain(300);
   ASSERT_NE(ghost, nullptr);
   // The simulation clock stands still during these ticks, so a splash begun in one of them is
   // still at age 0 when it is drawn.
   for (int i = 0; i < 20; ++i)
      ghost->processTick(nullptr);
   ghost->interpolateTick(0.5f);
   std::size_t drawn = 0;
   for (const Precipitation::Drop& d : ghost->getDrops())
      drawn += d.toRender;
   const std::size_t splashes = splashing(ghost);
   ASSERT_GT(drawn, 0u);

   for (bool trueBillboards : {true, false}) {
      SCOPED_TRACE(trueBillboards);
      ghost->getPrecipitationData()->useTrueBillboards = trueBillboards;
      // Cleared for each mode, so that the second count does not include the first mode's calls.
      mGL->clear();
      SceneRenderImage image;
      image.object = ghost;
      ghost->renderObject(image);
      std::size_t fans = 0;
      // A call counts when its mode is 6, GL_TRIANGLE_FAN, and its vertex count is 4, which makes
      // one quad. Whichever way the billboards are turned, there must be one such call per drawn
      // drop and per splash.
      for (const GfxGLCall& c : mGL->named("glDrawArrays"))
         fans += c.args.size() > 2 && c.args[0] == 6 && c.args[2] == 4;
      EXPECT_EQ(fans, drawn + splashes);
   }
}

} // namespace
