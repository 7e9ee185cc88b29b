// The story sequences: splash screens, the cell transition, the Flash slide transition, the
// level intros and the home-area intro.
#include "game/screens/guiPresentationBound.h"

#include "audio/fmodEventManager.h"
#include "combat/gameState/gameState.h"
#include "combat/party/party.h"
#include "core/resourceManager.h"
#include "dgl/texture/textureManager.h"
#include "game/camera/camera.h"
#include "game/core/gameConnection.h"
#include "game/player/player.h"
#include "game/screens/guiFadeCtrls.h"
#include "game/screens/guiSlideInCtrl.h"
#include "gui/containers/guiPanelCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/flash/guiFlash.h"
#include "platformSDL/loadingAdjunct.h"
#include "platformSDL/platformStrings.h"
#include "sim/marker.h"

#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace {

// Runs each story sequence as a numbered state machine: a begin function stores its inputs and
// sets the first state, and the matching step function does the work of one state per call, then
// stays or moves mState on. Waiting for a border, slider, fade, movie or camera means staying in
// the same state, and a missing control counts as finished so that the sequence cannot hang on it.
// The steps share the controls in mBound, the border and the timers. Pauses, mutes and the hidden
// world are switched on in one state and put back in a later one, so a changed jump between states
// must keep those pairs together.
void showControl(GuiControl* control, bool shown)
{
   if (control)
      control->setVisibility(shown, false);
}

void makeCameraTheView(Camera* camera)
{
   // Without a server connection or a camera nothing is assigned and the current view stays.
   if (GameConnection* connection = GameConnection::getConnectionToServer(); connection && camera)
      connection->assignCameraObject(camera);
}

// The loading screen ends when it runs.
void endLoadingScreen()
{
   if (LoadingAdjunct::isRunning())
      LoadingAdjunct::end(false);
}

void freeResources()
{
   ResourceMgr::getShared()->purge();
   TextureManager::freeUnusedTextures(false);
}

// The position line and, close to the origin, a warning that the object may not be placed.
void printPosition(const char* format, const Point3F& p)
{
   // The format must hold exactly three floating-point fields, for x, y and z in that order.
   Con::printMessage(format, double(p.x), double(p.y), double(p.z));
   // One coordinate near zero is enough: (5, 0.004, 2) warns although it is far from the origin.
   if (std::fabs(p.x) < 0.01f || std::fabs(p.y) < 0.01f || std::fabs(p.z) < 0.01f)
      Con::printWarning("PresentationManager: a camera glide point lies on an axis plane; is it placed?");
}

// A wait's clock: the frame's dt is added; once it passes the limit the clock is 0 again.
bool waitAtLeast(float& clock, float dt, float limit)
{
   // Reaching the limit is enough here. With a limit of 0.3 and steps of 0.125 the clock reads
   // 0.125, 0.25, 0.375, so the third call returns true. A limit of 0 passes on the first call.
   clock += dt;
   if (clock < limit)
      return false;
   // Cleared on success so that the next wait sharing this clock starts from zero; the overshoot
   // is not carried over.
   clock = 0.0f;
   return true;
}

bool waitMoreThan(float& clock, float dt, float limit)
{
   clock += dt;
   // Reaching the limit exactly is not enough, unlike in waitAtLeast: with a limit of 0.75 and
   // steps of 0.25 the third call still waits and the fourth passes.
   if (!(clock > limit))
      return false;
   clock = 0.0f;
   return true;
}

} // namespace

//------------------------------------------------------------------------------ formation

Point3F GuiPresentationManager::formationOffset(std::uint32_t memberIndex)
{
   // Members after the third stand in the same two places, three units further back each row.
   const std::uint32_t row = memberIndex < 1 ? 0 : (memberIndex - 1) / 2;
   // Odd members stand on one side and even ones on the other. Member 1 gets about (-2.6, -1.5),
   // member 2 (2.6, -1.5), and member 3, in row 1, (-2.6, -4.5). Index 0 would share member 2's
   // place, so callers start at 1.
   const float angle = (memberIndex % 2 == 1 ? 120.0f : 240.0f) * float(M_PI) / 180.0f;
   return Point3F(-3.0f * std::sin(angle), 3.0f * std::cos(angle) - 3.0f * float(row), 0.0f);
}

