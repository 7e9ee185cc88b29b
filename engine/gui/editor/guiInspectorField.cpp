// Inspector rows: the plain text row and the dynamic-field row with its rename edit and
// delete button.
#include "gui/editor/guiInspector.h"

#include "console/console.h"
#include "console/script/stringEscape.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "gui/controls/guiBitmapButtonCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/core/guiDefaultRender.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiInspectorField);
IMPLEMENT_CONOBJECT(GuiInspectorDynamicField);

namespace {
// Letters, digits and "_", not starting with a digit: the name goes into script text.
bool isFieldIdentifier(const char* name)
{
   // Null and the empty string both fail here, the latter because its first character is the
   // terminator. The casts matter: the ctype functions are undefined for negative char values.
   // "_x2" passes, "2x" does not.
   if (!name || !(std::isalpha(static_cast<unsigned char>(*name)) || *name == '_'))
      return false;
   for (const char* p = name; *p; ++p)
      if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_'))
         return false;
   return true;
}

// The attribute lets the compiler check the arguments against the format string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
   char buffer[1024];
   va_list args;
   va_start(args, fmt);
   // Output beyond 1023 characters is cut, and the buffer stays terminated.
   std::vsnprintf(buffer, sizeof buffer, fmt, args);
   va_end(args);
   return buffer;
}
} // namespace

//------------------------------------------------------------------------------ plain row

GuiInspectorField::GuiInspectorField()
{
   mExtent = Point2F(100.0f, 20.0f);
   mCanSave = false;
}

// Runs the default constructor first for the size and save flag. With a null field the row has no
// name, and fieldName, getData and writeValue treat it as unbound.
GuiInspectorField::GuiInspectorField(GuiInspectorGroup* group, SimObject* target, const AbstractClassRep::Field* field)
    : GuiInspectorField()
{
   mGroup = group;
   mTarget = target;
   mField = field;
   if (field) {
      mCaption = field->name;
      mFieldName = field->name;
   }
}

// Rounded down to whole units: at 40 percent, a row 203 wide gets floor(81.2) = 81. Layout and
// drawing both call this, which keeps the controls over their cells.
float GuiInspectorField::captionWidth(float rowWidth)
{
   return std::floor(rowWidth * float(kCaptionColumnPercent) / 100.0f);
}

void GuiInspectorField::bindField(const AbstractClassRep::Field* field, const char* arrayIndex)
{
   mField = field;
   if (!field)
      return;
   // For field "skin" and index "2" the caption and row name become "skin2", while reads and
   // writes go on using mField->name "skin" with mArrayIndex "2".
   if (arrayIndex) {
      mArrayIndex = StringTable::insert(arrayIndex);
      mCaption = StringTable::insert(std::string(field->name) + arrayIndex);
   } else {
      mCaption = field->name;
   }
   mFieldName = mArrayIndex ? mCaption : field->name;
}

bool GuiInspectorField::nameEditControl(GuiControl* control)
{
   SimObject* target = mTarget;
   if (!target || !control)
      return false;
   // Registers the control as well as naming it, for example "IE_GuiTextEditCtrl_1042_Field". On
   // false the control still belongs to the caller, who deletes it.
   return control->registerObjectWithName(format("IE_%s_%u_Field", control->getClassName(), target->getId()).c_str());
}

void GuiInspectorField::setApplyCommands(GuiControl* edit)
{
   // Gives text such as 57.apply(58.getText()); where 57 is this row and 58 the edit. The script
   // method apply leads back to writeValue. Both objects' ids are baked in, so the edit has to be
   // registered before this is called.
   const std::string command = format("%u.apply(%u.getText());", getId(), edit->getId());
   edit->setFieldFromString("AltCommand", command.c_str());
   edit->setFieldFromString("validate", command.c_str());
}

GuiControl* GuiInspectorField::createEditControl()
{
   auto* edit = new GuiTextEditCtrl;
   edit->setFieldFromString("profile", "GuiInspectorTextEditProfile");
   if (!nameEditControl(edit)) {
      delete edit;
      return nullptr;
   }
   setApplyCommands(edit);
   return edit;
}

