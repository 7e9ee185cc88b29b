// The canvas's input routing: keys to the key-focus control and the accelerators, mouse events
// to the captured control or the control under the cursor, and the logical focus.
#include "console/console.h"
#include "gui/core/guiCanvas.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformInput.h"
#include "platformSDL/video.h"

#include <algorithm>
#include <cmath>

// Turns input events into calls on GUI controls; processInputEvent returns whether the event was
// used up. The key-focus control gets a first look at the raw event, then handling splits into
// keyboard, mouse and navigation. The mouse paths keep the cursor in window pixels in
// mCursorPoint, write the matching GUI-space point into mLastEvent and pass it to a root* router,
// which picks the captured control or hit-tests afresh. The button flags those routers set decide
// whether later motion counts as a drag or a plain move. Key focus, mouse capture, the
// right-button grab and logical focus are separate pieces of state.
bool isZelnaCrapHackEnabled();

namespace {

constexpr std::uint16_t kMouseDevice = 1;
constexpr std::uint16_t kKeyboardDevice = 2;
constexpr std::uint16_t kNavigationDevice = 5;
constexpr std::uint16_t kButtonObject = 2;
constexpr std::uint16_t kWheelObject = 525;
constexpr std::uint8_t kPress = 1;
constexpr std::uint8_t kRelease = 2;
constexpr std::uint8_t kRepeat = 4;
constexpr std::uint16_t kLeftButton = 256;
constexpr std::uint16_t kRightButton = 257;
constexpr std::uint16_t kMiddleButton = 258;
constexpr std::uint8_t kTabKey = 2;
constexpr std::uint32_t kDoubleClickMs = 500;
constexpr std::uint32_t kOtherButtonClickMs = 50;
constexpr std::uint16_t kAxisX = 523;
constexpr std::uint16_t kAxisY = 524;

// Either bit of a modifier pair sets both, as accelerators are matched.
std::uint32_t normalisedModifier(std::uint16_t modifier)
{
   // Example: 0x01 gives 0x03, and 0x05 gives 0x0F. Bits outside the three pairs are dropped, so
   // they cannot stop an accelerator from matching.
   std::uint32_t out = 0;
   for (const std::uint32_t pair : {0x03u, 0x0Cu, 0x30u})
      if (modifier & pair)
         out |= pair;
   return out;
}

} // namespace

// Updates the hovered control and sends leave to the old one before enter to the new one. With the
// cursor disabled the hit stays null, so a control that was hovered still gets its leave.
void GuiCanvas::findMouseControl(const GuiEvent& event)
{
   GuiControl* hit = nullptr;
   if (mCursorEnabled && !mObjects.empty())
      hit = findControlAtPoint(event.mousePoint, -1);
   if (hit) {
      // The control may supply its own cursor or hide it; a null cursor falls back to the default.
      // If nothing would be drawn, for instance at alpha 0, and filtering is on, the hit is
      // dropped and the control gets no uncaptured mouse events.
      GuiCursor* cursor = nullptr;
      bool visible = true;
      hit->getCursor(cursor, visible, event);
      if (!cursor)
         cursor = mDefaultCursor;
      const bool shows = visible && mCursorShown && cursor && cursor->getColor().alpha != 0;
      if (!shows && mFilterHiddenCursorEvents)
         hit = nullptr;
   }
   if (hit != mMouseControl.get()) {
      if (mMouseControl)
         mMouseControl->onMouseLeave(event);
      mMouseControl = hit;
      if (hit)
         hit->onMouseEnter(event);
   }
}

void GuiCanvas::refreshMouseControl()
{
   // Works on a copy, so mLastEvent stays as the last real event left it. The point is recomputed
   // from mCursorPoint because mLastEvent may have been reset by navigation input.
   GuiEvent event = mLastEvent;
   screenToGlobalPoint(event.mousePoint, mCursorPoint);
   findMouseControl(event);
}

