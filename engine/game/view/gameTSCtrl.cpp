/*
 * Each tick turns the cursor position into a ray through the world, finds what it hits, and tells
 * script which cursor to show and which player or prop was entered or left. advanceTime decides
 * whether the pass may run; updateCursorTarget then sets the selected player, the selected prop
 * and the context object, which the mouse handlers read to report clicks. A script callback may
 * delete the view or the target, so code that goes on after one checks raise's result or a weak
 * pointer first. No ray can be cast until onRender has drawn the world once, because unprojecting
 * depends on it.
 */
#include "game/view/gameTSCtrl.h"

#include "audio/fmodEventManager.h"
#include "combat/combatRules.h"
#include "combat/cover/combatStatePropInstance.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "dgl/font/gSurface.h"
#include "game/camera/cameraFov.h"
#include "game/world/contextDatablock.h"
#include "game/world/contextSlots.h"
#include "game/core/gameConnection.h"
#include "game/player/player.h"
#include "game/screens/guiPresentationManager.h"
#include "game/view/gameView.h"
#include "game/view/gameViewSeams.h"
#include "game/shapeBase/shapeBase.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiTypes.h"
#include "physics/physicsWorld.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/inputCodes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

IMPLEMENT_CONOBJECT(GameTSCtrl);

namespace {

// A one-shot switch for the whole program, not for one view: the next hit that updateCursorTarget
// handles is printed, and printing disarms it.
bool gDumpArmed = false;
std::int32_t gDumpCount = 0;

bool isFinite(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool combatActive()
{
   return CombatRules::current().isCombatActive();
}

// An object may have no slot list at all, which counts the same as an empty one.
bool offersContexts(SceneObject* object)
{
   ContextSlots* slots = object->getContexts();
   return slots && slots->count() >= 1;
}

bool isPlayer(const SimObject* object)
{
   return dynamic_cast<const Player*>(object) != nullptr;
}

bool isDeadPlayer(SceneObject* object)
{
   const auto* player = dynamic_cast<const Player*>(object);
   return player && player->getHitPoints() < 1;
}

// Its attack animation still plays while it is out of combat: clicks wait for it.
bool isAttackingOutOfCombat(SceneObject* object)
{
   const auto* player = dynamic_cast<const Player*>(object);
   return player && player->getAnimState() == Player::CombatAttackState && !player->mInCombat;
}

bool isIgnoringMovement(SceneObject* object)
{
   const auto* player = dynamic_cast<const Player*>(object);
   return player && player->mIgnoreMovement;
}

// The caller owns the buffer, so the text stays valid while the callback runs. A null object gives
// "0"; 16 characters hold the ten digits of the largest 32-bit id.
const char* idText(SimObject* object, char (&buf)[16])
{
   std::snprintf(buf, sizeof buf, "%u", object ? unsigned(object->getId()) : 0u);
   return buf;
}

const char* floatText(float value, char (&buf)[32])
{
   // %g keeps six significant digits, so 1234.5678 reaches script as "1234.57".
   std::snprintf(buf, sizeof buf, "%g", double(value));
   return buf;
}

const char* intText(std::int32_t value, char (&buf)[16])
{
   std::snprintf(buf, sizeof buf, "%d", value);
   return buf;
}

// Ends a frame's pass once a callback deleted the view or the object under the cursor.
class PassGuard {
public:
   PassGuard(GameTSCtrl* view, SceneObject* target) : mView(view), mTarget(target), mHadTarget(target != nullptr) {}
   // With no target from the start, only the view has to survive; with one, both must.
   bool ok() const { return mView && (!mHadTarget || mTarget); }

private:
   SimObjectPtr<GameTSCtrl> mView;
   SimObjectPtr<SceneObject> mTarget;
   // A weak pointer reads null both for no target and for a deleted one; this flag tells the two
   // apart.
   bool mHadTarget;
};

// Used by every view whose mInput is not set. It holds no state of its own here and asks the
// canvas and connection each time.
GameViewInput gCanvasInput;

} // namespace

//------------------------------------------------------------------------------ input

Point2F GameViewInput::getCursorPos()
{
   return gCanvas ? gCanvas->getCursorPos() : Point2F(0.0f, 0.0f);
}

GuiControl* GameViewInput::getMouseControl()
{
   return gCanvas ? gCanvas->getMouseControl() : nullptr;
}

bool GameViewInput::isLeftButtonDown()
{
   return gCanvas && gCanvas->isMouseDownForClick();
}

bool GameViewInput::unproject(const GameTSCtrl& view, const Point3F& screen, Point3F* world)
{
   // Before the first rendered frame the view has no usable projection, so the cursor pass ends
   // there.
   return view.hasRendered() && view.unprojectPoint(screen, world);
}

// Writes to hit only on success. A body whose object is not a SceneObject counts as a miss, so a
// caller with a hit in hand can rely on its object being non-null.
bool GameViewInput::castRay(const Point3F& start, const Point3F& end, std::uint32_t mask, CursorHit& hit)
{
   Physics::PhysicsRayHit ray;
   if (!Physics::odeCastRay(ray, start, end, mask, nullptr))
      return false;
   auto* object = dynamic_cast<SceneObject*>(ray.object);
   if (!object)
      return false;
   hit.object = object;
   hit.category = ray.category;
   hit.point = ray.position;
   return true;
}

SceneObject* GameViewInput::getControlObject()
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   return connection ? dynamic_cast<SceneObject*>(connection->getControlObject()) : nullptr;
}

