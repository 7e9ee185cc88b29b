// Stepping capsule bodies over uneven triangle-mesh ground, and ray casts against it: the
// per-frame cost of characters standing and walking on a level, and of picking and ground
// tests. Capsules are scattered at varied places and heights; rays mix ground hits, hits on
// capsules and misses.
#include "console/console.h"
#include "physics/collisionMeshSource.h"
#include "physics/odeCollisionShape.h"
#include "physics/odeMeshShape.h"
#include "physics/physicsOwner.h"
#include "physics/physicsWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Times either the world step or ray casts in a level built from a generated mesh and a set of
// capsule bodies. Scene creates the physics world, builds the ground from TerrainSource and places
// the capsules with the same height function that shaped the ground. The step benchmark calls walk
// before each step, so the bodies keep moving instead of coming to rest. The ray benchmark steps
// the world first, prepares its rays outside the timed loop and then only queries. BenchOwner is
// the owner object behind both the ground and the capsules.
void quiet(Con::ConsoleLogLevel, const char*) {}

// Holds only what the physics code asks of an owner. The step hooks are empty and every contact
// gets the same answer, so no game logic enters the measured time.
class BenchOwner final : public PhysicsOwner {
public:
   std::uint32_t category = 0, mask = 0;
   bool registered = false;
   MatrixF transform;
   Point3F scale{1, 1, 1};
   // Stands on the origin with z = 0 at the feet: 0.8 wide and deep, 1.8 high.
   Box3F box{-0.4f, -0.4f, 0.0f, 0.4f, 0.4f, 1.8f};
   Box3F worldBox;

   // Moves the transform and the world box together, because they are read through separate
   // getters. Adding the offset is enough while the transform is unrotated and the scale is 1. At
   // (5, 3, 1) the world box runs from (4.6, 2.6, 1) to (5.4, 3.4, 2.8).
   void place(const Point3F& p)
   {
      transform.setPosition(p);
      worldBox.set(p + box.minExtents, p + box.maxExtents);
   }
   std::uint32_t getCollisionCategory() const override { return category; }
   std::uint32_t getCollisionMask() const override { return mask; }
   bool isPhysicsEnabled() const override { return true; }
   bool isPhysicsRegistered() const override { return registered; }
   void setPhysicsRegistered(bool r) override { registered = r; }
   void onPhysicsStep(float) override {}
   void onPhysicsPostStep(float) override {}
   bool onPhysicsContact(dContact&, dGeomID, bool) override { return true; }
   const MatrixF& getPhysicsTransform() const override { return transform; }
   const Point3F& getPhysicsScale() const override { return scale; }
   const Box3F& getPhysicsObjectBox() const override { return box; }
   const Box3F& getPhysicsWorldBox() const override { return worldBox; }
   const char* getPhysicsName() const override { return ""; }
   const char* getPhysicsClassName() const override { return "BenchOwner"; }
   std::uint32_t getPhysicsId() const override { return 0; }
   bool isPhysicsClientGhost() const override { return false; }
};

// Rolling ground of columns × rows cells, two triangles each, in four primitives of
// different surfaces.
class TerrainSource final : public Physics::CollisionMeshSource {
public:
   static constexpr float kCell = 1.0f;

