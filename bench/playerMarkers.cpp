// The markers and billboards of 200 characters drawn in one frame through the device-layer
// recorder: team rings with a pulsing hit-counter band, half of them selected with their
// turning squares, and one billboard each.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/texture/textureManager.h"
#include "game/player/player.h"
#include "game/player/playerData.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platform.h"
#include "ts/tsShape.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Draws through a World that is built on first use and kept: console, simulation, physics,
// recorder, textures, shape, datablock and then players, with later steps relying on earlier ones.
// Each iteration advances the game clock and has every player render its markers and then its
// billboards. The GL calls end at the recorder, so the time is that of the drawing code and not of
// a graphics driver.
constexpr int kCharacters = 200;
// The last entry must stay last: World takes textures.back() as the billboard texture.
constexpr const char* kTextures[] = {"korub/data/ui/hud/Healthring_top", "korub/data/ui/hud/SelectRing",
                                     "korub/data/ui/hud/Healthring_bar", "korub/data/ui/hud/Healthring_select",
                                     "korub/data/ui/hud/SelectRing2", "bench/badge"};

void quiet(Con::ConsoleLogLevel, const char*) {}

// Builds a two-node shape in memory and registers it under the path the datablock names, so no
// shape file is needed. The final release gives up this function's own reference once the resource
// manager has the shape.
void installShape()
{
   auto* shape = new TSShape;
   for (const char* name : {"root_JNT", "head"}) {
      TSShape::Node node;
      node.nameIndex = shape->addName(name);
      // Both tests of nodes.empty() must run before the push_back: the first node gets parent -1
      // and the origin, the second hangs from node 0 at a height of 1.8.
      node.parentIndex = shape->nodes.empty() ? -1 : 0;
      node.defaultTranslation = shape->nodes.empty() ? Point3F(0, 0, 0) : Point3F(0, 0, 1.8f);
      shape->nodes.push_back(node);
   }
   shape->bounds = Box3F(-0.5f, -0.5f, 0, 0.5f, 0.5f, 2);
   shape->setPath("bench/character.dts");
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

struct World {
   World()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      Physics::initPhysicsWorld();
      // Has to exist before the device and resource resets and the texture creation below, whose
      // GL calls go to it.
      recorder = std::make_unique<GfxGLRecorder>();
      recorder->setLogging(false);
      gfxResetDevice();
      gfxResetResources();
      FrameAllocator::init();
      TextureManager::create();
      for (const char* name : kTextures) {
         TextureRef ref;
         ref.initFromBitmap(name, new GBitmap(4, 4, false, GBitmap::RGBA), MeshTexture, false);
         textures.push_back(ref);
      }
      installShape();
      // The shape must already be registered under this path, and the datablock must exist before
      // a player names it. The billboard is tied to the "head" node made in installShape.
      Con::evaluate("datablock PlayerData(Marked) { shapeFile = \"bench/character.dts\"; boundingBox = \"1 1 2\";"
                    " billboardNodeName[0] = \"head\"; billboardScaleX[0] = 0.5; billboardScaleZ[0] = 0.5; };");
      PlayerData* data = nullptr;
      Sim::findObject("Marked", data);
      data->billboardTextures[0] = textures.back();
      for (int i = 0; i < kCharacters; ++i) {
         auto* player = new Player;
         player->writeField(StringTable::insert("dataBlock"), nullptr, "Marked");
         // A player that fails to register is dropped, so the list can be shorter than
         // kCharacters; the item count therefore uses the list's size.
         if (!player->registerObject()) {
            delete player;
            continue;
         }
         // Twenty players to a row, 2 units apart: player 47 stands at x = 14, y = 4.
         player->setWorldTransform(MatrixF::fromTranslation(Point3F(float(i % 20) * 2, float(i / 20) * 2, 0)));
         player->mHitPoints = 10;
         player->mCombatTeam = 1;
         player->mHitCounter = 3;
         player->mSelected = i % 2 == 0;
         players.push_back(player);
      }
   }
   std::unique_ptr<GfxGLRecorder> recorder;
   std::vector<TextureRef> textures;
   std::vector<Player*> players;
};

// The benchmark function can be entered several times in a run, and all entries share this one
// world. It is never deleted, so no teardown runs at exit.
World& world()
{
   static World* w = new World;
   return *w;
}

void BM_DrawMarkersAndBillboards(benchmark::State& state)
{
   World& w = world();
   for (auto _ : state) {
      // Moves time on by 16 ms a frame so that the pulsing and turning markers change between
      // frames.
      Platform::advanceGameTime(16);
      for (Player* player : w.players) {
         player->renderMarkers();
         player->renderBillboards();
      }
   }
   state.SetItemsProcessed(state.iterations() * std::int64_t(w.players.size()));
}
BENCHMARK(BM_DrawMarkersAndBillboards)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
