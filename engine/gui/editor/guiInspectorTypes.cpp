/*
 * Supplies inspector rows whose editor suits the field's type: popups for enums, profiles and data
 * blocks, a check box for booleans, and a text edit with a "..." button for file names and
 * colours. Several classes bind themselves to a type id in a shared map while their persistent
 * fields are set up, and fieldClassFor answers from that map. Each row's createEditControl
 * registers its control first and then builds script commands from the ids. User changes return
 * through those commands, either by the row's apply or by a direct assignment followed by a new
 * inspect.
 */
#include "gui/editor/guiInspectorTypes.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/script/stringEscape.h"
#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiPopUpMenuCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/core/guiTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiInspectorTypeEnum);
IMPLEMENT_CONOBJECT(GuiInspectorTypeGuiProfile);
IMPLEMENT_CONOBJECT(GuiInspectorTypeCheckBox);
IMPLEMENT_CONOBJECT(GuiInspectorTypeFileName);
IMPLEMENT_CONOBJECT(GuiInspectorTypeColor);
IMPLEMENT_CONOBJECT(GuiInspectorTypeColorI);
IMPLEMENT_CONOBJECT(GuiInspectorTypeColorF);
IMPLEMENT_CONOBJECT(GuiInspectorDatablockField);
IMPLEMENT_CONOBJECT(GuiInspectorContextDatablockField);
IMPLEMENT_CONOBJECT(GuiInspectorGuiParticleDataField);

namespace {
std::map<std::int32_t, const char*>& bindings()
{
   // Created on first use, so bindings made during start-up do not depend on the order in which
   // files are initialised.
   static std::map<std::int32_t, const char*> sBindings;
   return sBindings;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
   char buffer[1024];
   va_list args;
   va_start(args, fmt);
   std::vsnprintf(buffer, sizeof buffer, fmt, args);
   // As with the arguments of any variadic call, the list is closed before returning; text beyond
   // 1023 characters has been cut by then.
   va_end(args);
   return buffer;
}
} // namespace

namespace InspectorTypes {
const char* fieldClassFor(std::int32_t typeId)
{
   const auto it = bindings().find(typeId);
   // An unbound type gives an empty string and not null, so the result can be compared or printed
   // directly.
   return it == bindings().end() ? "" : it->second;
}

void bindFieldClass(std::int32_t typeId, const char* className)
{
   // A later binding for the same type replaces the earlier one. Only the pointer is kept, so the
   // name must live as long as the program; the callers here pass literals.
   bindings()[typeId] = className;
}

void sortDescending(std::vector<const char*>& names)
{
   // Case is ignored: "alpha", "Beta", "gamma" come out as "gamma", "Beta", "alpha". Names that
   // differ only in case keep the order they came in.
   std::stable_sort(names.begin(), names.end(), [](const char* a, const char* b) { return strcasecmp(a, b) > 0; });
}
} // namespace InspectorTypes

//------------------------------------------------------------------------------ enum and profile

void GuiInspectorTypeEnum::initPersistFields()
{
   Parent::initPersistFields();
   InspectorTypes::bindFieldClass(TypeEnum, "GuiInspectorTypeEnum");
}

// Returns a registered popup showing the current value, with no command and no entries yet. If it
// can't be registered it is freed here and the caller gets null.
GuiPopUpMenuCtrl* GuiInspectorTypeEnum::makePopup()
{
   auto* popup = new GuiPopUpMenuCtrl;
   popup->setFieldFromString("profile", "InspectorTypeEnumProfile");
   popup->setFieldFromString("text", getData());
   if (!nameEditControl(popup)) {
      delete popup;
      return nullptr;
   }
   return popup;
}

void GuiInspectorTypeEnum::setAssignCommand(GuiPopUpMenuCtrl* popup)
{
   // Used without a check: createEditControl is run from onAdd, which has already turned away a
   // row with no target.
   SimObject* target = mTarget;
   const std::uint32_t inspector = mGroup ? mGroup->inspectorId() : 0;
   // For example 1042.align = 58.getText();12.inspect(1042); assigns the chosen text to the field
   // and then refreshes the inspector, without passing through writeValue. The popup must be
   // registered by now, since its id is part of the text.
   popup->setFieldFromString("Command", format("%u.%s = %u.getText();%u.inspect(%u);", target->getId(),
                                               mField ? mField->name : "", popup->getId(), inspector, target->getId())
                                            .c_str());
}

