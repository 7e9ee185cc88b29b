// The light manager: scoring, selection with ambient folding and the 128 limit, the change
// stamp within and across frames, narrowing to a mesh, removal, the fixed-function install on
// the recorder and the dump.
#include "dgl/device/gfxTestSupport.h"

#include "dgl/device/gfxCaps.h"
#include "dgl/shader/lightManager.h"
#include "platformSDL/video.h"
#include "support/consoleCall.h"
#include "support/consoleCapture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using gfxtest::GfxTest;

// Fields not passed here keep the LightRecord defaults, which the dump test spells out: type
// Point, an identity basis, a spotAngle of 180 and no shadow caster.
LightRecord pointAt(Point3F p, float radius = 20.0f, ColorF c = {1, 1, 1, 1})
{
   LightRecord l;
   l.position = p;
   l.radius = radius;
   l.color = c;
   return l;
}

// Copies the pointers out of the manager's array, so a test can hold one selection while later
// calls change the manager's own. The ambient colour is dropped, and the records still belong to
// the test.
std::vector<const LightRecord*> selection(const LightManager& m)
{
   ColorF ambient;
   LightRecord* const* lights = nullptr;
   std::uint32_t n = 0;
   m.getLights(ambient, lights, n);
   return {lights, lights + n};
}

class LightManagerTest : public GfxTest {
protected:
   // The frame count is a static that the stamp test raises, so its value is kept here and put
   // back in TearDown; otherwise one test would shift the frame seen by the next.
   void SetUp() override
   {
      GfxTest::SetUp();
      mFrame = Video::smFrameCount;
   }
   void TearDown() override
   {
      // FixedFunctionInstall hands gfxUseCaps the address of a local, which is gone by the time
      // this runs, so the caps are replaced before the next test can use them.
      Video::smFrameCount = mFrame;
      gfxUseCaps(nullptr);
      GfxTest::TearDown();
   }
   // GoogleTest builds a new fixture for each test, so the change stamp starts afresh and the
   // stamp test can expect exactly 1 after its first selection.
   LightManager mManager;
   std::uint32_t mFrame = 0;
};

struct ScoreCase {
   const char* what;
   LightRecord light;
   float sphereRadius;
   std::uint32_t mask;
   // Whether the score must be above zero. The cases call scoreLight directly, so no manager and
   // no 128 limit play a part in the answer.
   bool selected;
};

LightRecord typed(std::uint32_t type, Point3F p, float radius, ColorF c = {1, 1, 1, 1}, std::uint32_t mask = ~0u)
{
   LightRecord l = pointAt(p, radius, c);
   l.type = type;
   l.mask = mask;
   return l;
}

// A light reaches the sphere when its distance is strictly below the sum of the two radii: with 9
// + 2 = 11, a light at 10 scores and one at 11 does not. A negative light radius counts as zero
// instead of shrinking the sphere. With -5 and a sphere of 2, a light at 1.5 still scores and one
// at 2.5 does not, while a plain sum of -3 would turn both away.
TEST_F(LightManagerTest, WhichLightsReachASphere)
{
   const ScoreCase cases[] = {
       {"point in reach", typed(LightRecord::Point, {10, 0, 0}, 9), 2, ~0u, true},
       {"point just out of reach", typed(LightRecord::Point, {11, 0, 0}, 9), 2, ~0u, false},
       {"black light", typed(LightRecord::Point, {1, 0, 0}, 9, {0, 0, 0, 1}), 2, ~0u, false},
       {"black ambient", typed(LightRecord::Ambient, {1, 0, 0}, 9, {0, 0, 0, 1}), 2, ~0u, false},
       {"mask shares no bit", typed(LightRecord::Point, {1, 0, 0}, 9, {1, 1, 1, 1}, 0x2), 2, 0x1, false},
       {"ambient with a foreign mask", typed(LightRecord::Ambient, {1, 0, 0}, 9, {1, 1, 1, 1}, 0x2), 2, 0x1, false},
       {"vector out of reach", typed(LightRecord::Vector, {100, 0, 0}, 9), 2, ~0u, false},
       {"negative radius, sphere alone reaches", typed(LightRecord::Point, {1.5f, 0, 0}, -5), 2, ~0u, true},
       {"negative radius, sphere alone short", typed(LightRecord::Point, {2.5f, 0, 0}, -5), 2, ~0u, false},
   };
   for (const ScoreCase& c : cases)
      EXPECT_EQ(LightManager::scoreLight(c.light, {0, 0, 0}, c.sphereRadius, c.mask) > 0.0f, c.selected) << c.what;

   // Vector lights outrank every point light; nearer and brighter point lights rank higher.
   const float nearPoint = LightManager::scoreLight(typed(0, {1, 0, 0}, 20), {0, 0, 0}, 1, ~0u);
   const float farPoint = LightManager::scoreLight(typed(0, {15, 0, 0}, 20), {0, 0, 0}, 1, ~0u);
   // The vector light gets the poorer terms, a tenth of the brightness and the distance of
   // farPoint, so its type alone must lift it over the near white point light.
   const float vector = LightManager::scoreLight(typed(2, {15, 0, 0}, 20, {0.1f, 0.1f, 0.1f}), {0, 0, 0}, 1, ~0u);
   EXPECT_GT(nearPoint, farPoint);
   EXPECT_GT(vector, nearPoint);
}