void GuiPresentationManager::slideFromForDirection(const char* direction, std::int32_t& oldView, std::int32_t& newView)
{
   // A null direction is read as empty text and ends in the last branch, as does any unknown word;
   // that branch yields 1 and 2, the mirror of "left". Case is ignored.
   const char* d = direction ? direction : "";
   if (strcasecmp(d, "up") == 0) {
      oldView = 3;
      newView = 0;
   }
   else if (strcasecmp(d, "down") == 0) {
      oldView = 0;
      newView = 3;
   }
   else if (strcasecmp(d, "left") == 0) {
      oldView = 2;
      newView = 1;
   }
   else {
      oldView = 1;
      newView = 2;
   }
}

//------------------------------------------------------------------------------ splash screens

void GuiPresentationManager::beginSplashScreens()
{
   // The casts leave null for a control that is missing or of another class. The references are
   // kept in members because stepSplash and skipSplashScreens both work on them later.
   mFirstSplash = dynamic_cast<GuiBitmapCtrl*>(Sim::findObjectByPath("QXSplashScreenGui"));
   mFirstSplashFade = dynamic_cast<GuiFadeinBitmapCtrl*>(Sim::findObjectByPath("QXSplashScreenFadeIn"));
   mSecondSplash = dynamic_cast<GuiBitmapCtrl*>(Sim::findObjectByPath("ZVSplashScreenGui"));
   mSecondSplashFade = dynamic_cast<GuiFadeinBitmapCtrl*>(Sim::findObjectByPath("ZVSplashScreenFadeIn"));
   setCanvasCursor(false);
   mState = SplashFirst;
}

void GuiPresentationManager::skipSplashScreens()
{
   // Both screens are hidden, since a skip can come while either one is showing; null entries are
   // passed over without a warning.
   for (GuiBitmapCtrl* splash : {mFirstSplash.get(), mSecondSplash.get()})
      if (splash) {
         splash->setActiveState(false);
         splash->setVisibility(false, false);
      }
   setCanvasCursor(true);
   // Idle is set before the script call, so a presentation started by SplashScreensDone keeps its
   // own state.
   mState = Idle;
   call("SplashScreensDone");
}

void GuiPresentationManager::stepSplash()
{
   if (mState == SplashFirst) {
      GuiFadeinBitmapCtrl* fade = Bound::need(mFirstSplashFade, "QXSplashScreenFadeIn");
      // Only a fade that exists can hold the step back; without one the second screen follows at
      // once.
      if (fade && !fade->isDone())
         return;
      if (GuiBitmapCtrl* second = Bound::need(mSecondSplash, "ZVSplashScreenGui")) {
         // The second screen replaces the first as the canvas content, which is why the first
         // needs no hiding here.
         if (gCanvas)
            gCanvas->setContentControl(second);
         second->setActiveState(true);
         second->setVisibility(true, false);
      }
      mState = SplashLast;
      return;
   }
   GuiFadeinBitmapCtrl* fade = Bound::need(mSecondSplashFade, "ZVSplashScreenFadeIn");
   if (fade && !fade->isDone())
      return;
   if (GuiBitmapCtrl* second = mSecondSplash.get()) {
      second->setActiveState(false);
      second->setVisibility(false, false);
   }
   // Set ahead of the call for the same reason as in skipSplashScreens: the script may begin
   // something new.
   mState = Idle;
   call("SplashScreensDone");
}

//------------------------------------------------------------------------------ cell transition

bool GuiPresentationManager::triggerCellTransition(const MatrixF& destination, const char* direction, const char* sound)
{
   // Decided before mState changes, because the same test after the assignment to CellFirst would
   // be false. The hover states 1 and 2 may be interrupted; anything higher refuses.
   const bool starts = mState <= HoverShrink;
   if (starts) {
      mCellTransform = destination;
      mCellDirection = Bound::cut(direction, kDirectionChars);
      mCellSound = Bound::cut(sound, kNameChars);
      setCanvasCursor(false);
      // The border is shared with other sequences, so it is pointed at the regular one and reset
      // before the first step grows it.
      mBorder = mBound->regularBorder;
      resetBorder();
      mState = CellFirst;
   }
   // Popups are cleared even when the transition is refused.
   call("ClearPopups");
   return starts;
}

