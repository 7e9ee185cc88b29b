#pragma once
// The object inspector: a stack of collapsible groups, one per field group of the inspected
// object's class ("General" for fields outside every group, "Dynamic Fields" for the fields
// scripts added), each holding one row per field: a caption cell and an edit control that
// writes the field back. Rows talk to themselves through script commands built from ids
// ("<row>.apply(<edit>.getText());"), so the names and values put into such text are checked
// or escaped first. The target is held by a reference that goes null when the object is
// deleted. Main thread only; failures are console warnings.

#include "console/sim/consoleObject.h"
#include "console/sim/simFieldDictionary.h"
#include "gui/controls/guiStackCtrl.h"
#include "gui/core/guiTickCtrl.h"

#include <string>
#include <vector>

class GuiInspectorGroup;
class GuiInspectorField;
class GuiTextEditCtrl;

class GuiInspector : public GuiStackControl {
   typedef GuiStackControl Parent;

public:
   DECLARE_CONOBJECT(GuiInspector);
   GuiInspector();
   ~GuiInspector() override;

   // Shows every field of object (see the file comment); keeps the canvas's key focus.
   void inspect(SimObject* object);
   // Deletes every group.
   void removeAllGroups();
   void clearTarget() { mTarget = nullptr; }
   // True when a group has that caption (any case).
   bool hasGroup(const char* name) const;
   // Null when none.
   GuiInspectorGroup* findGroup(const char* name) const;
   SimObject* getTarget() const { return mTarget; }
   const std::vector<GuiInspectorGroup*>& getGroups() const { return mGroups; }

   void onRemove() override;
   void onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;

private:
   bool addGroup(GuiInspectorGroup* group);

   std::vector<GuiInspectorGroup*> mGroups;
   SimObjectPtr<SimObject> mTarget;
};

class GuiInspectorGroup : public GuiTickCtrl {
   typedef GuiTickCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorGroup);
   GuiInspectorGroup();
   GuiInspectorGroup(SimObject* target, const char* caption, GuiInspector* inspector);
   ~GuiInspectorGroup() override;
   static void initPersistFields();

   static constexpr float kBarWidth = 18.0f;
   static constexpr float kBarHeight = 18.0f;

   // --- virtual operations, in their slot order -------------------------------------------
   // The height the group takes while open.
   virtual std::int32_t openHeight() const;
   // A typed row for the console type, or null (the caller makes a plain text row).
   virtual GuiInspectorField* createFieldForType(std::int32_t typeId);
   // The first row whose field name is name (any case); null when none.
   virtual GuiInspectorField* findFieldControl(const char* name) const;
   // Builds missing rows and refreshes the values of the others; false without a target.
   virtual bool refreshFields();

   // Starts rolling to height h (nothing while a roll runs or when already there).
   void startRollTo(std::int32_t h);
   StringTableEntry getCaption() const { return mCaption; }
   bool isOpen() const { return mIsOpen; }
   bool isRolling() const { return mRolling; }
   GuiStackControl* getStack() const { return mStack; }
   GuiInspector* getInspector() const { return mInspector; }
   SimObject* getTarget() const { return mTarget; }
   const std::vector<GuiInspectorField*>& getRows() const { return mRows; }
   // The inspector's id (0 without one) for the rows' commands.
   SimObjectId inspectorId() const;

   bool onAdd() override;
   void processTick() override;
   void onMouseDown(const GuiEvent& event) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void setBounds(const Point2F& position, const Point2F& extent) override;

protected:
   // Draws the bar, the indicator, the content area and the caption; false without a font.
   bool renderGroup(const Point2F& offset, const RectF& updateRect);
   void addRow(GuiInspectorField* row);
   // Fits the stack and the rows to the group's width.
   void layoutContent();

   StringTableEntry mCaption = StringTable::empty();
   bool mIsOpen = true;
   bool mRolling = false;
   bool mClosing = true;
   std::int32_t mRollTarget = std::int32_t(kBarHeight);
   std::int32_t mRollStep = 1;
   SimObjectPtr<SimObject> mTarget;
   SimObjectPtr<GuiInspector> mInspector;
   std::vector<GuiInspectorField*> mRows;
   GuiStackControl* mStack = nullptr;
};

class GuiInspectorDynamicField;

