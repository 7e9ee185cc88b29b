#pragma once
// A running console and simulation with the program's combat rules and a temporary user data
// folder, and helpers that run script and read a game state's fields.

#include "net/netFixture.h"
#include "support/tempFolder.h"

#include "combat/director/directorCombatRules.h"
#include "combat/gameState/gameState.h"

#include <string>

namespace GameStateFixtures {

class GameStateTest : public NetTest {
protected:
   void SetUp() override
   {
      NetTest::SetUp();
      mTemp.useAsBaseFolders("user", "work");
      mPreviousRules = DirectorCombatRules::installForProgram();
   }
   void TearDown() override
   {
      CombatRules::install(std::move(mPreviousRules));
      NetTest::TearDown();
   }
   static void run(const std::string& text) { Con::evaluate(text.c_str()); }
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }
   // A registered state named Story (the current state).
   static GameState* makeState(const char* name = "Story")
   {
      run(std::string("new GameState(") + name + ");");
      GameState* state = nullptr;
      Sim::findObject(name, state);
      return state;
   }
   // Every persistent field element as "name[i]=value" lines, and the dynamic fields.
   static std::string dump(GameState* state)
   {
      std::string out;
      state->writeFields(out, 0);
      return out;
   }
   std::string userPath(const char* rel) const { return mTemp / (std::string("user/") + rel); }

   TestSupport::TempFolder mTemp{"mw_gamestate"};
   std::unique_ptr<CombatRules> mPreviousRules;
};

} // namespace GameStateFixtures
