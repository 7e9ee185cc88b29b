// Key focus (first responder), tab order, accelerators and logical focus of a control.
#include "console/console.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControl.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platform.h"
#include "sim/actionMap.h"

// Moves key focus and logical focus through the control tree. Key focus is stored as the focused
// control itself in mFirstResponder of its ancestors, while logical focus is the mHasFocus flag,
// set and cleared by onGotFocus and onLostFocus. The tab walks are recursive and share file-level
// slots, which the outermost call resets through firstCall. Navigation events go from
// onNavigationInput to a neighbour's focusFromNavigation, which takes focus or feeds the event
// back into its own onNavigationInput.
std::uint32_t GuiControl::lastNavigationTime = 0;

namespace {

// Shared slots of one synchronous tab-order walk.
GuiControl* gTabLast = nullptr;
GuiControl* gTabPrevious = nullptr;
bool gTabPassed = false;
// Counts nested onNavigationInput calls across all controls, since one event can hop through many
// neighbours.
std::uint16_t gNavigationNesting = 0;
constexpr std::uint16_t kNavigationNestingLimit = 128;

bool profileFlag(const GuiControlProfile* profile, bool GuiControlProfile::*flag)
{
   // A control without a profile counts as having the flag off.
   return profile && profile->*flag;
}

GuiControl* childAt(const SimSet& set, std::size_t i)
{
   // The cast is unchecked, so it relies on the set holding nothing but controls.
   return static_cast<GuiControl*>(*(set.begin() + std::ptrdiff_t(i)));
}

} // namespace

//------------------------------------------------------------------------------ key focus

bool GuiControl::isFirstResponder() const
{
   GuiCanvas* root = getRoot();
   return root && root->getFirstResponder() == this;
}

void GuiControl::setChildFirstResponder(GuiControl* child)
{
   if (!child)
      return;
   // The same child is handed up unchanged, so each ancestor stores the focused control itself,
   // not the branch leading to it. A profile without mCanKeyFocus leaves the stored values alone.
   if (profileFlag(child->mProfile, &GuiControlProfile::mCanKeyFocus))
      mFirstResponder = child;
   if (GuiControl* parent = getParentControl())
      parent->setChildFirstResponder(child);
}

void GuiControl::takeFirstResponder()
{
   if (!mAwake || !mVisible)
      return;
   GuiControl* parent = getParentControl();
   // The chain starts at the parent, so a control without one cannot take key focus here.
   if (profileFlag(mProfile, &GuiControlProfile::mCanKeyFocus) && parent) {
      parent->setChildFirstResponder(this);
      setUpdate();
   }
}

void GuiControl::setFirstResponderState(bool on)
{
   if (on)
      takeFirstResponder();
   else
      clearFirstResponder();
}

//------------------------------------------------------------------------------ right-button pass-through

void GuiControl::onRightMouseDown(const GuiEvent&)
{
   // Held with the right button, the mouse turns the camera through the action maps.
   if (mRightMousePassThru && profileFlag(mProfile, &GuiControlProfile::mCanKeyFocus))
      if (GuiCanvas* root = getRoot())
         root->beginRightMouseGrab(this);
}

bool GuiControl::onInputEvent(const InputEvent& event)
{
   using namespace InputEventCodes;
   const bool rightRelease = event.deviceType == MouseDeviceType && event.objType == ObjTypeButton &&
                             event.objInst == KEY_BUTTON0 + 1 && event.action == ActionBreak;
   // isFirstResponder is true only when a root exists, which is why getRoot needs no null test
   // here.
   if (mRightMousePassThru && rightRelease && isFirstResponder())
      getRoot()->endRightMouseGrab(this);
   return false;
}

//------------------------------------------------------------------------------ tab order