// Keeps the running click count, called for presses only and before the press is routed, so that
// handlers see the new count. Left presses at 1000, 1400 and 2000 ms, the first after a right
// press, count 1, 2 and 1: the gap of 400 is within 500, the gap of 600 is not.
void GuiCanvas::countClick(bool left, bool middle)
{
   const std::uint32_t now = Platform::getGameTimeMs();
   // Unsigned subtraction keeps the gap right when the millisecond clock wraps.
   const std::uint32_t since = now - mLastMouseDownTime;
   if (left) {
      if (mLeftMouseLast)
         mLastClickCount = since <= kDoubleClickMs ? std::uint8_t(mLastClickCount + 1) : 1;
      else {
         mLeftMouseLast = true;
         mLastClickCount = 1;
      }
   } else if (middle) {
      // The last press of any button counts; the middle button sets no last-button flag.
      mLastClickCount = since <= kOtherButtonClickMs ? std::uint8_t(mLastClickCount + 1) : 1;
   } else if (mLeftMouseLast) {
      // A right press straight after a left one starts a new count, however short the gap.
      mLeftMouseLast = false;
      mLastClickCount = 1;
   } else {
      mLastClickCount = since <= kOtherButtonClickMs ? std::uint8_t(mLastClickCount + 1) : 1;
   }
   mLastMouseDownTime = now;
   mLastEvent.mouseClickCount = mLastClickCount;
}

bool GuiCanvas::processInputEvent(const InputEvent& event)
{
   // The focus control sees events of all devices here, before any cursor check. Returning true
   // ends processing, including the right-button release check below.
   if (GuiControl* focus = mFirstResponder; focus && focus->onInputEvent(event))
      return true;
   // Whoever holds the right-button grab, its release ends it before the release is routed.
   if (mRightGrabControl && event.deviceType == kMouseDevice && event.objType == kButtonObject &&
       event.objInst == kRightButton && event.action == kRelease)
      endRightMouseGrab();
   // The grab has to end before this point: it keeps the cursor disabled, and processMouse refuses
   // events in that state, so the release would not reach a control.
   switch (event.deviceType) {
   case kKeyboardDevice:
      return processKeyboard(event);
   case kMouseDevice:
      return processMouse(event);
   case kNavigationDevice:
      return processNavigation(event);
   default:
      return false;
   }
}

bool GuiCanvas::processKeyboard(const InputEvent& event)
{
   mLastEvent.ascii = event.ascii;
   mLastEvent.modifier = event.modifier;
   // Controls get only the low byte of the key code, while accelerators are compared with the full
   // objInst.
   mLastEvent.keyCode = std::uint8_t(event.objInst & 0xFF);
   const std::uint32_t modifier = normalisedModifier(event.modifier);
   // The first match in registration order wins. The result points into mAccelerators, so do not
   // use it after calling a handler that might change the list.
   auto findAccelerator = [&]() -> const AcceleratorKey* {
      for (const AcceleratorKey& key : mAccelerators)
         if (key.keyCode == event.objInst && key.modifier == modifier)
            return &key;
      return nullptr;
   };
   GuiControl* focus = mFirstResponder;
   if (event.action == kPress) {
      // On a press the focus control comes first, then tabbing, then accelerators, so a text field
      // can consume a key that is also an accelerator. The release path below does not ask for
      // visibility, so a control hidden while the key was down still gets the key up.
      if (focus && focus->isVisibleInTree() && focus->onKeyDown(mLastEvent))
         return true;
      if (mCursorEnabled && mLastEvent.keyCode == kTabKey && !mObjects.empty()) {
         // Either bit of 0x03 tabs backwards, whatever else is held; forwards needs no modifier at
         // all. With 0x04 alone neither runs and the key goes on to the accelerators, as it does
         // when tabbing finds no other control.
         if (event.modifier & 0x03) {
            if (tabPrev())
               return true;
         } else if (event.modifier == 0) {
            if (tabNext())
               return true;
         }
      }
      if (const AcceleratorKey* key = findAccelerator()) {
         key->control->onAcceleratorKeyPress(key->index);
         return true;
      }
      return false;
   }
   if (event.action == kRelease) {
      if (focus && focus->onKeyUp(mLastEvent))
         return true;
      if (const AcceleratorKey* key = findAccelerator()) {
         key->control->onAcceleratorKeyRelease(key->index);
         return true;
      }
      return false;
   }
   if (event.action == kRepeat) {
      // Repeats reverse the order of a press: a matching accelerator fires again as a press, and
      // the focus control gets the repeat only if there is none.
      if (const AcceleratorKey* key = findAccelerator()) {
         key->control->onAcceleratorKeyPress(key->index);
         return true;
      }
      if (focus)
         focus->onKeyRepeat(mLastEvent);
      // Key repeats never reach the action maps.
      return true;
   }
   return false;
}

