#pragma once
// State-prop tests: the placed-effect fixture (console, simulation, loopback connection, GL
// recorder, a recording particle kind) plus a small instance that events act for, an audio
// manager on a recording output and helpers that declare data blocks through script.

#include "../../audio/audioFixtures.h"
#include "../fx/fxFixture.h"

#include "audio/fmodEventManager.h"
#include "audio/recordingOutput.h"
#include "console/consoleRegistration.h"
#include "core/resourceManager.h"
#include "game/camera/cameraFX.h"
#include "game/stateProp/stateProp.h"
#include "game/stateProp/statePropEvents.h"
#include "support/tempFolder.h"
#include "ts/tsShapeInstance.h"

#include <memory>
#include <string>
#include <vector>

namespace propstest {

// The instance as events see it: a Sim object with a side, transforms, a shape instance and
// script methods under its name.
class TestHost : public SimObject, public StatePropEventHost {
public:
   bool isGhostInstance() const override { return ghost; }
   const MatrixF& getInstanceTransform() const override { return transform; }
   const MatrixF& getInstanceRenderTransform() const override { return renderTransform; }
   const Point3F& getInstanceScale() const override { return scale; }
   Point3F getInstanceVelocity() const override { return velocity; }
   TSShapeInstance* getInstanceShape() const override { return shape.get(); }
   bool takeSilentOnce() override
   {
      const bool was = silentOnce;
      silentOnce = false;
      return was;
   }
   void callInstanceMethod(const char* method, const char* argument) override
   {
      calls.push_back(std::string(method) + "(" + argument + ")");
      const char* argv[] = {method, "", argument};
      Con::execute(this, 3, argv);
   }
   // Registers under name, with script methods written for that name.
   bool registerAs(const char* name)
   {
      if (!registerObjectWithName(name))
         return false;
      if (Con::linkNamespacesByName("SimObject", name))
         setNamespace(Con::lookupNamespace(name));
      return true;
   }

   bool ghost = true;
   MatrixF transform;
   MatrixF renderTransform;
   Point3F scale{1, 1, 1};
   Point3F velocity{0, 0, 0};
   std::unique_ptr<TSShapeInstance> shape;
   bool silentOnce = false;
   std::vector<std::string> calls;
};

inline constexpr const char* kClockShape = "art/test/propclock.dts";

// A root node and two sequences of 10 key frames, 0.32 s long: "run" (one-shot) and "spin"
// (cyclic).
inline void installClockShape()
{
   if (ResourceMgr::getShared()->find(kClockShape))
      return;
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root");
   root.parentIndex = -1;
   shape->nodes.push_back(root);
   const auto sequence = [&](const char* name, std::uint32_t flags) {
      TSShape::Sequence s;
      s.nameIndices.push_back(shape->addName(name));
      s.duration = 0.32f;
      s.flags = flags;
      s.numKeyframes = 10;
      shape->sequences.push_back(s);
   };
   sequence("run", 0);
   sequence("spin", TSShape::Sequence::Cyclic);
   shape->bounds = Box3F(-1, -1, 0, 1, 1, 2);
   shape->setPath(kClockShape);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

class PropTest : public fxtest::FxTest {
protected:
   static constexpr const char* kEvent = "korub_ep2/permanent/Global/clank";

   void TearDown() override
   {
      gFMODEventManager.shutdown();
      gFMODEventManager.setOutputFactory(nullptr);
      gFMODEventManager.setMediaPath(FMODEventManager::kMediaPath);
      CameraFXManager::shared().clear();
      CameraFXManager::shared().update(0.0f);
      StatePropAttackEvent::setAttackAimer(nullptr);
      FxTest::TearDown();
   }
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }
   template <class T> static T* named(const char* name)
   {
      return dynamic_cast<T*>(Sim::findObjectByName(StringTable::insert(name)));
   }
   static bool hasLine(const std::vector<CapturedLine>& got, Con::ConsoleLogLevel level, const std::string& part)
   {
      for (const CapturedLine& l : got)
         if (l.level == level && l.text.find(part) != std::string::npos)
            return true;
      return false;
   }
   // Audio on a recording output, with one looping 3-D event.
   void startAudio()
   {
      std::string project = "fev 1\nproject korub_ep2\n";
      for (const char* c : FMODEventManager::kCategoryNames)
         if (std::string(c) != "master")
            project += std::string("category ") + c + "\n";
      project += std::string("event ") + kEvent + " sound=dc.wav category=ingame loop=1 mode=3d min=1 max=50\n";
      AudioTest::writeText(mAudioDir.path() / "korub_ep2.fev", project);
      AudioTest::writeWav(mAudioDir.path() / "dc.wav", AudioTest::makeSound(0.5f, 0.5f));
      bindAudioSwitches();
      gFMODEventManager.setMediaPath(mAudioDir.str());
      gFMODEventManager.setOutputFactory([] { return std::make_unique<Audio::RecordingOutput>(); });
      gFMODEventManager.init(false, false, 0, "", false);
      ASSERT_TRUE(gFMODEventManager.isRunning());
   }
   static std::uint32_t soundsPlaying()
   {
      Audio::EventSystem* system = gFMODEventManager.getSystem();
      std::uint32_t n = 0;
      for (const Audio::EventInfo& info : system->eventsInCategory(system->category("ingame")))
         n += info.instancesActive;
      return n;
   }
   TestHost* host(bool ghost, const char* name = nullptr)
   {
      auto* h = new TestHost;
      h->ghost = ghost;
      EXPECT_TRUE(name ? h->registerAs(name) : h->registerObject());
      Sim::getRootGroup()->addObject(h);
      return h;
   }
   // An event of class T, registered as a data block.
   template <class T> T* event(const char* name = nullptr)
   {
      auto* e = new T;
      if (name)
         e->assignName(name);
      e->stateName = StringTable::insert("open");
      e->triggerTime = 0;
      EXPECT_TRUE(e->assignDataBlockId());
      EXPECT_TRUE(adopt(e));
      return e;
   }

   TestSupport::TempFolder mAudioDir{"mw_prop_audio"};
};

} // namespace propstest
