/*
 * Puts a label's text through one path, setText, which cuts, stores, sizes and writes it back to
 * the bound variable. After that write onPreRender finds the variable equal to the shown text, so
 * it sets the text again only once something else changes the variable. Adding and inspecting
 * choose between the id variable and the text field in takeText; waking makes the same choice,
 * then lets the bound variable override it.
 */
#include "gui/controls/guiLabelText.h"

#include "console/console.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

std::size_t cutAtCharacterBoundary(const char* text, std::size_t length, std::size_t limit)
{
   if (length <= limit)
      return length;
   std::size_t n = limit;
   // text[n] is the first byte dropped, and while it continues a character the cut moves back.
   // With the bytes 61 C3 A9 and limit 2, A9 moves the cut to 1 and C3 stops it, leaving one byte.
   while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
      --n;
   return n;
}

template <class Base>
void GuiLabelText<Base>::setText(const char* text)
{
   GuiControlProfile* profile = this->mProfile;
   if (!profile || !text)
      return;
   // The reference refreshes a scaled font before the size is taken.
   profile->incRefCount();
   mShown.assign(text, cutAtCharacterBoundary(text, std::strlen(text), kMaxText));
   mTextField = StringTable::insert(mShown.c_str());
   autoSize();
   this->setVariableText(mShown.c_str());
   this->setUpdate();
   profile->decRefCount();
}

template <class Base>
std::int32_t GuiLabelText<Base>::setTextIDByName(const char* variableName)
{
   const char* value = Con::getVariable(variableName);
   // A value that is not a number reads as 0, which is then looked up like an id.
   const std::int32_t id = (value && *value) ? std::atoi(value) : -1;
   if (id == -1)
      return -1;
   mTextID = StringTable::insert(variableName);
   setTextID(id);
   return id;
}

template <class Base>
void GuiLabelText<Base>::setTextID(std::int32_t id)
{
   if (const char* text = this->getLanguageString(id))
      setText(text);
}

template <class Base>
void GuiLabelText<Base>::takeText()
{
   if (*mTextID)
      setTextIDByName(mTextID);
   else
      setText(mTextField);
}

template <class Base>
bool GuiLabelText<Base>::onAdd()
{
   if (!Parent::onAdd())
      return false;
   takeText();
   return true;
}

template <class Base>
void GuiLabelText<Base>::onInspectApplied()
{
   Parent::onInspectApplied();
   takeText();
}

template <class Base>
bool GuiLabelText<Base>::onWake()
{
   if (!Parent::onWake())
      return false;
   if (*mTextID)
      setTextIDByName(mTextID);
   // A label declared before it had a profile (it gets one at its first wake) could not show
   // its text yet: the field still holds it.
   else if (mShown != mTextField)
      setText(mTextField);
   if (const char* bound = this->getVariableText(); bound && *bound) {
      std::string value(bound);
      // A negative mMaxLength leaves only the limit in setText.
      if (mMaxLength >= 0 && value.size() > std::size_t(mMaxLength))
         value.resize(cutAtCharacterBoundary(value.c_str(), value.size(), std::size_t(mMaxLength)));
      this->setScriptValue(value.c_str());
   }
   autoSize();
   return true;
}

template <class Base>
void GuiLabelText<Base>::onPreRender()
{
   const char* bound = this->getVariableText();
   if (bound && *bound && strcasecmp(bound, mShown.c_str()) != 0)
      setText(bound);
}

// The member bodies are visible only in this file, so a further base class needs a line here and
// one in the header.
template class GuiLabelText<GuiControl>;
template class GuiLabelText<GuiTickCtrl>;