void GuiInspectorTypeEnum::addEntries(GuiPopUpMenuCtrl* popup)
{
   // A field that has no table gets an empty list, while the popup still shows the current value.
   if (!mField || !mField->enumTable)
      return;
   const EnumTable& table = *mField->enumTable;
   for (std::size_t i = 0; i < table.count; ++i)
      popup->addEntry(table.values[i].label, table.values[i].index, 0);
}

GuiControl* GuiInspectorTypeEnum::createEditControl()
{
   GuiPopUpMenuCtrl* popup = makePopup();
   if (!popup)
      return nullptr;
   setAssignCommand(popup);
   addEntries(popup);
   return popup;
}

void GuiInspectorTypeEnum::showValue(const char* text)
{
   if (auto* popup = dynamic_cast<GuiPopUpMenuCtrl*>(mEdit))
      popup->setText(text);
}

void GuiInspectorTypeEnum::writeValue(const char* text)
{
   SimObject* target = mTarget;
   if (!mField || !target)
      return;
   // No array index is passed, in step with getData below, and the inspect notifications of the
   // plain row are not sent.
   target->writeField(mField->name, nullptr, text ? text : "");
   showValue(text);
}

const char* GuiInspectorTypeEnum::getData()
{
   SimObject* target = mTarget;
   if (!mField || !target)
      return "";
   const char* value = target->readField(mField->name, nullptr);
   return value ? value : "";
}

void GuiInspectorTypeGuiProfile::initPersistFields()
{
   Parent::initPersistFields();
   // Binds enums again to the same class as GuiInspectorTypeEnum does, so the order in which the
   // two run makes no difference.
   InspectorTypes::bindFieldClass(TypeEnum, "GuiInspectorTypeEnum");
   InspectorTypes::bindFieldClass(TypeGuiProfile, "GuiInspectorTypeGuiProfile");
}

GuiControl* GuiInspectorTypeGuiProfile::createEditControl()
{
   GuiPopUpMenuCtrl* popup = makePopup();
   if (!popup)
      return nullptr;
   // Goes through apply and so through writeValue, where the enum row assigns the field directly;
   // no new inspect follows the choice.
   popup->setFieldFromString("Command", format("%u.apply(%u.getText());", getId(), popup->getId()).c_str());
   addEntries(popup);
   return popup;
}

void GuiInspectorTypeGuiProfile::addEntries(GuiPopUpMenuCtrl* popup)
{
   std::vector<const char*> names;
   if (SimGroup* data = Sim::getGuiDataGroup())
      for (SimObject* object : *data)
         if (dynamic_cast<GuiControlProfile*>(object) && object->getName())
            names.push_back(object->getName());
   InspectorTypes::sortDescending(names);
   // Every entry has id 0, which is enough because the command reads the chosen text and not the
   // id.
   for (const char* name : names)
      popup->addEntry(name, 0, 0);
}

//------------------------------------------------------------------------------ check box

void GuiInspectorTypeCheckBox::initPersistFields()
{
   Parent::initPersistFields();
   InspectorTypes::bindFieldClass(TypeBool, "GuiInspectorTypeCheckBox");
}

GuiControl* GuiInspectorTypeCheckBox::createEditControl()
{
   auto* box = new GuiCheckBoxCtrl;
   box->setFieldFromString("profile", "InspectorTypeCheckboxProfile");
   box->setFieldFromString("text", "");
   box->setIndent(4.0f);
   // Loads the field's present state while the box is being built, before it is registered.
   box->setScriptValue(getData());
   if (!nameEditControl(box)) {
      delete box;
      return nullptr;
   }
   // Asks the box for getValue, not getText: the state is what has to be stored, and the text was
   // set empty above.
   box->setFieldFromString("Command", format("%u.apply(%u.getValue());", getId(), box->getId()).c_str());
   return box;
}

//------------------------------------------------------------------------------ file name and colour

