/*
 * Turns the base class's button flags into pictures cut from a single texture. One static routine
 * registers the same settings record for the profile class and for the control, each passing the
 * offset of its own copy. Waking may replace the control's copy and texture with the profile's,
 * and rendering then picks the offset, foreground and highlight from the current flags. Rendering
 * changes the clip rectangle and the world matrix, so both are put back at its end.
 */
#include "gui/controls/guiButtonExCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/font/gSurface.h"
#include "math/mMatrix.h"

#include <cstddef>

IMPLEMENT_CONOBJECT(GuiButtonExTemplate);
IMPLEMENT_CONOBJECT(GuiButtonExCtrl);

namespace {
const EnumTable::Value kDrawOrders[] = {{ButtonExSettings::Off, "Off"},
                                        {ButtonExSettings::BeforeChildren, "BeforeChildren"},
                                        {ButtonExSettings::AfterChildren, "AfterChildren"}};
const EnumTable kDrawOrderTable(kDrawOrders);

bool hasText(const char* s)
{
   return s && *s;
}
} // namespace

// Hands out one table that lives as long as the program, so both classes accept the same three
// names.
const EnumTable& ButtonExSettings::drawOrderTable()
{
   return kDrawOrderTable;
}

// Adds each member's offset inside the record to the record's own offset in the registering class:
// a record at 200 with a member at 12 gives a slot at 212. A new setting needs a line here, or
// neither class registers it.
void ButtonExSettings::registerFields(std::size_t at, const AddField& add, const AddEnum& addEnum, const Marker& group)
{
   auto slot = [at](std::size_t member, std::size_t size) {
      FieldSlot s;
      s.offset = at + member;
      s.elementSize = std::uint32_t(size);
      return s;
   };
   add("normalOffset", TypePoint3F, slot(offsetof(ButtonExSettings, normalOffset), sizeof(Point3F)));
   add("hoverOffset", TypePoint3F, slot(offsetof(ButtonExSettings, hoverOffset), sizeof(Point3F)));
   add("activeOffset", TypePoint3F, slot(offsetof(ButtonExSettings, activeOffset), sizeof(Point3F)));
   addEnum("foregroundDrawOrder", slot(offsetof(ButtonExSettings, foregroundDrawOrder), sizeof(std::int32_t)));
   addEnum("highlightDrawOrder", slot(offsetof(ButtonExSettings, highlightDrawOrder), sizeof(std::int32_t)));
   // The true and false calls must stay paired, since both callers turn them into addGroup and
   // endGroup.
   group("SubImages", true);
   add("background", TypeRectF, slot(offsetof(ButtonExSettings, background), sizeof(RectF)));
   add("enabled", TypeRectF, slot(offsetof(ButtonExSettings, enabled), sizeof(RectF)));
   add("disabled", TypeRectF, slot(offsetof(ButtonExSettings, disabled), sizeof(RectF)));
   add("hoverHighlight", TypeRectF, slot(offsetof(ButtonExSettings, hoverHighlight), sizeof(RectF)));
   add("activeHighlight", TypeRectF, slot(offsetof(ButtonExSettings, activeHighlight), sizeof(RectF)));
   add("selectedHighlight", TypeRectF, slot(offsetof(ButtonExSettings, selectedHighlight), sizeof(RectF)));
   group("SubImages", false);
}

//------------------------------------------------------------------------------ template

void GuiButtonExTemplate::initPersistFields()
{
   Parent::initPersistFields();
   ButtonExSettings::registerFields(
       FieldOf(GuiButtonExTemplate, mSettings).offset,
       [](const char* name, std::int32_t type, FieldSlot slot) { addField(name, type, slot); },
       [](const char* name, FieldSlot slot) { addEnumField(name, slot, ButtonExSettings::drawOrderTable()); },
       [](const char* name, bool begin) {
          if (begin)
             addGroup(name);
          else
             endGroup(name);
       });
}

//------------------------------------------------------------------------------ button

GuiButtonExCtrl::GuiButtonExCtrl() = default;

void GuiButtonExCtrl::initPersistFields()
{
   Parent::initPersistFields();
   // Goes through a setter because a new name must also load or release the texture; the settings
   // below are plain values read at the next render.
   addProtectedField<GuiButtonExCtrl>("bitmap", TypeFilename, FieldOf(GuiButtonExCtrl, mBitmapName), &setBitmapField);
   ButtonExSettings::registerFields(
       FieldOf(GuiButtonExCtrl, mSettings).offset,
       [](const char* name, std::int32_t type, FieldSlot slot) { addField(name, type, slot); },
       [](const char* name, FieldSlot slot) { addEnumField(name, slot, ButtonExSettings::drawOrderTable()); },
       [](const char* name, bool begin) {
          if (begin)
             addGroup(name);
          else
             endGroup(name);
       });
}

bool GuiButtonExCtrl::setBitmapField(GuiButtonExCtrl* object, const char* data)
{
   object->setBitmap(data);
   return false; // stored by setBitmap
}

void GuiButtonExCtrl::setBitmap(const char* name)
{
   // Null counts as the empty name, which releases the texture and leaves onRender with only the
   // children to draw.
   mBitmapName = StringTable::insert(name ? name : "");
   if (hasText(mBitmapName))
      mTexture.initByName(mBitmapName, BitmapTexture, true);
   else
      mTexture.release();
   setUpdate();
}

bool GuiButtonExCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // A null or plain profile fails the cast and the button keeps its own look. With a template,
   // settings changed on the button itself last only until the next wake, while mBitmapName stays
   // as it was.
   if (auto* tpl = dynamic_cast<GuiButtonExTemplate*>(mProfile)) {
      mTexture = tpl->getTexture();
      mSettings = tpl->mSettings;
   }
   return true;
}