void GuiPresentationManager::placeParty()
{
   const Point3F destination = mCellTransform.getPosition();
   // Halting and resetting the navigator keep a character from walking on towards a goal at the
   // old place. The fall reset position is the shared destination, not the member's own formation
   // spot.
   auto place = [&](Player* player, const MatrixF& transform) {
      player->setWorldTransform(transform);
      player->haltMovement();
      player->resetNavigatorToHere();
      player->mFallResetPosition = destination;
   };
   // The leader is looked up by name and not taken from the party, so the loop below starts at
   // index 1. A missing leader does not stop the others from being placed.
   Player* leader = dynamic_cast<Player*>(Sim::findObjectByName(StringTable::insert("ruvi")));
   if (leader)
      place(leader, mCellTransform);
   else
      Con::printWarning("PresentationManager: ruvi is missing");
   Party* party = Bound::need(mBound->party, "PlayerParty");
   if (!party)
      return;
   for (std::uint32_t i = 1; i < party->getMemberCount(); ++i) {
      Player* member = party->getMember(std::int32_t(i));
      if (!member)
         continue;
      Point3F offset = formationOffset(i);
      // Turns the offset by the destination's rotation without adding its position; that is added
      // once below. Facing the other way (half a turn about z), (-2.6, -1.5) becomes (2.6, 1.5),
      // so the formation stays behind the leader.
      mCellTransform.mulV(offset);
      MatrixF transform = mCellTransform;
      transform.setPosition(destination + offset);
      place(member, transform);
   }
}

void GuiPresentationManager::stepCell(float dt)
{
   Bound& b = *mBound;
   switch (mState) {
   case 3:
      if (mBorder)
         mBorder->setVisibility(true, false);
      mBorderTimer = 0.0f;
      growBorder(0.0f);
      // The lists are paused here, run again from 7 to 9 while the new place settles, and are
      // paused once more for the slide until 13. Each pause needs its resume.
      pauseLists();
      mWaitTimer = 0.0f;
      mState = 4;
      break;
   case 4:
      // An empty step: the picture in 5 is taken one step after the border was shown and the lists
      // were paused.
      mState = 5;
      break;
   case 5: {
      // The picture must be taken before placeParty runs in 7, since it stands for the old place
      // while the live view already shows the new one.
      if (GuiBitmapCtrl* shot = Bound::need(b.screenShot, "ScreenShotGui"))
         shot->captureScreenRegion();
      std::int32_t oldView = 1, newView = 2;
      slideFromForDirection(mCellDirection.c_str(), oldView, newView);
      if (GuiSlideInCtrl* slider = Bound::need(b.screenShotSlider, "ScreenShotGuiSlider")) {
         slider->setSlideFrom(oldView);
         slider->slideIn(0.0f);
      }
      if (GuiSlideInCtrl* slider = Bound::need(b.playSlider, "PlayGuiSlider"))
         slider->setSlideFrom(newView);
      showControl(b.screenShot, true);
      mState = 6;
      break;
   }
   case 6:
      // Moves the live view out in zero time, behind the picture, so that it can slide in from the
      // new side in 9.
      if (GuiSlideInCtrl* slider = Bound::need(b.playSlider, "PlayGuiSlider"))
         slider->slideOut(0.0f);
      mState = 7;
      break;
   case 7:
      placeParty();
      // With the lists running, the moved characters and the world are processed during the wait
      // in 8, before the new view is revealed.
      resumeLists();
      mState = 8;
      break;
   case 8:
      if (waitAtLeast(mWaitTimer, dt, mCellWait))
         mState = 9;
      break;
   case 9:
      pauseLists();
      gFMODEventManager.playEvent(mCellSound.c_str());
      // Both sliders get the same time, so the old picture leaves as the live view enters; 10
      // therefore watches only the live view's slider.
      if (GuiSlideInCtrl* slider = Bound::need(b.screenShotSlider, "ScreenShotGuiSlider"))
         slider->slideOut(mSlideTimeMs);
      if (GuiSlideInCtrl* slider = Bound::need(b.playSlider, "PlayGuiSlider"))
         slider->slideIn(mSlideTimeMs);
      mState = 10;
      break;
   case 10:
      if (!b.playSlider || !b.playSlider->isSliding()) {
         mWaitTimer = 0.0f;
         mState = 11;
      }
      break;
   case 11:
      if (waitAtLeast(mWaitTimer, dt, mCellWait))
         mState = 12;
      break;
   case 12:
      if (shrinkBorder(dt))
         mState = 13;
      break;
   case 13:
      resumeLists();
      setCanvasCursor(true);
      // Idle comes first, so DoneCellTransition may trigger the next transition;
      // triggerCellTransition would refuse in state 13.
      mState = Idle;
      call("DoneCellTransition");
      break;
   default:
      break;
   }
}

