#include "gui/controls/guiTextCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "platformSDL/platform.h"

#include <cstdlib>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiTextCtrl);

namespace {
constexpr std::uint32_t kBlinkMs = 500;
constexpr std::uint32_t kBlinkFrames = 3;
} // namespace

std::size_t cutAtCharacterBoundary(const char* text, std::size_t length, std::size_t limit)
{
   if (length <= limit)
      return length;
   std::size_t n = limit;
   while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
      --n;
   return n;
}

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

void GuiTextCtrl::setText(const char* text)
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

std::int32_t GuiTextCtrl::setTextIDByName(const char* variableName)
{
   const char* value = Con::getVariable(variableName);
   const std::int32_t id = (value && *value) ? std::atoi(value) : -1;
   if (id == -1)
      return -1;
   mTextID = StringTable::insert(variableName);
   setTextID(id);
   return id;
}

void GuiTextCtrl::setTextID(std::int32_t id)
{
   if (const char* text = getLanguageString(id))
      setText(text);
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
   if (mProfile->mAutoSizeWidth) {
      const float height = mProfile->mAutoSizeHeight ? fontHeight + 4.0f : mExtent.y;
      resizeTo(Point2F(mProfile->getTextWidth(mShown.c_str()) + 8.0f, height));
   } else if (mProfile->mAutoSizeHeight) {
      resizeTo(Point2F(mExtent.x, fontHeight + 4.0f));
   }
}

void GuiTextCtrl::takeText()
{
   if (*mTextID)
      setTextIDByName(mTextID);
   else
      setText(mTextField);
}

bool GuiTextCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   takeText();
   return true;
}

void GuiTextCtrl::onInspectApplied()
{
   Parent::onInspectApplied();
   takeText();
}

bool GuiTextCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   if (*mTextID)
      setTextIDByName(mTextID);
   // A label declared before it had a profile (it gets one at its first wake) could not show
   // its text yet: the field still holds it.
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

void GuiTextCtrl::onSleep()
{
   Parent::onSleep();
}

void GuiTextCtrl::onPreRender()
{
   const char* bound = getVariableText();
   if (bound && *bound && strcasecmp(bound, mShown.c_str()) != 0)
      setText(bound);
}

void GuiTextCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (!mProfile)
      return;
   const ColorI normal = mProfile->mFontColors[0];
   const ColorI highlight = mProfile->mFontColors[1];
   ColorI color = normal;
   if (mHighlightOn) {
      GSurface::setBitmapTint(highlight.toColorF());
      ++mFramesSinceToggle;
      const std::uint32_t now = Platform::getGameTimeMs();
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
