#pragma once
// The camera view's tests: a view object that answers the view queries from what the test
// sets, a loopback connection whose client side views through it, a physics world for scene
// objects and an audio manager on a recording output with one 3-D event.

#include "audio/audioFixtures.h"
#include "net/netFixture.h"
#include "audio/fmodEventManager.h"
#include "audio/recordingOutput.h"
#include "game/camera/cameraFX.h"
#include "game/camera/cameraFov.h"
#include "physics/physicsWorld.h"
#include "sim/sceneObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

// Answers as a camera would: its transform, a velocity, a field of view it keeps within
// minFov..maxFov.
class TestViewObject : public SceneObject {
public:
   bool getCameraTransform(float dt, MatrixF* transform) override
   {
      lastDt = dt;
      if (!viewable)
         return false;
      *transform = mObjToWorld;
      return true;
   }
   Point3F getVelocity() const override { return velocity; }
   float getCameraFov() const override { return fov; }
   bool isValidCameraFov(float f) const override { return f >= minFov && f <= maxFov; }
   void setCameraFov(float f) override { fov = std::clamp(f, minFov, maxFov); }

   bool viewable = true;
   float lastDt = -1.0f;
   Point3F velocity{0.0f, 0.0f, 0.0f};
   float fov = 90.0f;
   float minFov = 1.0f;
   float maxFov = 179.0f;
};

class ViewTest : public NetTest {
protected:
   static constexpr const char* kEvent = "korub_ep2/permanent/Global/swamp_frogs";

   void SetUp() override
   {
      NetTest::SetUp();
      Physics::initPhysicsWorld();
      cameraFovState() = CameraFovState();
      CameraFXManager::shared().clear();
      CameraFXManager::shared().update(0.0f);
   }
   void TearDown() override
   {
      gFMODEventManager.shutdown();
      gFMODEventManager.setOutputFactory(nullptr);
      gFMODEventManager.setListenerSource(nullptr);
      gFMODEventManager.setMediaPath(FMODEventManager::kMediaPath);
      CameraFXManager::shared().clear();
      CameraFXManager::shared().update(0.0f);
      cameraFovState() = CameraFovState();
      NetTest::TearDown();
      Physics::shutdownPhysicsWorld();
   }

   // A connected client that views through a new view object placed at position.
   TestViewObject* viewFrom(const Point3F& position)
   {
      connectClient();
      auto* view = new TestViewObject;
      view->setWorldTransform(MatrixF::fromTranslation(position));
      EXPECT_TRUE(adopt(view));
      mClient->setControlObject(view);
      return view;
   }

   // Audio on a recording output, with one looping 3-D event of a constant level.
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
      gFMODEventManager.setOutputFactory([this] {
         auto out = std::make_unique<Audio::RecordingOutput>();
         mOut = out.get();
         return out;
      });
      gFMODEventManager.init(false, false, 0, "", false);
      ASSERT_TRUE(gFMODEventManager.isRunning());
   }
   // One update, a block for the gain ramp, then the peaks of the next block (left, right).
   std::pair<int, int> level()
   {
      gFMODEventManager.update();
      mOut->render(256);
      mOut->clearSamples();
      mOut->render(256);
      return {AudioTest::peak(mOut->samples(), 0), AudioTest::peak(mOut->samples(), 1)};
   }
   // Playing instances of the test event.
   std::uint32_t instances() const
   {
      Audio::EventSystem* system = gFMODEventManager.getSystem();
      std::uint32_t n = 0;
      for (const Audio::EventInfo& info : system->eventsInCategory(system->category("ingame")))
         n += info.instancesActive;
      return n;
   }

   TestSupport::TempFolder mAudioDir{"mw_view_audio"};
   Audio::RecordingOutput* mOut = nullptr;
};
