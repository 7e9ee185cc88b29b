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
#include "combat/combatRules.h"
#include "combat/gameState/gameState.h"
#include "combat/party/party.h"
#include "game/screens/guiSplatCtrl.h"
#include "game/shapeBase/shapeBaseData.h"
#include "gui/controls/guiLevelCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/core/guiTypes.h"
#include "gui/flash/guiFlash.h"
#include "math/mRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <cstdio>
#include <string>

namespace {

// Null does nothing, so a lookup's result can be passed straight in.
void showControl(GuiControl* control, bool shown)
{
   if (control)
      control->setVisibility(shown, false);
}

// Both arrays are indexed by hero in the same order as mHeroPanel. Entry 1 is Ruvi in the control
// names but Player in the weapon field, so the field name can't be built from the hero name.
constexpr const char* kHeroNames[3] = {"Bram", "Ruvi", "Orrin"};
constexpr const char* kWeaponFields[3] = {"BramCurrentWeapon", "PlayerCurrentWeapon", "OrrinCurrentWeapon"};
constexpr const char* kBarLoop = "korub_ep2/permanent/Global/combatvictory_bar_loop";
// Equals pipCap's largest result, 5 * 3. Raising that cap means raising this too, or the extra
// pips are not set up.
constexpr int kMaxPips = 15;

// A victory control by name, null (with a warning naming it) when missing or of another class.
template <class T> T* victoryControl(const std::string& name)
{
   T* control = dynamic_cast<T*>(Sim::findObjectByPath(name.c_str()));
   if (!control)
      Con::printWarning("PresentationManager: %s is missing", name.c_str());
   return control;
}

// The hero's own control, "CombatVictory<hero><part>".
template <class T> T* heroControl(int index, const char* part)
{
   return victoryControl<T>(std::string("CombatVictory") + kHeroNames[index] + part);
}

// Looks the control up without a warning, unlike victoryControl, so an absent one is passed over
// silently.
void showNamed(const std::string& name, bool shown, bool children = false)
{
   if (auto* control = dynamic_cast<GuiControl*>(Sim::findObjectByPath(name.c_str())))
      control->setVisibility(shown, children);
}

// The format must hold a single %d. Text longer than 63 characters is cut by snprintf, not
// overrun.
void setTextOf(GuiTextCtrl* text, const char* format, std::int32_t value)
{
   if (!text)
      return;
   char buffer[64];
   std::snprintf(buffer, sizeof buffer, format, int(value));
   text->setText(buffer);
}

// (value - low) / (high - low) clamped to 0..1; equal bounds read as full.
float barFraction(float value, std::int32_t low, std::int32_t high)
{
   if (high == low)
      return 1.0f;
   // With low 100 and high 300, a value of 150 gives 50 / 200 = 0.25; values outside the bounds
   // stop at 0 or 1.
   return std::clamp((value - float(low)) / float(high - low), 0.0f, 1.0f);
}

// Weapon levels 1, 2 and 3 allow 5, 10 and 15 pips. Any other level, including the -1 that stands
// for an unset game state value, allows none.
std::int32_t pipCap(std::int32_t weaponLevel)
{
   return weaponLevel >= 1 && weaponLevel <= 3 ? 5 * weaponLevel : 0;
}

// "$KORUB::Combat::OverKillBonus" as a number (empty or text reads as 0).
double overkillBonus()
{
   return std::atof(Con::getVariable("KORUB::Combat::OverKillBonus"));
}

// A null object becomes "0", so the script call still receives an argument in that place.
std::string idText(const SimObject* object)
{
   return std::to_string(object ? object->getId() : 0);
}

} // namespace

// Records what the later states need and starts the state machine at 27; the fight itself is
// started by the script call in state 38. The music name is copied here because the exit, run
// through the same states, uses it again to stop the event.
void GuiPresentationManager::beginCombatEncounterTransition(SimObject* object, SimGroup* group, SimObject* target)
{
   mEncounterObject = object;
   mEncounterGroup = group;
   mEncounterTarget = target;
   mEncounter = nullptr;
   // The first Encounter in the group wins; further ones are ignored.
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
   // The old border is hidden before the pointer moves to the combat one, since afterwards nothing
   // here could reach it.
   if (mBorder)
      mBorder->setVisibility(false, false);
   mBorder = mBound->combatBorder;
   mBorderTimer = 0.0f;
   setCanvasCursor(false);
   mCombatStart = true;
   mState = 27;
   call("ClearPopups");
}

// Enters the same states as the entry; mCombatStart false is what selects the exit's branches in
// 27, 33, 36, 38 and 45. The flag is kept until state 38 hands it to the script as text.
void GuiPresentationManager::endOfCombatEncounterTransition(std::uint8_t flag)
{
   mCombatEndFlag = flag;
   Player::sLeftStickX = 0.0f;
   Player::sLeftStickY = 0.0f;
   setCanvasCursor(false);
   mCombatStart = false;
   mState = 27;
}