void GuiButtonExCtrl::onSleep()
{
   Parent::onSleep();
}

void GuiButtonExCtrl::onInspectApplied()
{
   Parent::onInspectApplied();
}

// Multiplies the factors by the ratio of new to old size, so it has to run before the parent takes
// the new extent. Going from 100x50 to 200x50 doubles x, keeps y and multiplies z by their mean,
// 1.5. An old size of zero has no ratio and counts as 1.
void GuiButtonExCtrl::setBounds(const Point2F& position, const Point2F& extent)
{
   const float sx = mExtent.x > 0.0f ? extent.x / mExtent.x : 1.0f;
   const float sy = mExtent.y > 0.0f ? extent.y / mExtent.y : 1.0f;
   mFactors.x *= sx;
   mFactors.y *= sy;
   mFactors.z *= (sx + sy) / 2.0f;
   Parent::setBounds(position, extent);
}

GuiControl* GuiButtonExCtrl::findControlAtPoint(const Point2F&, std::int32_t)
{
   return this;
}

// Pressed wins over hover, so a held button under the mouse uses activeOffset.
Point3F GuiButtonExCtrl::scaledOffset() const
{
   const Point3F& o = mDepressed ? mSettings.activeOffset : mMouseOver ? mSettings.hoverOffset : mSettings.normalOffset;
   return Point3F(o.x * mFactors.x, o.y * mFactors.y, o.z * mFactors.z);
}

// Treats the scaled z as pixels added at both the left and right side: width 100 and z 5 give 110
// / 100 = 1.1. A negative z shrinks the picture, and zero width avoids the division.
float GuiButtonExCtrl::zoom() const
{
   return mExtent.x != 0.0f ? (2.0f * scaledOffset().z + mExtent.x) / mExtent.x : 1.0f;
}

void GuiButtonExCtrl::drawSub(const RectF& into, const RectF& src) const
{
   const ColorI white(255, 255, 255, 255);
   GSurface::drawBitmapBlend(mTexture, into, src, GSurface::kFlipNone, 0.0f, GSurface::kEffectNone,
                             GSurface::kDeviceAlpha, &white);
}

// Draws at most one highlight: the on state hides pressed, and pressed hides hover. A button in
// none of these states gets none.
void GuiButtonExCtrl::drawHighlight(const RectF& into) const
{
   if (mStateOn)
      drawSub(into, mSettings.selectedHighlight);
   else if (mDepressed)
      drawSub(into, mSettings.activeHighlight);
   else if (mMouseOver)
      drawSub(into, mSettings.hoverHighlight);
}

void GuiButtonExCtrl::drawForeground(const RectF& into) const
{
   drawSub(into, mActive ? mSettings.enabled : mSettings.disabled);
}

void GuiButtonExCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (!mTexture) {
      renderChildControls(offset, updateRect);
      return;
   }
   const RectF savedClip = GSurface::getClipRect();
   const Point3F o = scaledOffset();
   const float w = mExtent.x, h = mExtent.y;
   const float f = zoom();
   // Grows the clip evenly about the centre, or the zoomed edges would be cut: width 100 at zoom
   // 1.1 starts 5 pixels further left and is 110 wide.
   const RectF clip(offset.x - (f * w - w) / 2.0f, offset.y - (f * h - h) / 2.0f, f * w, f * h);
   GSurface::setClipRect(clip, true);

   gfxPushMatrix(kGfxWorld);
   const MatrixF both = MatrixF::fromTranslation(Point3F(offset.x + o.x + w / 2.0f, offset.y + o.y + h / 2.0f, 0.0f)) *
                        MatrixF::fromScale(Point3F(f, f, f));
   gfxMultMatrix(kGfxWorld, &both);

   // Rectangles are now relative to an origin in the middle of the button. With no state offset, a
   // 100x50 button at (10, 20) has its origin at (60, 45) and this rectangle starts at (-50, -25).
   const RectF a(o.x - w / 2.0f, o.y - h / 2.0f, w, h);
   drawSub(a, mSettings.background);
   if (mSettings.highlightDrawOrder == ButtonExSettings::BeforeChildren)
      drawHighlight(a);
   if (mSettings.foregroundDrawOrder == ButtonExSettings::BeforeChildren)
      drawForeground(a);

   for (SimObject* object : *this) {
      auto* child = static_cast<GuiControl*>(object);
      if (!child->isVisible())
         continue;
      RectF area(offset + child->getPosition(), child->getExtent());
      if (!area.intersect(clip))
         continue;
      GSurface::setClipRect(area);
      const std::int32_t oldCull = gfxSetCullMode(0);
      // The child's position is taken from the centred rectangle because the matrix is still in
      // force, while its clip area was worked out from the untransformed offset.
      child->onRender(Point2F(child->getPosition().x + a.point.x, child->getPosition().y + a.point.y), area);
      gfxSetCullMode(oldCull);
   }
   // Undoes the last child's narrower clip, which would otherwise cut the pictures drawn after the
   // children.
   GSurface::setClipRect(clip);

   // The highlight comes first in both passes, so a foreground with the same draw order lies over
   // it. Off matches neither pass.
   if (mSettings.highlightDrawOrder == ButtonExSettings::AfterChildren)
      drawHighlight(a);
   if (mSettings.foregroundDrawOrder == ButtonExSettings::AfterChildren)
      drawForeground(a);
   gfxPopMatrix(kGfxWorld);
   GSurface::setClipRect(savedClip, true);
}
