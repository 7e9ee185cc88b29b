// The scene graph: defaults, membership with the shadow list, the shadow pass, visibility,
// the drawing order, the portal branch and the zone bookkeeping.
#include "sceneFixtures.h"

#include "dgl/shader/lightManager.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace scenetest {
namespace {

using Strings = std::vector<std::string>;

// A client graph installs its own light manager for as long as it lives and puts the earlier one
// back when destroyed; a server graph leaves the installed manager alone.
TEST_F(SceneGraphTest, DefaultsAndTheClientLightManager)
{
   LightManager* standIn = &clientLightManager();
   {
      // The inner block makes both destructors run before the last check, which would otherwise
      // still see the client graph's manager.
      SceneGraph server(false);
      EXPECT_EQ(&clientLightManager(), standIn) << "only the client graph's manager is the client's";
      SceneGraph client(true);
      EXPECT_TRUE(client.isClient());
      EXPECT_FLOAT_EQ(client.getFogDistance(), 250.0f);
      EXPECT_FLOAT_EQ(client.getVisibleDistance(), 5000.0f);
      EXPECT_EQ(client.getFogColor(), ColorF(128.0f, 128.0f, 128.0f, 1.0f));
      EXPECT_EQ(client.getFogVolumeCount(), 0u);
      EXPECT_EQ(client.getZoneCount(), 1u);
      EXPECT_EQ(client.getZoneRefBlockCount(), 1u);
      EXPECT_EQ(client.getLightManager().getLightCount(), 0u);
      EXPECT_EQ(client.getCurrentDecalManager(), nullptr);
      EXPECT_TRUE(client.getShadowList().empty());
      EXPECT_EQ(&clientLightManager(), &client.getLightManager());
   }
   EXPECT_EQ(&clientLightManager(), standIn);
}

TEST_F(SceneGraphTest, ShadowListFollowsAddAndRemove)
{
   SceneGraph graph(true);
   Probe a("a", boxAt({0, 5, 0}), SceneGraph::kShadowCategoryBit);
   Probe b("b", boxAt({0, 5, 0}), 0x1);
   Probe c("c", boxAt({0, 5, 0}), SceneGraph::kShadowCategoryBit | 0x1);
   Probe d("d", boxAt({0, 5, 0}), SceneGraph::kShadowCategoryBit);
   // b lacks the shadow category bit, so it becomes a member but stays off the shadow list; c
   // shows that a further type bit does no harm.
   for (Probe* p : {&a, &b, &c, &d})
      ASSERT_TRUE(graph.addObjectToScene(p));
   EXPECT_EQ(graph.getShadowList(), (std::vector<SceneObject*>{&a, &c, &d}));
   EXPECT_EQ(a.getSceneGraph(), &graph);
   EXPECT_EQ(graph.getObjectZones(&b), (std::vector<std::uint32_t>{0}));

   EXPECT_TRUE(graph.removeObjectFromScene(&c));
   EXPECT_EQ(graph.getShadowList(), (std::vector<SceneObject*>{&a, &d})) << "the others keep their order";
   EXPECT_FALSE(c.isInScene());
   EXPECT_TRUE(graph.getObjectZones(&c).empty());

   // An object in no scene: false, nothing changes.
   EXPECT_FALSE(graph.removeObjectFromScene(&c));
   EXPECT_EQ(graph.getShadowList(), (std::vector<SceneObject*>{&a, &d}));
   EXPECT_EQ(graph.getMembers(), (std::vector<SceneObject*>{&a, &b, &d}));
   // In another graph: false there.
   SceneGraph other(true);
   EXPECT_FALSE(other.removeObjectFromScene(&a));
   EXPECT_TRUE(a.isInScene());
   // Adding twice does not list it twice.
   EXPECT_FALSE(graph.addObjectToScene(&a));
   EXPECT_EQ(graph.getShadowList().size(), 2u);
}

// Shadow-casting lights at the given places (radius 2); kept alive with the graph.
struct Lights {
   // Held through unique_ptr so that a record keeps its address while the vector grows; the
   // manager is given raw pointers and the tests compare against them.
   std::vector<std::unique_ptr<LightRecord>> records;
   void add(LightManager& manager, const Point3F& at, bool casts = true)
   {
      auto l = std::make_unique<LightRecord>();
      l->position = at;
      l->radius = 2.0f;
      l->shadowCaster = casts;
      manager.addLight(l.get());
      records.push_back(std::move(l));
   }
};

// Twenty casting lights sit inside the caster's box, four more than one object is given, and the
// 16 handed over must be the first in the order they were added. plain stands at the same place,
// so its missing category bit is what keeps it from being asked.
TEST_F(SceneGraphTest, ShadowPassAsksCastersNearLightsInView)
{
   SceneGraph graph(true);
   std::vector<std::string> log;
   Probe caster("caster", boxAt({0, 10, 0}), SceneGraph::kShadowCategoryBit, &log);
   Probe plain("plain", boxAt({0, 10, 0}), 0x1, &log);
   graph.addObjectToScene(&caster);
   graph.addObjectToScene(&plain);
   Lights lights;
   for (int i = 0; i < 20; ++i)
      lights.add(graph.getLightManager(), {0, 10, 0});
   lights.add(graph.getLightManager(), {0, 11, 0}, false); // not a caster
   graph.renderScene(~0u);
   ASSERT_EQ(caster.shadowLights.size(), 16u) << "only the first 16 casters";
   for (std::size_t i = 0; i < 16; ++i)
      EXPECT_EQ(caster.shadowLights[i], lights.records[i].get());
   EXPECT_TRUE(plain.shadowLights.empty()) << "no shadow category bit";
}

// A light is passed to a caster when the box of its radius meets the caster's box and is in view.
// At x 2.5 the reach begins at 2.5 - 2 = 0.5, exactly the caster's edge, and touching counts; at
// 2.51 it begins at 0.51 and misses.
TEST_F(SceneGraphTest, ShadowPassReachBoxes)
{
   // The caster spans x -0.5 .. 0.5 at y 10; each light has radius 2.
   struct Case {
      const char* what;
      Point3F light;
      bool asked;
   };
   const Case cases[] = {
       {"inside", {0, 10, 0}, true},
       {"reach box touching the caster", {2.5f, 10, 0}, true},
       {"just apart", {2.51f, 10, 0}, false},
       {"behind the camera, caster in reach", {0, -3, 0}, false},
   };
   for (const Case& c : cases) {
      SceneGraph graph(true);
      Probe caster("caster", boxAt({0, 10, 0}), SceneGraph::kShadowCategoryBit);
      // The light at y -3 reaches from -5 to -1. Stretching the box back to y -1.5 makes the two
      // overlap, so the view test alone can turn the light down.
      if (std::string(c.what).starts_with("behind"))
         caster.setObjectBox(Box3F(-0.5f, -1.5f, -0.5f, 0.5f, 10.5f, 0.5f)); // reaches behind the eye
      graph.addObjectToScene(&caster);
      Lights lights;
      lights.add(graph.getLightManager(), c.light);
      graph.renderScene(~0u);
      EXPECT_EQ(caster.shadowLights.size(), c.asked ? 1u : 0u) << c.what;
      graph.removeObjectFromScene(&caster);
   }
}

// A member prepares images when its type mask shares a bit with the render mask and its box meets
// the view. otherType stands where ahead does, but 0x4 & 0x1 is 0, so it is skipped.
TEST_F(SceneGraphTest, TraversalAsksVisibleMembersOfTheMask)
{
   SceneGraph graph(true);
   Probe ahead("ahead", boxAt({0, 10, 0}));
   Probe behind("behind", boxAt({0, -10, 0}));
   Probe touching("touching", Box3F(-0.5f, 0.0f, -0.5f, 0.5f, 1.0f, 0.5f)); // touches the near plane
   Probe otherType("otherType", boxAt({0, 10, 0}));
   otherType.setTypeMask(0x4);
   for (Probe* p : {&ahead, &behind, &touching, &otherType})
      graph.addObjectToScene(p);
   graph.renderScene(0x1);
   EXPECT_EQ(ahead.prepared, 1);
   EXPECT_EQ(behind.prepared, 0);
   EXPECT_EQ(touching.prepared, 1);
   EXPECT_EQ(otherType.prepared, 0);
   lookFrom({3, 4, 5});
   graph.renderScene(0x1);
   EXPECT_EQ(graph.getCameraPosition(), Point3F(3, 4, 5));
}

// Opaque images come first, then shadows, then decals, then translucent images from far to near.
// The objects are added in a mixed order, so the expected log cannot come from membership order.
// decals stands nearest, at y 2, and is still drawn before the glass: the sort kind counts before
// the distance.
TEST_F(SceneGraphTest, DrawingOrder)
{
   SceneGraph graph(true);
   std::vector<std::string> log;
   auto image = [](bool translucent, std::int32_t kind, bool shadow = false) {
      SceneRenderImage i;
      i.isTranslucent = translucent;
      i.sortKind = kind;
      i.isShadow = shadow;
      return i;
   };
   Probe opaque1("opaque1", boxAt({0, 50, 0}), 0, &log);
   Probe farGlass("far", boxAt({0, 40, 0}), 0, &log);
   Probe decals("decals", boxAt({0, 2, 0}), 0, &log);
   Probe shadow("caster", boxAt({0, 30, 0}), 0, &log);
   Probe nearGlass("near", boxAt({0, 5, 0}), 0, &log);
   Probe opaque2("opaque2", boxAt({0, 3, 0}), 0, &log);
   Probe pinned("pinned", boxAt({0, 3, 0}), 0, &log); // sorts by its own point, farthest
   opaque1.images = {image(false, SceneRenderImage::Normal)};
   farGlass.images = {image(true, SceneRenderImage::Translucent)};
   decals.images = {image(true, SceneRenderImage::Decal)};
   shadow.images = {image(false, SceneRenderImage::Normal, true)};
   nearGlass.images = {image(true, SceneRenderImage::Translucent)};
   opaque2.images = {image(false, SceneRenderImage::Opaque)};
   SceneRenderImage pin = image(true, SceneRenderImage::Translucent);
   // The reference point at y 90 replaces the box at y 3 for sorting, so the translucent images go
   // 90, 40, 5.
   SceneState::setRenderImageRefPoint(pin, {0, 90, 0});
   pinned.images = {pin};
   for (Probe* p : {&opaque1, &farGlass, &decals, &shadow, &nearGlass, &opaque2, &pinned})
      graph.addObjectToScene(p);
   graph.renderScene(~0u);
   EXPECT_EQ(log, (Strings{"opaque1:cull0", "opaque2:cull0", "caster:shadow:cull0", "decals:cull0", "pinned:cull0",
                           "far:cull0", "near:cull0"}));
}

// Sub-states are drawn before the images of the state that holds them, with the owner's setup and
// close called for each. The mirrored branch swaps the cull mode, here from 2 to 1, because
// mirroring reverses the winding of triangles; the plain branch keeps 2.
TEST_F(SceneGraphTest, PortalBranchWrapsTheSubState)
{
   SceneGraph graph(true);
   std::vector<std::string> log;
   Probe outside("outside", boxAt({0, 10, 0}), 0, &log);
   Probe inside("inside", boxAt({0, 10, 0}), 0, &log);
   SceneRenderImage i;
   SceneStateDesc desc;
   SceneState root(nullptr, desc);
   ZoneOwner owner;
   SceneState& mirrored = root.addSubState(desc, &owner, 7, true);
   SceneState& plain = root.addSubState(desc, &owner, 8, false);
   // One image serves three inserts and its object changes in between. The log still names inside
   // twice, so a state must keep its own copy.
   i.object = &inside;
   mirrored.insertRenderImage(i);
   plain.insertRenderImage(i);
   i.object = &outside;
   root.insertRenderImage(i);
   EXPECT_NE(mirrored.getStateKey(), root.getStateKey());

   gfxSetCullMode(2);
   // Read beforehand so that the checks hold whatever the stack already contains: setup must see
   // one level more, and the end must be back at this depth.
   const std::int32_t depth = gfxGetDevice().matrices[kGfxProjection].depth;
   graph.renderSceneTree(root);
   EXPECT_EQ(log, (Strings{"inside:cull1", "inside:cull2", "outside:cull2"}));
   EXPECT_EQ(owner.log, (Strings{"setup7:depth" + std::to_string(depth + 1), "close7:cull2",
                                 "setup8:depth" + std::to_string(depth + 1), "close8:cull2"}));
   EXPECT_EQ(gfxGetDevice().matrices[kGfxProjection].depth, depth);
   EXPECT_EQ(gfxGetState().cullMode, 2);
}

// An object can be in at most 128 zones. With 128 claimed it fits and nothing is printed; with 129
// the zones 1 to 128 are kept, zone 129 is dropped and the message appears.
TEST_F(SceneGraphTest, ZoneOverflowKeepsTheFirst128)
{
   static const std::string kOverflow =
       "Zone Overflow!  Object will NOT render correctly.  Copying out as many as possible";
   for (const std::uint32_t zones : {128u, 129u}) {
      SceneGraph graph(true);
      ZoneOwner owner;
      owner.claimed = zones;
      EXPECT_EQ(graph.registerZones(&owner, zones), 1u);
      Probe p("p", boxAt({0, 10, 0}));
      console.clear();
      graph.addObjectToScene(&p);
      const std::vector<std::uint32_t> got = graph.getObjectZones(&p);
      ASSERT_EQ(got.size(), 128u) << zones;
      EXPECT_EQ(got.front(), 1u);
      EXPECT_EQ(got.back(), 128u);
      EXPECT_EQ(console.contains(kOverflow), zones > 128) << zones;
      EXPECT_EQ(graph.getZoneObjects(5), (std::vector<SceneObject*>{&p}));
      graph.removeObjectFromScene(&p);
      EXPECT_TRUE(graph.getZoneObjects(5).empty());
   }
}

// The first owner takes zones 1 to 100, so the second starts at 101. Fifty objects in 100 zones
// each need 5000 references; taking them all out and adding them again needs the same number and
// must not allocate a third block.
TEST_F(SceneGraphTest, ZoneReferencesAreReusedAndManagersCloseUp)
{
   SceneGraph graph(true);
   ZoneOwner first;
   first.claimed = 100;
   ZoneOwner second;
   graph.registerZones(&first, 100);
   EXPECT_EQ(graph.registerZones(&second, 2), 101u);
   std::vector<std::unique_ptr<Probe>> probes;
   for (int i = 0; i < 50; ++i) { // 5000 references: two blocks
      probes.push_back(std::make_unique<Probe>("p", boxAt({0, 10, 0})));
      graph.addObjectToScene(probes.back().get());
   }
   EXPECT_EQ(graph.getZoneRefBlockCount(), 2u);
   for (auto& p : probes)
      graph.removeObjectFromScene(p.get());
   for (auto& p : probes)
      graph.addObjectToScene(p.get());
   EXPECT_EQ(graph.getZoneRefBlockCount(), 2u) << "freed references are taken again";

   second.claimsPoints = true;
   EXPECT_EQ(graph.findZone({0, 0, 0}).zone, 101u);
   // Without the first owner's 100 zones the count falls from 103 to 3 and the second owner's
   // start moves from 101 to 1. Objects that were in the removed zones fall back to zone 0.
   graph.unregisterZones(&first);
   EXPECT_EQ(graph.getZoneCount(), 3u);
   EXPECT_EQ(graph.findZone({0, 0, 0}).zone, 1u) << "the later manager's zones close up";
   EXPECT_EQ(graph.getObjectZones(probes[0].get()), (std::vector<std::uint32_t>{0}));
   graph.rezoneObject(probes[0].get());
   EXPECT_EQ(graph.getObjectZones(probes[0].get()), (std::vector<std::uint32_t>{0}));
   for (auto& p : probes)
      graph.removeObjectFromScene(p.get());
}

// The owner claims the point and so becomes the root to scope from, but it manages two zones where
// exactly one is allowed.
TEST_F(SceneGraphTest, ScopingFromAManagerOfTwoZonesIsAnError)
{
   SceneGraph graph(false);
   ZoneOwner owner;
   owner.claimsPoints = true;
   graph.registerZones(&owner, 2);
   graph.scopeScene({0, 0, 0}, 100.0f, nullptr);
   EXPECT_TRUE(console.containsLine(Con::Error,
                                    "Error, must have one and only one zone to be a traversal root.  TestInterior has 2"));
}

// p outlives the graph, so the graph's destructor has to release its members; p would otherwise
// still count itself as part of a destroyed graph.
TEST_F(SceneGraphTest, GraphGoingFirstLeavesObjectsOutOfScene)
{
   Probe p("p", boxAt({0, 10, 0}));
   {
      SceneGraph graph(true);
      graph.addObjectToScene(&p);
   }
   EXPECT_FALSE(p.isInScene());
}

} // namespace
} // namespace scenetest