//------------------------------------------------------------------------------ Flash slide transition

void GuiPresentationManager::beginFlashSlideTransition(const char* movie, const char* command, bool miniGame,
                                                       const char* endCommand)
{
   // The texts are copied, and cut to 127 characters, because they are used many frames after the
   // script call that passed them.
   mSlideMovie = Bound::cut(movie, kNameChars);
   mSlideCommand = Bound::cut(command, kNameChars);
   mSlideEndCommand = Bound::cut(endCommand, kNameChars);
   mIsMiniGame = miniGame;
   // A mini-game keeps the mouse, since the player needs it; the end step shows it again for both
   // kinds.
   if (!miniGame)
      GuiFlash::flashHideMouse();
   mBorder = mBound->regularBorder;
   resetBorder();
   mState = SlideFirst;
   call("ClearPopups");
}

void GuiPresentationManager::skipFlashCutScene()
{
   // Stopping the movie is all that is needed in 22: that step waits for isPlaying to turn false
   // and then runs the normal exit. The home-area intro instead jumps past its movie check, and in
   // other states the call does nothing.
   if (mState == 22) {
      if (GuiFlash* flash = Bound::need(mBound->flashScreen, "FlashSlideInScreen"))
         flash->stopMovie();
   }
   else if (mState == HoodFirst)
      mState = 84;
}