//------------------------------------------------------------------------------ set-up

GameTSCtrl::GameTSCtrl()
{
   mRightMousePassThru = true;
}

void GameTSCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("allowContextPopup", TypeBool, FieldOf(GameTSCtrl, mAllowContextPopup));
   endGroup("Misc");
}

GameViewInput& GameTSCtrl::input()
{
   return mInput ? *mInput : gCanvasInput;
}

std::int32_t GameTSCtrl::wholeGuiUnit(float value)
{
   // Converting a float outside the int range is undefined; without a window the GUI
   // conversion gives NaN.
   if (!std::isfinite(value))
      return 0;
   // Cuts toward zero: 3.9 becomes 3 and -3.9 becomes -3. The clamp works in double because a
   // float cannot hold INT32_MAX exactly; 1e12 ends as 2147483647.
   const double whole = std::trunc(double(value));
   return std::int32_t(std::clamp(whole, double(INT32_MIN), double(INT32_MAX)));
}

void GameTSCtrl::armIntersectionDump()
{
   gDumpArmed = true;
}

// Returns false when the callback deleted this view. The caller must then return without touching
// a member.
bool GameTSCtrl::raise(const char* callback, std::initializer_list<const char*> args)
{
   SimObjectPtr<GameTSCtrl> self(this);
   Con::callMethod(this, callback, args);
   return self;
}

//------------------------------------------------------------------------------ cursor kinds

void GameTSCtrl::setCursorKind(std::int32_t kind)
{
   requestCursor(kind);
}

// Returns raise's result, so false means the view is gone. The kind is stored before the callback,
// so script that asks during the call sees the new one.
bool GameTSCtrl::requestCursor(std::int32_t kind)
{
   // Relies on the kinds being numbered in a row from ContextCursor to DefaultCursor. With popups
   // disallowed every request turns into the default cursor, including attack and ground.
   if (!mAllowContextPopup || kind < ContextCursor || kind > DefaultCursor)
      kind = DefaultCursor;
   mCursorKind = kind;
   switch (kind) {
   case ContextCursor: {
      char id[16];
      return raise("setContextCursor", {idText(mContextObject, id)});
   }
   case GroundCursor:
      return raise("setGroundCursor");
   case AttackCursor:
      return raise("setAttackCursor");
   default:
      return raise("setDefaultCursor");
   }
}

void GameTSCtrl::updateTargetCursor()
{
   CombatRules& rules = CombatRules::current();
   // The attack cursor needs both active combat and a targeted enemy; what lies under the cursor
   // does not matter here.
   requestCursor(rules.isCombatActive() && rules.isEnemyBeingTargeted() ? AttackCursor : DefaultCursor);
}

