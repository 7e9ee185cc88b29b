#pragma once
// Encounter: one authored fight. It names the script object that runs the fight, whether it
// can start, whether it comes back once won, and the fight's three music events. Its outcome
// lives in the current game state's dynamic field "Encounter_<name>" (a value beginning with
// "1" counts as won), so saved games keep it.
//
// Lifetimes: the Sim layer's; the script object is only referenced and the reference clears
// itself when that object is deleted. Registration reads the game state that is current then;
// without one (or without a name) the outcome step is skipped with a console error.
// Main thread only.

#include "console/sim/simBase.h"

#include <string>

class Encounter : public SimObject {
   typedef SimObject Parent;

public:
   static constexpr const char* kDefaultMusic = "korub_ep2/permanent/Music_Score/slums_comb_medium";
   static constexpr const char* kDefaultSuccessMusic = "korub_ep2/permanent/Music_Score/slums_comb_success";
   static constexpr const char* kDefaultFailMusic = "korub_ep2/permanent/Music_Score/slums_comb_fail";

   Encounter();
   DECLARE_CONOBJECT(Encounter);
   static void initPersistFields();

   bool onAdd() override;
   void onStaticModified(const char* fieldName) override;

   // The game-state field that keeps this encounter's outcome ("" without a name).
   std::string getStateFieldName() const;

   SimObject* getScript() const { return mScript; }
   // Null clears it.
   void setScript(SimObject* script) { mScript = script; }
   bool isActive() const { return mActive; }
   void setActive(bool active) { mActive = active; }
   bool getRespawn() const { return mRespawn; }

   // The fight's FMOD event paths.
   StringTableEntry getMusic() const { return mEncounterMusic; }
   StringTableEntry getSuccessMusic() const { return mEncounterSuccessMusic; }
   StringTableEntry getFailMusic() const { return mEncounterFailMusic; }

private:
   SimObjectPtr<SimObject> mScript;
   bool mActive = false;
   bool mRespawn = false;
   StringTableEntry mEncounterMusic;
   StringTableEntry mEncounterSuccessMusic;
   StringTableEntry mEncounterFailMusic;
};
