// The game view's cursor test against 1,000 objects in the physics world (a terrain floor and
// static buildings, crates that offer contexts, characters): the hover test of one frame and a
// click (press, one held frame, release), in and out of combat. The cursor sweeps the view; the
// casts are the real ones, counted per hover test.
#include "combat/combatRules.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "console/stringTable.h"
#include "core/resourceManager.h"
#include "game/world/contextDatablock.h"
#include "game/world/contextSlots.h"
#include "game/view/gameTSCtrl.h"
#include "game/view/gameViewSeams.h"
#include "game/world/odeTestObj.h"
#include "game/player/player.h"
#include "game/world/tsStatic.h"
#include "gui/core/guiTypes.h"
#include "physics/physicsWorld.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Builds one world of about 1,000 objects and times how GameTSCtrl finds what lies under a moving
// cursor. scene() creates it once for both benchmarks: shapes, datablock and script callbacks
// first, then the objects, then the view with SweepInput attached. Each iteration steps the cursor
// and calls advanceTime(); the click benchmark also holds the button and sends onMouseUp().
// SweepInput supplies cursor, button and hero and counts the ray casts passing through it, while
// BenchRules supplies the combat flag. Both benchmarks share this state, so each sets the flags it
// depends on.
constexpr const char* kFloorPath = "bench/pickFloor.dts";
constexpr const char* kBuildingPath = "bench/pickBuilding.dts";
constexpr const char* kCharacterPath = "bench/pickCharacter.dts";
constexpr float kFloorHalf = 60.0f;
constexpr int kBuildings = 199; // with the floor: 200 static shapes
constexpr int kCrates = 400;
constexpr int kCharacters = 400; // the hero among them
constexpr float kViewWidth = 1280.0f;
constexpr float kViewHeight = 720.0f;

void quiet(Con::ConsoleLogLevel, const char*) {}

// Drops the creating reference once the resource manager has the shape, so callers must not use
// their pointer afterwards. The path is set before the shape is added, since objects later name
// their shape by it.
void installShape(TSShape* shape, const char* path)
{
   shape->setPath(path);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

// One collision mesh of the given vertices and triangles under one material.
void installMeshShape(const char* path, const char* material, std::vector<Point3F> verts,
                      std::vector<std::uint16_t> indices, const Box3F& bounds)
{
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root");
   shape->nodes.push_back(root);
   shape->materialList.push_back(material, 0);
   auto mesh = std::make_unique<TSMesh>();
   mesh->verts = std::move(verts);
   // Normals and texture coordinates run parallel to the vertices, so both are filled to the same
   // length.
   mesh->norms.assign(mesh->verts.size(), Point3F(0, 0, 1));
   mesh->tverts.assign(mesh->verts.size(), Point2F(0, 0));
   mesh->indices = std::move(indices);
   // One primitive covers the whole mesh, and its count is cast to 16 bits, so a mesh here must
   // stay below 65,536 indices. The floor uses 60 * 60 * 6 = 21,600.
   mesh->primitives = {{0, std::uint16_t(mesh->indices.size()), TSDrawPrimitive::Triangles | 0u}};
   mesh->vertsPerFrame = std::int32_t(mesh->verts.size());
   mesh->updateBounds();
   shape->meshes.push_back(std::move(mesh));
   TSShape::Object object;
   object.nameIndex = shape->addName("ColMesh");
   object.meshIndices = {0};
   shape->objects.push_back(std::move(object));
   shape->subShapes.push_back({0, 1, 1});
   shape->details.push_back({shape->addName("Collision-1"), 0, 0, -1.0f});
   shape->bounds = bounds;
   installShape(shape, path);
}

// A terrain floor of 2 × 2 unit cells, gently rolling.
void installFloor()
{
   // The half extent doubles as the cell count: 60 cells of 2 units span -60 to 60.
   constexpr int cells = int(kFloorHalf);
   std::vector<Point3F> verts;
   for (int y = 0; y <= cells; ++y)
      for (int x = 0; x <= cells; ++x)
         verts.emplace_back(float(x) * 2.0f - kFloorHalf, float(y) * 2.0f - kFloorHalf, float((x + y) % 3) * 0.05f);
   std::vector<std::uint16_t> indices;
   // With 61 vertices per row the last index is 60 * 61 + 60 = 3720, well within 16 bits.
   const auto at = [](int x, int y) { return std::uint16_t(y * (cells + 1) + x); };
   for (int y = 0; y < cells; ++y)
      for (int x = 0; x < cells; ++x)
         indices.insert(indices.end(),
                        {at(x, y), at(x + 1, y + 1), at(x + 1, y), at(x, y), at(x, y + 1), at(x + 1, y + 1)});
   installMeshShape(kFloorPath, "ground_terrain_grass", std::move(verts), std::move(indices),
                    Box3F(-kFloorHalf, -kFloorHalf, 0, kFloorHalf, kFloorHalf, 0.1f));
}

// A closed 2 × 2 × 3 box (a hut) of stone.
void installBuilding()
{
   std::vector<Point3F> verts;
   // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is therefore
   // (1, -1, 3).
   for (int i = 0; i < 8; ++i)
      verts.emplace_back(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 3.0f : 0.0f);
   const std::vector<std::uint16_t> indices = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5,
                                               2, 3, 6, 3, 7, 6, 0, 2, 4, 2, 6, 4, 1, 5, 3, 3, 5, 7};
   installMeshShape(kBuildingPath, "stone_wall", std::move(verts), indices, Box3F(-1, -1, 0, 1, 1, 3));
}