//------------------------------------------------------------------------------ the frame

void GameTSCtrl::advanceTime(float)
{
   // Moved over before any early return, so a press counts for exactly one tick and is not kept
   // for later when this tick is cut short.
   mPressThisFrame = mPressPending;
   mPressPending = false;
   if (!isAwake())
      return;
   GuiControl* onTop = input().getMouseControl();
   // Another control under the mouse takes it away from the world. No control at all does not stop
   // the pass.
   if (onTop && onTop != this) {
      requestCursor(DefaultCursor);
      return;
   }
   SceneObject* player = GameViewSeams::getControlPlayer();
   if (!player)
      return;
   // This stop and the next leave the selected player, prop and context object as the last full
   // pass set them; only the cursor changes.
   if (isAttackingOutOfCombat(player)) {
      requestCursor(DefaultCursor);
      return;
   }
   if (Con::getBoolVariable("$ShowingCarlsFirstSpecialAttack") ||
       Con::getBoolVariable("$ShowingBramsFirstSpecialAttack") ||
       Con::getBoolVariable("$ShowingOrrinsFirstSpecialAttack") || getPresentationManager().isClickingDisabled() ||
       getPresentationManager().isDoingPresentation()) {
      requestCursor(DefaultCursor);
      return;
   }
   updateCursorTarget();
}

// Casts up to three rays and reports in castMask the mask of the one that produced the hit. The
// caller needs it to tell which category bits were asked for.
bool GameTSCtrl::castCursorRay(const Point3F& start, const Point3F& end, CursorHit& hit, std::uint32_t& castMask)
{
   GameViewInput& in = input();
   // In combat a single ray is enough: the looks behind walls and yielding objects apply only
   // outside it.
   if (combatActive()) {
      castMask = kCombatMask;
      return in.castRay(start, end, castMask, hit);
   }
   castMask = kWorldMask;
   if (!in.castRay(start, end, castMask, hit))
      return false;
   // A wall or floor that is not terrain never hides a game object behind it.
   if ((hit.category & kMaterialBits) && !(hit.category & kTerrainBit)) {
      CursorHit behind;
      // Goes into a separate hit, so when nothing lies behind the wall, the wall itself stays the
      // result.
      if (in.castRay(start, end, kContextMask, behind)) {
         hit = behind;
         castMask = kContextMask;
      }
   }
   // Tests the hit as it stands now, which may already be the object found behind a wall. A
   // yielding object gives way to a game object further along the ray, and keeps the hit if there
   // is none.
   if (hit.category & kYieldingContextBit) {
      CursorHit behind;
      if (in.castRay(start, end, kGameObjectBit, behind)) {
         hit = behind;
         castMask = kGameObjectBit;
      }
   }
   return true;
}

void GameTSCtrl::dumpIntersection(const CursorHit& hit, std::uint32_t category, const Point3F& start,
                                  const Point3F& end)
{
   const char* name = hit.object->getName();
   Con::printMessage(
       "Intersected object %i: 0x%08x (%s::%s)\n  mask: 0x%08x\n  ray: (%.4f, %.4f, %.4f) -> (%.4f, %.4f, %.4f)\n"
       "  pos: (%.4f, %.4f, %.4f)",
       gDumpCount++, unsigned(std::uintptr_t(hit.object) & 0xFFFFFFFFu), hit.object->getClassName(), name ? name : "",
       category, double(start.x), double(start.y), double(start.z), double(end.x), double(end.y), double(end.z),
       double(hit.point.x), double(hit.point.y), double(hit.point.z));
   // Disarms after one print, or every tick would write to the console.
   gDumpArmed = false;
}

