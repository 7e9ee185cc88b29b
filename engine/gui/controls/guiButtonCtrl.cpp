/*
 * Draws a push button and a check box over the shared button behaviour, and gives the check box an
 * optional inactive state. onWake prepares the profile's bitmap pieces that onRender later draws
 * from. The push button picks its frame and caption colour from the hover, pressed, on and active
 * flags. With mUseInactiveState set, the check box handles clicks itself, since the base methods
 * ignore an inactive control; otherwise it passes them on.
 */
#include "gui/controls/guiButtonCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/font/gSurface.h"
#include "gui/core/guiDefaultRender.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiButtonCtrl);
IMPLEMENT_CONOBJECT(GuiCheckBoxCtrl);

namespace {
bool hasText(const char* s)
{
   return s && *s;
}
} // namespace

//------------------------------------------------------------------------------ GuiButtonCtrl

GuiButtonCtrl::GuiButtonCtrl()
{
   mExtent = Point2F(140.0f, 30.0f);
   mButtonText = StringTable::empty();
}

bool GuiButtonCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // Four states of nine pieces make 36; a profile with 35 falls back to the filled border.
   mHasTheme = mProfile && mProfile->createBitmapArray() >= kThemePieces;
   return true;
}

float GuiButtonCtrl::blinkFactor(std::uint32_t nowMs) const
{
   // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps past
   // zero.
   const std::uint32_t since = nowMs - mFocusTime;
   // One blink spans 500 units of mBlink times milliseconds, as 0.002 is 1/500. With mBlink 1, 0
   // ms gives 0.5, 125 ms gives 1 and 375 ms gives 0; mBlink 2 shortens the cycle to 250 ms.
   const double phase = std::fmod(double(mBlink) * double(since), 500.0);
   return float(std::sin(2.0 * std::numbers::pi * 0.002 * phase) * 0.5 + 0.5);
}

ColorI GuiButtonCtrl::textColor() const
{
   const ColorI& normal = mProfile->mFontColors[0];
   const ColorI& highlight = mProfile->mFontColors[1];
   if (!mActive)
      return mProfile->mFontColors[2];
   const bool highlighted = mMouseOver || isFirstResponder();
   if (!highlighted)
      return normal;
   if (mBlink <= 0.0f)
      return highlight;
   const float f = blinkFactor(now());
   auto mix = [f](std::uint8_t a, std::uint8_t b) {
      // Float arithmetic lets the difference go negative for a darker highlight: 200 towards 100
      // at f 0.25 gives 175.
      return std::uint8_t(std::lround(float(a) + (float(b) - float(a)) * f));
   };
   return ColorI(mix(normal.red, highlight.red), mix(normal.green, highlight.green), mix(normal.blue, highlight.blue),
                 mix(normal.alpha, highlight.alpha));
}

void GuiButtonCtrl::renderPlainButton(const Point2F& offset)
{
   const RectF rect(offset, mExtent);
   if (mHasTheme) {
      // Hover is tested before pressed or on, so a hovered button that is on shows piece 3, not 2.
      const std::int32_t piece = mMouseOver ? 3 : (mDepressed || mStateOn) ? 2 : mActive ? 1 : 4;
      GuiDefaultRender::renderSizableBitmapBordersFilled(rect, piece, *mProfile);
   } else if (mProfile->mBorder != 0) {
      const bool down = mDepressed || mStateOn;
      GuiDefaultRender::renderFilledBorder(rect, down ? mProfile->mBorderColorHL : mProfile->mBorderColor,
                                           down ? mProfile->mFillColorHL : mProfile->mFillColor,
                                           float(mProfile->mBorderThickness));
   }
   const ColorI color = textColor();
   const Point2F at = mDepressed ? offset + Point2F(1.0f, 1.0f) : offset;
   drawProfileText(at.x, at.y, mExtent.x, mExtent.y, mButtonText, &color);
}

void GuiButtonCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (mProfile)
      renderPlainButton(offset);
   renderChildControls(offset, updateRect);
}

//------------------------------------------------------------------------------ GuiCheckBoxCtrl

GuiCheckBoxCtrl::GuiCheckBoxCtrl()
{
   mExtent = Point2F(140.0f, 30.0f);
   mButtonType = ButtonTypeCheck;
   mStateOn = false;
}

void GuiCheckBoxCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("useInactiveState", TypeBool, FieldOf(GuiCheckBoxCtrl, mUseInactiveState));
}