bool GuiCanvas::processMouse(const InputEvent& event)
{
   // Returning false leaves the event to the caller, which is how motion gets past the GUI during
   // a right-button grab.
   if (!mCursorEnabled)
      return false;
   mLastEvent.modifier = event.modifier;
   screenToGlobalPoint(mLastEvent.mousePoint, mCursorPoint);
   if (event.objType == kButtonObject) {
      // Any action other than a press is handled as a release.
      const bool press = event.action == kPress;
      switch (event.objInst) {
      case kLeftButton:
         if (press) {
            countClick(true, false);
            rootMouseDown(mLastEvent);
         } else {
            rootMouseUp(mLastEvent);
         }
         return true;
      case kRightButton:
         if (press) {
            countClick(false, false);
            rootRightMouseDown(mLastEvent);
         } else {
            rootRightMouseUp(mLastEvent);
         }
         return true;
      case kMiddleButton:
         if (press) {
            countClick(false, true);
            rootMiddleMouseDown(mLastEvent);
         } else {
            rootMiddleMouseUp(mLastEvent);
         }
         return true;
      default:
         return false;
      }
   }
   if (event.objType == kAxisX || event.objType == kAxisY) {
      const auto [w, h] = guiWindowSize();
      float& coordinate = event.objType == kAxisX ? mCursorPoint.x : mCursorPoint.y;
      // The inner max keeps the limit at 0 for a window size of 0, since std::clamp needs its
      // upper bound not to be below its lower one.
      const float limit = float(std::max((event.objType == kAxisX ? w : h) - 1, 0));
      const float old = coordinate;
      // Axis events are relative. In a window 1280 wide, x 1275 plus 10 at one pixel per mickey
      // gives 1285, clamped to 1279. Pushing on at the edge changes nothing, so no move is routed,
      // yet the event still counts as used.
      coordinate = std::clamp(coordinate + event.fValue * mPixelsPerMickey, 0.0f, limit);
      if (std::fabs(coordinate - old) >= 1.1920929e-7f) {
         screenToGlobalPoint(mLastEvent.mousePoint, mCursorPoint);
         // With several buttons down only one drag is sent: left wins over right, and right over
         // middle.
         if (mLeftMouseDown)
            rootMouseDragged(mLastEvent);
         else if (mRightMouseDown)
            rootRightMouseDragged(mLastEvent);
         else if (mMiddleMouseDown)
            rootMiddleMouseDragged(mLastEvent);
         else
            rootMouseMove(mLastEvent);
      }
      return true;
   }
   if (event.objType == kWheelObject) {
      // A wheel value of exactly 0 counts as up.
      if (event.fValue >= 0.0f)
         rootMouseWheelUp(mLastEvent);
      else
         rootMouseWheelDown(mLastEvent);
      // The action maps see the wheel too.
      return false;
   }
   return false;
}

bool GuiCanvas::processNavigation(const InputEvent& event)
{
   if (!mLogicalInterface || !mFocusControl || !mFocusControl->isVisibleInTree())
      return false;
   // Starts from an empty event so that no key, click or mouse data from earlier input reaches the
   // control.
   mLastEvent = GuiEvent();
   mLastEvent.modifier = event.modifier;
   mLastEvent.navigationCode = event.objInst;
   return mFocusControl->onNavigationInput(mLastEvent);
}

