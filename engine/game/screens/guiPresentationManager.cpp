/*
 * Drives the presentations one tick at a time: advanceTime selects a step method by the numeric
 * range of mState, and the steps change mState to move the sequence on. bindLevelObjects looks up
 * the level's controls, markers and cameras by name and keeps them in mBound, so it has to run
 * before the steps can find them. Helpers that pause the process lists, disable input, mute sound
 * or pause ambience note it in mSwitched, and undoSwitched uses those flags to restore the game
 * when a presentation is cut short. The border code turns a timer into a panel size, and
 * startGlide prepares the two-marker path used for camera moves.
 */
#include "game/screens/guiPresentationManager.h"
#include "game/screens/guiPresentationBound.h"

#include "audio/fmodEventManager.h"
#include "combat/party/party.h"
#include "console/console.h"
#include "game/camera/camera.h"
#include "game/core/processList.h"
#include "game/player/player.h"
#include "game/screens/guiFadeCtrls.h"
#include "game/screens/guiSlideInCtrl.h"
#include "game/screens/guiSplatCtrl.h"
#include "gui/containers/guiPanelCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/flash/guiFlash.h"
#include "platformSDL/platformInput.h"
#include "sim/marker.h"

#include <cstring>

namespace {

// The control player follows the canvas cursor: it ignores movement while the cursor is hidden
// or switched off.
void controlPlayerIgnoresMovement(bool ignore)
{
   if (Player* player = getControlPlayer())
      player->mIgnoreMovement = ignore;
}

// Nothing reads this object; constructing it is what hands the function to GuiCanvas, so it must
// stay even though it looks unused.
const GuiCanvas::MovementHookRegistration kCursorHook{controlPlayerIgnoresMovement};

template <class T> void bindByName(SimObjectPtr<T>& slot, const char* name)
{
   // A missing name or an object of another type stores null, so binding again also clears a
   // pointer left from an earlier level.
   slot = dynamic_cast<T*>(Sim::findObjectByPath(name));
}

} // namespace

GuiPresentationManager& getPresentationManager()
{
   // Built on the first call, so code that runs during static initialisation can use the manager
   // without depending on file order.
   static GuiPresentationManager manager;
   return manager;
}

GuiPresentationManager::GuiPresentationManager() : mBound(std::make_unique<Bound>()) {}

// Defined here because the unique_ptr member needs the full Bound type to destroy it.
GuiPresentationManager::~GuiPresentationManager() = default;

void GuiPresentationManager::bindLevelObjects()
{
   Bound& b = *mBound;
   bindByName(b.regularBorder, "RegularBorderGui");
   bindByName(b.combatBorder, "CombatBorderGui");
   bindByName(b.screenShot, "ScreenShotGui");
   bindByName(b.screenShotSlider, "ScreenShotGuiSlider");
   bindByName(b.playSlider, "PlayGuiSlider");
   bindByName(b.flashSlider, "FlashSlideInMovieGuiSlider");
   bindByName(b.playGuiBase, "PlayGuiBase");
   bindByName(b.flashScreen, "FlashSlideInScreen");
   bindByName(b.frontEndFlash, "FEFlash");
   bindByName(b.fullScreenFade, "FullScreenFadeoutBitmap");
   bindByName(b.introText, "LevelIntroText");
   bindByName(b.introSplash, "LevelIntroSplash");
   bindByName(b.glideStart, "levelStartInterpolationPath_m0");
   bindByName(b.glideEnd, "levelStartInterpolationPath_m1");
   bindByName(b.glidePath, "levelStartInterpolationPath");
   bindByName(b.introCam, "levelIntroCam");
   bindByName(b.party, "PlayerParty");
   bindByName(b.itemBar, "InGameItemPresentationBar");
   bindByName(b.itemBmp, "InGameItemPresentationBmp");
   bindByName(b.itemMaxBmp, "InGameItemPresentationMaxBmp");
   bindByName(b.itemBackground, "InGameItemPresentationBmpBackground");
   bindByName(b.itemText, "InGameItemPresentationText");
   bindByName(b.itemTooltip, "InGameItemPresentationTooltipText");
   bindByName(b.itemSplat, "InGameItemPresentationSplat");
   bindByName(b.itemClick, "InGameItemPresentationClick");
   bindByName(b.gloomOverlay, "CombatEntryGloomOverlay");
   bindByName(b.unveil, "CombatEntryUnveilCtrl");
   mBorder = b.regularBorder;
   // The prompt is optional. It is looked up before binding so its absence gives only a message,
   // and the null slot makes stepItem skip the fade setup.
   b.itemClickToContinue = nullptr;
   if (Sim::findObjectByPath("InGameItemPresentationClickToContinue"))
      bindByName(b.itemClickToContinue, "InGameItemPresentationClickToContinue");
   else
      Con::printMessage("Couldn't Find InGameItemPresentationClickToContinue\n");
}