bool GuiCheckBoxCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   if (mProfile)
      mProfile->createBitmapArray();
   return true;
}

void GuiCheckBoxCtrl::onMouseDown(const GuiEvent& event)
{
   if (!mUseInactiveState) {
      Parent::onMouseDown(event);
      return;
   }
   // Three-state: an inactive box still takes the click that makes it active again.
   if (mProfile && mProfile->mCanKeyFocus)
      takeFirstResponder();
   lockMouse();
   mDepressed = true;
   setUpdate();
}

void GuiCheckBoxCtrl::onMouseUp(const GuiEvent& event)
{
   if (!mUseInactiveState) {
      Parent::onMouseUp(event);
      return;
   }
   unlockMouse();
   setUpdate();
   if (mDepressed)
      onAction();
   mDepressed = false;
}

void GuiCheckBoxCtrl::onAction()
{
   if (!mUseInactiveState) {
      Parent::onAction();
      return;
   }
   // Each click steps from inactive to on, from on to off, and from off to inactive. The on flag
   // is already false when the box goes inactive.
   if (mButtonType == ButtonTypeCheck) {
      if (!mActive) {
         mActive = true;
         mStateOn = true;
      } else if (mStateOn)
         mStateOn = false;
      else
         mActive = false;
   }
   // The parent's action is not called in this mode, so the variable and command are handled here.
   // The variable comes first so that the command reads the new state.
   if (hasText(mConsoleVariable))
      Con::setBoolVariable(mConsoleVariable, mStateOn);
   if (hasText(mCommand)) {
      char id[16];
      std::snprintf(id, sizeof id, "%d", std::int32_t(getId()));
      Con::setVariable("$ThisControl", id);
      Con::evaluate(mCommand, false);
   }
   setUpdate();
   callIfDefined("onClick");
}

void GuiCheckBoxCtrl::setStateOnValue(std::int32_t value)
{
   if (mUseInactiveState) {
      // Activity is set first because the base setStateOn ignores an inactive button.
      if (value < 0)
         setActiveState(false);
      else
         setActiveState(true);
      GuiButtonBaseCtrl::setStateOn(value > 0);
   } else
      GuiButtonBaseCtrl::setStateOn(value != 0);
}

const char* GuiCheckBoxCtrl::getScriptValue()
{
   // The same number that setStateOnValue takes for inactive.
   if (mUseInactiveState && !mActive)
      return "-1";
   return Parent::getScriptValue();
}

void GuiCheckBoxCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   // Any tint left from earlier drawing would colour the box; the caption sets its own below.
   GSurface::clearBitmapTint();
   if (!mProfile) {
      renderChildControls(offset, updateRect);
      return;
   }
   const std::vector<RectF>& pieces = mProfile->getBitmapArrayRects();
   float textStart = offset.x + mIndent;
   if (pieces.size() > 3 && mProfile->getTexture()) {
      // Off is 0, on is 1 and holding adds 2, so on and held is 3. An inactive box shares piece 2
      // with off and held.
      const std::size_t index = !mActive ? 2 : std::size_t(mStateOn ? 1 : 0) + (mDepressed ? 2 : 0);
      const RectF& box = pieces[std::min(index, pieces.size() - 1)];
      // Centred by the first piece's height and cut to whole pixels: (30 - 13) / 2 = 8.5 becomes
      // 8.
      const float y = offset.y + std::trunc((mExtent.y - pieces[0].extent.y) / 2.0f);
      GSurface::drawBitmapSub(mProfile->getTexture(), Point2F(offset.x + mIndent, y), box);
      textStart = offset.x + pieces[0].extent.x + 2.0f + mIndent;
   }
   if (hasText(mButtonText)) {
      const ColorI& tint = mMouseOver ? mProfile->mFontColors[1] : mProfile->mFontColors[0];
      GSurface::setBitmapTint(tint.toColorF());
      drawProfileText(textStart, offset.y, mExtent.x - mExtent.y, mExtent.y, mButtonText);
   }
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiCheckBoxCtrl, setStateOn, void, 3, 3, "")
{
   std::int32_t value;
   // The words are matched first because atoi would turn both into 0. Numbers keep their sign, so
   // "-1" can select the inactive state.
   if (strcasecmp(argv[2], "true") == 0)
      value = 1;
   else if (strcasecmp(argv[2], "false") == 0)
      value = 0;
   else
      value = std::atoi(argv[2]);
   object->setStateOnValue(value);
}