// Ambient lights add to one colour and take no place in the selection. Two of 0.6 give 1.2,
// clamped to 1, and the alphas 1 + 1 clamp the same way. A selected count of 0 therefore does not
// mean darkness: hasNoLights turns false once ambient light is present.
TEST_F(LightManagerTest, AmbientFoldsAndClampsAndNoLightsMeansNoLights)
{
   mManager.selectLights({0, 0, 0}, 1, ~0u);
   EXPECT_TRUE(mManager.hasNoLights());
   EXPECT_EQ(mManager.getSelectedCount(), 0u);

   LightRecord a = typed(LightRecord::Ambient, {0, 0, 0}, 10, {0.6f, 0.6f, 0.6f, 1});
   LightRecord b = a;
   mManager.addLight(&a);
   mManager.addLight(&b);
   mManager.selectLights({0, 0, 0}, 1, ~0u);
   const ColorF amb = mManager.getAmbient();
   EXPECT_EQ((std::vector<float>{amb.red, amb.green, amb.blue, amb.alpha}), (std::vector<float>{1, 1, 1, 1}));
   EXPECT_EQ(mManager.getSelectedCount(), 0u);
   EXPECT_FALSE(mManager.hasNoLights());
}

TEST_F(LightManagerTest, TwoHundredLightsKeepTheBest128InScoreOrder)
{
   // The manager keeps the addresses it is given, so the records are allocated one by one; in a
   // plain vector of LightRecord they would move whenever the vector grew.
   std::vector<std::unique_ptr<LightRecord>> lights;
   // The lights stand at 0, 0.1 and so on up to 19.9 with radius 50, so all 200 reach the sphere
   // and a nearer one scores higher. Index order is thus score order, and comparing chosen[i] with
   // lights[i] checks the cut at 128 and the sorting together.
   for (int i = 0; i < 200; ++i) {
      lights.push_back(std::make_unique<LightRecord>(pointAt({float(i) * 0.1f, 0, 0}, 50)));
      mManager.addLight(lights.back().get());
   }
   mManager.addLight(lights[5].get()); // twice: one entry
   EXPECT_EQ(mManager.getLightCount(), 200u);
   mManager.selectLights({0, 0, 0}, 1, ~0u);
   const auto chosen = selection(mManager);
   ASSERT_EQ(chosen.size(), 128u);
   for (std::size_t i = 0; i < chosen.size(); ++i)
      EXPECT_EQ(chosen[i], lights[i].get()) << i;
}

