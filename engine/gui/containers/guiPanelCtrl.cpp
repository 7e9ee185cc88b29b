/*
 * Draws a panel by stretching source rectangles of one texture over the control's bounds, and
 * registers the settings behind it with the console. One shared routine registers them for both
 * the profile and the control, so the field names agree between the two. On waking, a control
 * whose profile is a template overwrites its own texture and settings with the template's.
 * Rendering then runs background first, with the frame before or after the children as the draw
 * order says. Without a texture the panel is a plain filled rectangle and gets no frame.
 */
#include "gui/containers/guiPanelCtrl.h"

#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/font/gSurface.h"
#include "gui/containers/guiBackground.h"
#include "platformSDL/video.h"

#include <algorithm>
#include <cstddef>

IMPLEMENT_CONOBJECT(GuiPanelTemplate);
IMPLEMENT_CONOBJECT(GuiPanelCtrl);

namespace {
const EnumTable::Value kDrawOrders[] = {{PanelSettings::Off, "Off"},
                                        {PanelSettings::BeforeChildren, "BeforeChildren"},
                                        {PanelSettings::AfterChildren, "AfterChildren"}};
const EnumTable kDrawOrderTable(kDrawOrders);

// The clamp comes before the narrowing to eight bits, since an opacity above 1 would otherwise
// push the value out of range. The fraction is dropped: 255 at opacity 0.5 gives 127.5, stored as
// 127.
std::uint8_t scaledAlpha(std::uint8_t alpha, float opacity)
{
   return std::uint8_t(std::clamp(float(alpha) * opacity, 0.0f, 255.0f));
}
} // namespace

const EnumTable& PanelSettings::drawOrderTable()
{
   return kDrawOrderTable;
}

// Field offsets count from the start of the registering object, so the record's own offset is
// added to each member's: a member 8 bytes into a record placed at 400 is registered at 408. The
// callbacks do the adding, which keeps this routine independent of the class it serves.
void PanelSettings::registerFields(std::size_t at, const AddField& add, const AddEnum& addEnum, const Marker& group)
{
   auto slot = [at](std::size_t member, std::size_t size) {
      FieldSlot s;
      s.offset = at + member;
      s.elementSize = std::uint32_t(size);
      return s;
   };
   add("backgroundColor", TypeColorI, slot(offsetof(PanelSettings, backgroundColor), sizeof(ColorI)));
   add("edgeColor", TypeColorI, slot(offsetof(PanelSettings, edgeColor), sizeof(ColorI)));
   add("edgeSize", TypePoint2F, slot(offsetof(PanelSettings, edgeSize), sizeof(Point2F)));
   add("cornerSize", TypePoint2F, slot(offsetof(PanelSettings, cornerSize), sizeof(Point2F)));
   // Goes through addEnum rather than add, so that the value is tied to the names in kDrawOrders.
   // The slot's size is that of the stored int32.
   addEnum("foregroundDrawOrder", slot(offsetof(PanelSettings, foregroundDrawOrder), sizeof(std::int32_t)));
   add("edgeScaling", TypeBool, slot(offsetof(PanelSettings, edgeScaling), sizeof(bool)));
   group("SubImages", true);
   add("background", TypeRectF, slot(offsetof(PanelSettings, background), sizeof(RectF)));
   add("topEdge", TypeRectF, slot(offsetof(PanelSettings, topEdge), sizeof(RectF)));
   add("bottomEdge", TypeRectF, slot(offsetof(PanelSettings, bottomEdge), sizeof(RectF)));
   add("leftEdge", TypeRectF, slot(offsetof(PanelSettings, leftEdge), sizeof(RectF)));
   add("rightEdge", TypeRectF, slot(offsetof(PanelSettings, rightEdge), sizeof(RectF)));
   add("topLeftCorner", TypeRectF, slot(offsetof(PanelSettings, topLeftCorner), sizeof(RectF)));
   add("topRightCorner", TypeRectF, slot(offsetof(PanelSettings, topRightCorner), sizeof(RectF)));
   add("bottomLeftCorner", TypeRectF, slot(offsetof(PanelSettings, bottomLeftCorner), sizeof(RectF)));
   add("bottomRightCorner", TypeRectF, slot(offsetof(PanelSettings, bottomRightCorner), sizeof(RectF)));
   group("SubImages", false);
}

// Has to expand inside a static member function of Cls: the lambdas call addField, addEnumField,
// addGroup and endGroup unqualified, and mSettings may be private to the class.
#define MW_PANEL_FIELDS(Cls)                                                                                          \
   PanelSettings::registerFields(                                                                                     \
       FieldOf(Cls, mSettings).offset,                                                                                \
       [](const char* name, std::int32_t type, FieldSlot slot) { addField(name, type, slot); },                       \
       [](const char* name, FieldSlot slot) { addEnumField(name, slot, PanelSettings::drawOrderTable()); },           \
       [](const char* name, bool begin) {                                                                             \
          if (begin)                                                                                                  \
             addGroup(name);                                                                                          \
          else                                                                                                        \
             endGroup(name);                                                                                          \
       })

