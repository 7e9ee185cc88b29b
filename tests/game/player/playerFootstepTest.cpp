// Footsteps and what characters leave on the ground: the ground event by category, the
// corpse's step and its bloody prints, blood decals after a hit and decals dropped by script.
#include "playerEffectsFixture.h"

using namespace PlayerFixtures;

namespace {

// Full event paths, as startAudio writes them into the project and stopEventByName takes them;
// playing() reports only the last part, which is why the tests compare with short names such as
// footfall_dirt.
const std::vector<std::string> kFootstepEvents = {
    "korub_ep2/permanent/Global/footfall_dirt",  "korub_ep2/permanent/Global/footfall_grass",
    "korub_ep2/permanent/Global/footfall_water", "korub_ep2/permanent/Global/footfall_wood",
    "korub_ep2/permanent/Global/footfall_metal", "korub_ep2/permanent/Global/footfall_concrete",
    "korub_ep2/permanent/Global/footfall_flesh"};

class PlayerFootsteps : public PlayerEffectsTest {
protected:
   void SetUp() override
   {
      PlayerEffectsTest::SetUp();
      startAudio(kFootstepEvents);
   }
   // Takes one step on the ghost and returns the events it started. The events loop, so one from
   // an earlier step could still be active; all are stopped and the system updated before the
   // snapshot, so that started() counts only new instances.
   std::vector<std::string> step(bool left)
   {
      for (const std::string& event : kFootstepEvents)
         gFMODEventManager.stopEventByName(event.c_str());
      gFMODEventManager.update();
      const auto before = playing();
      mGhost->playFootstep(left);
      return started(before);
   }
   // The colour of the newest decal.
   ColorF lastDecalColour() const
   {
      // Stands for "no decal yet": back() on an empty list is undefined, and -1 matches none of
      // the colours the tests expect.
      if (mDecals.getDecals().empty())
         return ColorF(-1, -1, -1, -1);
      const DecalInstance* d = mDecals.getDecals().back();
      return ColorF(d->red, d->green, d->blue, d->opacity);
   }
};

TEST_F(PlayerFootsteps, TheGroundCategoryChoosesTheEvent)
{
   struct Case {
      std::uint32_t category;
      const char* event;
   };
   // Two masks combine categories to fix the precedence: 0x48 is 0x40 with 0x8 and gives grass,
   // not metal; 0x30 is 0x20 with 0x10 and gives water, not wood.
   const Case cases[] = {{0x4, "footfall_dirt"},   {0x8, "footfall_grass"},    {0x10, "footfall_water"},
                         {0x20, "footfall_wood"},  {0x40, "footfall_metal"},   {0x2, "footfall_concrete"},
                         {0x80, "footfall_concrete"}, {0x48, "footfall_grass"}, {0x30, "footfall_water"}};
   for (const Case& c : cases) {
      SCOPED_TRACE(c.category);
      addGround(c.category);
      EXPECT_EQ(step(true), std::vector<std::string>{c.event});
      removeGrounds();
   }
   addGround(0x200);
   EXPECT_TRUE(step(false).empty()) << "terrain alone is not ground for the first ray";
   // Covers the nine steps above as well: none of those categories left a print without 0x200.
   EXPECT_TRUE(mDecals.getDecals().empty());
}

TEST_F(PlayerFootsteps, FootprintsSitUnderEachFootAlongTheCharacter)
{
   // Combines 0x4 with 0x200, since the category test gets no print from either alone.
   addGround(0x204);
   step(true);
   step(false);
   ASSERT_EQ(mDecals.getDecals().size(), 2u);
   const auto centre = [](const DecalInstance* d) {
      return (d->point[0] + d->point[1] + d->point[2] + d->point[3]) * 0.25f;
   };
   EXPECT_NEAR(centre(mDecals.getDecals()[0]).x, -0.2f, 1e-3f) << "the left foot is at -decalOffset";
   EXPECT_NEAR(centre(mDecals.getDecals()[1]).x, 0.2f, 1e-3f);
   EXPECT_EQ(lastDecalColour(), ColorF(0, 0, 0, 1)) << "plain prints are black";
}

TEST_F(PlayerFootsteps, AfterACorpseTheFirstStepSoundsLikeItAndFivePrintsAreBloody)
{
   run("datablock PlayerData(Corpse) { bloodColor[0] = \"0.8 0.1 0.1 1\"; };");
   PlayerData* corpse = nullptr;
   ASSERT_TRUE(Sim::findObject("Corpse", corpse));
   addGround(0x204);
   // What the contact filter sets on the first touch of a corpse.
   mGhost->mFootprintSource = corpse;
   mGhost->mBloodyFootprints = Player::kCorpseBloodyFootprints;

   std::vector<std::string> events;
   // Prints 0 to 4 use up the count, so print 5 is black again and the count ends at zero, not
   // below. The flesh sound comes at step 0 only, while the prints stay bloody for four steps
   // more.
   for (int i = 0; i < 6; ++i) {
      const std::vector<std::string> played = step(i % 2 == 0);
      events.insert(events.end(), played.begin(), played.end());
      const ColorF expected = i < 5 ? ColorF(0.8f, 0.1f, 0.1f, 1) : ColorF(0, 0, 0, 1);
      EXPECT_EQ(lastDecalColour(), expected) << "print " << i;
   }
   EXPECT_EQ(events, (std::vector<std::string>{"footfall_flesh", "footfall_dirt", "footfall_dirt", "footfall_dirt",
                                               "footfall_dirt", "footfall_dirt"}));
   EXPECT_EQ(mGhost->mBloodyFootprints, 0);
}

class PlayerBloodDecals : public PlayerEffectsTest {};

TEST_F(PlayerBloodDecals, AHitSplashesTheWallBehindAndTheGroundNearIt)
{
   // The hero at the origin, the attacker to the south, a wall one unit north (0x100).
   Player* attacker = makePlayer("Bleeder", "Foe");
   attacker->setWorldTransform(MatrixF::fromTranslation(Point3F(0, -3, 0)));
   addGround(0x2);
   // The box is 1 deep and centred at y = 1.5, so its near face is at y = 1, where the first decal
   // is expected.
   addGround(0x100, Point3F(0, 1.5f, 0), Point3F(20, 1, 20));
   mHero->mPendingDamage = 10;
   run("Hero.doBasicHitEffect(Foe);");
   // A reference to the manager's own list, so the later size checks see decals added after this
   // point.
   const std::vector<DecalInstance*>& decals = mDecals.getDecals();
   ASSERT_EQ(decals.size(), 3u) << "one on the wall, two on the ground";
   const auto centre = [](const DecalInstance* d) {
      return (d->point[0] + d->point[1] + d->point[2] + d->point[3]) * 0.25f;
   };
   EXPECT_NEAR(centre(decals[0]).y, 1.0f, 0.05f) << "the wall";
   for (int i = 1; i < 3; ++i) {
      EXPECT_NEAR(centre(decals[std::size_t(i)]).z, 0.0f, 0.05f) << "the ground";
      EXPECT_GE(centre(decals[std::size_t(i)]).y, 0.0f);
      EXPECT_LE(centre(decals[std::size_t(i)]).y, 1.3f) << "no farther than the wall";
   }
   EXPECT_EQ(liveSprays(), 1) << "and the blood spray toward the attacker";
   // From the hero at the origin to the attacker at y = -3, scaled to unit length.
   EXPECT_TRUE(mGhost->getSpray(0).direction.equal(Point3F(0, -1, 0), 1e-4f));

   mHero->mPendingDamage = 0;
   run("Hero.doBasicHitEffect(Foe);");
   EXPECT_EQ(decals.size(), 3u) << "no damage, no blood";
   run("Hero.doBasicHitEffect(Nobody);");
   EXPECT_EQ(decals.size(), 3u);
}

TEST_F(PlayerBloodDecals, DropDecalUnderPlayerLaysItOnTheGround)
{
   // The box is 1 high, so its top is at -2.5 + 0.5 = -2. Of the two calls that follow, the second
   // names no decal data block and adds nothing.
   addGround(0x2, Point3F(0, 0, -2.5f));
   run("Hero.dropDecalUnderPlayer(Print); Hero.dropDecalUnderPlayer(Nothing);");
   ASSERT_EQ(mDecals.getDecals().size(), 1u);
   EXPECT_NEAR(mDecals.getDecals()[0]->point[0].z, -2.0f, 0.05f);
   removeGrounds();
   // The top is now at -5, so the count stays at the one decal from before.
   addGround(0x2, Point3F(0, 0, -5.5f));
   run("Hero.dropDecalUnderPlayer(Print);");
   EXPECT_EQ(mDecals.getDecals().size(), 1u) << "ground more than 3 below the feet is out of reach";
}

} // namespace
