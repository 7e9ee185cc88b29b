/*
 * Draws a line of text in the profile's font and, while highlighted, blinks it between the
 * profile's first two font colours. The blink has no timer of its own: setHighlight starts it in
 * the lit state, and onRender moves it on from the game clock and a frame count, so it advances
 * only while the control is drawn.
 */
#include "gui/controls/guiTextCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "platformSDL/platform.h"

#include <cstdlib>

IMPLEMENT_CONOBJECT(GuiTextCtrl);

namespace {
constexpr std::uint32_t kBlinkMs = 500;
constexpr std::uint32_t kBlinkFrames = 3;
} // namespace

GuiTextCtrl::GuiTextCtrl() = default;

void GuiTextCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addProtectedField<GuiTextCtrl>("text", TypeCaseString, FieldOf(GuiTextCtrl, mTextField), &setTextField);
   addField("textID", TypeString, FieldOf(GuiTextCtrl, mTextID));
   addField("maxLength", TypeS32, FieldOf(GuiTextCtrl, mMaxLength));
}

bool GuiTextCtrl::setTextField(GuiTextCtrl* object, const char* data)
{
   object->setText(data);
   return true;
}

void GuiTextCtrl::setHighlight(bool on)
{
   mHighlightOn = on;
   if (on) {
      mLit = true;
      mLastToggleMs = Platform::getGameTimeMs();
      mFramesSinceToggle = 0;
   }
   setUpdate();
}

void GuiTextCtrl::autoSize()
{
   if (!mProfile)
      return;
   GFont* font = mProfile->getFont();
   const float fontHeight = font ? font->getHeight() : 0.0f;
   // Text 50 wide in a font 16 high gives 58 by 20 when both directions are automatic. A direction
   // that is not automatic keeps its present extent.
   if (mProfile->mAutoSizeWidth) {
      const float height = mProfile->mAutoSizeHeight ? fontHeight + 4.0f : mExtent.y;
      resizeTo(Point2F(mProfile->getTextWidth(mShown.c_str()) + 8.0f, height));
   } else if (mProfile->mAutoSizeHeight) {
      resizeTo(Point2F(mExtent.x, fontHeight + 4.0f));
   }
}

void GuiTextCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (!mProfile)
      return;
   const ColorI normal = mProfile->mFontColors[0];
   const ColorI highlight = mProfile->mFontColors[1];
   ColorI color = normal;
   if (mHighlightOn) {
      // The tint stays the highlight colour through both halves of the blink; only the text colour
      // alternates.
      GSurface::setBitmapTint(highlight.toColorF());
      ++mFramesSinceToggle;
      const std::uint32_t now = Platform::getGameTimeMs();
      // Both limits must be passed, so at a slow frame rate each state still lasts four drawn
      // frames. The unsigned difference stays right when the millisecond clock wraps.
      if (now - mLastToggleMs > kBlinkMs && mFramesSinceToggle > kBlinkFrames) {
         mLit = !mLit;
         mLastToggleMs = now;
         mFramesSinceToggle = 0;
      }
      color = mLit ? highlight : normal;
   } else {
      GSurface::setBitmapTint(normal.toColorF());
   }
   drawProfileText(offset.x, offset.y, mExtent.x, mExtent.y, mShown.c_str(), &color);
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiTextCtrl, setText, void, 3, 3, "")
{
   object->setText(argv[2]);
}

ConsoleMethod(GuiTextCtrl, setTextNoStringTable, void, 3, 3, "")
{
   object->setTextBuffer(argv[2]);
}

ConsoleMethod(GuiTextCtrl, setTextID, void, 3, 3, "")
{
   object->setTextID(std::atoi(argv[2]));
}

ConsoleMethod(GuiTextCtrl, getText, const char*, 2, 2, "")
{
   return object->getText();
}

ConsoleMethod(GuiTextCtrl, setHighlight, void, 3, 3, "")
{
   object->setHighlight(Con::readBool(argv[2]));
}
