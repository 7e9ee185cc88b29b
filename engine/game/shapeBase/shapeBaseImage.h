#pragma once
// MountedImage: one of a shape object's four image slots (its data block, current state,
// pending image, flags, fire count, shape instance with its four threads and three emitter
// slots). ShellCasings: where fired images send their shell casings until the debris class
// exists; it records each launch. Main thread only.

#include "console/sim/simBase.h"
#include "dgl/shader/lightManager.h"
#include "game/particles/particleEmitter.h"
#include "game/shapeBase/shapeBaseImageData.h"
#include "game/shapeBase/shapeBaseInstance.h"
#include "net/netStringTable.h"

#include <memory>
#include <vector>

struct MountedImage {
   static constexpr int kMaxEmitters = 3;
   struct ImageEmitter {
      SimObjectPtr<NewParticleEmitter> emitter;
      float time = 0.0f;
      std::int32_t node = -1;
      SimObjectId dataBlockId = 0;
   };

   MountedImage();
   ~MountedImage();
   MountedImage(const MountedImage&) = delete;
   MountedImage& operator=(const MountedImage&) = delete;

   const ShapeBaseImageData::StateData* currentState() const
   {
      return dataBlock && state >= 0 ? &dataBlock->state[state] : nullptr;
   }
   // Empties the slot: threads, emitters, names and flags.
   void clear();

   ShapeBaseImageData* dataBlock = nullptr;
   std::int32_t state = -1;
   // A pending image (possibly none) waits for a state that allows image changes.
   bool hasPending = false;
   ShapeBaseImageData* nextImage = nullptr;
   NetStringHandle nextSkinNameHandle;
   bool nextLoaded = false;
   NetStringHandle skinNameHandle;
   float delayTime = 0.0f;
   std::uint32_t fireCount = 0;
   bool triggerDown = false;
   bool loaded = false;
   bool ammo = false;
   bool target = false;
   bool wet = false;
   // Milliseconds of billboard colour fade left (clients).
   float billboardFadeMs = 0.0f;
   // Speed of the spin thread 0..1, ramped by the spin-up and spin-down states.
   float spinSpeed = 0.0f;
   std::unique_ptr<ShapeBaseInstance> shapeInstance;
   ShapeBaseInstance::Thread ambientThread = ShapeBaseInstance::kNoThread;
   ShapeBaseInstance::Thread animThread = ShapeBaseInstance::kNoThread;
   ShapeBaseInstance::Thread flashThread = ShapeBaseInstance::kNoThread;
   ShapeBaseInstance::Thread spinThread = ShapeBaseInstance::kNoThread;
   ImageEmitter emitter[kMaxEmitters];
   // The image's light as the last light pass registered it with the client's manager.
   LightRecord light;
};

// Shell casings fired until they land; the debris class takes these over.
class ShellCasings {
public:
   struct Launch {
      SimDataBlock* casing = nullptr;
      MatrixF transform;
      Point3F velocity;
   };
   static void launch(const Launch& launch) { records().push_back(launch); }
   static std::vector<Launch> take()
   {
      std::vector<Launch> out;
      out.swap(records());
      return out;
   }

private:
   static std::vector<Launch>& records()
   {
      static std::vector<Launch> launches;
      return launches;
   }
};