   TerrainSource(int columns, int rows) : mColumns(columns), mRows(rows)
   {
      // Cells need one more vertex than their number in each direction, hence the <= in both
      // loops: 25 × 20 cells take 26 × 21 = 546 vertices.
      for (int y = 0; y <= rows; ++y)
         for (int x = 0; x <= columns; ++x)
            mVertices.push_back({x * kCell, y * kCell, height(x * kCell, y * kCell)});
      const int bands = 4;
      // Each band is a run of whole rows with its own surface. Neighbouring bands compute their
      // shared limit with the same integer division, so no row is lost or doubled: 50 rows split
      // at 0, 12, 25, 37 and 50.
      for (int band = 0; band < bands; ++band) {
         const std::uint32_t start = std::uint32_t(mIndices.size());
         for (int y = band * rows / bands; y < (band + 1) * rows / bands; ++y)
            for (int x = 0; x < columns; ++x) {
               // Index of a vertex in the row-by-row grid; with 25 columns, v(3, 2) is 2 * 26 + 3
               // = 55. Indices are 16 bits wide, so a grid may have at most 65,536 vertices; 100 ×
               // 50 cells use 5,151.
               const auto v = [&](int cx, int cy) { return std::uint16_t(cy * (columns + 1) + cx); };
               // Clockwise seen from above: the shapes' front-face order.
               mIndices.insert(mIndices.end(), {v(x, y), v(x, y + 1), v(x + 1, y)});
               mIndices.insert(mIndices.end(), {v(x + 1, y), v(x, y + 1), v(x + 1, y + 1)});
            }
         mPrimitives.push_back({start, std::uint32_t(mIndices.size()) - start, std::uint32_t(band)});
      }
      // Put together last, when the three vectors have stopped growing.
      mMesh = {Physics::kStandardMeshType, mVertices, mIndices, mPrimitives};
   }
   // Stays within -1 and 1, because the two amplitudes add up to 1. The rays in BM_CastRay depend
   // on this: the level ones at z = 3 clear the ground, and the downward ones end below it at z =
   // -5.
   static float height(float x, float y) { return 0.6f * std::sin(x * 0.35f) + 0.4f * std::cos(y * 0.27f); }
   float width() const { return mColumns * kCell; }
   float depth() const { return mRows * kCell; }

   int getDetailCount() const override { return 1; }
   const char* getDetailName(int) const override { return "collision-1"; }
   int getDetailObjectCount(int) const override { return 1; }
   int getDetailObject(int, int) const override { return 0; }
   MatrixF getObjectNodeTransform(int) const override { return MatrixF(); }
   int getObjectMeshCount(int) const override { return 1; }
   const Physics::CollisionMesh* getObjectMesh(int, int) const override { return &mMesh; }
   int getMaterialCount() const override { return 4; }
   const char* getMaterialName(int m) const override
   {
      // Indexed by the band number stored in each primitive, so bands, names and getMaterialCount
      // must agree.
      static const char* const kNames[] = {"grass_terrain", "dirt_terrain", "OldConcrete", "wood_planks"};
      return kNames[m];
   }

private:
   int mColumns, mRows;
   std::vector<Point3F> mVertices;
   std::vector<std::uint16_t> mIndices;
   std::vector<Physics::CollisionMeshPrimitive> mPrimitives;
   Physics::CollisionMesh mMesh;
};

// The shape is created with the owner's address, so the pair lives in one heap object that stays
// put while the vector of pointers grows. Members are destroyed in reverse order, so the shape
// goes before its owner.
struct Capsule {
   BenchOwner owner;
   OdeCollisionShape shape;
};

