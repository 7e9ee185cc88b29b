#pragma once
// Characters with an animated actor shape over a loopback connection: the server player and
// its client player, a shape whose sequences carry action names, a skeleton with the spine and
// root nodes, and named trigger slots a test fires by hand.

#include "playerFixture.h"

#include "game/player/playerTriggers.h"
#include "ts/tsShapeInstance.h"

#include <string>
#include <vector>

namespace PlayerFixtures {

inline constexpr const char* kActorPath = "art/test/actor.dts";

// Trigger slots of the actor shape, with their text arguments.
struct TriggerSlot {
   const char* name;
   const char* first;
   const char* second;
};
inline const std::vector<TriggerSlot>& actorTriggers()
{
   static const std::vector<TriggerSlot> slots = {
       {"leftStep", nullptr, nullptr},
       {"hit", nullptr, nullptr},
       {"lastHit", nullptr, nullptr},
       {"lastHit", "noGun", nullptr},
       {"startTrail", "2", nullptr},
       {"startTrail", "9", nullptr},
       {"genericParticleEffect", "7", nullptr},
       {"genericParticleEffect", "2", nullptr},
       {"doScriptCall", "onScripted", nullptr},
       {"doScriptCall", "eval(\"$evaluated = 1;\")", nullptr},
       {"mountStateProp", "NoSuchProp", "0"},
       {"unmountStateProp", "0", nullptr},
       {"setStatePropState", "0", "open"},
       {"specialAttackShake", "Quake", nullptr},
       {"shake", "Quake", nullptr},
       {"colorAdjustment", "12", nullptr},
       {"mountPropOn", nullptr, nullptr},
       {"mountPropOff", nullptr, nullptr},
       {"altMountPropOn", nullptr, nullptr},
       {"altMountPropOff", nullptr, nullptr},
       {"mountStateProp", "Lantern", "1"},
       {"mountStateProp", "Empty", "0"},
       {"unmountStateProp", "1", nullptr},
       {"setStatePropState", "1", "open"},
       {"startWeaponTrail", "0", nullptr},
       {"endWeaponTrail", "0", nullptr},
   };
   return slots;
}
inline std::int32_t triggerSlot(const char* name, const char* first = nullptr)
{
   const auto& slots = actorTriggers();
   for (std::size_t k = 0; k < slots.size(); ++k)
      if (std::string(slots[k].name) == name &&
          ((!first && !slots[k].first) || (first && slots[k].first && std::string(first) == slots[k].first)))
         return std::int32_t(k);
   return -1;
}

// Nodes: root_JNT, spineBase_JNT (1 up), chest_JNT (2 forward of the spine base), Rwrist_JNT.
// Sequences named for actions; "root" and "run" cycle, the others play once in 0.5 s.
inline void installActorShape()
{
   if (ResourceMgr::getShared()->find(kActorPath))
      return;
   auto* shape = new TSShape;
   addNode(*shape, "root_JNT", -1, Point3F(0, 0, 0));
   addNode(*shape, "spineBase_JNT", 0, Point3F(0, 0, 1));
   addNode(*shape, "chest_JNT", 1, Point3F(0, 2, 0));
   addNode(*shape, "Rwrist_JNT", 1, Point3F(0.5f, 0, 0.5f));
   for (const char* name : {"root", "run"})
      addSequence(*shape, name, 1.0f, true);
   for (const char* name : {"combatroot",    "combatidle", "combatidle2",    "stun",       "attack",   "attack2",
                            "anticipate",    "powerup",    "specialAttack1", "teamUpAll",  "victory1", "victory2",
                            "victory3",      "getUp",      "talk",           "throw",      "block",    "hit",
                            "combatidlehit", "death",      "manualAnim0",    "manualAnim1"})
      addSequence(*shape, name, 0.5f, false);
   const auto& slots = actorTriggers();
   for (std::size_t k = 0; k < slots.size(); ++k)
      addTrigger(*shape, k, slots[k].name, slots[k].first, slots[k].second);
   publishShape(shape, kActorPath);
}

class ActorTest : public PairedPlayerTest {
protected:
   void SetUp() override
   {
      PairedPlayerTest::SetUp();
      installActorShape();
      connectGhosting();
      run("datablock PlayerData(Actor) { shapeFile = \"art/test/actor.dts\"; boundingBox = \"1 1 2\";"
          "   defaultHitJoint = \"chest_JNT\"; characterType = \"hero\"; };");
      makeHero("Actor");
      Con::setVariable("log", "");
   }
   void TearDown() override
   {
      PlayerTriggers::setEffectObserver(nullptr);
      Player::sAnimationPaused = false;
      PairedPlayerTest::TearDown();
   }
   TSShapeInstance* clientInstance() const { return mGhost->getShapeInstance()->getTSInstance(); }
   TSAnimThread* actionThread() const { return mGhost->getShapeInstance()->getAnimThread(mGhost->mActionThread); }
   // The name of the sequence the client's action thread plays; empty without one.
   std::string playing() const
   {
      const TSAnimThread* thread = actionThread();
      if (!thread)
         return "";
      const TSShape* shape = clientInstance()->getShape();
      return shape->getName(shape->sequences[std::size_t(thread->getSequence())].nameIndices[0]);
   }
   void fire(const char* trigger, const char* first = nullptr)
   {
      clientInstance()->setNamedTriggerBit(triggerSlot(trigger, first), true);
   }
   static std::string log() { return Con::getVariable("log"); }
};

} // namespace PlayerFixtures
