// The inspector and its groups: building the groups from the class's field markers, the rows
// of each group, rolling a group open and shut, and drawing the bars.
#include "gui/editor/guiInspector.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultRender.h"
#include "gui/editor/guiInspectorTypes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiInspector);
IMPLEMENT_CONOBJECT(GuiInspectorGroup);

namespace {
bool sameText(const char* a, const char* b)
{
   // A null on either side is no match, even against another null, so callers may pass a name that
   // is missing.
   return a && b && strcasecmp(a, b) == 0;
}
} // namespace

//------------------------------------------------------------------------------ inspector

GuiInspector::GuiInspector()
{
   mPadding = 1.0f;
}

GuiInspector::~GuiInspector() = default;

void GuiInspector::onRemove()
{
   // The groups go while the inspector is still registered; Parent::onRemove comes last.
   removeAllGroups();
   mTarget = nullptr;
   Parent::onRemove();
}

bool GuiInspector::hasGroup(const char* name) const
{
   return findGroup(name) != nullptr;
}

GuiInspectorGroup* GuiInspector::findGroup(const char* name) const
{
   for (GuiInspectorGroup* group : mGroups)
      if (sameText(group->getCaption(), name))
         return group;
   return nullptr;
}

void GuiInspector::removeAllGroups()
{
   std::vector<GuiInspectorGroup*> groups;
   // The member list is emptied before the first deletion, so anything that reaches the inspector
   // while a group is being deleted finds no dying groups in it.
   groups.swap(mGroups);
   for (GuiInspectorGroup* group : groups)
      if (group->isProperlyAdded())
         group->deleteObject();
}

bool GuiInspector::addGroup(GuiInspectorGroup* group)
{
   // Groups draw in the inspector's profile (a control without one takes the default).
   if (mProfile)
      group->setControlProfile(mProfile);
   // The width has to be set before registerObject, because the group's onAdd sizes its stack and
   // rows from mExtent.
   group->setBounds(Point2F(0.0f, 0.0f), Point2F(mExtent.x, group->getExtent().y));
   // addGroup owns the group from the call on: after a false result the pointer is already deleted
   // and must not be used.
   if (!group->registerObject()) {
      delete group;
      return false;
   }
   mGroups.push_back(group);
   addObject(group);
   return true;
}

void GuiInspector::inspect(SimObject* object)
{
   GuiCanvas* canvas = getRoot();
   if (!canvas)
      return;
   // Rebuilding may delete the focused control; this reference then goes null, and the focus is
   // left alone at the end.
   SimObjectPtr<GuiControl> focus = canvas->getFirstResponder();

   // Inspecting the same object again keeps the groups and rows and only refreshes their values. A
   // null object takes the other branch, which empties the inspector.
   if (object && object == mTarget) {
      object->onInspectApplying();
      object->onInspectApplied();
      // Iterates over a copy, so a change to mGroups during a refresh cannot break the loop.
      for (GuiInspectorGroup* group : std::vector<GuiInspectorGroup*>(mGroups))
         group->refreshFields();
   } else {
      removeAllGroups();
      mTarget = object;
      if (object) {
         auto* general = new GuiInspectorGroup(object, "General", this);
         const bool haveGeneral = addGroup(general);
         // A class may open the same group more than once. Only the first marker makes a group, as
         // its refreshFields gathers the fields of each section with that name.
         for (const AbstractClassRep::Field& field : object->getFieldList())
            if (field.isGroupStart() && !hasGroup(field.name))
               addGroup(new GuiInspectorGroup(object, field.name, this));
         addGroup(new GuiInspectorDynamicGroup(object, "Dynamic Fields", this));
         // General was added first to stand on top, but whether it has rows is known only now.
         // haveGeneral guards the pointer, which addGroup deletes on failure.
         if (haveGeneral && (!general->getStack() || general->getStack()->size() == 0)) {
            // Leaves the list before it is deleted, so mGroups does not keep a dead pointer.
            std::erase(mGroups, general);
            general->deleteObject();
            updatePanes();
         }
      }
   }
   if (GuiControl* kept = focus)
      canvas->setChildFirstResponder(kept);
}