// A level: ground of about `triangles` triangles and `capsules` characters scattered over it.
class Scene {
public:
   // Chooses between two fixed grids: 100 × 50 cells give 10,000 triangles and 25 × 20 give 1,000;
   // a request below 10,000 gets the small one. The fixed seed repeats the same layout for the
   // same arguments.
   Scene(int capsules, int triangles)
       : mSource(triangles >= 10000 ? 100 : 25, triangles >= 10000 ? 50 : 20), mRandom(12345)
   {
      // A Scene is built for every benchmark run, but the console must be set up once per process;
      // a static initialiser runs on the first construction only.
      static const bool ready = [] {
         Con::init();
         Con::setBoolVariable("$Con::logBufferEnabled", false);
         Con::addOutputConsumer(&quiet);
         return true;
      }();
      (void)ready;
      Physics::initPhysicsWorld();
      mGround.category = 0; // material mode: taken from the surfaces
      mMesh.build(&mGround, &mSource, false, true);
      // The margin of 1 keeps each box, which reaches 0.4 from its centre, wholly over the ground
      // at the start.
      std::uniform_real_distribution<float> x(1.0f, mSource.width() - 1.0f), y(1.0f, mSource.depth() - 1.0f),
          lift(0.0f, 2.0f);
      for (int i = 0; i < capsules; ++i) {
         auto c = std::make_unique<Capsule>();
         c->owner.category = 0x800;
         c->owner.mask = 0x1cff; // surfaces and actors
         const float px = x(mRandom), py = y(mRandom);
         c->owner.place({px, py, TerrainSource::height(px, py) + lift(mRandom)});
         c->shape.create(&c->owner, OdeCollisionShape::Capsule, 1.0f);
         Physics::registerPhysicsObject(&c->owner);
         mCapsules.push_back(std::move(c));
      }
   }
   // Unregisters each owner while its shape still exists, then frees the capsules and the mesh,
   // and shuts the world down last because their bodies and geometry live in it.
   ~Scene()
   {
      for (auto& c : mCapsules)
         Physics::unregisterPhysicsObject(&c->owner);
      mCapsules.clear();
      mMesh.release();
      Physics::shutdownPhysicsWorld();
   }
   // Pushes every capsule towards a wandering goal, as walking characters do.
   void walk(int frame)
   {
      for (std::size_t i = 0; i < mCapsules.size(); ++i) {
         const dBodyID body = mCapsules[i]->shape.getBody();
         // The heading differs by 0.7 radians from one capsule to the next and turns by 0.01 a
         // frame: capsule 2 in frame 100 heads at 1.4 + 1.0 = 2.4.
         const float angle = float(i) * 0.7f + float(frame) * 0.01f;
         // Only the horizontal velocity is replaced. Keeping the vertical part lets falling and
         // landing carry on across frames.
         dBodySetLinearVel(body, 3.0f * std::cos(angle), 3.0f * std::sin(angle), dBodyGetLinearVel(body)[2]);
         // Clears the spin picked up from contacts, which would otherwise tip the capsule over.
         dBodySetAngularVel(body, 0, 0, 0);
      }
   }
   TerrainSource& source() { return mSource; }
   std::mt19937& random() { return mRandom; }

private:
   TerrainSource mSource;
   std::mt19937 mRandom;
   BenchOwner mGround;
   OdeMeshShape mMesh;
   std::vector<std::unique_ptr<Capsule>> mCapsules;
};

void BM_StepCapsulesOverMesh(benchmark::State& state)
{
   Scene scene(int(state.range(0)), int(state.range(1)));
   int frame = 0;
   for (auto _ : state) {
      scene.walk(frame++);
      Physics::stepPhysicsWorld(Physics::kStepSeconds);
   }
   // An item is one capsule in one step, which makes the rates for 10, 50 and 100 capsules
   // comparable.
   state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StepCapsulesOverMesh)
    ->ArgsProduct({{10, 50, 100}, {1000, 10000}})
    ->ArgNames({"capsules", "triangles"})
    ->Unit(benchmark::kMicrosecond);

void BM_CastRay(benchmark::State& state)
{
   Scene scene(50, int(state.range(0)));
   for (int i = 0; i < 30; ++i)
      Physics::stepPhysicsWorld(Physics::kStepSeconds); // let them land
   TerrainSource& ground = scene.source();
   // Reaches 5 units past every edge, so that some rays miss the ground.
   std::uniform_real_distribution<float> x(-5.0f, ground.width() + 5.0f), y(-5.0f, ground.depth() + 5.0f);
   // Downward picking rays (most hit ground or a capsule, some start off the edge) and
   // level line-of-sight rays above the ground (mostly misses).
   struct Ray {
      Point3F start, end;
   };
   std::vector<Ray> rays;
   for (int i = 0; i < 256; ++i) {
      const Point3F a(x(scene.random()), y(scene.random()), 20.0f);
      // One ray in four is level, at i = 3, 7, 11 and so on: 64 of the 256.
      if (i % 4 == 3)
         rays.push_back({{a.x, a.y, 3.0f}, {x(scene.random()), y(scene.random()), 3.0f}});
      else
         rays.push_back({a, {a.x + 2.0f, a.y - 1.0f, -5.0f}});
   }
   std::size_t next = 0, hits = 0;
   Physics::PhysicsRayHit hit;
   for (auto _ : state) {
      // Takes the rays in turn and starts over after the last, so the hit rate approaches that of
      // the fixed set as iterations grow.
      const Ray& r = rays[next++ % rays.size()];
      hits += Physics::odeCastRay(hit, r.start, r.end, 0xffffffffu, nullptr);
      benchmark::DoNotOptimize(hit);
   }
   state.counters["hitRate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_CastRay)->Arg(1000)->Arg(10000)->ArgName("triangles");

} // namespace

BENCHMARK_MAIN();