void GuiInspectorField::showValue(const char* text)
{
   // An edit control of another class is left alone here; rows with such controls bring their own
   // showValue.
   if (auto* edit = dynamic_cast<GuiTextEditCtrl*>(mEdit))
      edit->setText(text);
}

const char* GuiInspectorField::fieldName() const
{
   return mField && mFieldName ? mFieldName : "";
}

void GuiInspectorField::writeValue(const char* text)
{
   SimObject* target = mTarget;
   if (!mField || !target)
      return;
   // Interned before the target is told or written to, so the value stays valid through those
   // calls even if the caller's buffer is reused. Null is written as the empty string.
   const char* value = StringTable::insert(text ? text : "", true);
   // The two notifications bracket the write, so the target can prepare for the change and react
   // to it; keep them paired around it.
   target->onInspectApplying();
   target->writeField(mField->name, mArrayIndex, value);
   showValue(value);
   target->onInspectApplied();
}

const char* GuiInspectorField::getData()
{
   SimObject* target = mTarget;
   if (!mField || !target)
      return "";
   const char* value = target->readField(mField->name, mArrayIndex);
   // Callers can pass the result straight on as text, since null is turned into the empty string.
   return value ? value : "";
}

// Builds the row's content at registration. Without a live target or an edit control the
// registration fails, so a row that was added has both at that moment.
bool GuiInspectorField::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObject* target = mTarget;
   if (!target)
      return false;
   // Derived rows override this to supply a popup, a check box or an edit with a button. The edit
   // is stored before layoutChildren and showValue run, as both reach it through mEdit.
   mEdit = createEditControl();
   if (!mEdit)
      return false;
   addObject(mEdit);
   layoutChildren();
   GuiControlProfile* profile = nullptr;
   // The profile is optional: if it can't be found, the row keeps the one it has.
   if (Sim::findObject("GuiInspectorFieldProfile", profile) && profile)
      setControlProfile(profile);
   showValue(getData());
   return true;
}

void GuiInspectorField::setBounds(const Point2F& position, const Point2F& extent)
{
   Parent::setBounds(position, extent);
   layoutChildren();
}

void GuiInspectorField::onParentResized(const Point2F&, const Point2F&)
{
   // Follows the group's width, not the sizes passed in, and leaves kBarWidth free for the strip.
   if (mGroup)
      setWidth(mGroup->getExtent().x - GuiInspectorGroup::kBarWidth);
}

void GuiInspectorField::layoutChildren()
{
   // Bounds can be set before onAdd has made the edit.
   if (!mEdit)
      return;
   const float caption = captionWidth(mExtent.x);
   // Leaves a gap of 1 after the caption and 4 at the right end. For a row 200 wide with a caption
   // of 80, the edit starts at 81 and is 115 wide, ending at 196.
   mEdit->setBounds(Point2F(caption + 1.0f, 0.0f), Point2F(std::floor(mExtent.x - (caption + 5.0f)), mExtent.y));
}

void GuiInspectorField::renderCells(const Point2F& offset, const RectF& updateRect, bool withCaption)
{
   if (!mProfile)
      return;
   const float caption = captionWidth(mExtent.x);
   const RectF captionCell(offset.x, offset.y, caption, mExtent.y);
   GuiDefaultRender::renderFilledBorder(captionCell, mProfile->mBorderColor, mProfile->mFillColor, 1.0f);
   // Same offsets as the edit in layoutChildren, so the frame lies around it; change the two
   // together.
   GuiDefaultRender::renderFilledBorder(RectF(offset.x + caption + 1.0f, offset.y, mExtent.x - (caption + 5.0f), mExtent.y),
                                        mProfile->mBorderColor, mProfile->mFillColor, 1.0f);
   const GFont* font = mProfile->getFont();
   if (!withCaption || !font)
      return;
   RectF clip = GSurface::getClipRect();
   RectF cell = captionCell;
   // A caption wholly outside the current clip is skipped before the clip is touched, so there is
   // nothing to restore.
   if (!cell.intersect(clip))
      return;
   // Narrowed so a long caption can't run into the value cell, then put back for the children
   // drawn next.
   GSurface::setClipRect(cell);
   GSurface::drawText(font, Point2F(offset.x + 6.0f, offset.y + std::floor((mExtent.y - font->getHeight()) / 2.0f)),
                      mCaption, &mProfile->mFontColors[0]);
   GSurface::setClipRect(clip);
}

