#pragma once
// Characters with effects over a loopback connection: a figure shape with the nodes the
// effects look for and named trigger slots for the sound triggers, a data block with blood,
// emitter data blocks, a decal manager and, when a test asks, audio on a recording output
// with the footstep and combat events.

#include "playerFixture.h"

#include "../../audio/audioFixtures.h"
#include "audio/fmodEventManager.h"
#include "audio/recordingOutput.h"
#include "game/particles/particleEmitter.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"
#include "support/consoleCapture.h"
#include "support/tempFolder.h"
#include "ts/tsShapeInstance.h"

#include <map>
#include <memory>
#include <string>

namespace PlayerFixtures {

inline constexpr const char* kFigurePath = "art/test/figure.dts";
// Trigger slots of the figure, in this order.
inline constexpr const char* kFigureTriggers[] = {"combatSoundTrigger0", "combatSoundTrigger24",
                                                  "interruptibleSoundTrigger0", "combatHitSoundTrigger0",
                                                  "combatHitSoundTrigger3"};

// Nodes: root_JNT, eye (1.5 up), Lfoot_JNT, Rfoot_JNT, neck_JNT (1.6 up), Lankle_JNT, pivot.
inline void installFigure()
{
   if (ResourceMgr::getShared()->find(kFigurePath))
      return;
   auto* shape = new TSShape;
   addNode(*shape, "root_JNT", -1, Point3F(0, 0, 0));
   addNode(*shape, "eye", 0, Point3F(0, 0, 1.5f));
   addNode(*shape, "Lfoot_JNT", 0, Point3F(-0.2f, 0, 0.1f));
   addNode(*shape, "Rfoot_JNT", 0, Point3F(0.2f, 0, 0.1f));
   addNode(*shape, "neck_JNT", 0, Point3F(0, 0.1f, 1.6f));
   addNode(*shape, "Lankle_JNT", 0, Point3F(-0.2f, 0, 0.2f));
   addNode(*shape, "pivot", 0, Point3F(0, 0, 1.7f));
   addSequence(*shape, "spin", 1.0f, true);
   for (std::size_t k = 0; k < std::size(kFigureTriggers); ++k)
      addTrigger(*shape, k, kFigureTriggers[k]);
   publishShape(shape, kFigurePath);
}

class PlayerEffectsTest : public PairedPlayerTest {
protected:
   void SetUp() override
   {
      PairedPlayerTest::SetUp();
      installFigure();
      mSavedDecals = gDecalManager;
      gDecalManager = &mDecals;
      // Decal data without textures (script data blocks need one that loads).
      for (const char* name : {"Print", "Splat"}) {
         auto* data = new DecalData;
         data->assignName(name);
         ASSERT_TRUE(data->assignDataBlockId());
         ASSERT_TRUE(data->registerObject());
         Sim::getRootGroup()->addObject(data);
      }
      run("datablock NewParticleEmitterDataBlock(Blood) {};"
          "datablock NewParticleEmitterDataBlock(Drops) {};"
          "datablock NewParticleEmitterDataBlock(Spark) {};"
          "datablock PlayerData(Bleeder) { shapeFile = \"art/test/figure.dts\"; boundingBox = \"1 1 2\";"
          "   defaultHitJoint = \"eye\"; bloodName = \"Blood\"; bloodDropletName = \"Drops\";"
          "   bloodColor[0] = \"1 0 0 1\"; bloodColor[1] = \"0.5 0 0 1\"; bloodColor[2] = \"0 0 1 0\";"
          "   bloodColor[3] = \"0 1 0 1\"; decalData = Print; decalOffset = 0.2; bloodDecalData[0] = Splat;"
          "   stunEffectOffset = \"0 0 0.5\"; };");
      beforeHero();
      connectGhosting();
      makeHero(heroDataBlock());
   }
   void TearDown() override
   {
      for (dGeomID geom : mGeoms)
         Physics::destroyGeomAndBody(geom, nullptr);
      if (gFMODEventManager.isRunning()) {
         gFMODEventManager.shutdown();
         gFMODEventManager.setOutputFactory(nullptr);
         gFMODEventManager.setMediaPath(FMODEventManager::kMediaPath);
      }
      PairedPlayerTest::TearDown();
      gDecalManager = mSavedDecals;
   }
   // Runs before the hero is made (data blocks a test needs on the ghost's first data block).
   virtual void beforeHero() {}
   virtual const char* heroDataBlock() const { return "Bleeder"; }

