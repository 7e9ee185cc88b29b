/*
 * Draws a label whose alpha falls in a straight line as frame time adds up. setFadeTime zeroes the
 * elapsed time and shows the control, advanceTime adds each delta and hides the control once the
 * total passes the fade time, and onRender works out the alpha from the same two numbers. Without
 * a call to setFadeTime after a fade has ended, the elapsed time stays used up.
 */
#include "gui/controls/guiTextFadeCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_CONOBJECT(GuiTextFadeCtrl);

void GuiTextFadeCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addProtectedField<GuiTextFadeCtrl>("text", TypeCaseString, FieldOf(GuiTextFadeCtrl, mTextField), &setTextField);
   addField("textID", TypeString, FieldOf(GuiTextFadeCtrl, mTextID));
   addField("maxLength", TypeS32, FieldOf(GuiTextFadeCtrl, mMaxLength));
   // A plain field: writing it changes the duration only, without the restart and the showing that
   // setFadeTime adds.
   addField("fadeTime", TypeF32, FieldOf(GuiTextFadeCtrl, mFadeTime));
}

bool GuiTextFadeCtrl::setTextField(GuiTextFadeCtrl* object, const char* data)
{
   object->setText(data);
   return true;
}

void GuiTextFadeCtrl::setFadeTime(float seconds)
{
   mFadeTime = seconds;
   mElapsed = 0;
   setVisibility(true, false);
}

void GuiTextFadeCtrl::autoSize()
{
   if (!mProfile)
      return;
   const GFont* font = mProfile->getFont();
   const float fontHeight = font ? font->getHeight() : 0.0f;
   const float textWidth = font ? float(font->getTextWidth(mShown.c_str())) : 0.0f;
   // Text 80 wide in a font 16 high gives 80 x 20 when both auto-size flags are set. Without a
   // font the width is 0 and the height 4.
   if (mProfile->mAutoSizeWidth)
      resizeTo(Point2F(textWidth, mProfile->mAutoSizeHeight ? fontHeight + 4.0f : mExtent.y));
   else if (mProfile->mAutoSizeHeight)
      resizeTo(Point2F(mExtent.x, fontHeight + 4.0f));
}

void GuiTextFadeCtrl::advanceTime(float timeDelta)
{
   mElapsed += timeDelta;
   // A fade time of 0 or less has nothing to show: the label hides at once.
   if (mFadeTime <= 0 || mElapsed > mFadeTime) {
      mElapsed = std::max(mFadeTime, 0.0f);
      if (isVisible())
         setVisibility(false, false);
   }
}

void GuiTextFadeCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (mProfile && mFadeTime > 0) {
      const float factor = std::clamp(1.0f - mElapsed / mFadeTime, 0.0f, 1.0f);
      ColorI faded = mProfile->mFontColors[0];
      // With a fade time of 2 and 0.5 elapsed the factor is 0.75, so an alpha of 255 becomes 191.
      faded.alpha = std::uint8_t(float(faded.alpha) * factor);
      GSurface::setBitmapTint(faded.toColorF());
      drawProfileText(offset.x, offset.y, mExtent.x, mExtent.y, mShown.c_str(), &faded);
   }
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiTextFadeCtrl, setText, void, 3, 3, "")
{
   object->setText(argv[2]);
}

ConsoleMethod(GuiTextFadeCtrl, setTextID, void, 3, 3, "")
{
   object->setTextIDByName(argv[2]);
}

ConsoleMethod(GuiTextFadeCtrl, getText, const char*, 2, 2, "")
{
   return object->getText();
}

ConsoleMethod(GuiTextFadeCtrl, setFadeTime, void, 3, 3, "")
{
   object->setFadeTime(float(std::atof(argv[2])));
}
