#pragma once
// FMODEmitter: a placed, invisible scene object that ties an FMOD event to a place. When
// script reports (onTrigger) that the control player entered the emitter's area it starts
// FMOD_Event at the emitter's position; when the player leaves it stops that event by name
// (whatever instance plays it). While $editingMission is set it draws a black wire box of
// its extent. Ghosts are made but carry nothing; the sound logic runs on the server object.
//
// Lifetimes: a registered Sim object in the scene from onAdd to onRemove. Main thread only.
// Failure: an unknown event name prints the event manager's error on entry; a trigger for
// anything but the control player does nothing.

#include "sim/sceneObject.h"

class FMODEmitter : public SceneObject {
   typedef SceneObject Parent;

public:
   static constexpr std::uint32_t kMarkerTypeBit = 64;
   static constexpr std::int32_t kStateEntered = 1;

   FMODEmitter();
   ~FMODEmitter() override;
   DECLARE_CONOBJECT(FMODEmitter);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   void renderObject(const SceneRenderImage& image) override;
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;

   // who entered (state 1) or left (any other state) the emitter's area.
   void onTrigger(SceneObject* who, std::int32_t state);

   const char* getEventName() const { return mEventName ? mEventName : ""; }

private:
   StringTableEntry mEventName = nullptr;
};