// Takes an absolute window position, unlike the axis events in processMouse, and routes a move or
// drag even if the point has not changed.
void GuiCanvas::processMouseMoveEvent(const MouseMoveEvent& event)
{
   if (!mCursorEnabled)
      return;
   const auto [w, h] = guiWindowSize();
   Point2F point(float(event.xPos), float(event.yPos));
   // With this preference set, the cursor point may lie outside the window, even at negative
   // coordinates.
   if (!Con::getBoolVariable("$pref::Gui::noClampCursorToWindow")) {
      point.x = std::clamp(point.x, 0.0f, float(std::max(w - 1, 0)));
      point.y = std::clamp(point.y, 0.0f, float(std::max(h - 1, 0)));
   }
   mCursorPoint = point;
   mLastEvent.modifier = event.modifier;
   screenToGlobalPoint(mLastEvent.mousePoint, mCursorPoint);
   if (mLeftMouseDown)
      rootMouseDragged(mLastEvent);
   else if (mRightMouseDown)
      rootRightMouseDragged(mLastEvent);
   else if (mMiddleMouseDown)
      rootMiddleMouseDragged(mLastEvent);
   else
      rootMouseMove(mLastEvent);
}

//------------------------------------------------------------------------------ capture

void GuiCanvas::lockMouse(GuiControl* control)
{
   // The first capture holds: a later lockMouse is ignored until the holder unlocks.
   if (mMouseCapturedControl)
      return;
   mMouseCapturedControl = control;
   // The hovered control gets its leave now but stays in mMouseControl, which checkLockMouseMove
   // goes on using as the last control under the cursor.
   if (mMouseControl && mMouseControl.get() != control) {
      GuiEvent event = mLastEvent;
      screenToGlobalPoint(event.mousePoint, mCursorPoint);
      mMouseControl->onMouseLeave(event);
   }
}

void GuiCanvas::unlockMouse(GuiControl* control)
{
   // Only the holder can release the capture; a call from any other control does nothing.
   if (!control || mMouseCapturedControl.get() != control)
      return;
   GuiEvent event = mLastEvent;
   screenToGlobalPoint(event.mousePoint, mCursorPoint);
   GuiControl* hit = findControlAtPoint(event.mousePoint, -1);
   if (hit != control) {
      // During a capture checkLockMouseMove may already have stored this control without sending
      // it an enter. The enter below is therefore sent even when mMouseControl does not change.
      if (hit != mMouseControl.get())
         mMouseControl = hit;
      mMouseControlClicked = false;
      if (mMouseControl)
         mMouseControl->onMouseEnter(event);
   }
   // Cleared last, so a lockMouse call made from the enter handler above still finds a capture and
   // is ignored.
   mMouseCapturedControl = nullptr;
}

// Tells the captured control when the cursor crosses its edge; other controls hear nothing. Call
// it only while a capture is held, as the callers here do. With C captured, moving from C to B
// sends C a leave, B to A sends nothing, and A back to C sends C an enter.
void GuiCanvas::checkLockMouseMove(const GuiEvent& event)
{
   GuiControl* hit = findControlAtPoint(event.mousePoint, -1);
   if (hit == mMouseControl.get())
      return;
   if (mMouseControl.get() == mMouseCapturedControl.get())
      mMouseCapturedControl->onMouseLeave(event);
   else if (hit == mMouseCapturedControl.get())
      mMouseCapturedControl->onMouseEnter(event);
   mMouseControl = hit;
}

//------------------------------------------------------------------------------ routers

#define ROUTE(handler)                                 \
   do {                                                \
      if (mMouseCapturedControl) {                     \
         mMouseCapturedControl->handler(event);        \
      } else {                                         \
         findMouseControl(event);                      \
         if (mMouseControl)                            \
            mMouseControl->handler(event);             \
      }                                                \
   } while (0)

