// The game object's subsystems: a fake rendering layer installed through the guard sees the
// start-up, loop, device-hook and shutdown calls in their fixed order, and the one installed
// before (the registered rendering layer, or the Null one) is back once the guard ends.
#include "console/sim/simBase.h"
#include "core/resourceTypes.h"
#include "game/core/demoGame.h"
#include "platformSDL/gameEvent.h"
#include "services/subsystemGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

namespace {

// A fake rendering layer writes the name of each call it receives into a list owned by the test,
// and the tests compare that list with the expected order. SubsystemGuard puts the fake into a
// Subsystems set and brings the former layer back when its scope ends. Without a set argument the
// guard works on the current one, which is the game's own while a DemoGame lives. The list has to
// outlive the fake, because it is read after the guard is gone.
class RecordingRendering final : public NullRenderingSystem {
public:
   explicit RecordingRendering(std::vector<std::string>& calls) : mCalls(calls) {}
   void createTextureManager() override { mCalls.push_back("createTextureManager"); }
   void destroyTextureManager() override { mCalls.push_back("destroyTextureManager"); }
   void zombifyTextures() override { mCalls.push_back("zombifyTextures"); }
   void resurrectTextures() override { mCalls.push_back("resurrectTextures"); }
   void runDeviceKillCallbacks() override { mCalls.push_back("runDeviceKillCallbacks"); }
   void runDeviceResurrectCallbacks() override { mCalls.push_back("runDeviceResurrectCallbacks"); }
   void gfxInit() override { mCalls.push_back("gfxInit"); }
   void initShapeRenderStatics() override { mCalls.push_back("initShapeRenderStatics"); }
   void freeShapeStaticTexture() override { mCalls.push_back("freeShapeStaticTexture"); }
   void advanceToonColours(float seconds) override
   {
      // The seconds are rounded to whole milliseconds: 0.032f times 1000 may come out just below
      // 32, and cutting it off without the added 0.5 would then record 31.
      mCalls.push_back("advanceToonColours " + std::to_string(int(seconds * 1000.0f + 0.5f)));
   }
   // The method is const but can still record, because mCalls is a reference and the list behind
   // it is not const. The readers stay as they were passed in.
   void fillResourceReaders(EngineResourceReaders&) const override { mCalls.push_back("fillResourceReaders"); }

private:
   std::vector<std::string>& mCalls;
};

bool isNullRendering(const Subsystems& set)
{
   // typeid on the reference gives the exact type of the object. A dynamic_cast would also accept
   // RecordingRendering, which derives from the Null layer.
   const RenderingSystem& rendering = set.rendering();
   return typeid(rendering) == typeid(NullRenderingSystem);
}

} // namespace

TEST(GameSubsystems, FakeRenderingSeesTheStartUpOrderAndTheNullComesBack)
{
   DemoGame game;
   // The guard below names no set, so the test can't go on unless the current set is this game's.
   ASSERT_EQ(&Subsystems::current(), &game.subsystems());
   // The address is kept to show later that the same object returns, not a new one of the same
   // type.
   const RenderingSystem* installed = &game.subsystems().rendering();
   std::vector<std::string> calls;
   {
      SubsystemGuard<RenderingSystem> guard(std::make_unique<RecordingRendering>(calls));
      ASSERT_TRUE(game.initLibraries());
      Sim::init();
      TimeEvent pass;
      pass.elapsedTime = 32;
      game.processTimeEvent(&pass);
      game.textureKill();
      game.textureResurrect();
      Sim::shutdown();
      game.shutdownLibraries();
   }
   // Start and end mirror each other, with the texture manager made first and destroyed last. On
   // device loss the callbacks run before the textures go, and on return the textures come back
   // before the callbacks run. The 32 is the elapsedTime of the one time event.
   const std::vector<std::string> expected = {
       "createTextureManager", "fillResourceReaders",   "gfxInit",
       "initShapeRenderStatics", "advanceToonColours 32", "runDeviceKillCallbacks",
       "zombifyTextures",        "resurrectTextures",     "runDeviceResurrectCallbacks",
       "freeShapeStaticTexture", "destroyTextureManager"};
   EXPECT_EQ(calls, expected);
   EXPECT_EQ(&game.subsystems().rendering(), installed);
}

TEST(GameSubsystems, GuardsNestAndAGamesSetIsCurrentWhileItLives)
{
   std::vector<std::string> outer, inner;
   Subsystems set;
   const RenderingSystem* made = &set.rendering(); // the registered layer's, made on first use
   {
      SubsystemGuard<RenderingSystem> first(std::make_unique<RecordingRendering>(outer), set);
      {
         SubsystemGuard<RenderingSystem> second(std::make_unique<RecordingRendering>(inner), set);
         set.rendering().gfxInit();
      }
      set.rendering().gfxInit();
   }
   // One entry in each list shows that the inner fake took its call without passing it on, and
   // that the outer one was back for the second call.
   EXPECT_EQ(inner, std::vector<std::string>{"gfxInit"});
   EXPECT_EQ(outer, std::vector<std::string>{"gfxInit"});
   EXPECT_EQ(&set.rendering(), made);
   // Installing nothing puts the Null one in.
   set.install(std::make_unique<RecordingRendering>(outer));
   // The fake went in just before, so the check shows that the empty pointer replaced it.
   set.install(std::unique_ptr<RenderingSystem>());
   EXPECT_TRUE(isNullRendering(set));

   Subsystems* gameSet = nullptr;
   {
      DemoGame game;
      gameSet = &game.subsystems();
      EXPECT_EQ(&Subsystems::current(), gameSet);
   }
   // The game is gone by now, so gameSet is compared as an address and must not be dereferenced.
   EXPECT_NE(&Subsystems::current(), gameSet);
}
