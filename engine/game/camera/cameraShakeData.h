#pragma once
// CameraShakeData: the data block that describes a camera shake (duration, frequency,
// amplitude and falloff), sent to clients with the other data blocks, and the start of a
// shake from one by name. Registration links the data block's name as a script namespace
// below "CameraShakeData", so scripts define methods under the name.
//
// Lifetimes: the Sim layer's. Threads: main thread only. Failure: a link the console refuses
// (the name already linked below another class) keeps the class namespace, with the
// console's error; a missing data block starts no shake and prints nothing.

#include "console/sim/scriptObjects.h"
#include "console/sim/simBase.h"
#include "game/camera/cameraFX.h"

#include <memory>

class CameraShakeData : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   DECLARE_CONOBJECT(CameraShakeData);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // A shake with this data block's values, not yet started: shakes on x and y only.
   std::unique_ptr<CameraShake> makeShake() const;

   float duration = 5.0f;   // seconds
   float frequency = 10.0f; // cycles per second
   float amplitude = 2.0f;  // offset units
   float falloff = 10.0f;

private:
   ScriptNamespaceLinks mLinks;
};

// Starts a shake from the CameraShakeData of that name, else from "DefaultCameraShake"; null
// and nothing started when neither exists. The shake belongs to CameraFXManager::shared() and
// the pointer is good until that manager's next update or clear.
CameraShake* startCameraShake(const char* dataBlockName);
