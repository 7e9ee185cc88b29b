#pragma once
// A fighter "Pat" of the hero type with the inventory "Kit" (attacks Slash and Jab, the
// special attacks Sweep and Rally, the team-up Duo, the summon Helper) and the bank "Bank" in
// "InitiativeTimerGroup"; every "onTimerExpiration" is logged as "(object,menu,handle)".

#include "combat/combatFixture.h"

#include "combat/initiative/initiativeTimerBank.h"
#include "combat/inventory/inventory.h"

#include <string>

namespace BankFixtures {

class BankTest : public CombatFixtures::CombatTest {
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      run("function findGUIDatablock(%id) { return %id.menu; }"
          "function InitiativeTimerBank::onTimerExpiration(%this, %object, %menu, %handle)"
          "  { $log = $log @ \"(\" @ %object.getName() @ \",\" @ %menu @ \",\" @ %handle @ \")\"; }"
          "new Attack(Slash) { menu = 11; };"
          "new SingleTargetAttack(Jab) { menu = 12; };"
          "new ArcAttack(Sweep) { menu = 13; };"
          "new PartyAttack(Rally) { menu = 14; };"
          "new TeamUpSpecialAttack(Duo) { menu = 15; };"
          "datablock PlayerData(Helper) { menu = 16; };"
          "function Helper::getInitiativePoints(%this) { return 4; }"
          "new SimSet(InitiativeTimerGroup);");
      Con::setVariable("log", "");
      lines();
   }
   // A fighter, an inventory holding the objects (space-separated names) and an attached,
   // active bank in the group; the bank.
   InitiativeTimerBank* makeBank(const char* objects, const char* fighterName = "Pat", const char* bankName = "Bank",
                                 const char* kitName = "Kit")
   {
      if (!Sim::findObjectByPath(fighterName))
         fighter(fighterName);
      std::string script = std::string("new Inventory(") + kitName + ");";
      std::string rest = objects;
      for (std::size_t at = 0; at < rest.size();) {
         const std::size_t end = std::min(rest.find(' ', at), rest.size());
         script += std::string(kitName) + ".addObject(" + rest.substr(at, end - at) + ");";
         at = end + 1;
      }
      script += std::string("new InitiativeTimerBank(") + bankName + "); InitiativeTimerGroup.add(" + bankName + ");" +
                bankName + ".attachToInventory(" + kitName + ", " + fighterName + ");" + bankName + ".activate();";
      run(script);
      InitiativeTimerBank* bank = nullptr;
      Sim::findObject(bankName, bank);
      return bank;
   }
   static std::string takeLog()
   {
      std::string text = Con::getVariable("log");
      Con::setVariable("log", "");
      return text;
   }
   // Ticks until the first timer of the type is at 0 (at most limit); the tick it happened.
   static int ticksUntilReady(InitiativeTimerBank& bank, InitiativeTimerType type, int limit = 2000)
   {
      const std::int32_t handle = bank.findTimerOfType(type);
      for (int tick = 1; tick <= limit; ++tick) {
         bank.processTick();
         if (bank.getTimerFraction(handle) <= 0.0f)
            return tick;
      }
      return -1;
   }
   // "type:max" of every record, in list order (Free records too).
   static std::string describe(const InitiativeTimerBank& bank)
   {
      std::string out;
      for (const InitiativeTimer& timer : bank.getTimers()) {
         char text[64];
         std::snprintf(text, sizeof(text), "%s%d:%g", out.empty() ? "" : " ", int(timer.type), double(timer.max));
         out += text;
      }
      return out;
   }
   static std::string handleOf(const InitiativeTimerBank& bank, InitiativeTimerType type)
   {
      return std::to_string(bank.findTimerOfType(type));
   }
};

} // namespace BankFixtures
