// A static shape of 10,000 collision triangles: registering it (the mesh shape is built),
// moving it (its pieces re-placed), and one physics step with 100 test capsules on it.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "console/stringTable.h"
#include "core/resourceManager.h"
#include "game/world/odeTestObj.h"
#include "game/world/tsStatic.h"
#include "physics/physicsWorld.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The shapes are made in code and added to the shared resource manager under a path, so the floor
// object can ask for its shape by this name without a file on disk. The first call to world()
// starts the engine and installs the shapes; after that each benchmark makes and deletes only its
// own objects.
constexpr const char* kFloorPath = "bench/floor.dts";
constexpr int kColumns = 100;
constexpr int kRows = 50; // 100 × 50 cells, two triangles each

void quiet(Con::ConsoleLogLevel, const char*) {}

void installShape(TSShape* shape, const char* path)
{
   // The path has to be set first, since addResource is given nothing but the shape.
   shape->setPath(path);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

// Gently rolling ground of kColumns × kRows unit cells on one collision object.
void installFloor()
{
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root");
   shape->nodes.push_back(root);
   shape->materialList.push_back("ground_terrain_grass", 0);
   auto mesh = std::make_unique<TSMesh>();
   // The bounds are inclusive because 100 cells need 101 vertices a side, 5,151 in all. The grid
   // is centred on the origin, and heights cycle through 0, 0.05 and 0.1.
   for (int y = 0; y <= kRows; ++y)
      for (int x = 0; x <= kColumns; ++x)
         mesh->verts.push_back(Point3F(float(x) - kColumns / 2.0f, float(y) - kRows / 2.0f, float((x + y) % 3) * 0.05f));
   mesh->norms.assign(mesh->verts.size(), Point3F(0, 0, 1));
   mesh->tverts.assign(mesh->verts.size(), Point2F(0, 0));
   // Vertices lie row by row, so (3, 2) is 2 * 101 + 3 = 205. The last one, 5150, fits the 16-bit
   // index.
   const auto at = [](int x, int y) { return std::uint16_t(y * (kColumns + 1) + x); };
   // Each cell is split along the diagonal from (x, y) to (x + 1, y + 1), and both triangles run
   // clockwise seen from above. Keep the two in the same order when changing one.
   for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kColumns; ++x)
         mesh->indices.insert(mesh->indices.end(), {at(x, y), at(x + 1, y + 1), at(x + 1, y), at(x, y), at(x, y + 1),
                                                    at(x + 1, y + 1)});
   // The index count is 5,000 cells * 6 = 30,000. It is cast to 16 bits, so a grid of more than
   // 10,922 cells would wrap it.
   mesh->primitives = {{0, std::uint16_t(mesh->indices.size()), TSDrawPrimitive::Triangles | 0u}};
   mesh->vertsPerFrame = std::int32_t(mesh->verts.size());
   mesh->updateBounds();
   shape->meshes.push_back(std::move(mesh));
   TSShape::Object object;
   object.nameIndex = shape->addName("ColFloor");
   object.meshIndices = {0};
   shape->objects.push_back(std::move(object));
   shape->subShapes.push_back({0, 1, 1});
   shape->details.push_back({shape->addName("Collision-1"), 0, 0, -1.0f});
   // The top of 0.1 is the highest vertex, 2 * 0.05; change it together with the heights.
   shape->bounds = Box3F(-kColumns / 2.0f, -kRows / 2.0f, 0, kColumns / 2.0f, kRows / 2.0f, 0.1f);
   installShape(shape, kFloorPath);
}

void installUnitShape(const char* path)
{
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root");
   shape->nodes.push_back(root);
   // There is no mesh in this shape, only a node and these bounds.
   shape->bounds = Box3F(-1, -1, -0.5f, 1, 1, 0.5f);
   installShape(shape, path);
}

struct World {
   World()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      Physics::initPhysicsWorld();
      installFloor();
      installUnitShape(ODETestObj::kCylinderShape);
      installUnitShape(ODETestObj::kSphereShape);
   }
};

World& world()
{
   // This World is never deleted, so all the benchmarks share it, and an object that one of them
   // left behind would still be there for the next.
   static World* w = new World;
   return *w;
}

TSStatic* makeFloor()
{
   auto* floor = new TSStatic;
   // The shape name must be in place before registerObject, because registering is what builds the
   // collision shape. If that fails the object is deleted here and the result is null.
   floor->writeField(StringTable::insert("shapeName"), nullptr, kFloorPath);
   if (!floor->registerObject()) {
      delete floor;
      return nullptr;
   }
   return floor;
}

void BM_BuildStaticShape(benchmark::State& state)
{
   world();
   for (auto _ : state) {
      TSStatic* floor = makeFloor();
      benchmark::DoNotOptimize(floor);
      // Deleting is kept off the clock, but must happen in each iteration so that floors do not
      // pile up in the world.
      state.PauseTiming();
      if (floor)
         floor->deleteObject();
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * kColumns * kRows * 2);
}
BENCHMARK(BM_BuildStaticShape)->Unit(benchmark::kMillisecond);

void BM_MoveStaticShape(benchmark::State& state)
{
   world();
   TSStatic* floor = makeFloor();
   float x = 0.0f;
   for (auto _ : state) {
      // x climbs by 0.5 to 10.5 and then returns to 0, so each call moves the floor to a place
      // other than the last.
      x = x > 10.0f ? 0.0f : x + 0.5f;
      floor->setWorldTransform(MatrixF::fromTranslation(Point3F(x, 0, 0)));
   }
   floor->deleteObject();
}
BENCHMARK(BM_MoveStaticShape)->Unit(benchmark::kMicrosecond);

void BM_StepWithTestObjects(benchmark::State& state)
{
   world();
   TSStatic* floor = makeFloor();
   std::vector<ODETestObj*> objects;
   for (int i = 0; i < 100; ++i) {
      auto* object = new ODETestObj;
      if (!object->registerObject()) {
         delete object;
         continue;
      }
      // A 10 x 10 grid 4 units apart, from -20 to 16 both ways, which stays within the floor's 50
      // by 25 half extents. Object 37 lands at (8, -8).
      object->setWorldTransform(MatrixF::fromTranslation(Point3F(float(i % 10) * 4 - 20, float(i / 10) * 4 - 20, 1.0f)));
      object->setObjectScale(Point3F(0.4f, 0.4f, 1.0f));
      objects.push_back(object);
   }
   // Let them settle on the ground first.
   for (int i = 0; i < 120; ++i)
      Physics::stepPhysicsWorld(Physics::kStepSeconds);
   for (auto _ : state)
      Physics::stepPhysicsWorld(Physics::kStepSeconds);
   for (ODETestObj* object : objects)
      object->deleteObject();
   floor->deleteObject();
}
BENCHMARK(BM_StepWithTestObjects)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