GuiButtonCtrl* GuiInspectorButtonRow::getButton() const
{
   return mButton;
}

// Makes the edit and the button beside it. Only the button is added as a child here; the edit is
// returned for onAdd to add.
GuiControl* GuiInspectorButtonRow::createEditControl()
{
   auto* edit = new GuiTextEditCtrl;
   edit->setFieldFromString("profile", "GuiInspectorTextEditProfile");
   if (!nameEditControl(edit)) {
      delete edit;
      return nullptr;
   }
   setApplyCommands(edit);
   mEdit = edit; // the button's command may name the edit
   auto* button = new GuiButtonCtrl;
   button->setFieldFromString("Command", buttonCommand().c_str());
   button->setFieldFromString("text", "...");
   button->setFieldFromString("Profile", "GuiInspectorTypeFileNameProfile");
   // The button is a convenience: without it the row still works by typing, so the edit is
   // returned and not null.
   if (!button->registerObject()) {
      delete button;
      return edit;
   }
   addObject(button);
   button->setBounds(Point2F(mPosition.x + mExtent.x - 26.0f, mPosition.y + 2.0f), Point2F(20.0f, mExtent.y - 4.0f));
   mButton = button;
   return edit;
}

void GuiInspectorButtonRow::layoutChildren()
{
   // Uses its own split instead of captionWidth, to leave room for the button. For a row 210 wide
   // at x 0, c is 73 - 2 = 71, the edit starts at 72 and is 114 wide, and the button covers 184 to
   // 204.
   const float c = std::floor(mExtent.x * 0.35f) - 2.0f;
   if (mEdit)
      mEdit->setBounds(Point2F(c + 1.0f, 0.0f), Point2F(mExtent.x - (c + 25.0f), mExtent.y));
   if (GuiButtonCtrl* button = mButton)
      button->setBounds(Point2F(mPosition.x + mExtent.x - 26.0f, 2.0f), Point2F(20.0f, mExtent.y - 4.0f));
}

void GuiInspectorTypeFileName::initPersistFields()
{
   Parent::initPersistFields();
   InspectorTypes::bindFieldClass(TypeFilename, "GuiInspectorTypeFileName");
}

std::string GuiInspectorTypeFileName::buttonCommand() const
{
   // The value sits inside a string literal of the command: escaped, so a quote in a file
   // name ends nothing.
   const std::string value = Con::expandEscape(const_cast<GuiInspectorTypeFileName*>(this)->getData());
   // The row's apply is passed by name, as in getLoadFilename("*.*", "60.apply", "art/a.png");
   // with the current value last.
   return format("getLoadFilename(\"*.*\", \"%u.apply\", \"%s\");", getId(), value.c_str());
}

std::string GuiInspectorTypeColor::buttonCommand() const
{
   // createEditControl stores mEdit before asking for this command; asked any earlier, the id
   // would be 0.
   const std::uint32_t edit = mEdit ? mEdit->getId() : 0;
   // With row 57 and edit 58 the integer colour row gives getColorHSVI( 58.getText(), "57.apply",
   // "57.apply"); so the text is read when the button is pressed, not when the row is built.
   return format("%s( %u.getText(), \"%u.apply\", \"%u.apply\");", mPickerFunction, edit, getId(), getId());
}

GuiInspectorTypeColorI::GuiInspectorTypeColorI()
{
   // The two colour rows differ only in this function name and in the type they bind.
   mPickerFunction = StringTable::insert("getColorHSVI");
}

void GuiInspectorTypeColorI::initPersistFields()
{
   Parent::initPersistFields();
   InspectorTypes::bindFieldClass(TypeColorI, "GuiInspectorTypeColorI");
}

GuiInspectorTypeColorF::GuiInspectorTypeColorF()
{
   mPickerFunction = StringTable::insert("getColorHSVF");
}

void GuiInspectorTypeColorF::initPersistFields()
{
   Parent::initPersistFields();
   InspectorTypes::bindFieldClass(TypeColorF, "GuiInspectorTypeColorF");
}

//------------------------------------------------------------------------------ data blocks

