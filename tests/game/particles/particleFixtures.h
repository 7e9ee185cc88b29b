/*
 * Lets particle tests observe the emitter and the render pass through a text log. A test makes a
 * recording data block, names it in a slot of an emitter data block and creates an emitter from
 * that; the particles the recording block hands out from its pool then write to the fixture's log.
 * Drawing goes to a GL recorder, so no window is needed. Seed, wind and captured console output
 * are reset before each test, so that log lines can be compared exactly.
 */
#pragma once
// Particle tests: a running console and simulation, the device layer on the GL recorder, the
// shared generator seeded, and a recording particle kind whose particles log what the emitter
// and the render pass ask of them.

#include "../../console/consoleFixture.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/shader.h"
#include "game/particles/particleEmitter.h"
#include "game/particles/particlePool.h"
#include "game/core/processList.h"
#include "math/mRandom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace particletest {

using Log = std::vector<std::string>;

// %g drops trailing zeros, so 2.0f reads "2" and 0.5f reads "0.5" in the log.
inline std::string fmt(float v)
{
   char b[32];
   std::snprintf(b, sizeof b, "%g", double(v));
   return b;
}

class RecordingParticle : public NewParticle {
public:
   void spawn(const MatrixF& m, const Point3F& v, NewParticleDataBlock* d, SimSet* g) override
   {
      // The base spawn runs first because the logged x is the position after it. The key is
      // cleared so that one given by a test does not outlast a new spawn.
      NewParticle::spawn(m, v, d, g);
      key = 0;
      if (log)
         log->push_back("spawn " + fmt(getPosition().x));
   }
   void advance(std::uint32_t ms) override
   {
      // Logged before the base step, so this line precedes whatever that step causes.
      if (log)
         log->push_back("advance " + std::to_string(ms));
      NewParticle::advance(ms);
   }
   void beginBatch(std::uint32_t n) override { log->push_back("begin " + std::to_string(n) + " " + label()); }
   void endBatch() override { log->push_back("end " + label()); }
   void render(const SceneState*, const MatrixF&) override { log->push_back("render " + label()); }
   std::uint32_t getBatchKey() const override { return key; }
   // Batch key and age tell particles apart in the log: key 2 at age 32 reads "2/32".
   std::string label() const { return std::to_string(key) + "/" + std::to_string(age); }

   Log* log = nullptr;
   std::uint32_t key = 0;
};

class RecordingData : public NewParticleDataBlock {
public:
   NewParticle* allocateParticle(NewParticleEmitter* emitter) override
   {
      RecordingParticle* p = pool.allocate(emitter);
      // The log is handed over before the emitter gets the particle, so its spawn is already
      // recorded.
      p->log = log;
      return p;
   }
   void releaseParticle(NewParticle* p) override
   {
      ++released;
      pool.release(p);
   }
   Log* log = nullptr;
   int released = 0;
   ParticlePool<RecordingParticle> pool{this};
};

class ParticleTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      Con::init();
      Sim::init();
      mGL = std::make_unique<GfxGLRecorder>();
      Shader::setActive(nullptr, 0);
      gfxResetDevice();
      gfxResetResources();
      FrameAllocator::init();
      MRandomLCG::shared().setSeed(1);
      setWindVelocity(Point3F(0, 0, 0));
      Con::addOutputConsumer(&ConsoleCapture::consume);
      // Start-up output is taken and dropped, so lines() returns what the test itself caused.
      ConsoleCapture::get().take();
   }
   void TearDown() override
   {
      Con::removeOutputConsumer(&ConsoleCapture::consume);
      // The pause is global state, so a test that leaves it on would carry it into the next one.
      if (areProcessListsPaused())
         resumeProcessLists();
      Sim::shutdown();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      mGL.reset();
   }

   static bool adopt(SimObject* obj)
   {
      if (!obj->registerObject())
         return false;
      Sim::getRootGroup()->addObject(obj);
      return true;
   }
   template <class T> T* dataBlock(const char* name)
   {
      auto* db = new T;
      db->assignName(name);
      EXPECT_TRUE(db->assignDataBlockId());
      EXPECT_TRUE(adopt(db));
      return db;
   }
   // A recording data block: nothing random, no motion, never expiring unless told.
   RecordingData* recording(const char* name)
   {
      auto* db = dataBlock<RecordingData>(name);
      db->log = &log;
      db->rho = 0.0f;
      db->thetaVariance = 0.0f;
      db->lifetime = 0;
      return db;
   }
   NewParticleEmitterDataBlock* emitterData(const char* name, std::initializer_list<const char*> slots)
   {
      auto* db = new NewParticleEmitterDataBlock;
      db->assignName(name);
      // Names fill the slots from 0 in list order, so the list must not be longer than name[].
      int i = 0;
      for (const char* s : slots)
         db->name[i++] = StringTable::insert(s);
      EXPECT_TRUE(db->assignDataBlockId());
      EXPECT_TRUE(adopt(db));
      return db;
   }
   NewParticleEmitter* emitter(NewParticleEmitterDataBlock* db)
   {
      NewParticleEmitter* e = db->createEmitter();
      e->bindDataBlock(db);
      EXPECT_TRUE(adopt(e));
      return e;
   }
   static MatrixF at(float x, float y = 0, float z = 0) { return MatrixF::fromTranslation(Point3F(x, y, z)); }
   static std::vector<std::string> lines()
   {
      std::vector<std::string> out;
      // take() empties the capture, so a second call to lines() returns just what was printed
      // since.
      for (const CapturedLine& l : ConsoleCapture::get().take())
         out.push_back(l.text);
      return out;
   }

   std::unique_ptr<GfxGLRecorder> mGL;
   Log log;
};

} // namespace particletest