// Makes a shape with only a root node and bounds, without mesh, material or detail level. Crates
// and characters use these, while the floor and buildings get real triangles.
void installBoundsShape(const char* path, const Box3F& bounds)
{
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root");
   shape->nodes.push_back(root);
   shape->bounds = bounds;
   installShape(shape, path);
}

// A physics crate that offers one context, as a chest or a sign does.
class ContextCrate : public ODETestObj {
   typedef ODETestObj Parent;

public:
   ContextCrate() : mSlots(this) {}
   bool onAdd() override
   {
      if (!Parent::onAdd())
         return false;
      // Added only after the parent has accepted the object; a failed onAdd() returns before this.
      addCollisionCategory(GameTSCtrl::kGameObjectBit);
      return true;
   }
   ContextSlots* getContexts() override { return &mSlots; }
   ContextSlots mSlots;
};

// A fight runs whenever the benchmark says so.
class BenchRules : public NullCombatRules {
public:
   bool isCombatActive() override { return fighting; }
   bool fighting = false;
};

// Cursor, button and camera as a sweeping player would give them; the casts stay the real
// ones and are counted.
class SweepInput : public GameViewInput {
public:
   Point2F getCursorPos() override { return cursor; }
   GuiControl* getMouseControl() override { return nullptr; }
   bool isLeftButtonDown() override { return leftDown; }
   // A 60-degree perspective camera behind and above the hero, looking down the +y axis.
   bool unproject(const GameTSCtrl&, const Point3F& screen, Point3F* world) override
   {
      // 0.5236 radians is 30 degrees, half of the field of view.
      const float tanHalf = std::tan(0.5236f);
      // Maps pixels to -1..1, with y flipped because screen y grows downwards. The view centre
      // (640, 360) gives 0, 0 and so looks straight along forward; from height 12 that ray meets z
      // = 0 at depth 15, at y = -14 + 15 * 0.6 = -5.
      const float nx = (screen.x / kViewWidth) * 2.0f - 1.0f;
      const float ny = 1.0f - (screen.y / kViewHeight) * 2.0f;
      const Point3F forward(0.0f, 0.6f, -0.8f);
      const Point3F right(1.0f, 0.0f, 0.0f);
      const Point3F up(0.0f, 0.8f, 0.6f);
      Point3F dir = forward + right * (nx * tanHalf * kViewWidth / kViewHeight) + up * (ny * tanHalf);
      // A screen z of 0 asks for the near point and anything else for the far one. The direction
      // is not normalised, so depth is measured along forward rather than along the ray.
      const float depth = screen.z == 0.0f ? 0.1f : 200.0f;
      *world = eye + dir * depth;
      return true;
   }
   bool castRay(const Point3F& start, const Point3F& end, std::uint32_t mask, CursorHit& hit) override
   {
      ++casts;
      return GameViewInput::castRay(start, end, mask, hit);
   }
   SceneObject* getControlObject() override { return hero; }