   // A static box of a category; its top at z = 0 unless placed otherwise.
   dGeomID addGround(std::uint32_t category, const Point3F& at = Point3F(0, 0, -0.5f),
                     const Point3F& size = Point3F(20, 20, 1))
   {
      dGeomID geom = dCreateBox(nullptr, size.x, size.y, size.z);
      dGeomSetPosition(geom, at.x, at.y, at.z);
      dGeomSetCategoryBits(geom, category);
      dGeomSetCollideBits(geom, 0);
      Physics::assignCollisionSpace(geom);
      mGeoms.push_back(geom);
      return geom;
   }
   void removeGrounds()
   {
      for (dGeomID geom : mGeoms)
         Physics::destroyGeomAndBody(geom, nullptr);
      mGeoms.clear();
   }
   // Spray slots of the ghost that hold a live, emitting emitter.
   int liveSprays() const
   {
      int n = 0;
      for (int i = 0; i < Player::kSpraySlots; ++i) {
         const NewParticleEmitter* e = mGhost->getSpray(i).emitter;
         n += e && !e->isRemovalRequested() && e->isEmitting() ? 1 : 0;
      }
      return n;
   }
   // Audio on a recording output with looping events of those full names in "ingame".
   void startAudio(const std::vector<std::string>& events)
   {
      std::string project = "fev 1\nproject korub_ep2\n";
      for (const char* c : FMODEventManager::kCategoryNames)
         if (std::string(c) != "master")
            project += std::string("category ") + c + "\n";
      for (const std::string& e : events)
         project += "event " + e + " sound=dc.wav category=ingame loop=1 mode=3d min=1 max=50\n";
      AudioTest::writeText(mAudioDir.path() / "korub_ep2.fev", project);
      AudioTest::writeWav(mAudioDir.path() / "dc.wav", AudioTest::makeSound(0.5f, 0.5f));
      bindAudioSwitches();
      gFMODEventManager.setMediaPath(mAudioDir.str());
      gFMODEventManager.setOutputFactory([] { return std::make_unique<Audio::RecordingOutput>(); });
      gFMODEventManager.init(false, false, 0, "", false);
      ASSERT_TRUE(gFMODEventManager.isRunning());
   }
   // Active instances per event (last part of the path).
   static std::map<std::string, std::uint32_t> playing()
   {
      std::map<std::string, std::uint32_t> out;
      Audio::EventSystem* system = gFMODEventManager.getSystem();
      for (const Audio::EventInfo& info : system->eventsInCategory(system->category("ingame")))
         if (info.instancesActive)
            out[info.name] = info.instancesActive;
      return out;
   }
   // The events started since `before`.
   static std::vector<std::string> started(const std::map<std::string, std::uint32_t>& before)
   {
      std::vector<std::string> out;
      for (const auto& [name, count] : playing()) {
         const auto it = before.find(name);
         for (std::uint32_t i = it == before.end() ? 0 : it->second; i < count; ++i)
            out.push_back(name);
      }
      return out;
   }
   TSShapeInstance* ghostShape() const { return mGhost->getShapeInstance()->getTSInstance(); }
   void fire(std::size_t trigger) { ghostShape()->setNamedTriggerBit(std::int32_t(trigger), true); }

   DecalManager mDecals;
   DecalManager* mSavedDecals = nullptr;
   std::vector<dGeomID> mGeoms;
   TestSupport::TempFolder mAudioDir{"mw_player_effects_audio"};
};

} // namespace PlayerFixtures