void GuiInspector::onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   if (auto* scroll = dynamic_cast<GuiScrollCtrl*>(getParentControl())) {
      // Leaves room for the scroll bar and 4 more units: a parent 300 wide with a bar of 18 gives
      // 278.
      setWidth(newParentExtent.x - (scroll->barThickness() + 4.0f));
      return;
   }
   Parent::onParentResized(oldParentExtent, newParentExtent);
}

//------------------------------------------------------------------------------ group

GuiInspectorGroup::GuiInspectorGroup()
{
   mExtent = Point2F(200.0f, 20.0f);
   mCanSave = false;
}

GuiInspectorGroup::GuiInspectorGroup(SimObject* target, const char* caption, GuiInspector* inspector)
    : GuiInspectorGroup()
{
   mTarget = target;
   mCaption = StringTable::insert(caption);
   mInspector = inspector;
}

GuiInspectorGroup::~GuiInspectorGroup()
{
   // Drops the pointers only; the rows themselves are not deleted here.
   mRows.clear();
}

void GuiInspectorGroup::initPersistFields()
{
   Parent::initPersistFields();
   addField("Caption", TypeString, FieldOf(GuiInspectorGroup, mCaption));
}

SimObjectId GuiInspectorGroup::inspectorId() const
{
   const GuiInspector* inspector = mInspector;
   return inspector ? inspector->getId() : 0;
}

bool GuiInspectorGroup::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The stack must exist before refreshFields runs, since addRow puts the rows into it.
   mStack = new GuiStackControl;
   mStack->setPadding(1.0f);
   mStack->setCanSave(false);
   // A stack that failed to register is freed with plain delete, and the pointer is cleared for
   // the code that tests mStack.
   if (!mStack->registerObject()) {
      delete mStack;
      mStack = nullptr;
      return false;
   }
   addObject(mStack);
   // Leaves the bar's height above, an indent of the same size at the left, and one unit more on
   // both: a group 200 wide gets a stack at (19, 19), 181 wide.
   mStack->setBounds(Point2F(kBarWidth + 1.0f, kBarHeight + 1.0f),
                     Point2F(mExtent.x - kBarWidth - 1.0f, mExtent.y - kBarHeight - 1.0f));
   refreshFields();
   return true;
}

std::int32_t GuiInspectorGroup::openHeight() const
{
   // A stack 40 high gives 18 + 40 + 1 = 59. Without rows an open group is as high as its bar.
   if (mStack && mStack->size() > 0)
      return std::int32_t(kBarHeight + mStack->getExtent().y + 1.0f);
   return std::int32_t(kBarHeight);
}

GuiInspectorField* GuiInspectorGroup::createFieldForType(std::int32_t typeId)
{
   ConsoleBaseType* type = ConsoleBaseType::getType(typeId);
   if (!type)
      return nullptr;
   // Datablock types are settled by class name before the type table is asked; two classes have
   // rows of their own, the others share one.
   if (type->isDatablockType()) {
      const char* className = type->getTypeClassName();
      if (std::strcmp(className, "ContextDatablock") == 0)
         return new GuiInspectorContextDatablockField(className);
      if (std::strcmp(className, "NewParticleEmitterDataBlock") == 0)
         return new GuiInspectorGuiParticleDataField(className);
      return new GuiInspectorDatablockField(className);
   }
   const char* rowClass = InspectorTypes::fieldClassFor(typeId);
   if (!rowClass || !*rowClass)
      return nullptr;
   ConsoleObject* made = AbstractClassRep::createByName(rowClass);
   // The class name comes from a table, so the object made may not be a row; such an object is
   // deleted and the caller falls back to a plain row.
   if (auto* row = dynamic_cast<GuiInspectorField*>(made))
      return row;
   delete made;
   return nullptr;
}

GuiInspectorField* GuiInspectorGroup::findFieldControl(const char* name) const
{
   // Interned names ignore case: equal pointers are equal names.
   const StringTableEntry wanted = name ? StringTable::insert(name) : nullptr;
   for (GuiInspectorField* row : mRows) {
      const char* rowName = row->fieldName();
      if (rowName && (rowName == wanted || sameText(rowName, name)))
         return row;
   }
   return nullptr;
}