GuiControl* GuiControl::findFirstTabable()
{
   // Children are asked before the control itself, so a tabable container is returned only when
   // nothing below it qualifies. Each level on the way back records the result as its first
   // responder.
   for (std::size_t i = 0; i < size(); ++i)
      if (GuiControl* found = childAt(*this, i)->findFirstTabable()) {
         mFirstResponder = found;
         return found;
      }
   if (profileFlag(mProfile, &GuiControlProfile::mTabable) && mAwake && mVisible)
      return this;
   return nullptr;
}

GuiControl* GuiControl::findLastTabable(bool firstCall)
{
   if (firstCall)
      gTabLast = nullptr;
   // Parents come before children and later hits overwrite earlier ones, so the slot ends on the
   // last tabable control in tree order. Awake and visible are not tested here, unlike in the
   // other walks.
   if (profileFlag(mProfile, &GuiControlProfile::mTabable))
      gTabLast = this;
   for (std::size_t i = 0; i < size(); ++i)
      childAt(*this, i)->findLastTabable(false);
   mFirstResponder = gTabLast;
   return gTabLast;
}

GuiControl* GuiControl::findNextTabable(GuiControl* current, bool firstCall)
{
   if (firstCall)
      gTabPassed = false;
   // The flag makes the walk return the first eligible control after current. With A, B, C in
   // order and current B, B sets the flag, its children are tried, then C is returned.
   if (this == current)
      gTabPassed = true;
   else if (gTabPassed && profileFlag(mProfile, &GuiControlProfile::mTabable) && mAwake && mVisible && mActive)
      return this;
   GuiControl* result = nullptr;
   for (std::size_t i = 0; i < size() && !result; ++i)
      result = childAt(*this, i)->findNextTabable(current, false);
   mFirstResponder = result;
   return result;
}

GuiControl* GuiControl::findPrevTabable(GuiControl* current, bool firstCall)
{
   if (firstCall)
      gTabPrevious = nullptr;
   // The slot holds the last eligible control met before current: for A, B, C with current C it is
   // B. When current comes first the slot is null and the walk ends with null.
   if (this == current)
      return gTabPrevious;
   if (profileFlag(mProfile, &GuiControlProfile::mTabable) && mAwake && mVisible && mActive)
      gTabPrevious = this;
   GuiControl* result = nullptr;
   for (std::size_t i = 0; i < size() && !result; ++i)
      result = childAt(*this, i)->findPrevTabable(current, false);
   mFirstResponder = result;
   return result;
}

//------------------------------------------------------------------------------ accelerators

void GuiControl::registerAccelerators()
{
   if (GuiCanvas* root = getRoot(); root && mAcceleratorKey && *mAcceleratorKey) {
      ActionMap::EventDescriptor key;
      // A key text that does not parse is skipped, and the children are still registered.
      if (ActionMap::parseKeyDescriptor(mAcceleratorKey, key))
         root->addAcceleratorKey(this, 0, key.code, key.modifiers);
   }
   for (std::size_t i = 0; i < size(); ++i)
      childAt(*this, i)->registerAccelerators();
}

//------------------------------------------------------------------------------ logical focus

void GuiControl::setFocusControl(GuiControl* control)
{
   // Null, or a control that cannot have focus, clears the stored choice and prints the warning.
   if (control && control->mCanHaveFocus) {
      mFocusForGroup = control;
      return;
   }
   Con::printWarning("GuiControl::setFocusControl - mFocusForGroup is now NULL");
   mFocusForGroup = nullptr;
}

GuiControl* GuiControl::getFocusControl()
{
   // An explicit choice wins over the search, even if that control is hidden.
   if (mFocusForGroup)
      return mFocusForGroup;
   for (std::size_t i = 0; i < size(); ++i) {
      GuiControl* child = childAt(*this, i);
      // A child on another layer is skipped together with its whole branch.
      if (child->mLayer != 0)
         continue;
      if (child->mHasFocus && child->mVisible)
         return child;
      if (GuiControl* found = child->getFocusControl())
         return found;
   }
   return nullptr;
}