// The stamp tells users of the selection when to load lights again. It moves when the selection
// changes and also at the first selection of a new frame, even with the same lights; a repeat
// within the frame leaves it alone.
TEST_F(LightManagerTest, StampMovesOncePerChangeAndOncePerFrame)
{
   LightRecord l = pointAt({1, 0, 0});
   mManager.addLight(&l);
   mManager.selectLights({0, 0, 0}, 1, ~0u);
   const std::uint32_t first = mManager.getChangeStamp();
   EXPECT_EQ(first, 1u);
   mManager.selectLights({0, 0, 0}, 1, ~0u); // same lights, same frame
   EXPECT_EQ(mManager.getChangeStamp(), first);
   ++Video::smFrameCount;
   mManager.selectLights({0, 0, 0}, 1, ~0u); // nothing else changed, next frame
   EXPECT_EQ(mManager.getChangeStamp(), first + 1);
   // clearLights empties the selection but not the list of registered lights, which is why the
   // light count is still 1 at the end. The second call finds nothing selected, so the stamp
   // stays.
   mManager.clearLights();
   EXPECT_EQ(mManager.getChangeStamp(), first + 2);
   mManager.clearLights();
   EXPECT_EQ(mManager.getChangeStamp(), first + 2);
   LightRecord stranger;
   mManager.removeLight(&stranger); // not registered: nothing
   EXPECT_EQ(mManager.getLightCount(), 1u);
}

TEST_F(LightManagerTest, NarrowingKeepsTheFirstReachingLightsUpToTheLimit)
{
   std::vector<std::unique_ptr<LightRecord>> lights;
   for (int i = 0; i < 20; ++i) {
      // Odd lights stand far up the z axis: their reach boxes miss the mesh box.
      lights.push_back(std::make_unique<LightRecord>(pointAt({float(i) * 0.1f, 0, i % 2 ? 40.0f : 0.0f}, 45)));
      mManager.addLight(lights.back().get());
   }
   // Odd lights are about 40 away with a radius of 45, so they reach the sphere too and the
   // selection holds all 20 before it is narrowed.
   mManager.selectLights({0, 0, 0}, 1, ~0u);
   ASSERT_EQ(mManager.getSelectedCount(), 20u);
   const std::uint32_t before = mManager.getChangeStamp();
   // Narrowing walks the lights in rank order and stops at the limit. The ten even lights, 0 to
   // 1.8 away, stand ahead of the odd ones, so they fill the eight places. Going from 20 lights to
   // 8 counts as one change for the stamp.
   mManager.filterLightsByBox(MatrixF::Identity, {-1, -1, -1}, {1, 1, 1}, 8);
   const auto kept = selection(mManager);
   ASSERT_EQ(kept.size(), 8u);
   // Even lights rank first (nearer), so the eight kept are the first eight even ones.
   for (std::size_t i = 0; i < kept.size(); ++i)
      EXPECT_EQ(kept[i]->position.z, 0.0f) << i;
   EXPECT_EQ(mManager.getChangeStamp(), before + 1);
   mManager.filterLightsByBox(MatrixF::Identity, {-1, -1, -1}, {1, 1, 1}, 8);
   EXPECT_EQ(mManager.getChangeStamp(), before + 1); // the same eight again

   // Touching counts as overlapping; the box is in the space the matrix maps to.
   LightManager one;
   LightRecord l = pointAt({0, 0, 0}, 2);
   one.addLight(&l);
   one.selectLights({0, 0, 0}, 10, ~0u);
   one.filterLightsByBox(MatrixF::fromTranslation({-5, 0, 0}), {-3, -1, -1}, {-1, 1, 1}, 8); // p = -5, reach -7..-3
   EXPECT_EQ(one.getSelectedCount(), 1u);
   // The box now begins at -2.9 while the light's reach ends at -3, so the gap of 0.1 is enough to
   // drop it. An empty result is a valid outcome of narrowing.
   one.filterLightsByBox(MatrixF::fromTranslation({-5, 0, 0}), {-2.9f, -1, -1}, {-1, 1, 1}, 8);
   EXPECT_EQ(one.getSelectedCount(), 0u);
}

TEST_F(LightManagerTest, NarrowingComputesTheViewFieldsOfLightsBeyond128)
{
   std::vector<std::unique_ptr<LightRecord>> lights;
   for (int i = 0; i < 130; ++i) {
      lights.push_back(std::make_unique<LightRecord>(pointAt({float(i), 0, i < 128 ? 30.0f : 0.0f}, 200)));
      // A marker that cannot be a right answer: the view matrix adds 5 to z, so these lights
      // belong at a z of 5 or 35 in view space. A kept light whose view fields were not computed
      // would still show -99.
      lights.back()->viewPosition = {-99, -99, -99};
      mManager.addLight(lights.back().get());
   }
   MatrixF view = MatrixF::fromTranslation({0, 0, 5});
   gfxLoadMatrix(kGfxView, &view);
   mManager.selectLights({0, 0, 0}, 1, ~0u);
   mManager.filterLightsByBox(MatrixF::Identity, {-1, -1, -1}, {1, 1, 1}, 8);
   // Only the near ones reach the box, and only some of them are among the first 128.
   for (const LightRecord* l : selection(mManager))
      EXPECT_EQ(l->viewPosition, (Point3F{l->position.x, l->position.y, l->position.z + 5})) << l->position.x;
}

