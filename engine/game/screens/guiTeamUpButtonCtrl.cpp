/*
 * Keeps references to timer banks and answers two questions from them: whether the button is
 * active, and which banks have a special attack ready. Script fills and empties the slots; each
 * draw recomputes the active flag before the parent renders. A slot whose bank is gone counts as
 * empty and can be filled again.
 */
#include "game/screens/guiTeamUpButtonCtrl.h"

#include "combat/initiative/initiativeTimerBank.h"
#include "console/console.h"
#include "console/consoleRegistration.h"

#include <cstdio>
#include <cstring>

IMPLEMENT_CONOBJECT(GuiTeamUpButtonCtrl);

void GuiTeamUpButtonCtrl::addTimer(InitiativeTimerBank* bank)
{
   for (SimObjectPtr<InitiativeTimerBank>& slot : mBanks)
      if (slot.isNull()) {
         slot = bank;
         return;
      }
}

void GuiTeamUpButtonCtrl::clearTimers()
{
   for (SimObjectPtr<InitiativeTimerBank>& slot : mBanks)
      slot = nullptr;
}

std::string GuiTeamUpButtonCtrl::getExpiredBankString() const
{
   std::string out;
   for (const SimObjectPtr<InitiativeTimerBank>& slot : mBanks)
      if (const InitiativeTimerBank* bank = slot.get(); bank && bank->isSpecialAttackReady()) {
         // The longest 32-bit id, -2147483648, needs 13 bytes with the space and the terminator.
         char id[16];
         std::snprintf(id, sizeof id, "%d ", std::int32_t(bank->getId()));
         out += id;
      }
   if (out.size() > kMaxExpiredText)
      out.resize(kMaxExpiredText);
   return out;
}

bool GuiTeamUpButtonCtrl::computeActive() const
{
   int held = 0, running = 0;
   for (const SimObjectPtr<InitiativeTimerBank>& slot : mBanks)
      if (const InitiativeTimerBank* bank = slot.get()) {
         ++held;
         if (bank->getTeamUpFraction() > 0.0f)
            ++running;
      }
   // Two banks with one timer running give true; no bank, or two running, gives false.
   return held > 0 && running < 2;
}

void GuiTeamUpButtonCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   mActive = computeActive();
   Parent::onRender(offset, updateRect);
}

ConsoleMethod(GuiTeamUpButtonCtrl, addTimer, void, 3, 3, "(bank)")
{
   InitiativeTimerBank* bank = nullptr;
   if (Sim::findObject(argv[2], bank))
      object->addTimer(bank);
}

ConsoleMethod(GuiTeamUpButtonCtrl, clearTimers, void, 2, 2, "()")
{
   object->clearTimers();
}

ConsoleMethod(GuiTeamUpButtonCtrl, getExpiredBankString, const char*, 2, 2, "()")
{
   const std::string text = object->getExpiredBankString();
   // The local string dies on return, so script gets a copy in the console's buffer, terminator
   // included.
   char* out = Con::getReturnBuffer(std::uint32_t(text.size() + 1));
   std::memcpy(out, text.c_str(), text.size() + 1);
   return out;
}
