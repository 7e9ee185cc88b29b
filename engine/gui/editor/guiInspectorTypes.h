#pragma once
// Inspector rows by console type: popups for enumerations, profiles and data blocks, a check
// box for booleans, a text edit with a browse or picker button for file names and colours.
// Each row class binds its console type as the console classes initialise (fieldClassFor).
// Popups are filled once, when the row is made. Main thread only; failures are console
// warnings.

#include "gui/editor/guiInspector.h"

class GuiButtonCtrl;
class GuiPopUpMenuCtrl;

namespace InspectorTypes {
// The row class bound to a console type; "" when none (a plain text row).
const char* fieldClassFor(std::int32_t typeId);
void bindFieldClass(std::int32_t typeId, const char* className);
// The names sorted without case, Z before A.
void sortDescending(std::vector<const char*>& names);
} // namespace InspectorTypes

class GuiInspectorTypeEnum : public GuiInspectorField {
   typedef GuiInspectorField Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorTypeEnum);
   static void initPersistFields();

   GuiControl* createEditControl() override;
   void showValue(const char* text) override;
   void writeValue(const char* text) override;
   const char* getData() override;

protected:
   // A popup showing the value, named, with the "write and re-inspect" command.
   GuiPopUpMenuCtrl* makePopup();
   // "<target>.<field> = <popup>.getText();<inspector>.inspect(<target>);"
   void setAssignCommand(GuiPopUpMenuCtrl* popup);
   virtual void addEntries(GuiPopUpMenuCtrl* popup);
};

class GuiInspectorTypeGuiProfile : public GuiInspectorTypeEnum {
   typedef GuiInspectorTypeEnum Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorTypeGuiProfile);
   static void initPersistFields();
   GuiControl* createEditControl() override;

protected:
   void addEntries(GuiPopUpMenuCtrl* popup) override;
};

class GuiInspectorTypeCheckBox : public GuiInspectorField {
   typedef GuiInspectorField Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorTypeCheckBox);
   static void initPersistFields();
   GuiControl* createEditControl() override;
};

// A text edit with a button in a 24-pixel column at the right.
class GuiInspectorButtonRow : public GuiInspectorField {
   typedef GuiInspectorField Parent;

public:
   GuiControl* createEditControl() override;
   GuiButtonCtrl* getButton() const;

protected:
   virtual std::string buttonCommand() const = 0;
   void layoutChildren() override;

   SimObjectPtr<GuiButtonCtrl> mButton;
};

class GuiInspectorTypeFileName : public GuiInspectorButtonRow {
   typedef GuiInspectorButtonRow Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorTypeFileName);
   static void initPersistFields();

protected:
   std::string buttonCommand() const override;
};

class GuiInspectorTypeColor : public GuiInspectorButtonRow {
   typedef GuiInspectorButtonRow Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorTypeColor);

protected:
   std::string buttonCommand() const override;
   StringTableEntry mPickerFunction = StringTable::empty();
};

class GuiInspectorTypeColorI : public GuiInspectorTypeColor {
   typedef GuiInspectorTypeColor Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorTypeColorI);
   GuiInspectorTypeColorI();
   static void initPersistFields();
};

class GuiInspectorTypeColorF : public GuiInspectorTypeColor {
   typedef GuiInspectorTypeColor Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorTypeColorF);
   GuiInspectorTypeColorF();
   static void initPersistFields();
};

// The three data-block rows share the wanted class and its lookup.
class GuiInspectorDatablockRowBase : public GuiInspectorField {
   typedef GuiInspectorField Parent;

public:
   // Takes the first console class of that name (any case); warns and keeps null when none.
   void setClassName(const char* className);
   AbstractClassRep* getWantedClass() const { return mWantedClass; }

protected:
   virtual const char* rowClassName() const = 0;
   // The popup with the "<target>.<field> = ...; re-inspect" command.
   GuiPopUpMenuCtrl* makeAssignPopup();
   // Names of the data blocks of the wanted class (or derived) in group, sorted descending.
   std::vector<const char*> namesIn(SimSet* group, bool contextOnly) const;

   AbstractClassRep* mWantedClass = nullptr;
};

class GuiInspectorDatablockField : public GuiInspectorDatablockRowBase {
   typedef GuiInspectorDatablockRowBase Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorDatablockField);
   GuiInspectorDatablockField() = default;
   explicit GuiInspectorDatablockField(const char* className) { setClassName(className); }
   GuiControl* createEditControl() override;

protected:
   const char* rowClassName() const override { return "GuiInspectorDatablockField"; }
};

class GuiInspectorContextDatablockField : public GuiInspectorDatablockRowBase {
   typedef GuiInspectorDatablockRowBase Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorContextDatablockField);
   GuiInspectorContextDatablockField() = default;
   explicit GuiInspectorContextDatablockField(const char* className) { setClassName(className); }
   GuiControl* createEditControl() override;

protected:
   const char* rowClassName() const override { return "GuiInspectorContextDatablockField"; }
};

class GuiInspectorGuiParticleDataField : public GuiInspectorDatablockRowBase {
   typedef GuiInspectorDatablockRowBase Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorGuiParticleDataField);
   GuiInspectorGuiParticleDataField() = default;
   explicit GuiInspectorGuiParticleDataField(const char* className) { setClassName(className); }
   GuiControl* createEditControl() override;

protected:
   const char* rowClassName() const override { return "GuiInspectorGuiParticleDataField"; }
};