bool GuiCanvas::isMouseDownForClick() const
{
   // A press at 5000 ms released at 5010 still reads as down at 5099 but not at 5100. mLeftPressed
   // is needed because mLeftPressMs starts at 0, which would look like a press during the first
   // 100 ms of the clock.
   return mLeftMouseDown || (mLeftPressed && Platform::getRealTimeMs() - mLeftPressMs < kClickHoldMs);
}

void GuiCanvas::rootMouseDown(const GuiEvent& event)
{
   // The button state is set before routing, so a handler that asks the canvas already sees the
   // button as down.
   mLeftMouseDown = true;
   mLeftPressed = true;
   mLeftPressMs = Platform::getRealTimeMs();
   if (mMouseCapturedControl) {
      mMouseCapturedControl->onMouseDown(event);
      return;
   }
   findMouseControl(event);
   if (mMouseControl) {
      mMouseControl->onMouseDown(event);
      // Set only on the uncaptured path; unlockMouse clears it when the cursor has ended up off
      // the releasing control.
      mMouseControlClicked = true;
   }
}

void GuiCanvas::rootMouseUp(const GuiEvent& event)
{
   mLeftMouseDown = false;
   // Without a capture the release goes to whatever is under the cursor now, not to the control
   // that was pressed. A control that must see its own release has to call lockMouse on the press.
   ROUTE(onMouseUp);
   if (isZelnaCrapHackEnabled())
      Con::callFunction("applyCrapColor");
}

void GuiCanvas::rootMouseMove(const GuiEvent& event)
{
   if (mMouseCapturedControl) {
      checkLockMouseMove(event);
      mMouseCapturedControl->onMouseMove(event);
      return;
   }
   ROUTE(onMouseMove);
}

void GuiCanvas::rootMouseDragged(const GuiEvent& event)
{
   // The crossing check runs first so that the captured control gets its enter or leave before the
   // drag. ROUTE then tests the capture again, in case a handler has released it.
   if (mMouseCapturedControl)
      checkLockMouseMove(event);
   ROUTE(onMouseDragged);
}

void GuiCanvas::rootRightMouseDown(const GuiEvent& event)
{
   mRightMouseDown = true;
   ROUTE(onRightMouseDown);
}

void GuiCanvas::rootRightMouseUp(const GuiEvent& event)
{
   mRightMouseDown = false;
   ROUTE(onRightMouseUp);
}

void GuiCanvas::rootRightMouseDragged(const GuiEvent& event)
{
   if (mMouseCapturedControl)
      checkLockMouseMove(event);
   ROUTE(onRightMouseDragged);
}

void GuiCanvas::rootMiddleMouseDown(const GuiEvent& event)
{
   mMiddleMouseDown = true;
   ROUTE(onMiddleMouseDown);
}

void GuiCanvas::rootMiddleMouseUp(const GuiEvent& event)
{
   mMiddleMouseDown = false;
   ROUTE(onMiddleMouseUp);
}

void GuiCanvas::rootMiddleMouseDragged(const GuiEvent& event)
{
   if (mMouseCapturedControl)
      checkLockMouseMove(event);
   ROUTE(onMiddleMouseDragged);
}

void GuiCanvas::rootMouseWheelUp(const GuiEvent& event)
{
   ROUTE(onMouseWheelUp);
}

void GuiCanvas::rootMouseWheelDown(const GuiEvent& event)
{
   ROUTE(onMouseWheelDown);
}

#undef ROUTE

//------------------------------------------------------------------------------ keys and focus

bool GuiCanvas::tabNext()
{
   GuiControl* top = topMostChild();
   if (!top)
      return false;
   // The search stays inside the topmost child, so Tab cannot move focus to layers beneath it.
   // Past the last control it wraps to the first; if that is the current one, false lets the key
   // go on.
   GuiControl* next = top->findNextTabable(mFirstResponder, true);
   if (!next)
      next = top->findFirstTabable();
   if (!next || next == mFirstResponder)
      return false;
   next->takeFirstResponder();
   return true;
}

