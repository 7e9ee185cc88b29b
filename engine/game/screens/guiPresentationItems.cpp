// The item presentation, the conversation camera and the dialog placement.
#include "game/screens/guiPresentationBound.h"

#include "audio/fmodEventManager.h"
#include "game/camera/camera.h"
#include "game/camera/followCamera.h"
#include "game/core/gameConnection.h"
#include "game/player/player.h"
#include "game/screens/guiSplatCtrl.h"
#include "game/shapeBase/shapeBaseData.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "sim/marker.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Accepts null, so callers can pass a level control that was not found without checking it first.
void showControl(GuiControl* control, bool shown)
{
   if (control)
      control->setVisibility(shown, false);
}

// Left squared because callers only compare results. For offsets of 3 and 4 it gives 25, not 5, so
// sums of these values weigh a far marker more heavily than plain distances would.
float squaredDistance(const Point3F& a, const Point3F& b)
{
   const Point3F d = a - b;
   return d.x * d.x + d.y * d.y + d.z * d.z;
}

} // namespace

//------------------------------------------------------------------------------ item presentation

void GuiPresentationManager::triggerItemPresentation(const char* itemName, bool hideMaxBitmap)
{
   // A state numbered above HoverShrink drops the request outright; nothing is queued for later.
   // This depends on the numeric order of the state enum.
   if (mState > HoverShrink)
      return;
   // The cut name serves both the lookup and the script calls below, so they agree on which item
   // is meant.
   const std::string name = Bound::cut(itemName, kItemNameChars);
   mItemPresentData = dynamic_cast<ShapeBaseData*>(Sim::findObjectByPath(name.c_str()));
   if (mItemPresentData && !scriptSaysOne("isAgencyScreenUp")) {
      // An answer of "1" hands the item to the script popup and leaves mState alone. Any other
      // answer starts the on-screen sequence, which stepItem picks up on the next tick.
      if (std::strcmp(Con::callFunction("testAndSetForFirstTimeReceivingItem", {name.c_str()}), "1") == 0)
         Con::callFunction("ShowAdventureItemPopup", {name.c_str()});
      else
         mState = ItemFirst;
      mItemHideMaxBmp = hideMaxBitmap;
   }
}

void GuiPresentationManager::itemPresentationClick()
{
   // Idle is accepted as well as the waiting state, so a click with no sequence running also goes
   // through the closing step, which hides the controls and unlocks the party.
   if (mState == ItemWaitClick || mState == Idle)
      mState = ItemLast;
   mClickingDisabled = false;
}