TEST_F(LightManagerTest, RemovingASelectedLightTakesItOutOfTheSelection)
{
   LightRecord a = pointAt({1, 0, 0}), b = pointAt({2, 0, 0}), c = pointAt({3, 0, 0});
   for (LightRecord* l : {&a, &b, &c})
      mManager.addLight(l);
   mManager.selectLights({0, 0, 0}, 1, ~0u);
   const std::uint32_t stamp = mManager.getChangeStamp();
   mManager.removeLight(&b);
   EXPECT_EQ(selection(mManager), (std::vector<const LightRecord*>{&a, &c}));
   EXPECT_EQ(mManager.getChangeStamp(), stamp + 1);
   // This box is wide enough for all three lights, so b would come back here if narrowing still
   // drew on a list made before the removal.
   mManager.filterLightsByBox(MatrixF::Identity, {-50, -50, -50}, {50, 50, 50}, 8);
   EXPECT_EQ(selection(mManager), (std::vector<const LightRecord*>{&a, &c})); // b is no candidate either
   EXPECT_EQ(mManager.getLightCount(), 2u);
}

TEST_F(LightManagerTest, FixedFunctionInstall)
{
   // The card offers 8 lights while ten are registered, so the install has to stop at the best
   // eight.
   GLCapabilities caps;
   caps.lights = 8;
   gfxUseCaps(&caps);
   std::vector<std::unique_ptr<LightRecord>> lights;
   for (int i = 0; i < 10; ++i) {
      lights.push_back(std::make_unique<LightRecord>(pointAt({float(i), 0, 0}, 50)));
      mManager.addLight(lights.back().get());
   }
   // The records are changed after addLight on purpose: the manager holds pointers and reads the
   // fields at selectLights, so these values are the ones that count.
   lights[0]->type = LightRecord::Spot;
   lights[0]->spotAngle = 120;
   lights[1]->type = LightRecord::Vector;
   lights[2]->radius = 0; // finite attenuation
   // With a radius of 0 the light reaches no further than the sphere's own radius of 1, so it is
   // moved to 0.5 to stay in the selection.
   lights[2]->position = {0.5f, 0, 0};
   mManager.selectLights({0, 0, 0}, 1, ~0u);
   mManager.setupFixedFunctionLights();
   const auto order = selection(mManager);
   // GL light numbers follow the place in the selection, not the order of registration, so a
   // light's number has to be looked up.
   auto glLight = [&](std::size_t i) {
      return GLenum(GL_LIGHT0 + (std::find(order.begin(), order.end(), lights[i].get()) - order.begin()));
   };
   EXPECT_EQ(mGL->count("glPushMatrix"), 1u);
   EXPECT_EQ(mGL->count("glPopMatrix"), 1u);
   std::vector<double> enabled;
   for (const GfxGLCall& c : mGL->named("glEnable"))
      enabled.push_back(c.args[0] - GL_LIGHT0);
   EXPECT_EQ(enabled, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7}));
   // Gives the first value recorded for a light and parameter, or -1 when it was not set at all;
   // the vector light's attenuation check relies on that -1.
   auto lightf = [&](GLenum light, GLenum pname) {
      for (const GfxGLCall& c : mGL->named("glLightf"))
         if (c.args[0] == light && c.args[1] == pname)
            return c.args[2];
      return -1.0;
   };
   EXPECT_EQ(glLight(1), GLenum(GL_LIGHT0)); // the vector light ranks first
   // GL accepts a cutoff of 0 to 90 or exactly 180, so the angle of 120 is clamped to 90 rather
   // than passed on.
   EXPECT_EQ(lightf(glLight(0), GL_SPOT_CUTOFF), 90.0);
   EXPECT_EQ(lightf(glLight(1), GL_SPOT_CUTOFF), 180.0);
   EXPECT_EQ(lightf(glLight(1), GL_QUADRATIC_ATTENUATION), -1.0); // vector: left as it was
   // The quadratic factor is 1 / (radius² · 0.25), here 1 / 625 = 0.0016. A radius of 0 put
   // straight into it would give infinity, hence the finite check that follows.
   EXPECT_EQ(lightf(glLight(3), GL_QUADRATIC_ATTENUATION), double(1.0f / (50.0f * 50.0f * 0.25f)));
   EXPECT_TRUE(std::isfinite(lightf(glLight(2), GL_QUADRATIC_ATTENUATION)));
   for (const GfxGLCall& c : mGL->named("glLightfv")) {
      if (c.args[0] == GL_LIGHT0 && c.args[1] == GL_POSITION) {
         // A w of 0 makes GL treat the position as a direction towards the light. It is the
         // negated y axis of the default basis, and the negated zeros compare equal to plain ones.
         EXPECT_EQ(c.args, (std::vector<double>{GL_LIGHT0, GL_POSITION, -0.0, -1, -0.0, 0}));
      }
   }

   // Unchanged: nothing. Three lights next: 3..7 go off.
   mGL->clear();
   mManager.setupFixedFunctionLights();
   EXPECT_TRUE(mGL->calls().empty());
   for (int i = 3; i < 10; ++i)
      mManager.removeLight(lights[std::size_t(i)].get());
   mManager.selectLights({0, 0, 0}, 1, ~0u);
   mManager.setupFixedFunctionLights();
   std::vector<double> disabled;
   for (const GfxGLCall& c : mGL->named("glDisable"))
      disabled.push_back(c.args[0] - GL_LIGHT0);
   // Lights 8 and 9 had no GL light of their own, so the five that were switched on and are no
   // longer needed are the ones turned off.
   EXPECT_EQ(disabled, (std::vector<double>{3, 4, 5, 6, 7}));
}