GuiControl* GuiControl::findDefaultFocusChild(bool includeHidden)
{
   for (std::size_t i = 0; i < size(); ++i) {
      GuiControl* child = childAt(*this, i);
      // Skipping a hidden child also skips its descendants. A matching child is returned before
      // its own children are looked at.
      if (child->mLayer != 0 || (!includeHidden && !child->isVisibleInTree()))
         continue;
      if (child->mHasDefaultFocus)
         return child;
      if (GuiControl* found = child->findDefaultFocusChild(includeHidden))
         return found;
   }
   return nullptr;
}

GuiControl* GuiControl::findFocusableChild(bool includeHidden)
{
   // Direct children are tried before deeper ones: with a plain panel holding a button, followed
   // by a focusable sibling, the sibling wins. The layer test does not stop the second loop from
   // descending into a child on another layer.
   for (std::size_t i = 0; i < size(); ++i) {
      GuiControl* child = childAt(*this, i);
      if (child->mLayer == 0 && (includeHidden || child->isVisibleInTree()) && child->mCanHaveFocus)
         return child;
   }
   for (std::size_t i = 0; i < size(); ++i)
      if (GuiControl* found = childAt(*this, i)->findFocusableChild(includeHidden))
         return found;
   return nullptr;
}

void GuiControl::onGotFocus(bool notify)
{
   // The script callback runs before mHasFocus is set, so it still sees the previous state.
   if (hasMethod("onGotFocus"))
      Con::callMethod(this, "onGotFocus", {notify ? "1" : "0"});
   mHasFocus = true;
   takeFirstResponder();
}

void GuiControl::onLostFocus()
{
   if (hasMethod("onLostFocus"))
      Con::callMethod(this, "onLostFocus");
   // Cleared after the callback. Key focus held by the ancestors is left as it is.
   mHasFocus = false;
}

bool GuiControl::onNavigationInput(const GuiEvent& event)
{
   // Neighbours that cannot take focus pass the event on, so a ring of them would recurse without
   // end. The 129th nested call gives up, undoing its own increment so that the count returns to
   // zero.
   if (++gNavigationNesting > kNavigationNestingLimit) {
      --gNavigationNesting;
      return false;
   }
   const std::uint16_t code = event.navigationCode;
   if (code >= 1024 && code <= 1027 && (event.modifier & 0x300)) {
      // Codes 1024 to 1027 map onto Direction 0 to 3, so 1026 gives kDown. The range test above
      // keeps the index inside the neighbour array.
      const auto direction = Direction(code - 1024);
      // An empty slot is looked up by name on demand and then kept. A name that finds no control
      // leaves it null, and the lookup is repeated on the next event.
      if (!mNeighbours[direction] && mNeighbourNames[direction] && *mNeighbourNames[direction])
         mNeighbours[direction] = dynamic_cast<GuiControl*>(Sim::findObjectByName(mNeighbourNames[direction]));
      if (GuiControl* neighbour = mNeighbours[direction])
         neighbour->focusFromNavigation(event);
   } else if (code == 1028 && (event.modifier & 0x400)) {
      onAction();
   }
   // The time is stamped even if no neighbour took focus. Code 1029 does nothing else here.
   if (code >= 1024 && code <= 1029)
      lastNavigationTime = Platform::getGameTimeMs();
   --gNavigationNesting;
   // True means the event was processed, not that focus moved.
   return true;
}

bool GuiControl::focusFromNavigation(const GuiEvent& event)
{
   if (mActive && isVisibleInTree()) {
      // Starting at this control rather than its parent makes it store itself too.
      setChildFirstResponder(this);
      if (gCanvas)
         gCanvas->changeFocus(this, false);
      return true;
   }
   // A control that is inactive or hidden forwards the same event, so focus skips over it to its
   // own neighbour in that direction. The result is false even if a later control takes focus.
   onNavigationInput(event);
   return false;
}