// Runs one case per tick: 75 fills the controls, 76 waits and reveals the icon, 77 waits for the
// splat to finish, 78 shakes the bar, then the state rests until itemPresentationClick moves it on
// to the closing case. A state set here takes effect on the next call.
void GuiPresentationManager::stepItem(float dt)
{
   if (scriptSaysOne("isAgencyScreenUp")) {
      mState = Idle;
      return;
   }
   Bound& b = *mBound;
   switch (mState) {
   case 75: {
      if (GuiBitmapCtrl* bmp = Bound::need(b.itemBmp, "InGameItemPresentationBmp")) {
         const ShapeBaseData* data = mItemPresentData.get();
         // The bitmap loaded is the data block's icon name with "_n" appended, so "sword" becomes
         // "sword_n".
         const std::string icon = std::string(data && data->iconBitmap ? data->iconBitmap : "") + "_n";
         bmp->loadBitmap(icon.c_str(), false);
      }
      if (GuiMLTextCtrl* text = Bound::need(b.itemText, "InGameItemPresentationText"))
         if (mItemPresentData)
            text->setTextID(mItemPresentData->displayStringID);
      if (GuiMLTextCtrl* text = Bound::need(b.itemTooltip, "InGameItemPresentationTooltipText"))
         if (mItemPresentData)
            text->setTextID(mItemPresentData->tooltipStringID);
      // Icon, max bitmap and splat stay hidden while the bar, background and texts come up; case
      // 76 reveals them together after the short wait.
      showControl(b.itemBmp, false);
      showControl(Bound::need(b.itemMaxBmp, "InGameItemPresentationMaxBmp"), false);
      showControl(Bound::need(b.itemSplat, "InGameItemPresentationSplat"), false);
      showControl(b.itemText, true);
      showControl(b.itemTooltip, true);
      showControl(Bound::need(b.itemBar, "InGameItemPresentationBar"), true);
      showControl(Bound::need(b.itemBackground, "InGameItemPresentationBmpBackground"), true);
      showControl(b.itemClickToContinue, false);
      mItemTimer = 0.0f;
      mItemWait = 0.2f;
      call("lockPlayerParty");
      mState = 76;
      break;
   }
   case 76:
      mItemTimer += dt;
      // The comparison is strict. With a wait of 0.2 and ticks of 0.1 the timer reads 0.1, 0.2,
      // then 0.3, so the reveal comes on the third tick.
      if (!(mItemTimer > mItemWait))
         break;
      mItemTimer = 0.0f;
      showControl(b.itemBmp, true);
      showControl(b.itemSplat, true);
      showControl(b.itemMaxBmp, !mItemHideMaxBmp);
      if (b.itemSplat)
         b.itemSplat->splat();
      gFMODEventManager.playEvent("korub_ep2/permanent/Global/hud_combat_item_splat");
      mState = 77;
      break;
   case 77:
      // Without a splat control the test fails at once and the sequence moves on instead of
      // stalling here.
      if (b.itemSplat && b.itemSplat->isSplatting())
         break;
      mShakeTimer = 0.0f;
      // The resting positions are taken before the first shake. Case 78 adds its offset to these
      // and not to the current position, so the movement cannot build up into drift.
      mItemBarPos = b.itemBar ? b.itemBar->getPosition() : Point2F();
      mItemBackgroundPos = b.itemBackground ? b.itemBackground->getPosition() : Point2F();
      mShake = CameraShake();
      // mShakeDuration shapes the shake itself, while mShakeLength decides how long case 78 keeps
      // applying it. The z amplitude is zero because only x and y are used on screen.
      mShake.duration = mShakeDuration;
      mShake.frequency = Point3F(10.0f, 10.0f, 0.0f);
      mShake.amplitudeBase = Point3F(15.0f, 15.0f, 0.0f);
      mShake.falloff = 10.0f;
      mShake.init();
      mState = 78;
      break;
   case 78: {
      mShakeTimer += dt;
      if (mShakeTimer < mShakeLength) {
         mShake.update(dt);
         const Point3F t = mShake.transform.getPosition();
         // Truncation goes toward zero and keeps the controls on whole coordinates: a shake of
         // -3.7 becomes -3, which moves a bar resting at 100 to 97.
         const Point2F offset(std::trunc(t.x), std::trunc(t.y));
         if (b.itemBar)
            b.itemBar->moveTo(Point2F(std::trunc(mItemBarPos.x + offset.x), std::trunc(mItemBarPos.y + offset.y)));
         if (b.itemBackground)
            b.itemBackground->moveTo(
                Point2F(std::trunc(mItemBackgroundPos.x + offset.x), std::trunc(mItemBackgroundPos.y + offset.y)));
         break;
      }
      // Puts back the stored positions exactly, since the last shaken frame may have left an
      // offset.
      if (b.itemBar)
         b.itemBar->moveTo(mItemBarPos);
      if (b.itemBackground)
         b.itemBackground->moveTo(mItemBackgroundPos);
      mItemTimer = 0.0f;
      mItemWait = 1.5f;
      showControl(Bound::need(b.itemClick, "InGameItemPresentationClick"), true);
      // This control is optional and may be null. It becomes visible at zero alpha so that the
      // script scheduled below can fade it in from nothing.
      if (GuiMLTextCtrl* prompt = b.itemClickToContinue.get()) {
         prompt->setVisibility(true, false);
         prompt->setAlpha(0.0f);
      }
      // The last argument works out as 0.5 * 0.0167 = 0.00835, evaluated by the script and not in
      // C++.
      Con::evaluate("schedule( 16, 0, \"FadeTextInML\", InGameItemPresentationClickToContinue, 0.0, 1000.0 / 2000 * "
                    "0.0167  );");
      Con::evaluate("schedule( 32, 0, \"xbContextPopupWorldClear\");");
      call("enableInGameItemsActionMap");
      mState = ItemWaitClick;
      break;
   }
   case 81:
      showControl(b.itemClick, false);
      showControl(b.itemBar, false);
      showControl(b.itemBackground, false);
      showControl(b.itemMaxBmp, false);
      showControl(b.itemClickToContinue, false);
      // Idle is set before the script call, so a state that unlockPlayerParty might set would not
      // be overwritten here.
      mState = Idle;
      call("unlockPlayerParty");
      break;
   default: // 79 is never entered; 80 waits for the click
      break;
   }
}