void GuiInspectorField::onRender(const Point2F& offset, const RectF& updateRect)
{
   renderCells(offset, updateRect, true);
   renderChildControls(offset, updateRect);
}

//------------------------------------------------------------------------------ dynamic row

GuiInspectorDynamicField::GuiInspectorDynamicField() = default;

// Binds the row by entry name and sets no mField. The base versions of fieldName, getData and
// writeValue depend on mField, which is why this class overrides them.
GuiInspectorDynamicField::GuiInspectorDynamicField(GuiInspectorGroup* group, SimObject* target, StringTableEntry entryName)
{
   mGroup = group;
   mTarget = target;
   mEntryName = entryName;
   if (entryName)
      mCaption = entryName;
}

const char* GuiInspectorDynamicField::fieldName() const
{
   return mEntryName ? mEntryName : "";
}

const char* GuiInspectorDynamicField::getData()
{
   SimObject* target = mTarget;
   if (!target || !mEntryName || !target->getFieldDictionary())
      return "";
   const char* value = target->getFieldDictionary()->getValue(mEntryName);
   return value ? value : "";
}

void GuiInspectorDynamicField::writeValue(const char* text)
{
   SimObject* target = mTarget;
   if (!target || !mEntryName)
      return;
   // The edit's own text is stored, collapsed, as the row always has done; the text passed in
   // is what it shows afterwards.
   auto* edit = dynamic_cast<GuiTextEditCtrl*>(mEdit);
   std::string value = edit ? std::string(edit->getText()) : std::string();
   // Cut before the escapes are collapsed, so the limit of 1023 counts characters as typed, with
   // backslashes included.
   if (value.size() > 1023)
      value.resize(1023);
   value = Con::collapseEscape(value);
   // Written without the onInspectApplying and onInspectApplied calls that the plain row makes.
   target->writeField(mEntryName, nullptr, value.c_str());
   showValue(text);
}

GuiTextEditCtrl* GuiInspectorDynamicField::getRenameControl() const
{
   return dynamic_cast<GuiTextEditCtrl*>(static_cast<GuiControl*>(mRenameCtrl));
}

bool GuiInspectorDynamicField::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The parent has already built the value edit. A null result here does not fail the row, which
   // then simply has no rename edit.
   mRenameCtrl = createRenameControl();
   return true;
}

GuiControl* GuiInspectorDynamicField::createRenameControl()
{
   SimObject* target = mTarget;
   if (!target)
      return nullptr;
   auto* rename = new GuiTextEditCtrl;
   rename->setFieldFromString("profile", "GuiInspectorTextEditProfile");
   // Registered before the command below is built, because that command contains its id.
   if (!rename->registerObjectWithName(
           format("IE_%s_%u_%s_Rename", rename->getClassName(), target->getId(), fieldName()).c_str())) {
      delete rename;
      return nullptr;
   }
   rename->setText(fieldName());
   // For row 60 and edit 61 this reads if( 61.getText() !$= "" ) 60.renameField(61.getText()); so
   // an emptied name edit does nothing and does not reach the warning in renameField.
   const std::string command = format("if( %u.getText() !$= \"\" ) %u.renameField(%u.getText());", rename->getId(),
                                      getId(), rename->getId());
   rename->setFieldFromString("AltCommand", command.c_str());
   rename->setFieldFromString("validate", command.c_str());
   addObject(rename);

   auto* remove = new GuiBitmapButtonCtrl;
   remove->setFieldFromString("Bitmap", "common/ui/inspector_delete");
   remove->setFieldFromString("Text", "X");
   // The button's command empties the field and then inspects the target again, which brings the
   // rows up to date: 1042.speed = "";12.inspect(1042); for inspector 12.
   const std::uint32_t inspector = mGroup ? mGroup->inspectorId() : 0;
   // The name goes into script text: a name scripts could not have written as a field (made
   // through setFieldValue, say) gets no command rather than one that runs it as code.
   if (isFieldIdentifier(fieldName()))
      remove->setFieldFromString("Command", format("%u.%s = \"\";%u.inspect(%u);", target->getId(), fieldName(),
                                                   inspector, target->getId())
                                                .c_str());
   // Once added, the button is the row's child; if registration fails it is freed here and the row
   // goes on without it.
   if (remove->registerObject())
      addObject(remove);
   else
      delete remove;
   // Stored already at this point because layoutChildren places the edit through it; onAdd then
   // assigns the same pointer again.
   mRenameCtrl = rename;
   layoutChildren();
   return rename;
}