//------------------------------------------------------------------------------ the step

void GuiPresentationManager::advanceTime(float dt)
{
   // Without the play GUI a running presentation is abandoned. The state becomes Idle, so the undo
   // runs once and later ticks return straight away.
   if (!mBound->playGuiBase) {
      if (mState != Idle) {
         mState = Idle;
         undoSwitched();
      }
      return;
   }
   // The tick's dt is dropped while paused, so timers resume where they stopped instead of jumping
   // ahead.
   if (mPausedByPauseMenu)
      return;
   // The ranges rely on the enum keeping each presentation's states together; a new state outside
   // its First and Last bounds would never be stepped.
   const std::uint32_t s = mState;
   if (s == HoverGrow || s == HoverShrink)
      stepHover(dt);
   else if (s >= CellFirst && s <= CellLast)
      stepCell(dt);
   else if (s >= SplashFirst && s <= SplashLast)
      stepSplash();
   else if (s >= SlideFirst && s <= SlideLast)
      stepSlide(dt);
   else if (s >= ItemFirst && s <= ItemLast)
      stepItem(dt);
   else if (s >= HoodFirst && s <= HoodLast)
      stepHood();
   else if (s >= IntroFirst && s <= IntroLast)
      stepIntro(dt);
   else if (s >= FirstTimeFirst && s <= FirstTimeLast)
      stepFirstTime(dt);
   else if (s >= CombatFirst && s <= CombatLast)
      stepCombat(dt);
   else if (s == CameraReturn)
      stepCameraReturn();
}

void GuiPresentationManager::reset()
{
   mState = Idle;
   undoSwitched();
   mClickingDisabled = false;
   // The "ingame" category is unmuted whether or not this run muted it.
   muteInGame(false);
   if (mBorder)
      mBorder->setVisibility(false, false);
}

// Restores only what the flags say is still switched. The helpers called here clear their own
// flags, so a second call leaves lists, input and sound alone.
void GuiPresentationManager::undoSwitched()
{
   if (mSwitched.processListsPaused)
      resumeLists();
   if (mSwitched.inputDisabled)
      setInputEnabled(true);
   if (mSwitched.ambiencePaused)
      pauseAmbience(false);
   if (mSwitched.inGameMuted)
      muteInGame(false);
   mRenderWorld = true;
}

//------------------------------------------------------------------------------ the border

void GuiPresentationManager::applyBorderSize()
{
   if (mBorder) {
      mBorder->setEdgeSize(Point2F(mBorderSize, mBorderSize));
      mBorder->setCornerSize(Point2F(mBorderSize, mBorderSize));
   }
}

void GuiPresentationManager::resetBorder()
{
   // The timer starts full and counts down while the border grows, which is why the size starts at
   // zero.
   mBorderTimer = kBorderTime;
   mBorderSize = 0.0f;
   applyBorderSize();
   if (mBorder)
      mBorder->setVisibility(true, false);
   else
      Con::printWarning("PresentationManager: no border panel (RegularBorderGui)");
}

bool GuiPresentationManager::growBorder(float dt)
{
   mBorderTimer -= dt;
   bool done = false;
   if (mBorderTimer <= 0.0f) {
      mBorderTimer = 0.0f;
      mBorderSize = kBorderSize;
      done = true;
   }
   else
      mBorderSize = kBorderSize * (1.0f - 4.0f * mBorderTimer);
   applyBorderSize();
   return done;
}

bool GuiPresentationManager::shrinkBorder(float dt)
{
   // Runs the same timer upward, so a border caught half grown shrinks from its current size
   // without a jump.
   mBorderTimer += dt;
   if (mBorderTimer >= kBorderTime) {
      mBorderTimer = kBorderTime;
      mBorderSize = 0.0f;
      applyBorderSize();
      if (mBorder)
         mBorder->setVisibility(false, false);
      return true;
   }
   mBorderSize = kBorderSize * (1.0f - 4.0f * mBorderTimer);
   applyBorderSize();
   return false;
}

// Does nothing while the control player is in combat. From Idle the border starts again at zero;
// from HoverShrink only the direction changes, and the timer keeps the size reached so far.
void GuiPresentationManager::armCellTransition()
{
   if (Player* player = getControlPlayer(); player && player->mInCombat)
      return;
   mBorder = mBound->regularBorder;
   if (mState == Idle) {
      resetBorder();
      mState = HoverGrow;
   }
   else if (mState == HoverShrink)
      mState = HoverGrow;
}