//------------------------------------------------------------------------------ conversation camera

bool GuiPresentationManager::setConversationCamera(Marker* marker)
{
   if (!marker) {
      Con::printWarning("PresentationManager: SetConversationCamera needs a Marker");
      return false;
   }
   GameConnection* connection = GameConnection::getConnectionToServer();
   auto* view = connection ? dynamic_cast<SceneObject*>(connection->getViewObject()) : nullptr;
   Camera* camera = Bound::need(mBound->introCam, "levelIntroCam");
   if (!view || !camera) {
      Con::printWarning("PresentationManager: SetConversationCamera has no view to start from");
      return false;
   }
   // A copy, taken before the intro camera is touched. If the current view is that same camera,
   // its starting transform would otherwise be lost when it is moved.
   const MatrixF from = view->getTransform();
   startGlide(from, marker->getTransform(), "2000");
   // The camera is put at the old view's transform before it becomes the camera object, so the
   // switch itself shows no jump.
   camera->resetToPathStart();
   camera->setWorldTransform(from);
   camera->lockPlayerForPath();
   connection->assignCameraObject(camera);
   return true;
}

bool GuiPresentationManager::isConversationCamInPosition() const
{
   // A missing intro camera counts as arrived, so a caller that polls this does not wait forever.
   return !mBound->introCam || mBound->introCam->hasReachedEndOfPath();
}

void GuiPresentationManager::restoreConversationCamera()
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   if (!connection)
      return;
   auto* follow =
       dynamic_cast<FollowCamera*>(Sim::findObjectByPath(connection->readField(StringTable::insert("Camera"))));
   if (!follow)
      return;
   // Snapping comes before the transform is read for the glide, so the glide ends where the follow
   // camera will take over.
   follow->snapToTarget();
   Camera* camera = mBound->introCam.get();
   // If the view is no longer the intro camera there is nothing to glide back from, and the state,
   // cursor and input stay as they are.
   if (!camera || connection->getViewObject() != camera)
      return;
   startGlide(camera->getTransform(), follow->getTransform(), "1000");
   // From here advanceTime calls stepCameraReturn, which gives back the cursor and input once the
   // path ends.
   mState = CameraReturn;
   setCanvasCursor(false);
   setInputEnabled(false);
}

void GuiPresentationManager::stepCameraReturn()
{
   if (mBound->introCam && !mBound->introCam->hasReachedEndOfPath())
      return;
   call("HACK_ProtectPauseMenuFromGuiPresentationManager");
   setCanvasCursor(true);
   setInputEnabled(true);
   call("setNormalGameplayCamera");
   // Set last, so CameraReturn still holds during the script calls above, and a state set by one
   // of them would be replaced by Idle.
   mState = Idle;
}

//------------------------------------------------------------------------------ dialog placement

void GuiPresentationManager::placeOnMarker(Player* player, Marker* marker)
{
   const MatrixF& transform = marker->getTransform();
   player->startMoveToDestination(transform.getPosition(), false, true);
   // The z rotation becomes a level facing vector: an angle of 0 gives (0, 1, 0), and a quarter
   // turn gives (1, 0, 0).
   const float a = transform.toEuler().z;
   player->setDestinationFacingVector(Point3F(std::sin(a), std::cos(a), 0.0f));
}