   // Moves the cursor along a raster across the whole view, a few pixels per frame.
   void step()
   {
      // A row takes 183 steps: 183 * 7 = 1281 wraps to 1, not 0. Keeping the remainder shifts the
      // start of the next row, so later sweeps pass over different pixels.
      cursor.x += 7.0f;
      if (cursor.x >= kViewWidth) {
         cursor.x -= kViewWidth;
         cursor.y += 11.0f;
         if (cursor.y >= kViewHeight)
            cursor.y -= kViewHeight;
      }
   }

   Point2F cursor{0.0f, 0.0f};
   Point3F eye{0.0f, -14.0f, 12.0f};
   bool leftDown = false;
   SceneObject* hero = nullptr;
   std::uint64_t casts = 0;
};

// Deletes the object when registration fails, so callers must go on with the returned pointer,
// which may be null, and not with the one they passed in.
template <typename T> T* registered(T* object)
{
   if (!object->registerObject()) {
      delete object;
      return nullptr;
   }
   return object;
}

struct Scene {
   Scene()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      Physics::initPhysicsWorld();
      installFloor();
      installBuilding();
      installBoundsShape(ODETestObj::kCylinderShape, Box3F(-1, -1, -0.5f, 1, 1, 0.5f));
      installBoundsShape(ODETestObj::kSphereShape, Box3F(-1, -1, -0.5f, 1, 1, 0.5f));
      installBoundsShape(kCharacterPath, Box3F(-0.5f, -0.5f, 0, 0.5f, 0.5f, 2));
      // Names the character shape installed just above, and has to exist before a Player refers to
      // it by name below.
      Con::evaluate("datablock PlayerData(BenchWalker) { shapeFile = \"bench/pickCharacter.dts\";"
                    " boundingBox = \"1 1 2\"; };",
                    false, "bench");
      // Empty script functions give the view's callbacks something to reach, so little script work
      // enters the timings.
      for (const char* callback :
           {"onMouseOverPlayer", "onMouseLeftPlayer", "onMouseOverProp", "onMouseLeftProp", "clientClickedMoveTo",
            "enableContext", "disableContext", "onPlayerClicked", "onPropClicked", "setContextCursor",
            "setGroundCursor", "setAttackCursor", "setDefaultCursor"})
         Con::evaluate((std::string("function GameTSCtrl::") + callback + "(%this, %a, %b, %c) {}").c_str(), false,
                       "bench");

      auto rules = std::make_unique<BenchRules>();
      // The raw pointer is taken before ownership moves to CombatRules; it lets the benchmarks
      // switch the combat flag later.
      this->rules = rules.get();
      CombatRules::install(std::move(rules));

      auto* floor = new TSStatic;
      // The shape name is written before registration, as it is for the buildings and for the
      // characters' datablock.
      floor->writeField(StringTable::insert("shapeName"), nullptr, kFloorPath);
      count += registered(floor) ? 1 : 0;

