// Decals: the quad corners, the adds that cannot form a quad, ageing, fading and growth, the
// eviction at the limit, record reuse, the script functions, the data block's preload and
// network form, and the texture and blend switches while drawing.
#include "dgl/texture/textureFixtures.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "math/mRandom.h"
#include "net/bitStream.h"
#include "platformSDL/platform.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"
#include "sim/sceneGraphSeam.h"
#include "support/consoleCall.h"
#include "support/consoleCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A scene state stand-in that only counts the queued images.
class CountingQueue : public SceneRenderQueue {
public:
   // Each image is copied into the vector, so a test can inspect it after the traversal that
   // queued it has ended.
   void insertRenderImage(const SceneRenderImage& image) override { images.push_back(image); }
   std::uint32_t getStateKey() const override { return key; }
   bool isObjectVisible(const Box3F&) const override { return true; }
   void setupBaseProjection() const override {}
   void setupObjectProjection(const SceneObject&) const override {}
   std::vector<SceneRenderImage> images;
   // Stands for one traversal. DecalTest::prepare() raises it before each pass, so the first pass
   // made through prepare() runs with key 2.
   std::uint32_t key = 1;
};

// Gives each test its own manager and a default data block. Tests add decals straight to the
// manager or through script, call prepare() to age and queue them, then look at getDecals() or at
// the images in the queue.
class DecalTest : public gfxtest::GfxTest {
protected:
   void SetUp() override
   {
      GfxTest::SetUp();
      Con::init();
      Sim::init();
      // The script functions reach their decals through this global, so it has to point at the
      // fixture's manager before a test calls addDecal or deleteAllDecals.
      gDecalManager = &manager;
   }
   void TearDown() override
   {
      // The manager is a member and is destroyed after TearDown, so the global is cleared first
      // and is not left pointing at a dead object.
      gDecalManager = nullptr;
      Sim::shutdown();
      GfxTest::TearDown();
   }
   // Prepares once more for a new traversal.
   void prepare()
   {
      // A second pass with an unchanged key queues no further image, so a test that wants a fresh
      // image needs a new key.
      ++queue.key;
      manager.prepRenderImage(queue, queue.key);
   }
   static void expectNear(const Point3F& got, const Point3F& want, const char* what)
   {
      EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
      EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
      EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
   }

   DecalManager manager;
   CountingQueue queue;
   DecalData data;
   TestSupport::ConsoleCapture console;
};

TEST_F(DecalTest, CornersFromDirectionNormalScaleAndSize)
{
   data.sizeX = 2.0f;
   data.sizeY = 3.0f;
   struct Case {
      const char* what;
      Point3F position, direction, normal, scale;
      std::array<Point3F, 4> corners;
   };
   // Sizes are half extents: size 2 by 3 gives corners at x = +-2 and y = +-3. The side axis is
   // direction x normal, here (0, 1, 0) x (0, 0, 1) = (1, 0, 0), and the quad is lifted 0.008
   // along the unit normal. In the second case scale x = 2 doubles the side to 4, so x runs from 1
   // - 4 = -3 to 1 + 4 = 5, while the normal of length 4 still lifts by only 0.008.
   const Case cases[] = {
       {"flat", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1},
        {{{2, 3, 0.008f}, {2, -3, 0.008f}, {-2, -3, 0.008f}, {-2, 3, 0.008f}}}},
       {"long normal, scaled side", {1, 1, 1}, {0, 5, 0}, {0, 0, 4}, {2, 1, 1},
        {{{5, 4, 1.008f}, {5, -2, 1.008f}, {-3, -2, 1.008f}, {-3, 4, 1.008f}}}},
       {"on a wall", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1, 1},
        {{{0.008f, 2, 3}, {0.008f, 2, -3}, {0.008f, -2, -3}, {0.008f, -2, 3}}}},
       {"opposite to the normal: the axes along the normal", {0, 0, 0}, {0, 0, -1}, {0, 0, 1}, {1, 1, 1},
        {{{-2, 3, 0.008f}, {-2, -3, 0.008f}, {2, -3, 0.008f}, {2, 3, 0.008f}}}},
       {"no direction", {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 1, 1},
        {{{-2, 3, 0.008f}, {-2, -3, 0.008f}, {2, -3, 0.008f}, {2, 3, 0.008f}}}},
   };
   for (const Case& c : cases) {
      // Emptying the manager keeps the decal under test at index 0.
      manager.clear();
      manager.addDecal(c.position, c.direction, c.normal, c.scale, &data, 1, 1, 1, 1);
      ASSERT_EQ(manager.getDecals().size(), 1u) << c.what;
      // The order matters as well as the positions: +side +up, +side -up, -side -up, -side +up. It
      // walks round the edge of the quad, as a triangle fan needs.
      for (int k = 0; k < 4; ++k)
         expectNear(manager.getDecals()[0]->point[k], c.corners[std::size_t(k)], c.what);
   }
}