// Names alternate between player and marker. The pairs only decide who and what takes part; the
// destinations are matched again below by distance, so a player may be sent to a marker listed
// beside another.
void GuiPresentationManager::moveCharactersIntoDialogPosition(const char* const* names, int count)
{
   call("resetJoystickInput");
   Player* players[3] = {};
   Marker* markers[3] = {};
   int pairs = 0;
   // Stops at three pairs, the size of the arrays, and never reads past an odd count: with 5 names
   // it takes 0-1 and 2-3, and name 4 gets the warning below.
   for (int i = 0; i + 1 < count && i < 6; i += 2) {
      auto* player = dynamic_cast<Player*>(Sim::findObjectByPath(names[i]));
      auto* marker = dynamic_cast<Marker*>(Sim::findObjectByPath(names[i + 1]));
      if (!player || !marker) {
         Con::printWarning("MoveCharactersIntoDialogPosition: %s and %s are not a Player and a Marker; skipped",
                           names[i], names[i + 1]);
         continue;
      }
      player->suspendNavigation();
      player->mFallResetPosition = marker->getWorldPosition();
      // Indexed by pairs and not by i, so a skipped pair leaves no gap in the arrays.
      players[pairs] = player;
      markers[pairs] = marker;
      ++pairs;
   }
   if (count % 2 == 1)
      Con::printWarning("MoveCharactersIntoDialogPosition: %s has no marker; skipped", names[count - 1]);

   auto total = [&](Player* p, int n) {
      float sum = 0.0f;
      for (int m = 0; m < n; ++m)
         sum += squaredDistance(p->getWorldPosition(), markers[m]->getWorldPosition());
      return sum;
   };
   // The player with the larger summed distance chooses first and takes the nearer marker; the
   // other gets what is left. On a line with players at 0 and 4 and markers at 5 and 6, the sums
   // are 61 and 5, so the first player goes to 5 and the second to 6.
   auto assignTwo = [&](Player* p1, Player* p2, Marker* m1, Marker* m2) {
      const float t1 = squaredDistance(p1->getWorldPosition(), m1->getWorldPosition()) +
                       squaredDistance(p1->getWorldPosition(), m2->getWorldPosition());
      const float t2 = squaredDistance(p2->getWorldPosition(), m1->getWorldPosition()) +
                       squaredDistance(p2->getWorldPosition(), m2->getWorldPosition());
      Player* picker = t1 > t2 ? p1 : p2;
      Player* other = picker == p1 ? p2 : p1;
      const bool firstNearer = squaredDistance(picker->getWorldPosition(), m1->getWorldPosition()) <
                               squaredDistance(picker->getWorldPosition(), m2->getWorldPosition());
      placeOnMarker(picker, firstNearer ? m1 : m2);
      placeOnMarker(other, firstNearer ? m2 : m1);
   };

   if (pairs == 1)
      placeOnMarker(players[0], markers[0]);
   else if (pairs == 2)
      assignTwo(players[0], players[1], markers[0], markers[1]);
   else if (pairs == 3) {
      const float t[3] = {total(players[0], 3), total(players[1], 3), total(players[2], 3)};
      // The same rule for three: the largest total chooses first. Comparisons are strict, so a tie
      // for the largest falls to index 2.
      const int picker = (t[0] > t[1] && t[0] > t[2]) ? 0 : (t[1] > t[0] && t[1] > t[2]) ? 1 : 2;
      float d[3];
      for (int m = 0; m < 3; ++m)
         d[m] = squaredDistance(players[picker]->getWorldPosition(), markers[m]->getWorldPosition());
      const int taken = (d[0] < d[1] && d[0] < d[2]) ? 0 : (d[1] < d[0] && d[1] < d[2]) ? 1 : 2;
      placeOnMarker(players[picker], markers[taken]);
      Player* restPlayers[2];
      Marker* restMarkers[2];
      // Closes the gap left by the chosen player and keeps the order: if player 1 chose, players 0
      // and 2 remain for assignTwo.
      for (int i = 0, n = 0; i < 3; ++i)
         if (i != picker)
            restPlayers[n++] = players[i];
      for (int m = 0, n = 0; m < 3; ++m)
         if (m != taken)
            restMarkers[n++] = markers[m];
      assignTwo(restPlayers[0], restPlayers[1], restMarkers[0], restMarkers[1]);
   }
}