bool GuiCanvas::tabPrev()
{
   GuiControl* top = topMostChild();
   if (!top)
      return false;
   GuiControl* old = mFirstResponder;
   // Mirrors tabNext: searches backwards from the current control and wraps to the last one.
   GuiControl* prev = top->findPrevTabable(old, true);
   if (!prev)
      prev = top->findLastTabable(true);
   if (!prev || prev == old)
      return false;
   prev->takeFirstResponder();
   if (old)
      old->onLoseFirstResponder();
   return true;
}

void GuiCanvas::addAcceleratorKey(GuiControl* control, std::uint32_t index, std::uint32_t keyCode, std::uint32_t modifier)
{
   // A null control or key code 0 is ignored.
   if (!control || keyCode == 0)
      return;
   // The modifier must already have both bits of each pair set: one stored as 0x01 never matches,
   // because processKeyboard compares with 0x03. The control is a raw pointer, so an entry must
   // not outlive it.
   mAccelerators.push_back({control, index, keyCode, modifier});
}

void GuiCanvas::setChildFirstResponder(GuiControl* child)
{
   // Remembered before the parent call replaces it. Setting the same control again ends no grab
   // and sends no notice.
   GuiControl* old = mFirstResponder;
   Parent::setChildFirstResponder(child);
   if (old && old != mFirstResponder) {
      endRightMouseGrab(old);
      old->onLoseFirstResponder();
   }
}

void GuiCanvas::beginRightMouseGrab(GuiControl* control)
{
   if (!control)
      return;
   // Focus must move before the grab is set up: if it leaves a previous grab holder,
   // setChildFirstResponder ends that grab, which would undo the mouse grab and cursor state set
   // below.
   control->takeFirstResponder();
   mRightGrabControl = control;
   Platform::setMouseGrab(true);
   setCursorEnabled(false);
}

void GuiCanvas::endRightMouseGrab(const GuiControl* control)
{
   // Without a holder the platform grab and the cursor are left alone, so extra calls are
   // harmless.
   if (!mRightGrabControl || (control && mRightGrabControl.get() != control))
      return;
   // Cleared first, so that a nested call made while the cursor is being restored returns early.
   mRightGrabControl = nullptr;
   Platform::setMouseGrab(false);
   setCursorEnabled(true);
}

void GuiCanvas::changeFocus(GuiControl* control, bool notify)
{
   // The old control is told even when the same control is about to get the focus again.
   if (mFocusControl)
      mFocusControl->onLostFocus();
   mFocusControl = nullptr;
   // A null control, or one outside this canvas, leaves the focus empty.
   if (control && control->isChildOf(this)) {
      GuiControl* top = control;
      // Climbs to the canvas's direct child holding the control, the content or a dialog, which
      // records the focus for its layer. The isChildOf check ensures that the climb ends there.
      while (top->getParentControl() && top->getParentControl() != this)
         top = top->getParentControl();
      top->setFocusControl(control);
      // Read back rather than assumed, so the canvas follows whatever the layer actually accepted,
      // including null.
      mFocusControl = top->getFocusControl();
      if (mFocusControl)
         mFocusControl->onGotFocus(notify);
   }
   if (!mFocusControl)
      Con::printMessage("Canvas Focus is now Null");
}

void GuiCanvas::setDefaultFocus(GuiControl* control, bool includeHidden)
{
   // A null control leaves the current focus as it is, whereas a control with nothing focusable
   // inside passes null to changeFocus and clears it.
   if (!control)
      return;
   // A designated default child is preferred; any focusable child is the fallback.
   GuiControl* target = control->findDefaultFocusChild(includeHidden);
   if (!target)
      target = control->findFocusableChild(includeHidden);
   changeFocus(target, true);
}
