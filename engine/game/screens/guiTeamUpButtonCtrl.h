#pragma once
// GuiTeamUpButtonCtrl: a bitmap button over up to four initiative timer banks. Each draw
// writes its active flag straight in (no activity callbacks): active while it holds a bank and
// fewer than two of its banks run a team-up timer. It also names the banks whose special
// attack is ready. The slots are self-clearing references. Main thread only.

#include "gui/controls/guiBitmapButtonCtrl.h"

#include <string>

class InitiativeTimerBank;

class GuiTeamUpButtonCtrl : public GuiBitmapButtonCtrl {
   typedef GuiBitmapButtonCtrl Parent;

public:
   static constexpr int kSlots = 4;
   // The longest expired-bank text.
   static constexpr std::size_t kMaxExpiredText = 29;

   DECLARE_CONOBJECT(GuiTeamUpButtonCtrl);

   // Into the first empty slot; nothing with all four used.
   void addTimer(InitiativeTimerBank* bank);
   void clearTimers();
   // The ids ("%d " each, slot order) of the banks with a ready special attack, cut at
   // kMaxExpiredText characters; empty when none.
   std::string getExpiredBankString() const;
   // The activity rule the draw applies.
   bool computeActive() const;

   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   SimObjectPtr<InitiativeTimerBank> mBanks[kSlots];
};