// Runs one state per call, so a state that only advances costs one step. States 27 to 45 are the
// entry and exit, and from 46 on the victory screen takes over. Waiting states also accept a
// missing control, otherwise the machine would stop there for good.
void GuiPresentationManager::stepCombat(float dt)
{
   // Tested before the pause menu check, so an open pause menu holds the entry and exit but not
   // the victory screen.
   if (mState >= 46) {
      stepVictory(dt);
      return;
   }
   if (scriptSaysOne("isPauseMenuActive"))
      return;
   Bound& b = *mBound;
   switch (mState) {
   case 27:
      // Paused here and resumed in state 37, once the unveiling is over; the two calls must stay
      // paired on every route between them.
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
      // The wake time is reset before the overlay is shown because state 30 waits for isDone,
      // which must report this showing and not an earlier one.
      if (GuiFadeinAlphaBitmapCtrl* gloom = Bound::need(b.gloomOverlay, "CombatEntryGloomOverlay")) {
         gloom->resetWakeTime();
         gloom->setVisibility(true, false);
      }
      mState = 30;
      break;
   case 30:
      // Without the overlay there is nothing to wait for.
      if (!b.gloomOverlay || b.gloomOverlay->isDone()) {
         // The border is reset just before state 31 begins to grow it, and growBorder is then
         // called each step until it returns true.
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
      // The capture comes before the screenshot control is shown in this same state, so the
      // control cannot be part of its own picture.
      if (GuiBitmapCtrl* shot = Bound::need(b.screenShot, "ScreenShotGui"))
         shot->captureScreenRegion();
      if (GuiSlideInCtrl* slider = Bound::need(b.screenShotSlider, "ScreenShotGuiSlider"))
         slider->slideIn(0.0f);
      showControl(b.screenShot, true);
      // The number picks one of ten entry captions or one of seven exit captions, and the same
      // mCombatStart test chooses the file name. A draw of 4 gives combat_text_4 on entry and
      // combat_text_exit_4 on exit.
      const std::int32_t caption = MRandomLCG::shared().randI(1, mCombatStart ? 10 : 7);
      char path[64];
      std::snprintf(path, sizeof path,
                    mCombatStart ? "korub/data/ui/hud/combat_text_%d" : "korub/data/ui/hud/combat_text_exit_%d",
                    int(caption));
      if (GuiUnveilChildCtrl* unveil = Bound::need(b.unveil, "CombatEntryUnveilCtrl")) {
         // The caption is the unveil control's first child. It is loaded before prepareToUnveil,
         // so the new picture is in place when the unveiling is set up.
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
      // The border stays up through the capture in state 33 and goes only now, when the caption
      // starts to unveil.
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
      // Blocked before the scripts switch the game over and lifted in state 45. The switch happens
      // while the screenshot is still up.
      gFMODEventManager.setEventsBlocked(true);
      if (mCombatStart) {
         // The object is tested again because several steps have passed since it was stored. Even
         // without it the combat GUI is enabled and the sequence runs on, so the screen is not
         // left covered.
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
      // Everything the sequence put up is taken down here, in both directions: screenshot, caption
      // and overlay, then the event block and the hidden cursor.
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
      // The music has to start after events are unblocked above. The exit has nothing to start,
      // having stopped the music in state 27.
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

//------------------------------------------------------------------------------ the victory screen

void GuiPresentationManager::beginCombatVictory(std::int32_t experience, const char* items)
{
   mVictoryXP = experience;
   mVictoryItems = Bound::cut(items, kVictoryItemsChars);
   mFastForward = false;
   mState = 46;
}

// In a waiting state a click moves on by one: 59 to 60, 63 to 64, 66 to 67 and 69 to 70. Anywhere
// else it turns on fast forward, which lasts until the next victory begins.
void GuiPresentationManager::combatVictoryClick()
{
   switch (mState) {
   case 59:
   case 63:
   case 66:
   case 69:
      ++mState;
      break;
   default:
      mFastForward = true;
      break;
   }
}

// Closes the screen from any state. Experience and overkill bonuses are added in state 46 and not
// by the animation, so an interruption after that state loses neither. Lookups for the panels and
// prompt are silent, as they need not exist.
void GuiPresentationManager::interruptCombatVictory()
{
   if (auto* prompt = dynamic_cast<GuiMLTextCtrl*>(Sim::findObjectByPath("CombatVictoryClickToContinue"))) {
      prompt->setVisibility(false, false);
      prompt->setAlpha(0.0f);
   }
   for (const char* panel : {"CombatVictoryGuiBram", "CombatVictoryGuiRuvi", "CombatVictoryGuiOrrin"})
      showNamed(panel, false);
   victoryReset();
   showNamed("CombatVictoryGuiSpecialAttackInfo", false, true);
   showNamed("CombatVictoryGui", false);
   mState = Idle;
}

// Null when there is no party or the party lacks this hero; the stepping code tests for it before
// setting up or animating a panel.
Player* GuiPresentationManager::hero(int index) const
{
   Party* party = mBound->party.get();
   return party ? party->getPlayerByName(kHeroNames[index]) : nullptr;
}

// Runs both before the screen is filled and when it is cleared, in states 46 and 60 and on
// interruption. It leaves newAttack alone on purpose of order: state 60 resets the panels, and
// states 61, 64 and 67 still read the attack names afterwards.
void GuiPresentationManager::victoryReset()
{
   for (int i = 0; i < kHeroes; ++i) {
      const std::string prefix = std::string("CombatVictory") + kHeroNames[i];
      for (const char* part : {"LevelUpStamp", "MaxLevelBmp", "LevelupBackground", "HitPointsBackground",
                               "NewAttackSplat", "Pips"})
         showNamed(prefix + part, false);
      mHeroPanel[i].pipsToAdd = 0;
   }
   showNamed("CombatVictoryGuiItems", false, true);
   showNamed("CombatVictoryGuiSpecialAttackInfo", false, true);
   mNewAttackGui = nullptr;
}

// Shows the hero as he was before the fight's reward, then grants the reward at once. The old
// values stay in mHeroPanel and on the controls, and the later states animate from them towards
// the new ones. The hero must exist, which the caller checks.
void GuiPresentationManager::setUpHeroPanel(int i)
{
   Player* player = hero(i);
   const std::int32_t level = player->mLevel;
   // Level and experience are read before addXP below; read afterwards, the bar would start at its
   // end and have nothing to count.
   const std::int32_t xp = player->mXP;
   const std::int32_t low = player->getXPForLevel(level);
   const std::int32_t high = player->getXPForLevel(level + 1);
   // A limit of -1 for the next level means there is none, so the hero earns nothing and the bar
   // gives way to the maximum marker.
   const bool atMax = high == -1;

   setTextOf(heroControl<GuiTextCtrl>(i, "Experience"), "Experience: %d", xp);
   if (GuiTextCtrl* earned = heroControl<GuiTextCtrl>(i, "EarnedText")) {
      if (atMax)
         earned->setText("Earned: --");
      else
         setTextOf(earned, "Earned: %d", mVictoryXP);
   }
   setTextOf(heroControl<GuiTextCtrl>(i, "Level"), "Level %d", level);
   // Ruvi's name comes from the game state, so it can vary in length; from 10 characters on the
   // small text profile is used.
   if (i == 1) {
      if (GuiTextCtrl* name = heroControl<GuiTextCtrl>(i, "Name")) {
         GameState* state = GameState::current();
         const char* ruvi = state ? state->readField(StringTable::insert("RuviName")) : "";
         name->setText(ruvi ? ruvi : "");
         const bool small = ruvi && std::strlen(ruvi) >= 10;
         if (GuiControlProfile* profile = findGuiProfile(small ? "CombatVictoryGuiNameTextProfileSmall"
                                                               : "CombatVictoryGuiNameTextProfile"))
            name->setControlProfile(profile);
      }
   }
   auto* bar = heroControl<GuiLevelCtrl>(i, "ExperienceBar");
   if (atMax) {
      showControl(bar, false);
      showControl(heroControl<GuiBitmapCtrl>(i, "MaxLevelBmp"), true);
   }
   else if (bar) {
      bar->setVisibility(true, false);
      bar->setLevel(barFraction(float(xp), low, high));
   }

   HeroPanel& panel = mHeroPanel[i];
   // Clears what the last victory left, such as its attack name and pip count, before the starting
   // values go in.
   panel = HeroPanel{};
   panel.shownXP = float(xp);
   panel.shownLevel = level;
   panel.atMax = atMax;
   if (!atMax)
      panel.levelsUp = player->addXP(mVictoryXP);

   // The weapon pips: the overkills of this fight, up to the weapon level's cap.
   const std::int32_t weapon = CombatRules::current().getGameStateValue(kWeaponFields[i], -1);
   const std::int32_t cap = pipCap(weapon);
   // Adding 0 reads the current bonus without changing it.
   const std::int32_t current = player->addWeaponDamageBonus(0);
   // With weapon level 2 the cap is 10; a bonus of 8 and 5 special kills give min(5, 10 - 8) = 2
   // new pips. A bonus already above the cap gives 0, not a negative count.
   const std::int32_t toAdd = cap > 0 ? std::max(0, std::min(player->mPerfectSpecialKills, cap - current)) : 0;
   panel.pipsToAdd = toAdd;
   if (GuiTextCtrl* bonus = heroControl<GuiTextCtrl>(i, "WeaponDamageBonus")) {
      std::int32_t shown = current;
      // The bonus is raised here and the text shows the new total at once, while the pips still
      // show the old one until addPip splats them.
      if (toAdd >= 1)
         shown = player->addWeaponDamageBonus(toAdd);
      if (toAdd < 1 && weapon < 1)
         bonus->setText("");
      else
         setTextOf(bonus, "Overkill Bonus: +%d damage", std::int32_t(std::trunc(double(shown) * overkillBonus())));
   }
   if (weapon < 1)
      return;
   showControl(heroControl<GuiControl>(i, "Pips"), true);
   for (int j = 0; j < kMaxPips; ++j) {
      char name[64];
      std::snprintf(name, sizeof name, "CombatVictory%sWeaponPip%d", kHeroNames[i], j);
      auto* pip = dynamic_cast<GuiBitmapCtrl*>(Sim::findObjectByPath(name));
      if (!pip)
         continue;
      // Pips beyond the cap are hidden. Those below the old bonus load dot_n and the rest dot_i: a
      // bonus of 8 with cap 10 gives eight dot_n, two dot_i and five hidden.
      if (j >= cap) {
         pip->setVisibility(false, false);
         continue;
      }
      pip->setVisibility(true, false);
      pip->loadBitmap(j < current ? "korub/data/ui/agency/dot_n" : "korub/data/ui/agency/dot_i", false);
   }
}

// Adds amount to the shown experience and redraws the hero's bar and texts; true means a level was
// reached. At most one level is taken per call, and since shownXP is a running total that is not
// reset, any surplus counts towards the next level on later calls.
bool GuiPresentationManager::experienceStep(int i, float amount)
{
   Player* player = hero(i);
   HeroPanel& panel = mHeroPanel[i];
   const std::int32_t low = player->getXPForLevel(panel.shownLevel);
   const std::int32_t high = player->getXPForLevel(panel.shownLevel + 1);
   panel.shownXP += amount;
   bool levelled = false;
   float fraction = 0.0f;
   if (panel.shownXP >= float(high)) {
      const std::int32_t old = panel.shownLevel;
      ++panel.shownLevel;
      levelled = true;
      // The hero has just reached old + 1, so the level after it is old + 2. If that has no limit,
      // he is at the maximum and later steps leave him out.
      if (player->getXPForLevel(old + 2) == -1)
         panel.atMax = true;
      fraction = 1.0f;
   }
   else
      fraction = barFraction(panel.shownXP, low, high);
   auto* bar = heroControl<GuiLevelCtrl>(i, "ExperienceBar");
   if (panel.atMax) {
      showControl(bar, false);
      showControl(heroControl<GuiBitmapCtrl>(i, "MaxLevelBmp"), true);
      // At the maximum the player's real total is shown, because the animated count stops here.
      setTextOf(heroControl<GuiTextCtrl>(i, "Experience"), "Experience: %d", player->mXP);
      if (GuiTextCtrl* earned = heroControl<GuiTextCtrl>(i, "EarnedText"))
         earned->setText("Earned: --");
   }
   else {
      if (bar)
         bar->setLevel(fraction);
      setTextOf(heroControl<GuiTextCtrl>(i, "Experience"), "Experience: %d", std::int32_t(panel.shownXP));
      setTextOf(heroControl<GuiTextCtrl>(i, "EarnedText"), "Earned: %d", std::int32_t(mVictoryXPLeft));
   }
   return levelled;
}

// Shows the gains stored in the player by addXP in state 46, so they belong to the whole reward;
// only the level number comes from the animated count. The hero must exist.
void GuiPresentationManager::showLevelUp(int i)
{
   Player* player = hero(i);
   const auto& gains = player->mStatIncreases; // hit points, combat, magic, toughness, speed
   // Magic, gains[2], is neither shown nor counted: a level that raises magic alone shows the
   // stamp without the background.
   const bool any = gains[0] > 0 || gains[1] > 0 || gains[3] > 0 || gains[4] > 0;
   showControl(heroControl<GuiBitmapCtrl>(i, "LevelupBackground"), any);
   showControl(heroControl<GuiBitmapCtrl>(i, "LevelUpStamp"), true);
   showControl(heroControl<GuiBitmapCtrl>(i, "HitPointsBackground"), gains[0] >= 1);
   struct Line {
      const char* part;
      const char* format;
      std::int32_t gain;
   };
   const Line lines[] = {{"HitPointsText", "Hit Points +%d", gains[0]},
                         {"AttackText", "Attack +%d", gains[1]},
                         {"DefenceText", "Defense +%d", gains[3]},
                         {"SpeedText", "Speed +%d", gains[4]}};
   for (const Line& line : lines) {
      GuiTextCtrl* text = heroControl<GuiTextCtrl>(i, line.part);
      if (!text)
         continue;
      if (line.gain >= 1) {
         setTextOf(text, line.format, line.gain);
         text->setVisibility(true, false);
      }
      else if (std::strcmp(line.part, "HitPointsText") != 0)
         text->setVisibility(false, false);
   }
   // The name is kept in the panel because the new-attack pages come much later, after the reset
   // in state 60. A hero without this flag keeps an empty name and his page is skipped.
   if (player->mStatIncreaseFlags & ShapeBase::MoreAttacksAvailable) {
      mHeroPanel[i].newAttack = player->getBestAttackName();
      if (GuiSplatCtrl* splat = heroControl<GuiSplatCtrl>(i, "NewAttackSplat")) {
         splat->setVisibility(true, true);
         splat->splat();
      }
   }
   setTextOf(heroControl<GuiTextCtrl>(i, "Level"), "Level %d", mHeroPanel[i].shownLevel);
   if (i == 0) {
      if (auto* icon = heroControl<GuiBitmapCtrl>(i, "Icon"))
         icon->loadBitmap("korub/data/ui/dialog/Dialog_Bram_happy", false);
   }
   else if (i == 1)
      Con::evaluate("CombatVictorySetHappyCrap();");
   else if (auto* icon = heroControl<GuiBitmapCtrl>(i, "Icon"))
      icon->loadBitmap("korub/data/ui/dialog/Dialog_Orrin_happy", false);
   gFMODEventManager.playEvent("korub_ep2/permanent/Global/combatvictory_levelup");
}

// Waits until mVictoryTimer reaches mVictoryStep, then splats one pip and zeroes the timer, so
// pips land one step apart. False means still waiting.
bool GuiPresentationManager::addPip(int i, float dt)
{
   HeroPanel& panel = mHeroPanel[i];
   if (mVictoryTimer < mVictoryStep) {
      mVictoryTimer += dt;
      return false;
   }
   // The pips left are counted before the decrement, so the splats run from the old bonus to
   // the new one less 1.
   const std::int32_t left = panel.pipsToAdd;
   --panel.pipsToAdd;
   // The stored bonus already includes all new pips. With an old bonus of 8 and 2 added it reads
   // 10, so the calls give 10 - 2 = 8 and then 10 - 1 = 9, the two pips that were not yet filled.
   const std::int32_t index = hero(i)->addWeaponDamageBonus(0) - left;
   char name[64];
   std::snprintf(name, sizeof name, "CombatVictory%sWeaponPip%d", kHeroNames[i], int(index));
   if (auto* pip = victoryControl<GuiBitmapCtrl>(name))
      pip->loadBitmap("korub/data/ui/agency/dot_splat", false);
   gFMODEventManager.playEvent("korub_ep2/permanent/Global/combatvictory_weap_dam_bonus");
   mVictoryTimer = 0.0f;
   return true;
}

// Turns the item text into up to kItemSlots kinds with counts, and gathers in mPopupItems the
// names that the script reports as received for the first time. "potion 2 potion 3" becomes one
// kind with count 5. A name that finds no ShapeBaseData is skipped with its count.
void GuiPresentationManager::readVictoryItems()
{
   const char* cursor = mVictoryItems.c_str();
   auto nextToken = [&cursor]() -> std::string {
      while (*cursor == ' ' || *cursor == '\t' || *cursor == '\n')
         ++cursor;
      const char* start = cursor;
      while (*cursor && *cursor != ' ' && *cursor != '\t' && *cursor != '\n')
         ++cursor;
      return std::string(start, cursor);
   };
   while (mItemKinds < kItemSlots + 1) {
      const std::string name = nextToken();
      if (name.empty())
         break;
      const std::string count = nextToken();
      // A last name without its count is ignored.
      if (count.empty())
         break;
      if (mItemKinds == kItemSlots)
         break; // a sixth kind ends the reading
      // The script both tests and marks the item, so a repeated name is asked again but should be
      // gathered by its first answer. An entry that would pass the length limit is left out whole,
      // never cut.
      if (std::strcmp(Con::callFunction("testAndSetForFirstTimeReceivingItem", {name.c_str()}), "1") == 0) {
         const std::string entry = name + " ";
         if (mPopupItems.size() + entry.size() <= kPopupItemsChars)
            mPopupItems += entry;
      }
      const bool isMax = count == "MAX";
      int known = -1;
      for (int k = 0; k < mItemKinds; ++k)
         if (mItemData[k] && mItemData[k]->getName() && std::strcmp(mItemData[k]->getName(), name.c_str()) == 0)
            known = k;
      if (known >= 0) {
         if (!isMax)
            mItemCount[known] += std::atoi(count.c_str());
         continue;
      }
      auto* data = dynamic_cast<ShapeBaseData*>(Sim::findObjectByPath(name.c_str()));
      if (!data) {
         Con::printWarning("PresentationManager: victory item %s is no ShapeBaseData; skipped", name.c_str());
         continue;
      }
      mItemData[mItemKinds] = data;
      // Zero stands for "MAX": stepItemSplat shows the maximum marker in place of a number when
      // the count is not above 0.
      mItemCount[mItemKinds] = isMax ? 0 : std::atoi(count.c_str());
      ++mItemKinds;
   }
}

// Splats one item kind at a time. It waits for the timer, shows the kind and starts its splats,
// waits for the icon's splat to end, then starts the bar's shake. State 57 calls it each step and
// moves the bar itself.
void GuiPresentationManager::stepItemSplat(float dt)
{
   if (mVictoryTimer > mVictoryStep && mItemsToSplat > 0) {
      // Kinds go in reading order: with 3 kinds, 3, 2 and 1 left give k of 0, 1 and 2. In the bar,
      // child 2k is the background splat and child 2k + 1 the icon splat, so kind 1 uses children
      // 2 and 3.
      const int k = mItemKinds - mItemsToSplat;
      GuiControl* bar = mItemBar.get();
      // Gives null for a null parent, an index past the end or a child of another class, so the
      // lookups can be chained and checked together below.
      auto child = [](GuiControl* parent, std::uint32_t index) -> GuiControl* {
         return parent && index < parent->size() ? dynamic_cast<GuiControl*>(parent->at(index)) : nullptr;
      };
      auto* iconSplat = dynamic_cast<GuiSplatCtrl*>(child(bar, 2 * k + 1));
      auto* backSplat = dynamic_cast<GuiSplatCtrl*>(child(bar, 2 * k));
      auto* count = dynamic_cast<GuiTextCtrl*>(child(iconSplat, 1));
      auto* icon = dynamic_cast<GuiBitmapCtrl*>(child(iconSplat, 0));
      const char* missing = !iconSplat   ? "AwardItemsSplat: can't find icon splat control!"
                            : !backSplat ? "AwardItemsSplat: can't find background splat control!"
                            : !count     ? "AwardItemsSplat: can't find icon text control!"
                            : !icon      ? "AwardItemsSplat: can't find icon image control!"
                                         : nullptr;
      if (missing) {
         // Retrying would hold the screen for ever: warn once and skip this kind.
         Con::printWarning("%s", missing);
         --mItemsToSplat;
         return;
      }
      const ShapeBaseData* data = mItemData[k].get();
      const std::string iconName = std::string(data && data->iconBitmap ? data->iconBitmap : "") + "_n";
      icon->loadBitmap(iconName.c_str(), false);
      if (data)
         icon->setTooltipIdFromLanguage(data->tooltipStringID);
      icon->setVisibility(true, false);
      iconSplat->setVisibility(true, false);
      GuiControl* maxMarker = child(icon, 0);
      if (mItemCount[k] > 0) {
         setTextOf(count, "x%d", mItemCount[k]);
         count->setVisibility(true, false);
         showControl(maxMarker, false);
      }
      else {
         count->setVisibility(false, false);
         showControl(maxMarker, true);
      }
      backSplat->setVisibility(true, false);
      showControl(child(backSplat, 0), true);
      // Under fast forward the controls are shown without the splat movement, and the next call
      // goes straight on to the shake.
      if (!mFastForward) {
         iconSplat->splat();
         backSplat->splat();
      }
      mCurrentSplatCtrl = iconSplat;
      --mItemsToSplat;
      mVictoryTimer = 0.0f;
      mSplatRunning = true;
      gFMODEventManager.playEvent("korub_ep2/permanent/Global/hud_combat_item_splat");
      return;
   }
   // The timer runs only while no splat is in progress, so the pause between kinds is measured
   // from the end of a splat.
   if (!mSplatRunning) {
      mVictoryTimer += dt;
      return;
   }
   if (!mCurrentSplatCtrl) {
      Con::printWarning("AwardItemsSplat: can't find mCurrentSplatCtrl!");
      mSplatRunning = false;
      return;
   }
   if (mCurrentSplatCtrl->isSplatting() && !mFastForward)
      return;
   // Zeroing the timer is what starts the shake, as state 57 moves the bar while mShakeTimer is
   // below mShakeLength.
   mShakeTimer = 0.0f;
   mShake.init();
   mSplatRunning = false;
}

void GuiPresentationManager::fadeInVictoryPrompt()
{
   // The script function is first called after 16 ms with 0.0 and 1000.0 / 2000 * 0.0167 =
   // 0.00835. Callers set the prompt's opacity to 0 beforehand, so it does not flash up in full.
   Con::evaluate("schedule( 16, 0, \"FadeTextInML\", CombatVictoryClickToContinue, 0.0, 1000.0 / 2000 * 0.0167  );");
}

// Shows one hero's new attack and moves the state itself. The heroes' pages are three states
// apart: adding 3 skips to the next hero (61 to 64, 67 to 70), while adding 1 goes to the prompt
// and then the wait for a click.
void GuiPresentationManager::showNewAttackPanel(int i)
{
   // Hides the previous hero's page first, also when this hero has none of his own.
   showControl(mNewAttackGui, false);
   Player* player = hero(i);
   if (!player || mHeroPanel[i].newAttack.empty()) {
      mState += 3;
      return;
   }
   std::string name = std::string("CombatVictoryGui") + kHeroNames[i] + mHeroPanel[i].newAttack;
   auto* panel = dynamic_cast<GuiControl*>(Sim::findObjectByPath(name.c_str()));
   // An attack without a page of its own falls back to the shared default; if that is missing too,
   // the state still advances.
   if (!panel)
      panel = victoryControl<GuiControl>("CombatVictoryGuiDEFAULT");
   mNewAttackGui = panel;
   if (panel)
      panel->setVisibility(true, true);
   gFMODEventManager.playEvent("korub_ep2/permanent/Music_Score/global_newattack");
   mState += 1;
}

void GuiPresentationManager::stepVictory(float dt)
{
   // Speeds up every timed part alike, counting, pauses and shaking: a step of 0.02 counts as 0.4.
   if (mFastForward)
      dt *= 20.0f;
   switch (mState) {
   case 46:
      gFMODEventManager.setAmbienceVolume(1.0f);
      victoryReset();
      gFMODEventManager.pauseCombatEntryCategory(false);
      for (int i = 0; i < kHeroes; ++i)
         if (hero(i))
            setUpHeroPanel(i);
      for (int k = 0; k < kItemSlots; ++k) {
         mItemData[k] = nullptr;
         mItemCount[k] = 0;
      }
      mItemKinds = mItemsToSplat = 0;
      mItemBar = nullptr;
      mVictoryXPLeft = float(mVictoryXP);
      // Experience per unit of time, so the count takes mVictoryCountTime whatever the reward. For
      // 300 over a time of 3 the rate is 100, and a step of 0.02 moves 2 points.
      mVictoryRate = float(mVictoryXP) / mVictoryCountTime;
      mState = 47;
      break;
   case 47:
      showNamed("CombatVictoryGui", true);
      for (int i = 0; i < kHeroes; ++i)
         if (hero(i))
            showNamed(std::string("CombatVictoryGui") + kHeroNames[i], true);
      mVictoryTimer = 0.0f;
      mState = mFastForward ? 49 : 48;
      break;
   case 48:
      mVictoryTimer += dt;
      if (mVictoryTimer > 3.0f * mVictoryStep) {
         gFMODEventManager.playEvent(kBarLoop);
         mState = 49;
      }
      break;
   case 49: {
      bool allAtMax = true;
      for (int i = 0; i < kHeroes; ++i)
         allAtMax = allAtMax && mHeroPanel[i].atMax;
      // Written as a negated comparison so that a reward of 0 or less ends the count at once. With
      // every hero at the maximum there is nothing to animate, even if experience is left.
      if (allAtMax || !(mVictoryXPLeft > 0.0f)) {
         mVictoryTimer = 0.0f;
         mState = 51;
         break;
      }
      // Limited to what is left, so the last step ends at 0 and does not go below. Each hero then
      // receives the full s: the reward is given to all, not divided.
      const float s = std::min(dt * mVictoryRate, mVictoryXPLeft);
      mVictoryXPLeft -= s;
      for (int i = 0; i < kHeroes; ++i) {
         if (!hero(i) || mHeroPanel[i].atMax)
            continue;
         // The loop goes on after a level-up, so heroes who rise in the same step are all shown
         // before state 50 pauses the count.
         if (experienceStep(i, s)) {
            showLevelUp(i);
            mVictoryTimer = 0.0f;
            mState = 50;
         }
      }
      break;
   }
   case 50:
      // The counting sound stops for the pause after a level-up and is started again on the way
      // back to 49, except under fast forward, which counts on silently.
      gFMODEventManager.stopEventByName(kBarLoop);
      if (mFastForward) {
         mState = 49;
         break;
      }
      mVictoryTimer += dt;
      if (mVictoryTimer > 2.0f * mVictoryStep) {
         gFMODEventManager.playEvent(kBarLoop);
         mState = 49;
      }
      break;
   case 51:
      gFMODEventManager.stopEventByName(kBarLoop);
      if (!mFastForward) {
         mVictoryTimer += dt;
         if (!(mVictoryTimer > 1.0f))
            break;
      }
      mState = 52;
      break;
   case 52:
      // The timer starts full, so the first pip lands without a wait.
      mVictoryTimer = mVictoryStep;
      mState = 53;
      break;
   case 53:
   case 54:
   case 55: {
      // States 53, 54 and 55 are heroes 0, 1 and 2. The state stays until this hero's pips are
      // used up, then moves on; a missing hero passes at once.
      const int i = int(mState) - 53;
      Player* player = hero(i);
      if (player && mHeroPanel[i].pipsToAdd > 0 &&
          CombatRules::current().getGameStateValue(kWeaponFields[i], -1) > 0) {
         addPip(i, dt);
         break;
      }
      ++mState;
      break;
   }
   case 56:
      mPopupItems.clear();
      mPopupCursor = 0;
      mItemBarWarned = false;
      if (!mVictoryItems.empty())
         readVictoryItems();
      if (mItemKinds > 0) {
         char name[64];
         std::snprintf(name, sizeof name, "CombatVictoryGuiItemBar%d", int(mItemKinds));
         mItemBar = victoryControl<GuiControl>(name);
         if (!mItemBar) {
            // Without its bar no item can be shown.
            mState = 58;
            break;
         }
         showNamed("CombatVictoryGuiItems", true);
         mItemBar->setVisibility(true, false);
         // A full timer makes the first item appear almost at once: stepItemSplat needs it above
         // the step, so one call adds dt and the next splats.
         mVictoryTimer = mVictoryStep;
         // A timer already at its length means no shake is running until the first splat ends.
         mShakeTimer = mShakeLength;
         mItemsToSplat = mItemKinds;
         // The resting position must be taken before any shake, since each shaken position is
         // measured from it and the bar returns to it.
         mItemBarHome = mItemBar->getPosition();
         mSplatRunning = false;
         mCurrentSplatCtrl = nullptr;
         mShake = CameraShake();
         mShake.duration = mShakeDuration;
         mShake.frequency = Point3F(10.0f, 10.0f, 0.0f);
         mShake.amplitudeBase = Point3F(15.0f, 15.0f, 0.0f);
         mShake.falloff = 10.0f;
         mShake.init();
         mState = 57;
      }
      else
         mState = 58;
      break;
   case 57:
      stepItemSplat(dt);
      mShakeTimer += dt;
      if (mShakeTimer < mShakeLength) {
         mShake.update(dt);
         const Point3F t = mShake.transform.getPosition();
         // Offsets are whole units, cut towards zero: 3.7 moves the bar by 3 and -3.7 by -3. They
         // are added to the resting position, so they don't pile up.
         if (mItemBar)
            mItemBar->moveTo(Point2F(mItemBarHome.x + std::trunc(t.x), mItemBarHome.y + std::trunc(t.y)));
      }
      else {
         if (mItemBar)
            mItemBar->moveTo(mItemBarHome);
         // Leaves only when no kind is left, no splat runs and the last shake is over, with the
         // bar back at its resting position.
         if (mItemsToSplat <= 0 && !mSplatRunning)
            mState = 58;
      }
      break;
   case 58:
      if (auto* prompt = victoryControl<GuiMLTextCtrl>("CombatVictoryClickToContinue")) {
         prompt->setVisibility(true, false);
         prompt->setAlpha(0.0f);
      }
      fadeInVictoryPrompt();
      Con::evaluate("schedule( 32, 0, \"xbContextPopupWorldClear\");");
      mState = 59;
      break;
   case 60:
      showNamed("CombatVictoryClickToContinue", false);
      for (const char* panel : {"CombatVictoryGuiBram", "CombatVictoryGuiRuvi", "CombatVictoryGuiOrrin"})
         showNamed(panel, false);
      victoryReset();
      // Undoes the happy portraits set by showLevelUp, so the next victory doesn't open with them.
      if (auto* icon = dynamic_cast<GuiBitmapCtrl*>(Sim::findObjectByPath("CombatVictoryBramIcon")))
         icon->loadBitmap("korub/data/ui/dialog/Dialog_Bram_angry", false);
      if (auto* icon = dynamic_cast<GuiBitmapCtrl*>(Sim::findObjectByPath("CombatVictoryOrrinIcon")))
         icon->loadBitmap("korub/data/ui/dialog/Dialog_Orrin_angry", false);
      Con::evaluate("CombatVictorySetNormalCrap();");
      showNamed("CombatVictoryGuiSpecialAttackInfo", true);
      mState = 61;
      break;
   case 61:
      showNewAttackPanel(0);
      break;
   case 64:
      showNewAttackPanel(1);
      break;
   case 67:
      showNewAttackPanel(2);
      break;
   case 62:
   case 65:
   case 68:
      if (auto* prompt = victoryControl<GuiMLTextCtrl>("CombatVictoryClickToContinue")) {
         prompt->setVisibility(true, false);
         // The prompt was hidden in state 60 or is left from the previous page, so it is shown
         // again at opacity 0 before it fades in.
         prompt->applyOpacity(0.0f, true);
      }
      fadeInVictoryPrompt();
      ++mState;
      break;
   case 70:
      showNamed("CombatVictoryGuiSpecialAttackInfo", false, true);
      showNamed("CombatVictoryGui", false);
      mPopupCursor = 0;
      mState = mPopupItems.empty() ? 74 : 71;
      break;
   case 71:
   case 72: {
      // The screen's own cursor: another call may use the shared tokenizer meanwhile.
      while (mPopupCursor < mPopupItems.size() && mPopupItems[mPopupCursor] == ' ')
         ++mPopupCursor;
      // Without a further space the end is the text's length. For "potion sword " the first pass
      // takes 0 to 6, the next skips the space and takes 7 to 12, and the third finds cursor and
      // end equal and finishes.
      const std::size_t end = std::min(mPopupItems.find(' ', mPopupCursor), mPopupItems.size());
      if (end == mPopupCursor) {
         mState = 74;
         break;
      }
      const std::string name = mPopupItems.substr(mPopupCursor, end - mPopupCursor);
      // The cursor moves before the popup is called, so a later return to this state goes on to
      // the next name.
      mPopupCursor = end;
      Con::callFunction("ShowAdventureItemPopup", {name.c_str()});
      mState = 73;
      break;
   }
   case 74:
      showNamed("CombatVictoryClickToContinue", false);
      Con::callFunction("combatEndPresentationDone", {"1"});
      // With a scene pending, the regular border is brought in and control passes to the slide
      // states with its movie and command; enabling the main GUI is left out on this route.
      if (mEndNisPending == 1) {
         mBorder = mBound->regularBorder;
         resetBorder();
         mSlideMovie = mEndNisMovie;
         mSlideCommand = mEndNisCommand;
         mSlideEndCommand.clear();
         mIsMiniGame = false;
         GuiFlash::flashHideMouse();
         mState = SlideFirst;
      }
      else {
         Con::evaluate("PlayGUI::enableMainGUI();");
         mState = Idle;
      }
      break;
   default: // 59, 63, 66 and 69 wait for the click, 73 for the popup's
      break;
   }
}