void GuiPresentationManager::stepSlide(float dt)
{
   Bound& b = *mBound;
   switch (mState) {
   case 16:
      // Stays in this state until the border reports that it is fully closed.
      if (!growBorder(dt))
         break;
      mSlideTimer = 0.0f;
      // Sliding in and straight out again in zero time leaves the movie's slider outside, ready to
      // enter in 19.
      if (GuiSlideInCtrl* slider = Bound::need(b.flashSlider, "FlashSlideInMovieGuiSlider")) {
         slider->slideIn(0.0f);
         slider->slideOut(0.0f);
      }
      if (GuiSlideInCtrl* slider = Bound::need(b.playSlider, "PlayGuiSlider")) {
         slider->setSlideFrom(1);
         slider->slideIn(0.0f);
      }
      mState = 17;
      break;
   case 17:
      if (GuiFlash* flash = Bound::need(b.flashScreen, "FlashSlideInScreen")) {
         flash->loadMovie(mSlideMovie.c_str());
         // The variables are set before playMovie in 21, so the movie has them from its first
         // frame. The isMale field may hold any true or false wording; the movie receives only "1"
         // or "0".
         if (GameState* state = GameState::current()) {
            flash->setFlashVariable("crapID", state->readField(StringTable::insert("ModifiedCrapIDString")));
            flash->setFlashVariable("_root.isMale",
                                    stringToBool(state->readField(StringTable::insert("isMale"))) ? "1" : "0");
         }
         // A mini-game plays until it is stopped: it runs on past its last frame.
         flash->setLooping(mIsMiniGame);
      }
      mState = 18;
      break;
   case 18:
      // Loading and sliding fall in different steps, so the time spent loading is not part of the
      // slide.
      mSlideTimer = 0.0f;
      mState = 19;
      break;
   case 19:
      if (GuiSlideInCtrl* slider = Bound::need(b.flashSlider, "FlashSlideInMovieGuiSlider"))
         slider->slideIn(mSlideTimeMs);
      if (GuiSlideInCtrl* slider = Bound::need(b.playSlider, "PlayGuiSlider"))
         slider->slideOut(mSlideTimeMs);
      pauseAmbience(true);
      gFMODEventManager.playEvent(mSlideInSound.c_str());
      gFMODEventManager.pauseXMP();
      mState = 20;
      break;
   case 20:
      if (!b.flashSlider || !b.flashSlider->isSliding()) {
         // The world is switched off only once the movie's slider has stopped, as the live view is
         // still visible until then. State 22 switches it on again before the view returns.
         mRenderWorld = false;
         mState = 21;
      }
      break;
   case 21:
      // Script is asked on each step, so an open pause menu holds back the movie's start, and with
      // it the mute, until it closes.
      if (scriptSaysOne("isPauseMenuActive"))
         break;
      muteInGame(true);
      if (GuiFlash* flash = Bound::need(b.flashScreen, "FlashSlideInScreen")) {
         flash->playMovie();
         flash->takeFirstResponder();
      }
      mState = 22;
      break;
   case 22:
      // A missing movie control counts as a finished movie, so the exit still runs.
      if (b.flashScreen && b.flashScreen->isPlaying())
         break;
      if (GuiSlideInCtrl* slider = Bound::need(b.flashSlider, "FlashSlideInMovieGuiSlider"))
         slider->slideOut(mSlideTimeMs);
      if (GuiSlideInCtrl* slider = Bound::need(b.playSlider, "PlayGuiSlider"))
         slider->slideIn(mSlideTimeMs);
      muteInGame(false);
      gFMODEventManager.playEvent(mSlideOutSound.c_str());
      gFMODEventManager.stopCutscenes();
      mRenderWorld = true;
      // For a plain movie the command runs while the live view slides back; for a mini-game it
      // waits until 26, after the movie has been unloaded.
      if (!mIsMiniGame)
         Con::evaluate(mSlideCommand.c_str());
      mState = 23;
      break;
   case 23:
      if (!b.playSlider || !b.playSlider->isSliding()) {
         showControl(b.flashSlider, false);
         mSlideTimer = 0.0f;
         mState = 24;
      }
      break;
   case 24:
      // Ambience and music, paused in 19, come back only after this short wait, so they do not
      // start during the slide.
      if (waitAtLeast(mSlideTimer, dt, mSlideWait)) {
         pauseAmbience(false);
         gFMODEventManager.resumeXMP();
         mState = 25;
      }
      break;
   case 25:
      if (shrinkBorder(dt))
         mState = 26;
      break;
   case 26: {
      if (GuiFlash* flash = Bound::need(b.flashScreen, "FlashSlideInScreen"))
         flash->unloadMovie();
      // mIsMiniGame is still true here, so a command that asks PresentationManager_isMiniGame gets
      // true; it is cleared below.
      if (mIsMiniGame)
         Con::evaluate(mSlideCommand.c_str());
      GuiFlash::flashShowMouse();
      if (mEndNisPending == 1)
         Con::evaluate("PlayGUI::enableMainGUI();");
      mEndNisPending = 0;
      mEndNisMovie.clear();
      mState = Idle;
      mIsMiniGame = false;
      // The command may start the next presentation: it runs last.
      const std::string endCommand = mSlideEndCommand;
      if (!endCommand.empty())
         Con::evaluate(endCommand.c_str());
      break;
   }
   default:
      break;
   }
}

//------------------------------------------------------------------------------ level intros

void GuiPresentationManager::beginLevelIntro(Marker* marker, ShapeBase* endObject)
{
   // The marker doubles as the flag for a glide: the steps clear it when no glide can be made, and
   // later choose their path by it.
   mIntroMarker = marker;
   mIntroEndObject = endObject;
   setCanvasCursor(false);
   mState = IntroFirst;
}

void GuiPresentationManager::beginFirstTimeLevelIntro(const char* text, const char* sound, Marker* marker,
                                                      ShapeBase* endObject)
{
   mIntroText = Bound::cut(text, kIntroTextChars);
   mIntroSound = Bound::cut(sound, kNameChars);
   mIntroMarker = marker;
   mIntroEndObject = endObject;
   setCanvasCursor(false);
   mState = FirstTimeFirst;
}

void GuiPresentationManager::beginHoodIntro(std::int32_t pathId, ShapeBase* endObject)
{
   // Only the id is stored; the path is looked up when the camera starts following it in 84.
   mHoodPathId = pathId;
   mHoodEndObject = endObject;
   setCanvasCursor(false);
   mState = HoodFirst;
}

