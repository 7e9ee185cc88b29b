// The combat presentations: the entry and exit that frame a fight (states 27-45).
#include "game/screens/guiPresentationBound.h"

#include "audio/fmodEventManager.h"
#include "combat/encounter/encounter.h"
#include "game/player/player.h"
#include "game/screens/guiFadeCtrls.h"
#include "game/screens/guiSlideInCtrl.h"
#include "game/screens/guiUnveilChildCtrl.h"
#include "gui/containers/guiPanelCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "math/mRandom.h"

#include <cstdio>
#include <string>

namespace {

void showControl(GuiControl* control, bool shown)
{
   if (control)
      control->setVisibility(shown, false);
}

std::string idText(const SimObject* object)
{
   return std::to_string(object ? object->getId() : 0);
}

} // namespace

void GuiPresentationManager::beginCombatEncounterTransition(SimObject* object, SimGroup* group, SimObject* target)
{
   mEncounterObject = object;
   mEncounterGroup = group;
   mEncounterTarget = target;
   mEncounter = nullptr;
   if (group) {
      for (SimObject* member : *group)
         if (auto* encounter = dynamic_cast<Encounter*>(member)) {
            mEncounter = encounter;
            break;
         }
   }
   if (mEncounter)
      mEncounterMusic = mEncounter->getMusic() ? mEncounter->getMusic() : "";
   else {
      // The exit stops this music and the entry starts it: with no encounter there is none.
      Con::printWarning("PresentationManager: no Encounter in the combat group");
      mEncounterMusic.clear();
   }
   if (mBorder)
      mBorder->setVisibility(false, false);
   mBorder = mBound->combatBorder;
   mBorderTimer = 0.0f;
   setCanvasCursor(false);
   mCombatStart = true;
   mState = 27;
   call("ClearPopups");
}

void GuiPresentationManager::endOfCombatEncounterTransition(std::uint8_t flag)
{
   mCombatEndFlag = flag;
   Player::sLeftStickX = 0.0f;
   Player::sLeftStickY = 0.0f;
   setCanvasCursor(false);
   mCombatStart = false;
   mState = 27;
}

void GuiPresentationManager::stepCombat(float dt)
{
   if (mState >= 46) {
      stepVictory(dt);
      return;
   }
   if (scriptSaysOne("isPauseMenuActive"))
      return;
   Bound& b = *mBound;
   switch (mState) {
   case 27:
      pauseLists();
      if (mCombatStart) {
         gFMODEventManager.setAmbienceVolume(0.5f);
         gFMODEventManager.pauseCombatEntryCategory(true);
      }
      else {
         if (!mEncounterMusic.empty())
            gFMODEventManager.stopEventByName(mEncounterMusic.c_str());
         gFMODEventManager.setAmbienceVolume(1.0f);
         gFMODEventManager.pauseCombatEntryCategory(false);
      }
      mState = 28;
      break;
   case 28:
      mState = 29;
      break;
   case 29:
      if (GuiFadeinAlphaBitmapCtrl* gloom = Bound::need(b.gloomOverlay, "CombatEntryGloomOverlay")) {
         gloom->resetWakeTime();
         gloom->setVisibility(true, false);
      }
      mState = 30;
      break;
   case 30:
      // Without the overlay there is nothing to wait for.
      if (!b.gloomOverlay || b.gloomOverlay->isDone()) {
         resetBorder();
         mState = 31;
      }
      break;
   case 31:
      if (growBorder(dt))
         mState = 32;
      break;
   case 32:
      mState = 33;
      break;
   case 33: {
      if (GuiBitmapCtrl* shot = Bound::need(b.screenShot, "ScreenShotGui"))
         shot->captureScreenRegion();
      if (GuiSlideInCtrl* slider = Bound::need(b.screenShotSlider, "ScreenShotGuiSlider"))
         slider->slideIn(0.0f);
      showControl(b.screenShot, true);
      const std::int32_t caption = MRandomLCG::shared().randI(1, mCombatStart ? 10 : 7);
      char path[64];
      std::snprintf(path, sizeof path,
                    mCombatStart ? "korub/data/ui/hud/combat_text_%d" : "korub/data/ui/hud/combat_text_exit_%d",
                    int(caption));
      if (GuiUnveilChildCtrl* unveil = Bound::need(b.unveil, "CombatEntryUnveilCtrl")) {
         auto* text = unveil->empty() ? nullptr : dynamic_cast<GuiBitmapCtrl*>(unveil->at(0));
         if (text)
            text->loadBitmap(path, false);
         else
            Con::printWarning("PresentationManager: CombatEntryUnveilCtrl has no bitmap child");
         unveil->prepareToUnveil();
         unveil->setVisibility(true, false);
      }
      mState = 34;
      break;
   }
   case 34:
   case 35:
      mState = 36;
      break;
   case 36:
      showControl(mBorder, false);
      if (b.unveil)
         b.unveil->unveil();
      gFMODEventManager.playEvent(mCombatStart ? "korub_ep2/permanent/Global/presentation_combat_start"
                                               : "korub_ep2/permanent/Global/presentation_combat_flee");
      mState = 37;
      break;
   case 37:
      if (!b.unveil || !b.unveil->isUnveiling()) {
         resumeLists();
         mState = 38;
      }
      break;
   case 38:
      gFMODEventManager.setEventsBlocked(true);
      if (mCombatStart) {
         if (mEncounterObject) {
            const std::string group = idText(mEncounterGroup), target = idText(mEncounterTarget);
            Con::callMethod(mEncounterObject, "start", {group.c_str(), target.c_str()});
         }
         else
            Con::printWarning("PresentationManager: the encounter object is gone; \"start\" is not called");
         Con::evaluate("PlayGUI::enableCombatGui();");
      }
      else {
         const std::string flag = std::to_string(int(mCombatEndFlag));
         Con::callFunction("combatEndPresentationDone", {flag.c_str()});
         Con::evaluate("PlayGUI::enableMainGUI();");
      }
      mState = 39;
      break;
   case 39:
   case 40:
   case 41:
   case 42:
      ++mState;
      break;
   case 43:
      if (b.unveil)
         b.unveil->doWipe();
      mState = 44;
      break;
   case 44:
      if (!b.unveil || !b.unveil->isWiping())
         mState = 45;
      break;
   case 45:
      if (b.screenShotSlider)
         b.screenShotSlider->slideOut(0.0f);
      showControl(b.screenShot, false);
      if (b.unveil) {
         b.unveil->resetAfterWipe();
         b.unveil->setVisibility(false, false);
      }
      showControl(b.gloomOverlay, false);
      gFMODEventManager.setEventsBlocked(false);
      setCanvasCursor(true);
      if (mCombatStart) {
         if (!mEncounterMusic.empty())
            gFMODEventManager.playEvent(mEncounterMusic.c_str());
         Con::evaluate("CombatMap.push();");
      }
      mState = Idle;
      break;
   default:
      mState = Idle;
      break;
   }
}

void GuiPresentationManager::stepVictory(float)
{
   mState = Idle;
}