void GuiPresentationManager::stepHover(float dt)
{
   if (mState == HoverGrow) {
      growBorder(dt);
      // Growth lasts a single tick per request. The border keeps growing only while
      // armCellTransition is called again between ticks; once the calls stop it shrinks and ends
      // in Idle.
      mState = HoverShrink;
   }
   else if (shrinkBorder(dt))
      mState = Idle;
}

//------------------------------------------------------------------------------ shared operations

void GuiPresentationManager::setCanvasCursor(bool on)
{
   if (gCanvas)
      gCanvas->setCursorEnabled(on);
}

bool GuiPresentationManager::scriptSaysOne(const char* function)
{
   // Script results are strings and only the exact text "1" counts as yes; "true" or "1.0" would
   // not.
   return std::strcmp(Con::callFunction(function), "1") == 0;
}

void GuiPresentationManager::call(const char* function)
{
   Con::callFunction(function);
}

void GuiPresentationManager::pauseLists()
{
   pauseProcessLists(false);
   mSwitched.processListsPaused = true;
}

void GuiPresentationManager::resumeLists()
{
   resumeProcessLists();
   mSwitched.processListsPaused = false;
}

void GuiPresentationManager::setInputEnabled(bool enabled)
{
   if (InputManager* input = Platform::getInputManager()) {
      if (enabled)
         input->enable();
      else
         input->disable();
   }
   // Recorded even when there is no input manager, so the flag shows what was asked for, not what
   // the platform did.
   mSwitched.inputDisabled = !enabled;
}

void GuiPresentationManager::muteInGame(bool mute)
{
   gFMODEventManager.muteInGameCategory(mute);
   mSwitched.inGameMuted = mute;
}

void GuiPresentationManager::pauseAmbience(bool paused)
{
   gFMODEventManager.pauseAmbience(paused);
   mSwitched.ambiencePaused = paused;
}

void GuiPresentationManager::makePlayGuiContent()
{
   if (gCanvas && mBound->playGuiBase)
      gCanvas->setContentControl(mBound->playGuiBase);
   mRenderWorld = true;
}

void GuiPresentationManager::endIntroSounds()
{
   gFMODEventManager.stopMusic();
   // Goes through the helper and not straight to the event manager so that the mSwitched flag is
   // cleared too.
   pauseAmbience(false);
   gFMODEventManager.startAmbience();
   gFMODEventManager.pauseDialogPauseCategory(false);
   gFMODEventManager.pauseDialogNoPausePropsCategory(false);
}

void GuiPresentationManager::startGlide(const MatrixF& from, const MatrixF& to, const char* msToNext)
{
   Bound& b = *mBound;
   Marker* start = b.need(b.glideStart, "levelStartInterpolationPath_m0");
   Marker* end = b.need(b.glideEnd, "levelStartInterpolationPath_m1");
   Path* path = b.need(b.glidePath, "levelStartInterpolationPath");
   Camera* camera = b.need(b.introCam, "levelIntroCam");
   // Checked before anything is written, so a missing object leaves the other markers and the path
   // as they were.
   if (!start || !end || !path || !camera)
      return;
   start->setWorldTransform(from);
   // The time goes on the start marker because it covers the leg from there to the next one.
   start->writeField(StringTable::insert("msToNext"), nullptr, msToNext);
   end->setWorldTransform(to);
   // The path is rebuilt after both markers have moved and before the camera starts on it;
   // otherwise the camera would follow the old positions.
   path->rebuildFromMarkers();
   camera->startPathFollow(path->getId());
}

MatrixF GuiPresentationManager::cellTransform(const float v[7])
{
   const Point3F axis(v[3], v[4], v[5]);
   MatrixF m;
   // The values are position, axis, then angle. An axis no longer than about 1e-6 has no usable
   // direction, so the rotation is skipped and the default matrix kept.
   if (axis.x * axis.x + axis.y * axis.y + axis.z * axis.z > 1e-12f)
      m = MatrixF::fromAxisAngle(axis, v[6]);
   // Set after the rotation, because assigning the rotation matrix replaces the whole of m,
   // position included.
   m.setPosition(Point3F(v[0], v[1], v[2]));
   return m;
}

//------------------------------------------------------------------------------ entry points

void GuiPresentationManager::adventureItemPopupClicked()
{
   // The popup's return (73 to 72) belongs to the combat presentations.
   mClickingDisabled = false;
   if (mState == 73)
      mState = 72;
}

void GuiPresentationManager::setEndOfCombatNis(const char* movie, const char* command)
{
   // Only stores the request. A second call before it is used replaces the movie and command of
   // the first.
   mEndNisPending = 1;
   mEndNisMovie = Bound::cut(movie, kNameChars);
   mEndNisCommand = Bound::cut(command, kEndCommandChars);
}
