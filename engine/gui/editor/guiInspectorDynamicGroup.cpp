// The "Dynamic Fields" group: rows rebuilt from the target's dictionary on every refresh, and
// the turned "Add Field" strip that adds one.
#include "gui/editor/guiInspector.h"

#include "console/console.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"

#include <cmath>
#include <strings.h>

namespace {
// Goes unquoted into the script text addDynamicField evaluates, so it has to stay a plain
// identifier.
constexpr const char* kNewFieldName = "NewDynamicField";
} // namespace

GuiInspectorDynamicGroup::GuiInspectorDynamicGroup(SimObject* target, const char* caption, GuiInspector* inspector)
    : GuiInspectorGroup(target, caption, inspector)
{
   // Reports GuiInspectorGroup as its class; script reaches addDynamicField through this
   // namespace, linked above the class's.
   mScriptClass = StringTable::insert("GuiInspectorDynamicGroup");
}

bool GuiInspectorDynamicGroup::onAdd()
{
   return Parent::onAdd();
}

// With no rows the group still opens 60 below the bar, because onRender draws the "Add Field"
// strip there whether or not there are rows.
std::int32_t GuiInspectorDynamicGroup::openHeight() const
{
   if (!mStack || mStack->size() == 0)
      return std::int32_t(kBarHeight + 60.0f);
   return Parent::openHeight();
}

void GuiInspectorDynamicGroup::removeAllFields()
{
   // The list is emptied before the first delete, so code that runs while a row goes away finds
   // mRows empty and not half full of dead rows.
   std::vector<GuiInspectorField*> rows;
   rows.swap(mRows);
   for (GuiInspectorField* row : rows)
      if (row->isProperlyAdded())
         row->deleteObject();
}

bool GuiInspectorDynamicGroup::refreshFields()
{
   SimObject* target = mTarget;
   if (!target)
      return false;
   // A target that has no dictionary counts as change 0 with 0 fields, so it takes the same
   // comparison as the rest.
   const DynamicFieldDictionary* fields = target->getFieldDictionary();
   const std::uint32_t change = fields ? fields->getChangeCount() : 0;
   // Rows are kept only if both the change count and the number of rows still fit the dictionary.
   // Built at change 7 with 3 rows, a dictionary still at 7 with 3 entries only gets its texts
   // shown again; at change 8, or with 2 rows left, all rows are rebuilt.
   if (change == mBuiltForChange && mRows.size() == (fields ? fields->count() : 0)) {
      for (GuiInspectorField* row : mRows)
         row->showValue(row->getData());
   } else {
      removeAllFields();
      if (fields)
         for (const DynamicFieldDictionary::Entry* entry : fields->entries())
            addRow(new GuiInspectorDynamicField(this, target, entry->slotName));
      mBuiltForChange = change;
   }
   const float open = float(openHeight());
   // A closed group keeps its height; the open height is worked out afresh when it is needed.
   if (mIsOpen && mExtent.y != open)
      setHeight(open);
   setUpdate();
   return true;
}

const DynamicFieldDictionary::Entry* GuiInspectorDynamicGroup::findDynamicEntry(const char* name) const
{
   SimObject* target = mTarget;
   if (!target || !name || !target->getFieldDictionary())
      return nullptr;
   // Names are compared without regard to case, so "Speed" finds an entry stored as "speed".
   for (const DynamicFieldDictionary::Entry* entry : target->getFieldDictionary()->entries())
      if (strcasecmp(entry->slotName, name) == 0)
         return entry;
   return nullptr;
}

GuiInspectorDynamicField* GuiInspectorDynamicGroup::findDynamicFieldControl(const char* name) const
{
   if (!mTarget || mRows.empty() || !name)
      return nullptr;
   for (GuiInspectorField* row : mRows)
      if (strcasecmp(row->fieldName(), name) == 0)
         return dynamic_cast<GuiInspectorDynamicField*>(row);
   // Reached when no row has the name; a match that is not a dynamic row also gives null, through
   // the cast.
   return nullptr;
}

void GuiInspectorDynamicGroup::addDynamicField()
{
   SimObject* target = mTarget;
   if (!target || !mStack) {
      Con::printWarning("GuiInspectorDynamicGroup::addDynamicField - no target SimObject to add a dynamic field to.");
      return;
   }
   // The field is made by running an assignment as script, for example 1042.NewDynamicField =
   // "Default Value"; and the lookup that follows is how failure is noticed.
   Con::evaluateFormatted("%u.%s = \"Default Value\";", target->getId(), kNewFieldName);
   const DynamicFieldDictionary::Entry* entry = findDynamicEntry(kNewFieldName);
   if (!entry) {
      Con::printWarning("GuiInspectorDynamicGroup::addDynamicField - Unable to locate new dynamic field");
      return;
   }
   if (findDynamicFieldControl(entry->slotName)) {
      Con::printWarning("GuiInspectorDynamicGroup::addDynamicField - Dynamic Field already exists with name (%s)",
                        entry->slotName);
      return;
   }
   addRow(new GuiInspectorDynamicField(this, target, entry->slotName));
   // Asked for after the row is added, since openHeight gives its fixed height for an empty stack.
   startRollTo(openHeight());
}

void GuiInspectorDynamicGroup::onMouseDown(const GuiEvent& event)
{
   Parent::onMouseDown(event);
   if (!mProfile || !mProfile->getFont())
      return;
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   // Left edge of a column one font height wide, centred in the bar width. With a bar width of 20
   // and a font height of 14 this is floor(3) = 3, so x from 3 up to but not including 23 counts
   // as a hit. Keep it in step with the text position in onRender.
   const float c = std::floor((kBarWidth - mProfile->getFont()->getHeight()) / 2.0f);
   if (local.x >= c && local.x < c + kBarWidth && local.y >= kBarHeight + 4.0f &&
       local.y < kBarHeight + 4.0f + mExtent.y)
      addDynamicField();
}

void GuiInspectorDynamicGroup::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (!renderGroup(offset, updateRect))
      return;
   renderChildControls(offset, updateRect);
   if (!mIsOpen)
      return;
   const GFont* font = mProfile->getFont();
   // Clip and tint are shared drawing state, so both are saved here and put back after the strip
   // is drawn.
   const RectF clip = GSurface::getClipRect();
   const ColorI tint = GSurface::getBitmapTint();
   RectF area = updateRect;
   if (area.intersect(clip))
      GSurface::setClipRect(area);
   const float h = font->getHeight();
   // The text is turned by 90 degrees, so its height runs along x and it starts from the right
   // side of the centred column: with a bar width of 20 and a font height of 14, at 3 + 14 = 17.
   const Point2F at(offset.x + std::floor((kBarWidth - h) / 2.0f) + h, offset.y + kBarHeight + 4.0f);
   TextEffects turned;
   turned.rotation = -90.0f;
   GSurface::drawText(font, at, "Add Field", &mProfile->mFontColors[0], &turned);
   GSurface::setClipRect(clip);
   GSurface::setBitmapTint(tint.toColorF());
}