void GuiPresentationManager::fullScreenFadeCover()
{
   GuiFadeoutBitmapCtrl* fade = Bound::need(mBound->fullScreenFade, "FullScreenFadeoutBitmap");
   if (!fade)
      return;
   // The ancestor just below the canvas covers the canvas.
   GuiControl* top = fade;
   // Climbs until the parent is the canvas. A control outside the canvas ends at the root of its
   // own tree, since the climb also stops at a null parent.
   while (GuiControl* parent = top->getParentControl()) {
      if (parent == gCanvas)
         break;
      top = parent;
   }
   if (gCanvas)
      top->setBounds(gCanvas->getPosition(), gCanvas->getExtent());
   fade->setVisibility(true, false);
   fade->resetWakeTime();
   // Held at its start, so the cover stays up until a later step unpauses it.
   fade->setPaused(true);
   // Start and end colour are both the control's own colour at full alpha, so the cover is opaque
   // whatever alpha was set before.
   ColorI opaque = fade->getColorOverride();
   opaque.alpha = 255;
   fade->setInterpolatedColor(opaque, opaque, 1.0f);
}

// With a start marker and an end object: the glide is set up, paused at its start, and the
// client's camera becomes the glide camera. False when no glide is made.
static bool prepareIntroGlide(Marker* marker, ShapeBase* endObject, bool printPositions)
{
   // No marker is an ordinary request for an intro without a glide, so it gives no warning; a
   // marker without an end object does.
   if (!marker)
      return false;
   if (!endObject) {
      Con::printWarning("PresentationManager: the level intro has a start marker but no end object; no glide");
      return false;
   }
   if (printPositions) {
      printPosition("\nmarker: %f \t%f \t%f\n", marker->getWorldPosition());
      printPosition("\nregcam: %f \t%f \t%f\n", endObject->getWorldPosition());
   }
   return true;
}

void GuiPresentationManager::stepIntro(float dt)
{
   Bound& b = *mBound;
   switch (mState) {
   case 94:
      fullScreenFadeCover();
      mIntroTimer = 0.0f;
      mState = 95;
      break;
   case 95:
      // The cover stays up for more than 0.75 seconds before the camera and the GUI are changed
      // underneath it.
      if (waitMoreThan(mIntroTimer, dt, mIntroWait))
         mState = 96;
      break;
   case 96:
      if (prepareIntroGlide(mIntroMarker, mIntroEndObject, true)) {
         startGlide(mIntroMarker->getTransform(), mIntroEndObject->getTransform(), "2000");
         if (Camera* camera = b.introCam.get()) {
            // The camera is held at the start of the path, so the fade opens on a still picture;
            // 102 lets it go.
            camera->resetToPathStart();
            camera->setPathPaused(true);
            makeCameraTheView(camera);
         }
         mState = 97;
      }
      else {
         // Clears the flag as well: with a marker but no end object, 100 would otherwise take the
         // glide path through 101.
         mIntroMarker = nullptr;
         mState = 98;
      }
      break;
   case 97:
      mState = 98;
      break;
   case 98:
      makePlayGuiContent();
      Con::evaluate("moveMap.push();");
      Con::evaluate("StopLoadingGuiFlash();");
      freeResources();
      mState = 99;
      break;
   case 99:
      endLoadingScreen();
      if (GuiFadeoutBitmapCtrl* fade = Bound::need(b.fullScreenFade, "FullScreenFadeoutBitmap")) {
         // Captured after the loading screen has ended. The wake time is then reset so that the
         // fade runs its whole length from here and not from when the control was first shown.
         fade->captureScreenRegion();
         fade->resetWakeTime();
         fade->setPaused(false);
      }
      mState = 100;
      break;
   case 100:
      if (b.fullScreenFade && !b.fullScreenFade->isDone())
         break;
      call("TestForNarratorCommentsOnLevelReEntry");
      call("TestToTurnOnTutorial");
      mIntroTimer = 0.0f;
      // Without a glide the wait and the camera steps are passed over and the intro ends at once.
      mState = mIntroMarker ? 101 : 104;
      break;
   case 101:
      if (waitMoreThan(mIntroTimer, dt, mIntroWait))
         mState = 102;
      break;
   case 102:
      if (Camera* camera = Bound::need(b.introCam, "levelIntroCam"))
         camera->setPathPaused(false);
      mState = 103;
      break;
   case 103:
      // A missing camera counts as arrived; otherwise the intro would stay here with the cursor
      // hidden.
      if (b.introCam && !b.introCam->hasReachedEndOfPath())
         break;
      call("setNormalGameplayCamera");
      mState = 104;
      break;
   case 104:
      call("DoneLevelIntro");
      showControl(b.fullScreenFade, false);
      setCanvasCursor(true);
      mState = Idle;
      endIntroSounds();
      break;
   default:
      break;
   }
}