      // Objects on a jittered grid over the floor, kinds interleaved.
      auto* context = registered(new ContextDatablock);
      // The grid has 32 columns 3.6 apart, shifted by up to 1.2. For i = 33 the spot is x = 3.6 -
      // 56 + 0.3 = -52.1 and y = 3.6 - 56 + 1.2 = -51.2. The largest coordinate is 56.8, inside
      // the floor's 60.
      const auto spot = [](int i) {
         const float x = float(i % 32) * 3.6f - 56.0f + float((i * 7) % 5) * 0.3f;
         const float y = float(i / 32) * 3.6f - 56.0f + float((i * 13) % 5) * 0.3f;
         return Point3F(x, y, 0.0f);
      };
      for (int i = 0; i < kBuildings + kCrates + kCharacters; ++i) {
         const Point3F at = spot(i);
         SceneObject* object = nullptr;
         // Multiples of 5 up to 990 make the 199 buildings, while i = 995 fails the second test
         // and becomes a character. The other 800 rounds split into 400 even ones for crates and
         // 400 odd ones for characters.
         if (i % 5 == 0 && i / 5 < kBuildings) {
            auto* building = new TSStatic;
            building->writeField(StringTable::insert("shapeName"), nullptr, kBuildingPath);
            building->setWorldTransform(MatrixF::fromTranslation(at));
            object = registered(building);
         }
         else if (i % 2 == 0) {
            auto* crate = registered(new ContextCrate);
            if (crate) {
               // The crate's bounds reach 0.5 below its centre and its height is not scaled, so
               // raising it by 0.5 rests it on z = 0.
               crate->setWorldTransform(MatrixF::fromTranslation(at + Point3F(0, 0, 0.5f)));
               crate->setObjectScale(Point3F(0.5f, 0.5f, 1.0f));
               if (context)
                  crate->mSlots.add(context);
            }
            object = crate;
         }
         else {
            auto* character = new Player;
            character->writeField(StringTable::insert("dataBlock"), nullptr, "BenchWalker");
            character->setWorldTransform(MatrixF::fromTranslation(at));
            object = registered(character);
            if (object) {
               if (context)
                  character->getContexts()->add(context);
               // The first character that registers becomes the hero, and it is moved to the
               // origin after the loop.
               if (!input.hero)
                  input.hero = object;
            }
         }
         count += object ? 1 : 0;
      }
      if (input.hero)
         input.hero->setWorldTransform(MatrixF::fromTranslation(Point3F(0.0f, 0.0f, 0.0f)));
      // The lambda captures this, and the view is given the address of input, so the Scene must
      // outlive both uses.
      GameViewSeams::setControlPlayerSource([this] { return input.hero; });

      view = new GameTSCtrl;
      view->registerObject();
      view->setInput(&input);
      view->awaken();
   }

   BenchRules* rules = nullptr;
   SweepInput input;
   GameTSCtrl* view = nullptr;
   int count = 0;
};

Scene& scene()
{
   // Allocated once and never deleted, so the objects and the view are not torn down during static
   // destruction at exit.
   static Scene* s = new Scene;
   return *s;
}

void report(benchmark::State& state, const Scene& s, const char* counter, std::uint64_t casts)
{
   state.counters["objects"] = double(s.count);
   const auto runs = std::uint64_t(state.iterations());
   state.counters[counter] = runs ? double(casts) / double(runs) : 0.0;
}

void BM_HoverTest(benchmark::State& state)
{
   Scene& s = scene();
   s.rules->fighting = state.range(0) != 0;
   s.input.leftDown = false;
   // The cast counter runs on across benchmarks, so each run reports the difference from its
   // starting value.
   const std::uint64_t before = s.input.casts;
   for (auto _ : state) {
      s.input.step();
      s.view->advanceTime(0.016f);
   }
   report(state, s, "casts_per_test", s.input.casts - before);
}
BENCHMARK(BM_HoverTest)->ArgName("combat")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Press, one held frame (the held-button move request), release.
void BM_Click(benchmark::State& state)
{
   Scene& s = scene();
   s.rules->fighting = state.range(0) != 0;
   const std::uint64_t before = s.input.casts;
   GuiEvent up;
   for (auto _ : state) {
      s.input.step();
      s.input.leftDown = true;
      s.view->advanceTime(0.016f);
      s.input.leftDown = false;
      // The release happens at the pixel of the press, because the cursor moves only at the start
      // of an iteration.
      up.mousePoint = s.input.cursor;
      s.view->onMouseUp(up);
   }
   report(state, s, "casts_per_click", s.input.casts - before);
}
BENCHMARK(BM_Click)->ArgName("combat")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
