#pragma once
// DialogManager: the conversation flags scripts keep ("inDialog", "waiting"; native code
// reads neither) and the "shake" method, which starts a randomised camera shake.
//
// Lifetimes: the Sim layer's; a started shake belongs to the camera-effect manager. Main
// thread only (the shake draws from the shared generator).

#include "console/sim/simBase.h"

#include <memory>

class CameraShake;

class DialogManager : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(DialogManager);
   static void initPersistFields();

   // A started shake: per axis, the amplitude and the frequency times their own draws of the
   // shared generator (z draws first, x last), after the shake's own start draws.
   static std::unique_ptr<CameraShake> makeShake(float durationSeconds, float amplitude, float frequency,
                                                 float falloff);

   bool inDialog = false;
   bool waiting = false;
};