void GameTSCtrl::updateCursorTarget()
{
   GameViewInput& in = input();
   const Point2F cursor = in.getCursorPos();
   Point3F start;
   Point3F end;
   // Depth 0 and depth 1 at the same screen point give the two ends of the ray.
   if (!in.unproject(*this, Point3F(cursor.x, cursor.y, 0.0f), &start) ||
       !in.unproject(*this, Point3F(cursor.x, cursor.y, 1.0f), &end))
      return;
   // A degenerate projection can give infinite or NaN points, and equal ends give a ray without
   // direction; neither may reach the physics cast.
   if (!isFinite(start) || !isFinite(end) || start == end)
      return;

   CursorHit hit;
   std::uint32_t castMask = 0;
   const bool found = castCursorRay(start, end, hit, castMask);
   // Made before the first callback, so it notices a deletion by any of them.
   PassGuard guard(this, found ? hit.object : nullptr);
   bool playerFound = false;
   bool propFound = false;
   bool candidateFound = false;

   if (!found) {
      updateTargetCursor();
   }
   else {
      // An object can carry several category bits, and only those the successful ray asked for
      // choose the branch. With category 0110 and mask 0010 the result is 0010, and the other bit
      // is ignored.
      const std::uint32_t category = hit.category & castMask;
      if (gDumpArmed)
         dumpIntersection(hit, category, start, end);
      SceneObject* target = hit.object;
      if (category & kCharacterBit) {
         if (isPlayer(target)) {
            // The player already selected stays found, so a resting cursor raises nothing.
            playerFound = true;
            if (target != mSelectedPlayer)
               setSelectedPlayer(target);
         }
         // setSelectedPlayer returns nothing, so the guard has to tell whether the view outlived
         // its callbacks.
         if (guard.ok())
            updateTargetCursor();
      }
      else if (category & kCombatPropBit) {
         // An object with the category bit but another class leaves propFound false, so the
         // selected prop is dropped further down.
         if (dynamic_cast<CombatStatePropInstance*>(target)) {
            propFound = true;
            if (target != mSelectedProp) {
               char id[16];
               if (SceneObject* old = mSelectedProp) {
                  // Cleared before the callback, so script run by it no longer finds the old prop
                  // selected.
                  mSelectedProp = nullptr;
                  if (!raise("onMouseLeftProp", {idText(old, id)}) || !guard.ok())
                     return;
               }
               if (!raise("onMouseOverProp", {idText(target, id)}) || !guard.ok())
                  return;
               // Stored only after the callback returned with view and prop both alive, so a
               // deleted prop is never selected.
               mSelectedProp = target;
            }
         }
         updateTargetCursor();
      }
      else if (category & kContextMask) {
         // The result can be ignored because the guard is tested right after the branches.
         contextBranch(target, hit.point, candidateFound, playerFound);
      }
      else if (category & kTerrainBit) {
         groundBranch(hit.point);
      }
      else {
         requestCursor(DefaultCursor);
      }
   }
   if (!guard.ok())
      return;

   // Also reached when the ray hit nothing, which is how moving off a player raises the leave
   // callback. contextBranch sets playerFound as well, so a player hit as a context object stays
   // selected.
   if (!playerFound) {
      setSelectedPlayer(nullptr);
      if (!guard.ok())
         return;
   }
   // Player and prop are not kept selected together: a found player ends the prop's selection.
   if (playerFound || !propFound) {
      if (!leaveSelectedProp() || !guard.ok())
         return;
   }
   // Without this a click on empty ground would still open the popup of the last object.
   if (!candidateFound)
      mContextObject = nullptr;
}

// False means the view was deleted by the callback. With nothing selected it raises nothing and
// returns true.
bool GameTSCtrl::leaveSelectedProp()
{
   SceneObject* old = mSelectedProp;
   if (!old)
      return true;
   mSelectedProp = nullptr;
   char id[16];
   return raise("onMouseLeftProp", {idText(old, id)});
}

bool GameTSCtrl::contextBranch(SceneObject* object, const Point3F& point, bool& candidateFound, bool& playerFound)
{
   SceneObject* control = input().getControlObject();
   if (!control)
      return requestCursor(DefaultCursor);
   // Compares squares to save the root. The distance runs from the control object to the point
   // hit, not to the object's centre, so a near edge of a large object is in reach. Exactly at the
   // limit is too far.
   if ((point - control->getWorldPosition()).lenSquared() >= kContextReachSquared)
      return requestCursor(DefaultCursor);
   candidateFound = true;
   if (isPlayer(object))
      playerFound = true;

   if (object != mContextObject) {
      if (!offersContexts(object) || object->isHidden() || isDeadPlayer(object))
         return requestCursor(DefaultCursor);
      mContextObject = object;
   }
   else if (!offersContexts(object)) {
      return requestCursor(DefaultCursor);
   }
   // The right side reads members, so it may run only if the cursor callback left the view alive;
   // the && sees to that.
   return requestCursor(ContextCursor) && armCellTransitionIfLeading();
}