void GuiPresentationManager::stepFirstTime(float dt)
{
   Bound& b = *mBound;
   switch (mState) {
   case 111:
      fullScreenFadeCover();
      mIntroTimer = 0.0f;
      mState = 112;
      break;
   case 112:
      if (waitMoreThan(mIntroTimer, dt, mIntroWait))
         mState = 113;
      break;
   case 113:
      // The same set-up as in the normal level intro, but without printing the two positions.
      if (prepareIntroGlide(mIntroMarker, mIntroEndObject, false)) {
         startGlide(mIntroMarker->getTransform(), mIntroEndObject->getTransform(), "2000");
         if (Camera* camera = b.introCam.get()) {
            camera->resetToPathStart();
            camera->setPathPaused(true);
            makeCameraTheView(camera);
         }
         mState = 114;
      }
      else {
         mIntroMarker = nullptr;
         mState = 115;
      }
      break;
   case 114:
      mState = 115;
      break;
   case 115:
      freeResources();
      makePlayGuiContent();
      Con::evaluate("moveMap.push();");
      mState = 116;
      break;
   case 116:
      endLoadingScreen();
      if (GuiFadeoutBitmapCtrl* fade = Bound::need(b.fullScreenFade, "FullScreenFadeoutBitmap"))
         fade->captureScreenRegion();
      if (GuiMLTextCtrl* text = Bound::need(b.introText, "LevelIntroText")) {
         // The text is set and shown before the reflow, and the control is resized last, so its
         // size follows from the new text.
         text->setText(mIntroText.c_str(), mIntroText.size());
         text->setVisibility(true, false);
         text->forceReflow();
         Con::evaluate("LevelIntroText.forceResize();");
      }
      // Zero is the fallback: without the splash control the wait in 117 passes on its first step.
      mIntroTextTime = 0.0f;
      if (GuiFadeinAlphaBitmapCtrl* splash = Bound::need(b.introSplash, "LevelIntroSplash")) {
         splash->setVisibility(true, false);
         splash->resetWakeTime();
         // The field is text in milliseconds while the clock runs in seconds: "1500" becomes 1.5.
         // Text that is not a number gives 0 and no wait.
         mIntroTextTime = float(std::atof(splash->readField(StringTable::insert("fadeinTime")))) * 0.001f;
      }
      mIntroTextTimer = 0.0f;
      gFMODEventManager.playEvent(mIntroSound.c_str());
      mState = 117;
      break;
   case 117:
      if (waitAtLeast(mIntroTextTimer, dt, mIntroTextTime))
         mState = 119;
      break;
   case 119:
      if (GuiFadeoutBitmapCtrl* fade = Bound::need(b.fullScreenFade, "FullScreenFadeoutBitmap")) {
         fade->resetWakeTime();
         fade->setPaused(false);
      }
      mState = 120;
      break;
   case 120:
      if (b.fullScreenFade && !b.fullScreenFade->isDone())
         break;
      mIntroTimer = 0.0f;
      // As in stepIntro, the marker decides between the glide and the end. The text stays up on
      // both paths until 124 hides it.
      mState = mIntroMarker ? 121 : 124;
      break;
   case 121:
      if (waitMoreThan(mIntroTimer, dt, mIntroWait))
         mState = 122;
      break;
   case 122:
      if (Camera* camera = Bound::need(b.introCam, "levelIntroCam"))
         camera->setPathPaused(false);
      mState = 123;
      break;
   case 123:
      if (b.introCam && !b.introCam->hasReachedEndOfPath())
         break;
      call("setNormalGameplayCamera");
      mState = 124;
      break;
   case 124:
      call("DoneLevelIntro");
      setCanvasCursor(true);
      showControl(b.fullScreenFade, false);
      showControl(b.introText, false);
      showControl(b.introSplash, false);
      endIntroSounds();
      mState = Idle;
      break;
   default:
      break;
   }
}

