#pragma once
// Placed-effect tests: a running console and simulation over a loopback connection that
// ghosts (server objects and their ghosts in one process), a physics world for the server
// objects' bodies, the device layer on the GL recorder, and a recording particle kind whose
// particles count what their emitters spawn.

#include "../../net/netFixture.h"
#include "../particles/particleFixtures.h"

#include "console/stringTable.h"
#include "dgl/shader/lightManager.h"
#include "game/particles/particleEmitterNode.h"
#include "sim/tickable.h"
#include "physics/physicsWorld.h"

namespace fxtest {

using particletest::RecordingData;

class FxTest : public NetTest {
protected:
   void SetUp() override
   {
      NetTest::SetUp();
      Physics::initPhysicsWorld();
      mGL = std::make_unique<GfxGLRecorder>();
      Shader::setActive(nullptr, 0);
      gfxResetDevice();
      gfxResetResources();
      FrameAllocator::init();
      MRandomLCG::shared().setSeed(1);
      ITickable::resetTime();
   }
   void TearDown() override
   {
      if (areProcessListsPaused())
         resumeProcessLists();
      NetTest::TearDown();
      Physics::shutdownPhysicsWorld();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      mGL.reset();
   }
   void connect()
   {
      connectClient();
      mServer->activateGhosting();
   }
   template <class T> T* dataBlock(const char* name)
   {
      auto* db = new T;
      db->assignName(name);
      EXPECT_TRUE(db->assignDataBlockId());
      EXPECT_TRUE(adopt(db));
      return db;
   }
   // One particle a millisecond, never expiring, nothing random.
   RecordingData* everyMs(const char* name)
   {
      auto* db = dataBlock<RecordingData>(name);
      db->rho = 0.0f;
      db->thetaVariance = 0.0f;
      db->lifetime = 0;
      db->period = 1;
      return db;
   }
   template <class T = NewParticleEmitterDataBlock> T* emitterData(const char* name, const char* slot)
   {
      auto* db = new T;
      db->assignName(name);
      db->name[0] = StringTable::insert(slot);
      EXPECT_TRUE(db->assignDataBlockId());
      EXPECT_TRUE(adopt(db));
      return db;
   }
   template <class T> T* ghostOf(NetObject* server)
   {
      return dynamic_cast<T*>(mClient->getGhostObject(mServer->findGhostIndex(server)));
   }
   static std::size_t lightCount() { return clientLightManager().getLightCount(); }

   std::unique_ptr<GfxGLRecorder> mGL;
};

} // namespace fxtest