void GuiInspectorDynamicField::layoutChildren()
{
   // Also runs from the parent's onAdd, before the rename edit and button exist, hence the null
   // check and the search by type. For a row at x 0 with a caption of 80, the button takes 0 to 16
   // and the rename edit 16 to 80.
   Parent::layoutChildren();
   const float caption = captionWidth(mExtent.x);
   if (GuiControl* rename = mRenameCtrl)
      rename->setBounds(Point2F(mPosition.x + 16.0f, 0.0f), Point2F(std::floor(caption - 16.0f), mExtent.y));
   for (SimObject* object : *this)
      if (auto* button = dynamic_cast<GuiBitmapButtonCtrl*>(object))
         button->setBounds(Point2F(mPosition.x, 2.0f), Point2F(16.0f, mExtent.y - 4.0f));
}

void GuiInspectorDynamicField::renameField(const char* newName)
{
   SimObject* target = mTarget;
   if (!target || !mEntryName || !mGroup || !mEdit) {
      Con::printWarning("GuiInspectorDynamicField::renameField - No target object or dynamic field data found!");
      return;
   }
   // The new name is pasted into script commands further down, so only identifiers get past here.
   if (!isFieldIdentifier(newName)) {
      Con::printWarning("GuiInspectorDynamicField::renameField - Invalid field name specified!");
      return;
   }
   // A change of case alone is ignored: names match without case, so old and new would be the same
   // field to findDynamicEntry.
   if (strcasecmp(newName, mEntryName) == 0)
      return;
   auto* group = dynamic_cast<GuiInspectorDynamicGroup*>(mGroup);
   if (!group) {
      Con::printWarning("GuiInspectorDynamicField::renameField - Unable to locate GuiInspectorDynamicGroup parent!");
      return;
   }
   // Copied, because the writes below may change the dictionary that the returned text comes from.
   const std::string value = getData();
   const StringTableEntry name = StringTable::insert(newName);
   // The new field is written and looked up before the old one is emptied, so a write that does
   // not take leaves the old field and its value in place.
   target->writeField(name, nullptr, value.c_str());
   if (!group->findDynamicEntry(newName)) {
      Con::printWarning("GuiInspectorDynamicField::renameField - Unable to find new field!");
      return;
   }
   target->writeField(mEntryName, nullptr, "");
   mEntryName = name;
   mCaption = name;
   // From now on the edit assigns the field directly, as in 1042.speed = 58.getText(); and no
   // longer goes through apply.
   const std::string command = format("%u.%s = %u.getText();", target->getId(), name, mEdit->getId());
   mEdit->setFieldFromString("AltCommand", command.c_str());
   mEdit->setFieldFromString("validate", command.c_str());
   // The delete button empties the field the row now shows, not the old name.
   const std::uint32_t inspector = group->inspectorId();
   for (SimObject* object : *this)
      if (auto* button = dynamic_cast<GuiBitmapButtonCtrl*>(object))
         button->setFieldFromString(
             "Command", format("%u.%s = \"\";%u.inspect(%u);", target->getId(), name, inspector, target->getId()).c_str());
}

void GuiInspectorDynamicField::onRender(const Point2F& offset, const RectF& updateRect)
{
   // The caption text is left out because the rename edit occupies that cell.
   renderCells(offset, updateRect, false);
   renderChildControls(offset, updateRect);
}