bool GameTSCtrl::armCellTransitionIfLeading()
{
   // Read again rather than passed in, because the cursor callback may have deleted the object.
   SceneObject* object = mContextObject;
   if (!object)
      return true;
   ContextSlots* slots = object->getContexts();
   // Only the first slot decides; a cell transition further down the list does not arm anything.
   ContextDatablock* first = slots ? slots->get(0) : nullptr;
   if (first && first->leadsToAnotherCell())
      getPresentationManager().armCellTransition();
   return true;
}

bool GameTSCtrl::groundBranch(const Point3F& point)
{
   if (!requestCursor(GroundCursor))
      return false;
   // The second test catches a press that was already released before this tick. With the button
   // up and no such press, the suspension ends, so it lasts at most until release.
   if (!input().isLeftButtonDown() && !mPressThisFrame) {
      mMoveToClickSuspended = false;
      return true;
   }
   if (mMoveToClickSuspended)
      return true;
   char text[64];
   std::snprintf(text, sizeof text, "%.2f %.2f %.2f", double(point.x), double(point.y), double(point.z));
   // Raised on every tick while the button is held, so the destination follows the cursor.
   // Coordinates are rounded to two decimals, 1.236 to "1.24".
   return raise("clientClickedMoveTo", {text});
}

void GameTSCtrl::setSelectedPlayer(SceneObject* player)
{
   SimObjectPtr<GameTSCtrl> self(this);
   // The leave callback for the old player may delete the new one; this weak pointer shows it
   // before the raw pointer is used.
   SimObjectPtr<SceneObject> given(player);
   char id[16];
   // Passing the player already selected skips the leave callback, and null raises only that one.
   if (SceneObject* old = mSelectedPlayer; old && old != player) {
      mSelectedPlayer = nullptr;
      if (!raise("onMouseLeftPlayer", {idText(old, id)}))
         return;
   }
   if (player) {
      if (!given || !raise("onMouseOverPlayer", {idText(player, id)}) || !given)
         return;
      // Set last, so a player deleted by its own callback is not selected.
      mSelectedPlayer = player;
   }
}

//------------------------------------------------------------------------------ clicks

bool GameTSCtrl::openContextPopup(std::int32_t x, std::int32_t y)
{
   SceneObject* object = mContextObject;
   const Point3F position = object->getWorldPosition();
   const Box3F& box = object->getWorldBox();
   char px[32], py[32], height[32], mx[16], my[16], id[16];
   // Remembers whose popup is open; onMouseMove compares it with the current context object to
   // know when to close it.
   mPopupContextObject = object;
   if (!raise("enableContext", {floatText(position.x, px), floatText(position.y, py),
                                floatText(box.maxExtents.z - box.minExtents.z, height), intText(x, mx), intText(y, my),
                                idText(object, id)}))
      return false;
   gFMODEventManager.playEvent(kClickEvent);
   return true;
}

void GameTSCtrl::reportPlayerClick(std::int32_t x, std::int32_t y)
{
   if (SceneObject* player = mSelectedPlayer) {
      char id[16], mx[16], my[16];
      raise("onPlayerClicked", {idText(player, id), intText(x, mx), intText(y, my)});
   }
}

