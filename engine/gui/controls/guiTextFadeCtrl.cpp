#include "gui/controls/guiTextFadeCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "gui/controls/guiTextCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiTextFadeCtrl);

GuiTextFadeCtrl::GuiTextFadeCtrl() : mTextField(StringTable::empty()), mTextID(StringTable::empty()) {}

void GuiTextFadeCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addProtectedField<GuiTextFadeCtrl>("text", TypeCaseString, FieldOf(GuiTextFadeCtrl, mTextField), &setTextField);
   addField("textID", TypeString, FieldOf(GuiTextFadeCtrl, mTextID));
   addField("maxLength", TypeS32, FieldOf(GuiTextFadeCtrl, mMaxLength));
   addField("fadeTime", TypeF32, FieldOf(GuiTextFadeCtrl, mFadeTime));
}

bool GuiTextFadeCtrl::setTextField(GuiTextFadeCtrl* object, const char* data)
{
   object->setText(data);
   return true;
}

void GuiTextFadeCtrl::setText(const char* text)
{
   if (!mProfile || !text)
      return;
   GuiControlProfile* profile = mProfile;
   profile->incRefCount();
   mShown.assign(text, cutAtCharacterBoundary(text, std::strlen(text), kMaxText));
   mTextField = StringTable::insert(mShown.c_str());
   autoSize();
   setVariableText(mShown.c_str());
   setUpdate();
   profile->decRefCount();
}

std::int32_t GuiTextFadeCtrl::setTextIDByName(const char* variableName)
{
   const char* value = Con::getVariable(variableName);
   const std::int32_t id = (value && *value) ? std::atoi(value) : -1;
   if (id == -1)
      return -1;
   mTextID = StringTable::insert(variableName);
   setTextID(id);
   return id;
}

void GuiTextFadeCtrl::setTextID(std::int32_t id)
{
   if (const char* text = getLanguageString(id))
      setText(text);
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
   if (mProfile->mAutoSizeWidth)
      resizeTo(Point2F(textWidth, mProfile->mAutoSizeHeight ? fontHeight + 4.0f : mExtent.y));
   else if (mProfile->mAutoSizeHeight)
      resizeTo(Point2F(mExtent.x, fontHeight + 4.0f));
}

void GuiTextFadeCtrl::takeText()
{
   if (*mTextID)
      setTextIDByName(mTextID);
   else
      setText(mTextField);
}

bool GuiTextFadeCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   takeText();
   return true;
}

void GuiTextFadeCtrl::onInspectApplied()
{
   Parent::onInspectApplied();
   takeText();
}

bool GuiTextFadeCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   if (*mTextID)
      setTextIDByName(mTextID);
   // Declared before it had a profile (given at the first wake), the text waits in the field.
   else if (mShown != mTextField)
      setText(mTextField);
   if (const char* bound = getVariableText(); bound && *bound) {
      std::string value(bound);
      if (mMaxLength >= 0 && value.size() > std::size_t(mMaxLength))
         value.resize(cutAtCharacterBoundary(value.c_str(), value.size(), std::size_t(mMaxLength)));
      setScriptValue(value.c_str());
   }
   autoSize();
   return true;
}

void GuiTextFadeCtrl::onSleep()
{
   Parent::onSleep();
}

void GuiTextFadeCtrl::onPreRender()
{
   const char* bound = getVariableText();
   if (bound && *bound && strcasecmp(bound, mShown.c_str()) != 0)
      setText(bound);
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