void GuiInspectorGroup::addRow(GuiInspectorField* row)
{
   // Sized before registering, like the groups, so that the row's onAdd already finds its width.
   row->setBounds(Point2F(0.0f, 0.0f), Point2F(mExtent.x - kBarWidth, row->getExtent().y));
   // A row whose onAdd fails (no target, no edit control) is not kept: the Sim layer cannot
   // hold an object that failed to register.
   if (!row->registerObject()) {
      delete row;
      return;
   }
   mRows.push_back(row);
   if (mStack)
      mStack->addObject(row);
}

bool GuiInspectorGroup::refreshFields()
{
   SimObject* target = mTarget;
   if (!target)
      return false;
   // General takes what the other groups leave. take is true between the markers that matter: for
   // a named group its own, for General those of every group. With fields a, then b inside
   // "Media", then c, Media gets b and General gets a and c.
   const bool general = sameText(mCaption, "General");
   bool take = false;
   bool created = false;
   auto buildRow = [&](const AbstractClassRep::Field& field, const char* rowName, const char* index) {
      // An existing row is given the field's current text again, so its edit control survives the
      // refresh.
      if (GuiInspectorField* row = findFieldControl(rowName)) {
         row->showValue(row->getData());
         return;
      }
      created = true;
      GuiInspectorField* row = createFieldForType(field.type);
      if (row) {
         // Target, group and field are bound before addRow, because registering the row runs its
         // onAdd, which fails without a target.
         row->bindTarget(target);
         row->bindGroup(this);
         row->bindField(&field, index);
      } else {
         row = new GuiInspectorField(this, target, &field);
         // The constructor has no parameter for an array index, so an element's row is bound once
         // more with it.
         if (index)
            row->bindField(&field, index);
      }
      addRow(row);
   };
   for (const AbstractClassRep::Field& field : target->getFieldList()) {
      if (field.isGroupStart()) {
         if (general || sameText(field.name, mCaption))
            take = true;
         continue;
      }
      if (field.isGroupEnd()) {
         if (general || sameText(field.name, mCaption))
            take = false;
         continue;
      }
      if (field.isDeprecated())
         continue;
      if (!((!general && take) || (general && !take)))
         continue;
      // A single value keeps its plain name. An array "skin" of 3 gives the rows "skin0", "skin1"
      // and "skin2", each bound with its index as text.
      if (field.elementCount < 2) {
         buildRow(field, field.name, nullptr);
         continue;
      }
      for (std::uint32_t i = 0; i < field.elementCount; ++i) {
         char index[64];
         char rowName[320];
         std::snprintf(index, sizeof index, "%u", i);
         std::snprintf(rowName, sizeof rowName, "%s%u", field.name, i);
         buildRow(field, rowName, index);
      }
   }
   // With no new row the height still fits, so the resizing below is skipped.
   if (!created && !mRows.empty())
      return true;
   const float open = float(openHeight());
   // A closed group keeps its height when rows are added; its next opening asks openHeight afresh.
   if (mIsOpen && mExtent.y != open)
      setHeight(open);
   if (mRows.empty() && mExtent.y != kBarHeight)
      setHeight(kBarHeight);
   setUpdate();
   return true;
}

//------------------------------------------------------------------------------ rolling

void GuiInspectorGroup::startRollTo(std::int32_t h)
{
   const std::int32_t current = std::int32_t(mExtent.y);
   if (mRolling || h == current)
      return;
   mRollTarget = h;
   mClosing = h < current;
   // Half the distance per tick. Closing from 100 to 18 gives a step of 41: the ticks reach 59,
   // then 18, and a third one ends the roll.
   mRollStep = std::int32_t(std::floor(std::abs(float(current - h)) * 0.5f));
   mRolling = true;
}

void GuiInspectorGroup::processTick()
{
   if (!mRolling)
      return;
   // A distance of 1 halves to 0, which would never move the group.
   if (mRollStep == 0)
      mRollStep = 1;
   std::int32_t height = std::int32_t(mExtent.y);
   if (mClosing) {
      // When the next step would pass the target, the height snaps to it.
      if (mRollTarget > height || mRollTarget > height - mRollStep)
         height = mRollTarget;
   } else if (mRollTarget < height || mRollTarget < height + mRollStep) {
      height = mRollTarget;
   }
   // Tested before the step is taken, so a step that lands exactly on the target ends the roll one
   // tick later.
   const bool ended = height == mRollTarget;
   if (!ended)
      height += mClosing ? -mRollStep : mRollStep;
   if (ended) {
      mRolling = false;
      // mIsOpen changes only when the roll ends: until then a closing group still counts as open
      // and an opening one as closed.
      mIsOpen = !mClosing;
   }
   // The height is written directly, without setBounds and its layout, so the parent has to be
   // told below to make room for the new size.
   mExtent.y = float(height);
   setUpdate();
   if (GuiControl* parent = getParentControl())
      parent->onChildResized(this);
}