// Reports GuiInspectorGroup as its class; its objects carry the namespace
// "GuiInspectorDynamicGroup" above it, where addDynamicField lives.
class GuiInspectorDynamicGroup : public GuiInspectorGroup {
   typedef GuiInspectorGroup Parent;

public:
   GuiInspectorDynamicGroup(SimObject* target, const char* caption, GuiInspector* inspector);

   std::int32_t openHeight() const override;
   bool refreshFields() override;
   // The target's dynamic field of that name (any case); null when none.
   virtual const DynamicFieldDictionary::Entry* findDynamicEntry(const char* name) const;
   virtual GuiInspectorDynamicField* findDynamicFieldControl(const char* name) const;

   // Gives the target "NewDynamicField" = "Default Value" and a row for it.
   void addDynamicField();
   void removeAllFields();

   bool onAdd() override;
   void onMouseDown(const GuiEvent& event) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   // The dictionary's add/remove count when the rows were built: while it holds, the same
   // fields are there and the rows only take the values again.
   std::uint32_t mBuiltForChange = ~0u;
};

class GuiInspectorField : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorField);
   GuiInspectorField();
   GuiInspectorField(GuiInspectorGroup* group, SimObject* target, const AbstractClassRep::Field* field);

   // The caption cell's share of the row's width, in percent.
   static constexpr std::int32_t kCaptionColumnPercent = 35;
   // floor(width * 35 / 100).
   static float captionWidth(float rowWidth);

   // --- virtual operations, in their slot order -------------------------------------------
   virtual void bindTarget(SimObject* object) { mTarget = object; }
   virtual void bindGroup(GuiInspectorGroup* group) { mGroup = group; }
   virtual void bindField(const AbstractClassRep::Field* field, const char* arrayIndex);
   // A new, named edit control, or null.
   virtual GuiControl* createEditControl();
   // Shows text in the edit control without writing the object.
   virtual void showValue(const char* text);
   // The field name, with the array index appended; "" without a field record.
   virtual const char* fieldName() const;
   virtual void writeValue(const char* text);
   // The field's current text; "" without a field record or target.
   virtual const char* getData();

   // Names control "IE_<class>_<target id>_Field" and registers it; false without a target.
   bool nameEditControl(GuiControl* control);
   GuiControl* getEditControl() const { return mEdit; }
   StringTableEntry getCaption() const { return mCaption; }
   const AbstractClassRep::Field* getFieldRecord() const { return mField; }
   StringTableEntry getArrayIndex() const { return mArrayIndex; }
   GuiInspectorGroup* getGroup() const { return mGroup; }
   SimObject* getTarget() const { return mTarget; }

   bool onAdd() override;
   void setBounds(const Point2F& position, const Point2F& extent) override;
   void onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

protected:
   // Places the children for the row's extent (the edit control after the caption cell).
   virtual void layoutChildren();
   // The two cells; the caption too when withCaption.
   void renderCells(const Point2F& offset, const RectF& updateRect, bool withCaption);
   // "%d.apply(%d.getText());" as the edit's "AltCommand" and "validate".
   void setApplyCommands(GuiControl* edit);

   StringTableEntry mCaption = StringTable::empty();
   GuiInspectorGroup* mGroup = nullptr;
   SimObjectPtr<SimObject> mTarget;
   const AbstractClassRep::Field* mField = nullptr;
   StringTableEntry mArrayIndex = nullptr;
   GuiControl* mEdit = nullptr;
   // The field name with the index, interned at bindField (lookups compare pointers).
   StringTableEntry mFieldName = nullptr;
};

class GuiInspectorDynamicField : public GuiInspectorField {
   typedef GuiInspectorField Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorDynamicField);
   GuiInspectorDynamicField();
   GuiInspectorDynamicField(GuiInspectorGroup* group, SimObject* target, StringTableEntry entryName);

   const char* fieldName() const override;
   void writeValue(const char* text) override;
   const char* getData() override;
   // Moves the value to a new name (an identifier: it goes into script text).
   void renameField(const char* newName);
   GuiTextEditCtrl* getRenameControl() const;

   bool onAdd() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

protected:
   void layoutChildren() override;

private:
   GuiControl* createRenameControl();

   SimObjectPtr<GuiControl> mRenameCtrl;
   // The entry is named, not pointed at: the dictionary may move or drop it.
   StringTableEntry mEntryName = nullptr;
};