//------------------------------------------------------------------------------ home-area intro

void GuiPresentationManager::stepHood()
{
   Bound& b = *mBound;
   switch (mState) {
   case 83: {
      freeResources();
      // Later visits to this state find the loading screen gone, so the script is told once that
      // the movie has started, however many frames the movie lasts.
      if (LoadingAdjunct::isRunning()) {
         LoadingAdjunct::end(false);
         call("StartedYourHoodIntroMovie");
      }
      GuiFlash* flash = b.frontEndFlash.get();
      // Moves on when the movie is missing, has ended, or sets its own variable to exactly "true",
      // which lets the movie hand over while it is still playing.
      if (!flash || !flash->isPlaying() || flash->getFlashVariable("_root.screenshot") == "true")
         mState = 84;
      break;
   }
   case 84:
      fullScreenFadeCover();
      if (GuiFadeoutBitmapCtrl* fade = b.fullScreenFade.get())
         fade->captureScreenRegion();
      if (GuiSlideInCtrl* slider = Bound::need(b.flashSlider, "FlashSlideInMovieGuiSlider")) {
         slider->slideOut(0.0f);
         slider->setVisibility(false, false);
      }
      if (Camera* camera = Bound::need(b.introCam, "levelIntroCam")) {
         // The path is started here but held at its first point, so the camera already shows the
         // opening view under the cover; 89 releases it.
         camera->startPathFollow(mHoodPathId);
         camera->resetToPathStart();
         camera->setPathPaused(true);
         makeCameraTheView(camera);
      }
      gFMODEventManager.stopMusic();
      mState = 85;
      break;
   case 85:
      mState = 86;
      break;
   case 86:
      makePlayGuiContent();
      call("YourHoodIntro_DeleteMainMenu");
      // Dialog, ambience and music are let go only after the play GUI is the content and the
      // script has removed the main menu.
      gFMODEventManager.pauseDialogPauseCategory(false);
      gFMODEventManager.pauseDialogNoPausePropsCategory(false);
      pauseAmbience(false);
      gFMODEventManager.startAmbience();
      gFMODEventManager.resumeXMP();
      mState = 87;
      break;
   case 87:
      if (GuiFadeoutBitmapCtrl* fade = Bound::need(b.fullScreenFade, "FullScreenFadeoutBitmap")) {
         fade->resetWakeTime();
         fade->setPaused(false);
      }
      mState = 88;
      break;
   case 88:
      // The cover is hidden as soon as its fade is done, before the camera starts to move in 89.
      if (b.fullScreenFade && !b.fullScreenFade->isDone())
         break;
      call("TestToTurnOnTutorial");
      showControl(b.fullScreenFade, false);
      mState = 89;
      break;
   case 89:
      if (Camera* camera = b.introCam.get())
         camera->setPathPaused(false);
      gFMODEventManager.playEvent("korub_ep2/Hood/music/sting_hood_tutorial_intro");
      mState = 90;
      break;
   case 90:
      if (!b.introCam || b.introCam->hasReachedEndOfPath())
         mState = 91;
      break;
   case 91:
      // The second glide starts where the path left the camera, so the view does not jump; it
      // needs both the camera and the end object.
      if (b.introCam && mHoodEndObject)
         startGlide(b.introCam->getTransform(), mHoodEndObject->getTransform(), "2000");
      else
         Con::printWarning("PresentationManager: the home-area intro has no end object; no glide");
      // Only the end object is tested. With an end object but no camera, 92 still passes at once,
      // as it treats a missing camera as arrived.
      mState = mHoodEndObject ? 92 : 93;
      break;
   case 92:
      if (!b.introCam || b.introCam->hasReachedEndOfPath())
         mState = 93;
      break;
   case 93:
      // Hands the view back to the gameplay camera before script is told that the intro is over.
      call("setNormalGameplayCamera");
      call("DoneLevelIntro");
      setCanvasCursor(true);
      mState = Idle;
      break;
   default:
      break;
   }
}