void GuiPanelTemplate::initPersistFields()
{
   Parent::initPersistFields();
   MW_PANEL_FIELDS(GuiPanelTemplate);
}

GuiPanelCtrl::GuiPanelCtrl() = default;

void GuiPanelCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addProtectedField<GuiPanelCtrl>("bitmap", TypeFilename, FieldOf(GuiPanelCtrl, mBitmapName), &setBitmapField);
   MW_PANEL_FIELDS(GuiPanelCtrl);
}

#undef MW_PANEL_FIELDS

bool GuiPanelCtrl::setBitmapField(GuiPanelCtrl* object, const char* data)
{
   GuiBackground::setImage(object->mBitmapName, object->mTexture, data);
   object->setUpdate();
   return false;
}

bool GuiPanelCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The cast yields null for a missing or ordinary profile, and the panel then keeps its own
   // bitmap and settings. With a template, values set on the panel itself are lost here. The
   // settings are copied, so a later change to the template's settings reaches an awake panel only
   // at its next wake.
   if (auto* tpl = dynamic_cast<GuiPanelTemplate*>(mProfile)) {
      mTexture = tpl->getTexture();
      mSettings = tpl->mSettings;
   }
   setBounds(mPosition, mExtent);
   return true;
}

void GuiPanelCtrl::drawSub(const RectF& into, const RectF& src, const ColorI& color) const
{
   GSurface::drawBitmapBlend(mTexture, into, src, GSurface::kFlipNone, 0.0f, GSurface::kEffectNone,
                             GSurface::kDeviceAlpha, &color);
}

void GuiPanelCtrl::renderFrame(const Point2F& offset) const
{
   if (!mTexture)
      return;
   // Scaling affects only the drawn sizes: a 16-unit edge at a scale of 1.5 is drawn 24 thick,
   // while its source rectangle in the texture stays the same.
   const float a = mSettings.edgeScaling ? Video::getResolutionScale() : 1.0f;
   ColorI color = mSettings.edgeColor;
   color.alpha = scaledAlpha(mSettings.edgeColor.alpha, mOpacity);
   if (color.alpha == 0)
      return;
   const float x = offset.x, y = offset.y, W = mExtent.x, H = mExtent.y;
   const float ex = mSettings.edgeSize.x * a, ey = mSettings.edgeSize.y * a;
   const float cx = mSettings.cornerSize.x * a, cy = mSettings.cornerSize.y * a;
   // Edges fill the space between the corners. On a 200 by 100 panel with 16-unit corners, the top
   // edge starts at x + 16 and is 168 long, and the left edge starts at y + 16 and is 68 long.
   // Edge thickness comes from edgeSize alone, so it may differ from the corner size.
   drawSub(RectF(x + cx, y, W - 2.0f * cx, ey), mSettings.topEdge, color);
   drawSub(RectF(x + cx, y + H - ey, W - 2.0f * cx, ey), mSettings.bottomEdge, color);
   drawSub(RectF(x, y + cy, ex, H - 2.0f * cy), mSettings.leftEdge, color);
   drawSub(RectF(x + W - ex, y + cy, ex, H - 2.0f * cy), mSettings.rightEdge, color);
   drawSub(RectF(x, y, cx, cy), mSettings.topLeftCorner, color);
   drawSub(RectF(x + W - cx, y, cx, cy), mSettings.topRightCorner, color);
   drawSub(RectF(x, y + H - cy, cx, cy), mSettings.bottomLeftCorner, color);
   drawSub(RectF(x + W - cx, y + H - cy, cx, cy), mSettings.bottomRightCorner, color);
}

void GuiPanelCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (mTexture) {
      ColorI color = mSettings.backgroundColor;
      color.alpha = scaledAlpha(mSettings.backgroundColor.alpha, mOpacity);
      if (color.alpha != 0)
         drawSub(RectF(offset, mExtent), mSettings.background, color);
   } else
      GSurface::fillRect(RectF(offset, mExtent), mSettings.backgroundColor);
   if (mSettings.foregroundDrawOrder == PanelSettings::BeforeChildren)
      renderFrame(offset);
   // Rendering the children may change the clip rectangle. It is put back before a frame drawn
   // after them, which would otherwise be cut to whatever clip they left.
   const RectF saved = GSurface::getClipRect();
   renderChildControls(offset, updateRect);
   GSurface::setClipRect(saved);
   if (mSettings.foregroundDrawOrder == PanelSettings::AfterChildren)
      renderFrame(offset);
}