void GameTSCtrl::onMouseUp(const GuiEvent& event)
{
   const std::int32_t x = wholeGuiUnit(event.mousePoint.x);
   const std::int32_t y = wholeGuiUnit(event.mousePoint.y);
   SimObjectPtr<GameTSCtrl> self(this);
   // Opening the popup does not use up the click: the selected player and prop are still told
   // about it, as long as the view survives.
   if (mContextObject && mAllowContextPopup && !openContextPopup(x, y))
      return;
   reportPlayerClick(x, y);
   // reportPlayerClick drops raise's result, so the view is checked here before its members are
   // read.
   if (!self)
      return;
   if (SceneObject* prop = mSelectedProp) {
      char id[16], mx[16], my[16];
      raise("onPropClicked", {idText(prop, id), intText(x, mx), intText(y, my)});
   }
}

void GameTSCtrl::altContextClick()
{
   SceneObject* player = GameViewSeams::getControlPlayer();
   // A player who ignores movement gets no popup this way, but the prop below is still reported.
   // This click has no mouse position, so zeros are sent.
   if (mContextObject && mAllowContextPopup && !(player && isIgnoringMovement(player)) &&
       !openContextPopup(0, 0))
      return;
   if (SceneObject* prop = mSelectedProp) {
      char id[16];
      raise("onPropClicked", {idText(prop, id), "0", "0"});
   }
}

void GameTSCtrl::onMouseMove(const GuiEvent&)
{
   GuiControl* under = input().getMouseControl();
   // A control that does not let the right mouse through keeps the popup as it is; with no control
   // under the mouse the check goes on.
   if (under && !under->isRightMousePassThru())
      return;
   if (mPopupContextObject && mPopupContextObject != mContextObject) {
      // Cleared before the callback, so the popup is closed once and not on every further move.
      mPopupContextObject = nullptr;
      raise("disableContext");
   }
}

void GameTSCtrl::onRightMouseDown(const GuiEvent&)
{
   SimObjectPtr<GameTSCtrl> self(this);
   // The grab needs the view's own flag, a profile that can take key focus and the user's
   // preference, and is skipped without a root canvas.
   if (mRightMousePassThru && mProfile && mProfile->mCanKeyFocus &&
       Con::getBoolVariable("$pref::enableRightMousePassThrough"))
      if (GuiCanvas* root = getRoot())
         root->beginRightMouseGrab(this);
   // The right click goes to the object's own script, not to the view's, and only out of combat.
   // The weak pointer is tested first because starting the grab may have run other code.
   if (self && mContextObject && !combatActive())
      Con::callMethod(mContextObject, "onRightClicked");
}

bool GameTSCtrl::onInputEvent(const InputEvent& event)
{
   using namespace InputEventCodes;
   const bool rightRelease = event.deviceType == MouseDeviceType && event.objType == ObjTypeButton &&
                             event.objInst == KEY_BUTTON0 + 1 && event.action == ActionBreak;
   // The matching end of the grab from onRightMouseDown. It does not repeat the profile test, so a
   // profile changed in between cannot leave the grab open. The function returns false even when
   // it ends one.
   if (mRightMousePassThru && rightRelease && Con::getBoolVariable("$pref::enableRightMousePassThrough"))
      if (GuiCanvas* root = getRoot())
         root->endRightMouseGrab(this);
   return false;
}

//------------------------------------------------------------------------------ rendering

void GameTSCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   const GameConnection* connection = GameConnection::getConnectionToServer();
   // At 1 a flash or blackout covers the whole view, so drawing the world would be wasted.
   if (!connection || connection->getWhiteOut() >= 1.0f || connection->getDamageFlash() >= 1.0f ||
       connection->getBlackOut() >= 1.0f)
      return;
   Parent::onRender(offset, updateRect);
   // Set only after a real draw, and never reset here; it is what lets GameViewInput::unproject
   // answer.
   mHasRendered = true;
   if (!getApplyFilterToChildren())
      renderChildControls(offset, updateRect);
}

bool GameTSCtrl::processCameraQuery(CameraQuery& query)
{
   // The field of view is brought up to date first, so the query is filled after the change and
   // not a frame behind.
   GameUpdateCameraFov();
   return GameFillCameraQuery(&query);
}

void GameTSCtrl::renderWorld(const RectF& updateRect)
{
   GameRenderWorld();
   // Set again after the world, so that the GUI drawn next is cut to the update rectangle.
   GSurface::setClipRect(updateRect, true);
}