void GuiInspectorGroup::onMouseDown(const GuiEvent& event)
{
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   // The strip that reacts begins right of the indicator box, at x = 18, and is as high as the
   // bar, so clicks on the rows do not roll the group.
   const RectF bar(kBarWidth, 0.0f, mExtent.x - 4.0f, kBarHeight);
   if (mRolling || !bar.pointInRect(local))
      return;
   startRollTo(mIsOpen ? std::int32_t(kBarHeight) : openHeight());
}

//------------------------------------------------------------------------------ sizes

void GuiInspectorGroup::onParentResized(const Point2F&, const Point2F& newParentExtent)
{
   setWidth(newParentExtent.x);
}

void GuiInspectorGroup::setBounds(const Point2F& position, const Point2F& extent)
{
   Parent::setBounds(position, extent);
   layoutContent();
}

void GuiInspectorGroup::layoutContent()
{
   // A closed or rolling group is not laid out; its rows keep their widths meanwhile.
   if (!mStack || !mIsOpen || mRolling)
      return;
   // Only rows whose width differs are resized, which spares the others a needless layout.
   for (GuiInspectorField* row : mRows)
      if (row->getExtent().x != mExtent.x - kBarWidth)
         row->setWidth(mExtent.x - kBarWidth);
   const Point2F stackExtent(mExtent.x - kBarWidth - 1.0f, mStack->getExtent().y);
   if (mStack->getExtent() != stackExtent)
      mStack->setBounds(mStack->getPosition(), stackExtent);
}

//------------------------------------------------------------------------------ drawing

bool GuiInspectorGroup::renderGroup(const Point2F& offset, const RectF&)
{
   // The false result also makes onRender skip the children.
   if (!mProfile || !mProfile->getFont())
      return false;
   const GFont* font = mProfile->getFont();
   const RectF whole(offset, mExtent);
   GuiDefaultRender::renderFilledBorderWithProfile(whole, *mProfile);
   // Covers both directions of a roll: while closing mIsOpen is still true, while opening the
   // second test holds.
   if (mIsOpen || (mRolling && !mClosing))
      GSurface::fillRect(RectF(offset.x + kBarWidth, offset.y + kBarHeight, mExtent.x - kBarWidth - 1.0f,
                               mExtent.y - kBarHeight - 1.0f),
                         ColorI(255, 255, 255, 255));
   // Centres the caption in the bar and sizes the box: a font 14 high gives an inset of 2 and a
   // box of 18 - 4 = 14, less 1 on each side. Rounding down keeps the inset whole.
   const float inset = std::floor((kBarHeight - font->getHeight()) / 2.0f);
   // The tint is saved and put back so that drawing the caption leaves no colour behind for later
   // bitmaps.
   const ColorI tint = GSurface::getBitmapTint();
   GSurface::drawText(font, Point2F(offset.x + kBarWidth, offset.y + inset), mCaption, &mProfile->mFontColors[0]);
   GSurface::setBitmapTint(tint.toColorF());
   RectF box(offset.x + inset, offset.y + inset, kBarWidth - 2.0f * inset, kBarHeight - 2.0f * inset);
   box.inset(1.0f, 1.0f);
   // The same two colours serve both states, with border and fill swapped to tell open from
   // closed.
   if (mIsOpen)
      GuiDefaultRender::renderFilledBorder(box, mProfile->mBorderColorNA, mProfile->mFillColorNA, 1.0f);
   else
      GuiDefaultRender::renderFilledBorder(box, mProfile->mFillColorNA, mProfile->mBorderColorNA, 1.0f);
   return true;
}

void GuiInspectorGroup::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (renderGroup(offset, updateRect))
      renderChildControls(offset, updateRect);
}