void GuiInspectorDatablockRowBase::setClassName(const char* className)
{
   // Call this before the row is registered, since the popup is filled during onAdd and a later
   // call does not refill it. An unknown or null name leaves no class, and namesIn then lists
   // nothing.
   mWantedClass = className ? AbstractClassRep::findClassRep(className) : nullptr;
   if (!mWantedClass)
      Con::printWarning("%s::setClassName - no class '%s' found!", rowClassName(), className ? className : "");
}

// Collects names of objects that are of the wanted class or derived from it, and with contextOnly
// also of "ContextDatablock". The pointers belong to the objects, so use them before any of those
// can go away.
std::vector<const char*> GuiInspectorDatablockRowBase::namesIn(SimSet* group, bool contextOnly) const
{
   std::vector<const char*> names;
   AbstractClassRep* context = contextOnly ? AbstractClassRep::findClassRep("ContextDatablock") : nullptr;
   // If the context class can't be found, the list is empty rather than unfiltered.
   if (!group || !mWantedClass || (contextOnly && !context))
      return names;
   for (SimObject* object : *group) {
      AbstractClassRep* rep = object->getClassRep();
      if (!rep || !object->getName() || !rep->isClass(mWantedClass))
         continue;
      if (contextOnly && !rep->isClass(context))
         continue;
      names.push_back(object->getName());
   }
   InspectorTypes::sortDescending(names);
   return names;
}

GuiPopUpMenuCtrl* GuiInspectorDatablockRowBase::makeAssignPopup()
{
   SimObject* target = mTarget;
   if (!target)
      return nullptr;
   auto* popup = new GuiPopUpMenuCtrl;
   popup->setFieldFromString("profile", "InspectorTypeEnumProfile");
   popup->setFieldFromString("text", getData());
   if (!nameEditControl(popup)) {
      delete popup;
      return nullptr;
   }
   const std::uint32_t inspector = mGroup ? mGroup->inspectorId() : 0;
   // The same assign and inspect command as the enum row's, built here for the data-block rows; a
   // row without a field or group puts an empty name or inspector id 0 in it.
   popup->setFieldFromString("Command", format("%u.%s = %u.getText();%u.inspect(%u);", target->getId(),
                                               mField ? mField->name : "", popup->getId(), inspector, target->getId())
                                            .c_str());
   return popup;
}

GuiControl* GuiInspectorDatablockField::createEditControl()
{
   GuiPopUpMenuCtrl* popup = makeAssignPopup();
   if (popup)
      for (const char* name : namesIn(Sim::getDataBlockGroup(), false))
         popup->addEntry(name, 0, 0);
   return popup;
}

GuiControl* GuiInspectorContextDatablockField::createEditControl()
{
   GuiPopUpMenuCtrl* popup = makeAssignPopup();
   if (!popup)
      return nullptr;
   SimObject* target = mTarget;
   const std::uint32_t inspector = mGroup ? mGroup->inspectorId() : 0;
   // Replaces the command set by makeAssignPopup, because a context is set through a method:
   // 1042.setContext(2, 58.getText());12.inspect(1042); for index "2". A row with no index uses 0.
   popup->setFieldFromString("Command", format("%u.setContext(%s, %u.getText());%u.inspect(%u);", target->getId(),
                                               mArrayIndex ? mArrayIndex : "0", popup->getId(), inspector,
                                               target->getId())
                                            .c_str());
   for (const char* name : namesIn(Sim::getDataBlockGroup(), true))
      popup->addEntry(name, 0, 0);
   return popup;
}

GuiControl* GuiInspectorGuiParticleDataField::createEditControl()
{
   GuiPopUpMenuCtrl* popup = makeAssignPopup();
   if (!popup)
      return nullptr;
   // Members of "FEParticleGroup" first, then the whole data-block group: one in both is
   // listed twice.
   SimSet* fe = nullptr;
   // If the group does not exist, fe stays null and namesIn returns no names for it. Each of the
   // two lists is sorted by itself, so the popup as a whole is not in one order.
   Sim::findObject("FEParticleGroup", fe);
   for (const char* name : namesIn(fe, false))
      popup->addEntry(name, 0, 0);
   for (const char* name : namesIn(Sim::getDataBlockGroup(), false))
      popup->addEntry(name, 0, 0);
   return popup;
}