TEST_F(DecalTest, AddsThatCannotFormAQuadAddNothing)
{
   struct Case {
      const char* what;
      Point3F position, direction, normal;
   };
   // A direction along the normal leaves no usable side axis, and the near miss with a dot product
   // of 0.995 is refused too. The exactly opposite direction is not in this table, because it
   // falls back to the axes along the normal and does form a quad.
   const Case cases[] = {
       {"direction equal to the normal", {0, 0, 0}, {0, 0, 1}, {0, 0, 1}},
       {"direction close to the normal", {0, 0, 0}, {0, 0.1f, 0.995f}, {0, 0, 1}},
       {"direction not a number", {0, 0, 0}, {kNaN, 0, 0}, {0, 0, 1}},
       {"infinite direction", {0, 0, 0}, {kInf, 0, 0}, {0, 0, 1}},
       {"zero normal", {0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
       {"normal not a number", {0, 0, 0}, {0, 1, 0}, {0, kNaN, 1}},
       {"infinite position", {kInf, 0, 0}, {0, 1, 0}, {0, 0, 1}},
   };
   for (const Case& c : cases) {
      manager.addDecalUnscaled(c.position, c.direction, c.normal, &data, 1, 1, 1, 1);
      // This call takes no direction, so a case whose normal is good would add a decal here. Such
      // cases get a normal that is not a number instead, and only the zero and the non-finite
      // normals are passed on as they are.
      manager.addDecalAlongNormal(c.position, c.normal.isZero() || !std::isfinite(c.normal.y) ? c.normal : Point3F(kNaN, 0, 0),
                                  &data, 1, 1, 1, 1);
      EXPECT_TRUE(manager.getDecals().empty()) << c.what;
      // The check above does not stop the test, so a decal added by mistake is removed before it
      // can fail the cases after it.
      manager.clear();
   }
   manager.addDecalUnscaled({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, nullptr, 1, 1, 1, 1);
   EXPECT_TRUE(manager.getDecals().empty()) << "no data";
}

TEST_F(DecalTest, AlongTheNormalWithSizeVariance)
{
   data.sizeX = 1.0f;
   data.sizeY = 1.0f;
   data.sizeVariance = 0.5f;
   // The manager draws from the shared generator. Seeding it like the local one lets the test
   // predict the factor, provided the add uses the first number drawn after the seed.
   MRandomLCG::shared().setSeed(7);
   MRandomLCG expected(7);
   manager.addDecalAlongNormal({0, 0, 0}, {0, 0, 2}, &data, 1, 1, 1, 1);
   // The factor lies between 1 - variance and 1 + variance, here 0.5 to 1.5, and the 1.0 is twice
   // the variance. One draw serves both sides, so the quad stays square.
   const float k = 1.0f - 0.5f + expected.randF() * 1.0f;
   ASSERT_EQ(manager.getDecals().size(), 1u);
   const DecalInstance* d = manager.getDecals()[0];
   // Normal (0, 0, 1): side = n x (0, 1, 0) = (-1, 0, 0), up = side x n = (0, 1, 0).
   expectNear(d->point[0], Point3F(-k, k, 0.008f), "P0");
   expectNear(d->point[2], Point3F(k, -k, 0.008f), "P2");
   // A sloped normal takes the world z for its side axis.
   data.sizeVariance = 0.0f;
   // Normal (1, 0, 0): side = n x (0, 0, 1) = (0, -1, 0) and up = side x n = (0, 0, 1), so P0 is
   // at y = -1 and z = 1. With the variance at 0 the size is exactly 1.
   manager.addDecalAlongNormal({0, 0, 0}, {1, 0, 0}, &data, 1, 1, 1, 1);
   expectNear(manager.getDecals()[1]->point[0], Point3F(0.008f, -1, 1), "wall P0");
}

TEST_F(DecalTest, FadeAndGrowthOverAFourSecondLife)
{
   data.lifeSpan = 4000;
   data.scaleOverTime = 2.0f;
   // Growth ends at half of the life, 0.5 * 4000 = 2000 ms.
   data.scaleOverTimeLifePCT = 0.5f;
   DecalData shrinking;
   shrinking.lifeSpan = 4000;
   shrinking.scaleOverTime = 0.5f;
   manager.addDecalUnscaled({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, &data, 1, 1, 1, 1);
   manager.addDecalUnscaled({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, &shrinking, 1, 1, 1, 1);
   // The record pointers are held across all steps, so this also checks that preparing neither
   // moves nor replaces a live record.
   const DecalInstance* growing = manager.getDecals()[0];
   const DecalInstance* small = manager.getDecals()[1];
   struct Step {
      std::uint32_t age;
      float fade, scale;
   };
   // The scale is 2 * age / 2000 but at least 1: age 500 would give 0.5 and stays at 1, age 1500
   // gives 1.5, and from 2000 on it stays at 2. The fade covers the last quarter of the life, so
   // age 3500 gives (4000 - 3500) / 1000 = 0.5.
   const Step steps[] = {{0, 1, 1},     {500, 1, 1},   {1000, 1, 1},    {1500, 1, 1.5f}, {2000, 1, 2},
                         {3000, 1, 2},  {3500, 0.5f, 2}, {4000, 0, 2}};
   std::uint32_t age = 0;
   for (const Step& s : steps) {
      // The table holds absolute ages while the clock is moved by a difference, so the previous
      // age is subtracted.
      Platform::advanceGameTime(s.age - age);
      age = s.age;
      prepare();
      ASSERT_EQ(manager.getDecals().size(), 2u) << s.age;
      // The order of the list may change while preparing, so the growing decal is found by its
      // data block and not by its index.
      const DecalInstance* g = manager.getDecals()[0]->data == &data ? manager.getDecals()[0] : manager.getDecals()[1];
      ASSERT_EQ(g, growing);
      EXPECT_FLOAT_EQ(g->fade, s.fade) << s.age;
      EXPECT_FLOAT_EQ(g->scale, s.scale) << s.age;
      EXPECT_FLOAT_EQ(small->scale, 1.0f) << "never shrinks, at " << s.age;
   }
   // At age 4000 both decals were still listed with a fade of 0. Only a later prepare takes them
   // out.
   Platform::advanceGameTime(1);
   prepare();
   EXPECT_TRUE(manager.getDecals().empty()) << "removed at the first prepare after its life";
}

TEST_F(DecalTest, ShortLivesAndNoGrowthTime)
{
   struct Case {
      const char* what;
      std::int32_t life;
      float pct;
      float scaleNow;
   };
   // A growth time of 0 or less must not end in a division by zero or a negative scale. Such a
   // decal has its full scale of 3 at age 0.
   const Case cases[] = {{"a life below 4 fades at once", 3, 1.0f, 1.0f},
                         {"no growth time counts as grown", 5000, 0.0f, 3.0f},
                         {"a negative growth time too", 5000, -1.0f, 3.0f}};
   for (const Case& c : cases) {
      manager.clear();
      DecalData d;
      d.lifeSpan = c.life;
      d.scaleOverTimeLifePCT = c.pct;
      d.scaleOverTime = 3.0f;
      manager.addDecalUnscaled({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, &d, 1, 1, 1, 1);
      prepare();
      ASSERT_EQ(manager.getDecals().size(), 1u) << c.what;
      EXPECT_FLOAT_EQ(manager.getDecals()[0]->scale, c.life < 4 ? 1.0f : c.scaleNow) << c.what;
      if (c.life < 4) {
         EXPECT_EQ(manager.getDecals()[0]->fade, 0.0f) << c.what;
         // The test does not move the game time between the two prepares, so one more pass is
         // enough to drop the faded decal.
         prepare();
         EXPECT_TRUE(manager.getDecals().empty()) << c.what << ": gone at the next prepare";
      }
   }
}

TEST_F(DecalTest, PrepareQueuesOneDecalImagePerState)
{
   prepare();
   EXPECT_TRUE(queue.images.empty()) << "no decals, no image";
   manager.addDecalUnscaled({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, &data, 1, 1, 1, 1);
   prepare();
   // Calls the manager directly because prepare() would raise the key and make this a new state.
   manager.prepRenderImage(queue, queue.key); // the same state again
   ASSERT_EQ(queue.images.size(), 1u);
   EXPECT_EQ(queue.images[0].object, &manager);
   EXPECT_EQ(queue.images[0].sortKind, SceneRenderImage::Decal);
   EXPECT_TRUE(queue.images[0].isTranslucent);
}

TEST_F(DecalTest, EvictionAtTheLimit)
{
   DecalData low, medium, high;
   low.priority = DecalData::Low;
   medium.priority = DecalData::Medium;
   high.priority = DecalData::High;
   // Long enough that the 20 ms which pass below expire nothing, so a decal can only leave by
   // eviction.
   low.lifeSpan = medium.lifeSpan = high.lifeSpan = 100000;
   // The tag is the x position, which lets has() recognise a decal later without holding on to its
   // record.
   auto add = [&](DecalData* d, float tag) { manager.addDecalUnscaled({tag, 0, 0}, {0, 1, 0}, {0, 0, 1}, d, 1, 1, 1, 1); };
   // P0 lies one half extent to the +x side of the position, so the default sizeX of 1 is taken
   // off before comparing with the tag.
   auto has = [&](float tag) {
      for (const DecalInstance* d : manager.getDecals())
         if (std::fabs(d->point[0].x - 1.0f - tag) < 1e-3f)
            return true;
      return false;
   };
   add(&high, 1000);
   add(&medium, 2000);
   Platform::advanceGameTime(10);
   add(&low, 3000); // the youngest, but the lowest priority
   // 253 more on top of the three above make 256, the limit.
   for (int i = 0; i < 253; ++i)
      add(&high, float(i));
   ASSERT_EQ(manager.getDecals().size(), 256u);
   add(&medium, 4000);
   EXPECT_EQ(manager.getDecals().size(), 256u);
   EXPECT_FALSE(has(3000)) << "Low goes first";
   EXPECT_TRUE(has(2000));
   Platform::advanceGameTime(10);
   // Both Medium decals live equally long, but 2000 was added 10 ms before 4000 and so expires
   // first. The High decal 1000 is just as old as 2000 and is passed over because of its priority.
   add(&high, 5000);
   EXPECT_FALSE(has(2000)) << "then the Medium one closest to expiry";
   EXPECT_TRUE(has(4000));
   // The evicted records were used again, so 258 adds still fit in one block.
   EXPECT_EQ(manager.getBlockCount(), 1u);
}

TEST_F(DecalTest, RecordsAreReusedThroughTheFreeList)
{
   // One block holds 256 records. The second round fits in it only if clear() gave the records of
   // the first round back.
   for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 256; ++i)
         manager.addDecalUnscaled({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, &data, 1, 1, 1, 1);
      EXPECT_EQ(manager.getBlockCount(), 1u) << round;
      // The second round is left in place so that dataDeleted() below has 256 live decals to
      // remove.
      if (round == 0)
         manager.clear();
   }
   DecalData other;
   manager.dataDeleted(&data);
   EXPECT_TRUE(manager.getDecals().empty());
}

TEST_F(DecalTest, ScriptAddDecalColourFormsAndShortVectors)
{
   // Allocated on the heap and registered, because the script function finds the data block by
   // name or id and deleteObject() ends its life below.
   auto* named = new DecalData;
   named->assignName("FootprintDecal");
   ASSERT_TRUE(named->registerObject());
   struct Case {
      const char* colour;
      std::array<float, 4> want;
   };
   // Three numbers are a colour with opacity 1, one number is a grey with opacity 1, and four set
   // everything. Two numbers match no form and give all zeros, yet the decal is still added.
   const Case cases[] = {{"1 0.5 0", {1, 0.5f, 0, 1}},
                         {"0.5", {0.5f, 0.5f, 0.5f, 1}},
                         {"0.1 0.2 0.3 0.4", {0.1f, 0.2f, 0.3f, 0.4f}},
                         {"1 2", {0, 0, 0, 0}},
                         {"", {0, 0, 0, 0}}};
   for (const Case& c : cases) {
      manager.clear();
      TestSupport::callScript({"addDecal", "1 2", "0 1 0", "0 0 1", "1 1 1", "FootprintDecal", c.colour});
      ASSERT_EQ(manager.getDecals().size(), 1u) << c.colour;
      const DecalInstance* d = manager.getDecals()[0];
      EXPECT_EQ((std::array<float, 4>{d->red, d->green, d->blue, d->opacity}), c.want) << c.colour;
      // P0 and P2 are opposite corners, so their midpoint is the decal's centre. The position "1
      // 2" has no z, which leaves just the lift of 0.008.
      expectNear((d->point[0] + d->point[2]) * 0.5f, Point3F(1, 2, 0.008f), "missing numbers are 0");
   }
   TestSupport::callScript({"addDecal", "0 0 0", "0 1 0", "0 0 1", "1 1 1", "NoSuchDecal", "1"});
   TestSupport::callScript({"addDecal", "0 0 0", "0 1 0", "0 0 1", "1 1 1", named->getIdString(), "1"});
   // One decal is the last of the colour loop, which was not cleared, and the other came from the
   // id.
   EXPECT_EQ(manager.getDecals().size(), 2u) << "an unknown name adds nothing, an id does";
   TestSupport::callScript({"deleteAllDecals"});
   EXPECT_TRUE(manager.getDecals().empty());
   // A scale that is not a number, or infinite, is refused like such a position.
   for (const char* scale : {"nan 1 1", "1 inf 1", "1 1 -inf", "nan nan nan"}) {
      manager.clear();
      TestSupport::callScript({"addDecal", "1 2", "0 1 0", "0 0 1", scale, "FootprintDecal", "1"});
      EXPECT_TRUE(manager.getDecals().empty()) << scale;
   }
   // Deleting the data block takes its decals along.
   TestSupport::callScript({"addDecal", "0 0 0", "0 1 0", "0 0 1", "1 1 1", "FootprintDecal", "1"});
   // The object is gone after this call, so named must not be used below.
   named->deleteObject();
   EXPECT_TRUE(manager.getDecals().empty());
   gDecalManager = nullptr;
   TestSupport::callScript({"deleteAllDecals"}); // no manager: nothing
}

TEST_F(DecalTest, TypeDecalDataPtrField)
{
   auto* named = new DecalData;
   named->assignName("ScorchDecal");
   ASSERT_TRUE(named->registerObject());
   // Plays the part of an object's field: the type reads and writes the pointer through its
   // address.
   DecalData* slot = nullptr;
   ConsoleBaseType* type = ConsoleBaseType::getType(TypeDecalDataPtr);
   ASSERT_NE(type, nullptr);
   const char* byName[] = {"ScorchDecal"};
   type->setData(&slot, 1, byName, nullptr, 0);
   EXPECT_EQ(slot, named);
   EXPECT_STREQ(type->getData(&slot, nullptr, 0), "ScorchDecal");
   const char* unknown[] = {"Nothing"};
   // An unknown name sets the field to null and does not keep the earlier pointer.
   type->setData(&slot, 1, unknown, nullptr, 0);
   EXPECT_EQ(slot, nullptr);
   EXPECT_TRUE(console.contains("Object 'Nothing' is not a member of the 'DecalData' data block class"));
   const char* two[] = {"a", "b"};
   type->setData(&slot, 2, two, nullptr, 0);
   EXPECT_TRUE(console.contains("Cannot set multiple args to a single pointer."));
}

TEST_F(DecalTest, PackAndUnpackThroughABitStream)
{
   DecalData sent;
   sent.sizeX = 1.5f;
   sent.sizeY = 2.5f;
   sent.sizeVariance = 0.25f;
   sent.scaleOverTime = 3.0f;
   sent.scaleOverTimeLifePCT = 0.75f;
   sent.textureName = "art/decals/scorch";
   sent.selfIlluminated = true;
   sent.lifeSpan = -2; // read as unsigned, kept as it is
   sent.priority = DecalData::High;
   std::array<std::uint8_t, 512> buffer{};
   BitStream out(buffer.data(), std::uint32_t(buffer.size()));
   sent.packData(&out);
   ASSERT_TRUE(out.isValid());
   BitStream in(buffer.data(), std::uint32_t(buffer.size()));
   DecalData got;
   got.unpackData(&in);
   ASSERT_TRUE(in.isValid());
   // Reader and writer must stop at the same bit. A field read with another width or left out
   // would shift everything that follows it in a real stream.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   // The sent numbers are exact binary fractions, so they can be compared without a tolerance.
   EXPECT_EQ(got.sizeX, 1.5f);
   EXPECT_EQ(got.sizeY, 2.5f);
   EXPECT_EQ(got.sizeVariance, 0.25f);
   EXPECT_EQ(got.scaleOverTime, 3.0f);
   EXPECT_EQ(got.scaleOverTimeLifePCT, 0.75f);
   // Compares the characters, since the two blocks need not share one string pointer.
   EXPECT_STREQ(got.textureName, "art/decals/scorch");
   EXPECT_TRUE(got.selfIlluminated);
   EXPECT_EQ(got.lifeSpan, -2);
   EXPECT_EQ(got.priority, DecalData::High);
}

// Adds two small textures for the tests that preload or draw. They start after the base set-up and
// stop before the base tear-down, so the device outlives them. Data blocks local to a test body
// are destroyed before TearDown runs.
class DecalTextureTest : public DecalTest {
protected:
   void SetUp() override
   {
      DecalTest::SetUp();
      texturetest::startTextures({{"art/decals/a.png", texturetest::solidPng(4, 4, 200)},
                                  {"art/decals/b.png", texturetest::solidPng(4, 4, 100)}});
   }
   void TearDown() override
   {
      texturetest::stopTextures();
      DecalTest::TearDown();
   }
};

TEST_F(DecalTextureTest, PreloadMessages)
{
   struct Case {
      const char* what;
      float sizeX, sizeY;
      const char* texture;
      bool server;
      bool ok;
      const char* line; // warning printed, or the reason given back
   };
   // The line has two meanings: with ok it is a warning on the console, without ok it is the text
   // written to reason. The case without a name runs as a server and still fails, so the name is
   // checked before the server skips loading.
   const Case cases[] = {
       {"negative sizeX", -1, 1, "art/decals/a", false, true, "DecalData::preload: sizeX < 0"},
       {"negative sizeY", 1, -1, "art/decals/a", false, true, "DecalData::preload: sizeY < 0"},
       {"no texture name", 1, 1, "", true, false, "No texture name for decal!"},
       {"server loads nothing", 1, 1, "art/decals/missing", true, true, nullptr},
       {"missing texture", 1, 1, "art/decals/missing", false, false,
        "Unable to load texture: art/decals/missing for decal!"},
   };
   for (const Case& c : cases) {
      DecalData d;
      d.sizeX = c.sizeX;
      d.sizeY = c.sizeY;
      d.textureName = c.texture;
      char reason[256] = "";
      console.clear();
      EXPECT_EQ(d.preload(c.server, reason), c.ok) << c.what;
      // Holds for the negative cases too: preload warns, corrects the size and goes on.
      EXPECT_GE(d.sizeX, 0.0f);
      EXPECT_GE(d.sizeY, 0.0f);
      if (c.line && c.ok) {
         EXPECT_TRUE(console.containsLine(Con::Warning, c.line)) << c.what;
      }
      if (!c.ok) {
         EXPECT_STREQ(reason, c.line) << c.what;
      }
      // A texture is held only after a successful client preload. The server succeeds with none,
      // even for a missing file.
      EXPECT_EQ(d.texture.getHandle() != 0, !c.server && c.ok) << c.what;
   }
}

TEST_F(DecalTextureTest, TextureAndBlendChangeOnlyBetweenKinds)
{
   DecalData a, b;
   a.textureName = "art/decals/a";
   b.textureName = "art/decals/b";
   b.selfIlluminated = true;
   char reason[256];
   ASSERT_TRUE(a.preload(false, reason));
   ASSERT_TRUE(b.preload(false, reason));
   // Added alternately, so drawing in the order of adding would switch texture and blend four
   // times instead of twice.
   for (DecalData* d : {&a, &b, &a, &b})
      manager.addDecalUnscaled({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, d, 1, 1, 1, 1);
   // The last argument is the opacity. At 0 the decal is skipped, which is why five adds give four
   // draws.
   manager.addDecalUnscaled({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, &a, 1, 1, 1, 0); // never drawn
   prepare(); // sorts by data
   // Drops the calls made by loading the textures, which would otherwise be counted with the binds
   // of the drawing.
   mGL->clear();
   manager.renderObject(queue.images.back());
   EXPECT_EQ(mGL->count("glDrawArrays"), 4u) << gfxtest::show(calls());
   // Texture binds and blend functions: one per kind, none between decals of one kind.
   EXPECT_EQ(mGL->count("glBindTexture"), 2u) << gfxtest::show(calls());
   EXPECT_EQ(mGL->count("glBlendFunc"), 2u) << gfxtest::show(calls());
}

TEST_F(DecalTextureTest, RenderWrapsTheDecalsInTheirState)
{
   DecalData a;
   a.textureName = "art/decals/a";
   char reason[256];
   ASSERT_TRUE(a.preload(false, reason));
   manager.addDecalUnscaled({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, &a, 0.5f, 1, 1, 1);
   prepare();
   // Taken before drawing, so the check below shows that each state pushed by renderObject() was
   // popped again.
   const std::int32_t depth = gfxGetDevice().stateDepth;
   mGL->clear();
   manager.renderObject(queue.images.back());
   EXPECT_EQ(gfxGetDevice().stateDepth, depth);
   EXPECT_EQ(gfxGetState().depthWrite, 1) << "state popped";
   const auto draws = mGL->named("glDrawArrays");
   ASSERT_EQ(draws.size(), 1u);
   EXPECT_EQ(draws[0].args[0], double(gfxPrimitiveToGL(kGfxTriangleFan)));
   // The third argument of glDrawArrays is the vertex count: one decal is one fan of four corners.
   EXPECT_EQ(draws[0].args[2], 4.0);
   // Depth writes are on again afterwards, so only a recorded call can show that the drawing
   // touched them.
   EXPECT_GE(mGL->count("glDepthMask"), 1u) << gfxtest::show(calls());
}

} // namespace