TEST_F(LightManagerTest, ShadowCastersAndTheDump)
{
   LightRecord a = pointAt({1, 2, 3}), b = typed(LightRecord::Spot, {0, 0, 0}, 5), c = pointAt({0, 0, 0});
   b.shadowCaster = c.shadowCaster = true;
   b.spotAngle = 45;
   // This manager is shared by the whole program, unlike mManager, so what is added here would
   // outlast the test.
   LightManager& client = clientLightManager();
   for (LightRecord* l : {&a, &b, &c})
      client.addLight(l);
   LightRecord* casters[4] = {};
   EXPECT_EQ(client.getShadowCasters(casters, 4), 2u);
   EXPECT_EQ(casters[0], &b);
   EXPECT_EQ(client.getShadowCasters(casters, 1), 1u);

   TestSupport::ConsoleCapture console;
   TestSupport::callScript({"dumpLightManager"});
   // The lights are locals and must leave the shared manager before the first ASSERT, since a
   // failed one returns at once and would leave dangling pointers behind.
   for (LightRecord* l : {&a, &b, &c})
      client.removeLight(l);
   const std::vector<std::string> lines = console.texts(Con::Normal);
   ASSERT_EQ(lines.size(), 1u + 3u * 10u);
   EXPECT_EQ(lines[0], "- Light manager dump ---------------------------------------");
   EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 11),
             (std::vector<std::string>{"[000] type: Point", "      position: { 1.000, 2.000, 3.000 }",
                                       "      basis[x]: { 1.000, 0.000, 0.000 }",
                                       "      basis[y]: { 0.000, 1.000, 0.000 }",
                                       "      basis[z]: { 0.000, 0.000, 1.000 }", "      color: { 1.000, 1.000, 1.000 }",
                                       "      radius: 20.000", "      spotAngle: 180.000", "      spotTexture: nil",
                                       "      shadowCaster: false"}));
   // A light's block is ten lines after the one heading line, so light n starts at 1 + 10n: light
   // 1 at 11, its radius at 17, its angle at 18 and its shadow flag at 20.
   EXPECT_EQ(lines[11], "[001] type: Spot");
   EXPECT_EQ(lines[17], "      radius: 5.000");
   EXPECT_EQ(lines[18], "      spotAngle: 45.000");
   EXPECT_EQ(lines[20], "      shadowCaster: true");
}

} // namespace
