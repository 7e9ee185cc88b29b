/*
 * Scrolls its first child behind a border that carries up to four arrow buttons. Mouse, wheel,
 * navigation input and scrollToChild all end in scrollBy, the one place that clamps the scroll
 * position, records which ends are reached and moves the content. A press takes one step and
 * starts a timer; onPreRender then repeats the step while the arrow stays pressed and the control
 * is hot. The pressed and hovered arrows set by the input handlers also choose the button images
 * at paint time. Resizing scales the strip's own measures and then clamps again with an empty
 * scroll.
 */
#include "gui/containers/guiPanCtrl.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/font/gSurface.h"
#include "gui/containers/guiBackground.h"
#include "gui/core/guiCanvas.h"
#include "platformSDL/platform.h"

#include <algorithm>
#include <cfloat>

IMPLEMENT_CONOBJECT(GuiPanCtrl);

namespace {
const EnumTable::Value kDirections[] = {
    {GuiPanCtrl::Both, "Both"}, {GuiPanCtrl::Horizontal, "Horizontal"}, {GuiPanCtrl::Vertical, "Vertical"}};
const EnumTable kDirectionTable(kDirections);

enum ImageSlot { kNormal = 0, kActive = 1, kHover = 2, kDisabled = 3 };
constexpr std::uint16_t kNavUp = 1024, kNavRight = 1025, kNavDown = 1026, kNavLeft = 1027;
// Bits tested against event.modifier in onNavigationInput.
constexpr std::uint16_t kPhasePress = 0x100, kPhaseRepeat = 0x200, kPhaseRelease = 0x400;

void playScrollSound()
{
   gFMODEventManager.playEvent(GuiPanCtrl::kScrollSound);
}
} // namespace

GuiPanCtrl::GuiPanCtrl()
{
   // The image names start as the interned empty string, so none of them is null before a script
   // sets it.
   for (StringTableEntry& s : mButtonImages)
      s = StringTable::empty();
   for (ColorI& c : mButtonColors)
      c = ColorI(255, 255, 255, 255);
   // Active from the start, so a strip takes the mouse and the pad without a script.
   mActive = true;
}

void GuiPanCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("border", TypePoint2F, FieldOf(GuiPanCtrl, mBorder));
   addField("scrollSpeed", TypePoint2F, FieldOf(GuiPanCtrl, mScrollSpeed));
   addField("scrollRepeatDelay", TypeF32, FieldOf(GuiPanCtrl, mScrollRepeatDelay));
   addField("scrollRepeatRate", TypeF32, FieldOf(GuiPanCtrl, mScrollRepeatRate));
   addEnumField("scrollDirection", FieldOf(GuiPanCtrl, mScrollDirection), kDirectionTable);
   addField("smoothScrolling", TypeBool, FieldOf(GuiPanCtrl, mSmoothScrolling));
   addField("dynamicButtonState", TypeBool, FieldOf(GuiPanCtrl, mDynamicButtonState));
   addField("buttonSize", TypePoint2F, FieldOf(GuiPanCtrl, mButtonSize));
   addField("buttonInset", TypePoint2F, FieldOf(GuiPanCtrl, mButtonInset));
   addField("buttonCentring", TypePoint2F, FieldOf(GuiPanCtrl, mButtonCentring));
   addProtectedField<GuiPanCtrl>("backgroundImage", TypeFilename, FieldOf(GuiPanCtrl, mBackgroundImage),
                                 &setBackgroundField);
   addField("backgroundColor", TypeColorI, FieldOf(GuiPanCtrl, mBackgroundColor));
   addEnumField("backgroundTileMode", FieldOf(GuiPanCtrl, mBackgroundTileMode), GuiBackground::tileModeTable());
   addProtectedField<GuiPanCtrl>("buttonImage", TypeFilename, FieldOfElement(GuiPanCtrl, mButtonImages, kNormal),
                                 &setButtonField);
   addProtectedField<GuiPanCtrl>("buttonActiveImage", TypeFilename, FieldOfElement(GuiPanCtrl, mButtonImages, kActive),
                                 &setButtonActiveField);
   addProtectedField<GuiPanCtrl>("buttonHoverImage", TypeFilename, FieldOfElement(GuiPanCtrl, mButtonImages, kHover),
                                 &setButtonHoverField);
   addProtectedField<GuiPanCtrl>("buttonDisabledImage", TypeFilename,
                                 FieldOfElement(GuiPanCtrl, mButtonImages, kDisabled), &setButtonDisabledField);
   addField("buttonColor", TypeColorI, FieldOfElement(GuiPanCtrl, mButtonColors, kNormal));
   addField("buttonActiveColor", TypeColorI, FieldOfElement(GuiPanCtrl, mButtonColors, kActive));
   addField("buttonHoverColor", TypeColorI, FieldOfElement(GuiPanCtrl, mButtonColors, kHover));
   addField("buttonDisabledColor", TypeColorI, FieldOfElement(GuiPanCtrl, mButtonColors, kDisabled));
}

// A field setter receives just the object and the text, so each image slot needs its own function
// with the index built in.
#define MW_PAN_IMAGE_SETTER(fn, index)                                                                                \
   bool GuiPanCtrl::fn(GuiPanCtrl* o, const char* d)                                                                  \
   {                                                                                                                  \
      GuiBackground::setImage(o->mButtonImages[index], o->mButtonTextures[index], d);                                 \
      o->setUpdate();                                                                                                 \
      return false;                                                                                                   \
   }
MW_PAN_IMAGE_SETTER(setButtonField, kNormal)
MW_PAN_IMAGE_SETTER(setButtonActiveField, kActive)
MW_PAN_IMAGE_SETTER(setButtonHoverField, kHover)
MW_PAN_IMAGE_SETTER(setButtonDisabledField, kDisabled)
#undef MW_PAN_IMAGE_SETTER

bool GuiPanCtrl::setBackgroundField(GuiPanCtrl* o, const char* d)
{
   GuiBackground::setImage(o->mBackgroundImage, o->mBackground, d);
   o->setUpdate();
   return false;
}

// The size of the window onto the content. A GuiGridCtrl placed directly inside uses it as its
// minimum size.
Point2F GuiPanCtrl::getInnerExtent() const
{
   return Point2F(mExtent.x - 2.0f * mBorder.x, mExtent.y - 2.0f * mBorder.y);
}

bool GuiPanCtrl::arrowExists(std::int32_t arrow) const
{
   if (arrow == Up || arrow == Down)
      return scrollsVertically();
   if (arrow == Left || arrow == Right)
      return scrollsHorizontally();
   return false;
}

// A zero scroll is useful too: it clamps the position again and refreshes the end flags after the
// content or the strip has changed size. An axis that does not scroll keeps its position and
// flags.
void GuiPanCtrl::scrollBy(float dx, float dy)
{
   if (mObjects.empty() || mScrolling)
      return;
   // Moving the content can lead back here through resize notifications. The flag makes such a
   // nested call return at once, so every exit below has to clear it.
   mScrolling = true;
   // The first child is the content; any others are not moved by scrolling.
   auto* content = dynamic_cast<GuiControl*>(mObjects[0]);
   if (!content) {
      mScrolling = false;
      return;
   }
   const float W = mExtent.x, H = mExtent.y;
   if (scrollsHorizontally()) {
      mAtEnd[2] = mAtEnd[3] = false;
      // The furthest scroll is the content's width less the visible width: content 500 in a strip
      // 220 wide with border 10 gives 500 - 200 = 300.
      const float maxX = content->getExtent().x - (W - 2.0f * mBorder.x);
      mScrollPos.x += dx;
      if (mScrollPos.x >= maxX - 0.01f) {
         mScrollPos.x = maxX;
         mAtEnd[3] = true;
      }
      // Testing the low end last matters when the content is smaller than the window. With content
      // 100 and window 200, maxX is -100: the first test sets the position to -100, this one
      // brings it back to 0, and both ends are marked as reached.
      if (mScrollPos.x <= 0.01f) {
         mScrollPos.x = 0.0f;
         mAtEnd[2] = true;
      }
   }
   if (scrollsVertically()) {
      mAtEnd[0] = mAtEnd[1] = false;
      const float maxY = content->getExtent().y - (H - 2.0f * mBorder.y);
      mScrollPos.y += dy;
      if (mScrollPos.y >= maxY - 0.01f) {
         mScrollPos.y = maxY;
         mAtEnd[1] = true;
      }
      if (mScrollPos.y <= 0.01f) {
         mScrollPos.y = 0.0f;
         mAtEnd[0] = true;
      }
   }
   // Scrolling forwards moves the content the other way; at position 0 its corner sits just inside
   // the border.
   content->moveTo(Point2F(mBorder.x - mScrollPos.x, mBorder.y - mScrollPos.y));
   mScrolling = false;
}

// Scrolls by the smallest amount that brings the control into the window, and not at all if it is
// already inside. Works for nested controls as well, since both positions are taken in global
// coordinates.
void GuiPanCtrl::scrollToChild(GuiControl* control)
{
   if (!control)
      return;
   const Point2F at = control->computeGlobalPosition(), self = computeGlobalPosition();
   const float left = at.x - self.x, top = at.y - self.y;
   const float right = left + control->getExtent().x, bottom = top + control->getExtent().y;
   const float W = mExtent.x, H = mExtent.y;
   if (scrollsHorizontally()) {
      // A left edge at -30 with border 10 scrolls by -40. The left edge is tested first, so a
      // control that sticks out on both sides is aligned by its left edge.
      if (left < mBorder.x)
         scrollBy(left - mBorder.x, 0.0f);
      else if (right > W - mBorder.x)
         scrollBy(right - (W - mBorder.x), 0.0f);
   }
   if (scrollsVertically()) {
      if (top < mBorder.y)
         scrollBy(0.0f, top - mBorder.y);
      else if (bottom > H - mBorder.y)
         scrollBy(0.0f, bottom - (H - mBorder.y));
   }
}

// The hit area of an arrow in local coordinates. Left and Right swap the button's width and height
// because their image is drawn with a quarter turn. It must stay centred where onRender draws:
// with b.x = 40, s = (30, 20) and no inset, Left spans x 10 to 30 here and is drawn unrotated from
// 5 to 35, both centred on 20.
RectF GuiPanCtrl::arrowRect(std::int32_t arrow) const
{
   const float W = mExtent.x, H = mExtent.y;
   const Point2F &b = mBorder, &s = mButtonSize, &i = mButtonInset, &c = mButtonCentring;
   switch (arrow) {
   case Up:
      return RectF((W - s.x) / 2.0f + c.x, (b.y - s.y) / 2.0f + i.y, s.x, s.y);
   case Down:
      return RectF((W - s.x) / 2.0f + c.x, H - (b.y + s.y) / 2.0f - i.y, s.x, s.y);
   case Left:
      return RectF((b.x - s.y) / 2.0f + i.x, (H - s.x) / 2.0f + c.y, s.y, s.x);
   case Right:
      return RectF(W - (b.x + s.y) / 2.0f - i.x, (H - s.x) / 2.0f + c.y, s.y, s.x);
   default:
      return RectF(0, 0, 0, 0);
   }
}

std::int32_t GuiPanCtrl::getButtonAt(const Point2F& p) const
{
   // If arrows overlap, the first in enum order wins. Edges count as inside.
   for (std::int32_t arrow = Up; arrow <= Right; ++arrow) {
      if (!arrowExists(arrow))
         continue;
      const RectF r = arrowRect(arrow);
      if (p.x >= r.point.x && p.x <= r.point.x + r.extent.x && p.y >= r.point.y && p.y <= r.point.y + r.extent.y)
         return arrow;
   }
   return None;
}

// Picks the image by precedence: disabled, then pressed, then hovered, then normal. Because it
// clears the hover, call it once per arrow and frame; a second call would return the normal image.
const TextureRef& GuiPanCtrl::getButtonTexture(std::int32_t arrow, ColorI& color)
{
   std::int32_t slot = kNormal;
   // The range test guards the mAtEnd index. An arrow at its end looks disabled only if
   // dynamicButtonState is set, and it still takes clicks.
   if (!mActive || (mDynamicButtonState && arrow >= Up && arrow <= Right && mAtEnd[arrow]))
      slot = kDisabled;
   else if (mHot && arrow == mPressed)
      slot = kActive;
   else if (mHot && arrow == mHovered) {
      slot = kHover;
      mHovered = None; // the hover image lasts the frame after the move that set it
   }
   color = mButtonColors[slot];
   return mButtonTextures[slot];
}

bool GuiPanCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // Applies the current extent again, which passes the size on to the children and clamps the
   // scroll position.
   setBounds(mPosition, mExtent);
   // Restarts the frame clock so that the time spent asleep does not count towards the repeat
   // timer.
   mLastFrameMs = Platform::getGameTimeMs();
   return true;
}

void GuiPanCtrl::onInspectApplied()
{
   Parent::onInspectApplied();
   // Edited borders or directions change the scroll range, so the position is clamped again.
   scrollBy(0.0f, 0.0f);
}

void GuiPanCtrl::setBounds(const Point2F& position, const Point2F& extent)
{
   // Ratios of the raised extents: a collapse to 0 must not zero the sizes for good.
   const Point2F newExtent(std::fmax(extent.x, mMinExtent.x), std::fmax(extent.y, mMinExtent.y));
   const float sx = mExtent.x > 0.0f ? newExtent.x / mExtent.x : 1.0f;
   const float sy = mExtent.y > 0.0f ? newExtent.y / mExtent.y : 1.0f;
   auto scale = [sx, sy](Point2F& p) {
      p.x *= sx;
      p.y *= sy;
   };
   // All of these are lengths in the strip's own units, so they grow with it. Scaling the scroll
   // position keeps about the same part of the content in view: doubling the width turns 50 into
   // 100.
   scale(mBorder);
   scale(mScrollSpeed);
   scale(mButtonSize);
   scale(mButtonInset);
   scale(mButtonCentring);
   scale(mScrollPos);
   const Point2F oldInner(mExtent.x - 2.0f * mBorder.x, mExtent.y - 2.0f * mBorder.y);
   // The base setBounds is not called, so the update requests and the notices to children and
   // parent are made by hand below.
   mPosition = position;
   mExtent = newExtent;
   setUpdate();
   const Point2F newInner = getInnerExtent();
   for (std::size_t k = 0; k < mObjects.size(); ++k)
      if (auto* child = dynamic_cast<GuiControl*>(mObjects[k]))
         child->onParentResized(oldInner, newInner);
   if (GuiControl* parent = getParentControl())
      parent->onChildResized(this);
   setUpdate();
   // Must follow the children's resize, because the scroll range is read from the content's new
   // extent.
   scrollBy(0.0f, 0.0f);
}

// e is the share of the scroll speed to move: 1 for a full step, a fraction for smooth scrolling.
void GuiPanCtrl::step(std::int32_t arrow, float e)
{
   switch (arrow) {
   case Up:
      scrollBy(0.0f, -e * mScrollSpeed.y);
      break;
   case Down:
      scrollBy(0.0f, e * mScrollSpeed.y);
      break;
   case Left:
      scrollBy(-e * mScrollSpeed.x, 0.0f);
      break;
   case Right:
      scrollBy(e * mScrollSpeed.x, 0.0f);
      break;
   default:
      break;
   }
}

void GuiPanCtrl::onPreRender()
{
   const std::uint32_t now = Platform::getGameTimeMs();
   // The signed 64-bit difference turns a clock that went backwards into 0 instead of a huge
   // value, and a long stall counts as one second at most.
   const float dt = std::clamp(float(std::int64_t(now) - std::int64_t(mLastFrameMs)), 0.0f, 1000.0f);
   // Stored before the early return, so idle frames do not pile up into the first repeat after a
   // press.
   mLastFrameMs = now;
   if (!mHot || mPressed == None)
      return;
   mRepeatTimer -= dt;
   if (mRepeatTimer > 0.0f)
      return;
   // Keeps the division below away from zero; the raised value stays in the field.
   if (mScrollRepeatRate < FLT_EPSILON)
      mScrollRepeatRate = FLT_EPSILON;
   float e = 1.0f;
   if (mSmoothScrolling) {
      mRepeatTimer = 0.0f;
      // Smooth scrolling moves every frame in proportion to the time passed: 16 ms at a rate of
      // 100 and a speed of 20 moves 0.16 * 20 = 3.2. Otherwise a full step of 20 is taken each
      // time the timer runs out.
      e = dt / mScrollRepeatRate;
      if (e <= 0.0f)
         return;
   } else
      mRepeatTimer = mScrollRepeatRate;
   step(mPressed, e);
}

void GuiPanCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   GuiBackground::paint(offset, mExtent, mBackground, mBackgroundColor, mBackgroundTileMode, mBorder, Point2F(1, 1));
   const RectF saved = GSurface::getClipRect();
   RectF inner = updateRect;
   // Children are clipped to the area inside the border. The saved clip is put back afterwards
   // because the arrows lie in the border.
   inner.inset(mBorder.x, mBorder.y);
   renderChildControls(offset, inner);
   GSurface::setClipRect(saved);
   // The normal colour's alpha switches off the drawing of all four arrows, even those that would
   // use another slot.
   if (mButtonColors[kNormal].alpha == 0 || !(mButtonSize.x > 0.0f) || !(mButtonSize.y > 0.0f))
      return;
   const float W = mExtent.x, H = mExtent.y;
   const Point2F &b = mBorder, &s = mButtonSize, &i = mButtonInset, &c = mButtonCentring;
   // These rectangles keep the button's own width and height for all four arrows, since the angle
   // turns the image when it is drawn.
   const struct {
      std::int32_t arrow;
      float x, y, degrees;
   } arrows[] = {{Up, (W - s.x) / 2.0f + c.x, (b.y - s.y) / 2.0f + i.y, 0.0f},
                 {Down, (W - s.x) / 2.0f + c.x, H - (b.y + s.y) / 2.0f - i.y, 180.0f},
                 {Left, (b.x - s.x) / 2.0f + i.x, (H - s.y) / 2.0f + c.y, 90.0f},
                 {Right, W - (b.x + s.x) / 2.0f - i.x, (H - s.y) / 2.0f + c.y, 270.0f}};
   for (const auto& a : arrows) {
      if (!arrowExists(a.arrow))
         continue;
      ColorI color;
      const TextureRef& texture = getButtonTexture(a.arrow, color);
      if (!texture)
         continue;
      const RectF whole(0.0f, 0.0f, float(texture->bitmapWidth), float(texture->bitmapHeight));
      GSurface::drawBitmapBlend(texture, RectF(offset.x + a.x, offset.y + a.y, s.x, s.y), whole, GSurface::kFlipNone,
                                a.degrees, GSurface::kEffectNone, GSurface::kDeviceAlpha, &color);
   }
}

// Without a hovered arrow the tooltip is refused, even if override text is given.
bool GuiPanCtrl::renderTooltip(float x, float y, const char* overrideText)
{
   if (mHovered == None)
      return false;
   return Parent::renderTooltip(x, y, overrideText);
}

GuiControl* GuiPanCtrl::findControlAtPoint(const Point2F& point, std::int32_t layer)
{
   const Point2F& local = point;
   const float W = mExtent.x, H = mExtent.y;
   // The strip claims its border and its arrows. Arrows are tested over their whole area, so one
   // inset over the content still gets the mouse instead of the child below it.
   if (getButtonAt(local) != None || local.x < mBorder.x || local.x > W - mBorder.x || local.y < mBorder.y ||
       local.y > H - mBorder.y)
      return this;
   return Parent::findControlAtPoint(point, layer);
}

Point2F GuiPanCtrl::localPoint(const GuiEvent& event) const
{
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   return local;
}

void GuiPanCtrl::onMouseDown(const GuiEvent& event)
{
   const std::int32_t arrow = getButtonAt(localPoint(event));
   mRepeatTimer = mScrollRepeatDelay;
   mPressed = arrow;
   mHovered = None;
   if (arrow != None) {
      // The first step is immediate; repeats wait for the delay set above. A press off the arrows
      // leaves mPressed at None, so nothing repeats.
      step(arrow, 1.0f);
      playScrollSound();
   }
}

void GuiPanCtrl::onMouseUp(const GuiEvent& event)
{
   mRepeatTimer = mScrollRepeatDelay;
   mPressed = None;
   mHovered = getButtonAt(localPoint(event));
}

void GuiPanCtrl::onMouseMove(const GuiEvent& event)
{
   // A plain move means that no button is held, so a press still on record is dropped and the
   // repeat stops.
   mPressed = None;
   mHovered = getButtonAt(localPoint(event));
}

void GuiPanCtrl::onMouseDragged(const GuiEvent& event)
{
   // Dragging onto another arrow presses that one and dragging off all of them pauses the repeat.
   // The timer is not restarted.
   mPressed = getButtonAt(localPoint(event));
   mHovered = None;
}

void GuiPanCtrl::onMouseEnter(const GuiEvent&)
{
   mHot = true;
   // Entering with the mouse also requests the focus, and onGotFocus sets the same hot flag that
   // gates repeats and the pressed and hover images.
   if (GuiCanvas* root = getRoot())
      root->changeFocus(this, true);
}

void GuiPanCtrl::onMouseLeave(const GuiEvent&)
{
   mHot = false;
}

bool GuiPanCtrl::onMouseWheelUp(const GuiEvent&)
{
   // The wheel moves sideways only in the Horizontal mode; with both directions enabled it scrolls
   // vertically.
   if (mScrollDirection == Horizontal)
      scrollBy(-mScrollSpeed.x, 0.0f);
   else
      scrollBy(0.0f, -mScrollSpeed.y);
   return true;
}

bool GuiPanCtrl::onMouseWheelDown(const GuiEvent&)
{
   if (mScrollDirection == Horizontal)
      scrollBy(mScrollSpeed.x, 0.0f);
   else
      scrollBy(0.0f, mScrollSpeed.y);
   return true;
}

bool GuiPanCtrl::onNavigationInput(const GuiEvent& event)
{
   std::int32_t arrow = None;
   // A direction that the strip does not scroll in stays None, so the event just goes on to the
   // base.
   switch (event.navigationCode) {
   case kNavUp:
      arrow = scrollsVertically() ? Up : None;
      break;
   case kNavDown:
      arrow = scrollsVertically() ? Down : None;
      break;
   case kNavLeft:
      arrow = scrollsHorizontally() ? Left : None;
      break;
   case kNavRight:
      arrow = scrollsHorizontally() ? Right : None;
      break;
   default:
      break;
   }
   if (arrow != None && (event.modifier & kPhasePress)) {
      mPressed = arrow;
      mRepeatTimer = mScrollRepeatDelay;
      // With no delay the timer has already run out at the next onPreRender, which takes the first
      // step while the control is hot; stepping here as well would move twice.
      if (mScrollRepeatDelay > 0.0f)
         step(arrow, 1.0f);
      playScrollSound();
      Con::callMethod(this, "onScrollRight");
   } else if (arrow != None && (event.modifier & kPhaseRelease) && !(event.modifier & kPhaseRepeat)) {
      // Releasing one direction must not stop another that was pressed after it.
      if (mPressed == arrow)
         mPressed = None;
   }
   return Parent::onNavigationInput(event);
}

void GuiPanCtrl::onGotFocus(bool notify)
{
   // The base bookkeeping (focus flag, key focus) raises "onGotFocus" once when it is defined.
   mHot = true;
   Parent::onGotFocus(notify);
}

void GuiPanCtrl::onLostFocus()
{
   mHot = false;
   Parent::onLostFocus();
}

ConsoleMethod(GuiPanCtrl, scrollToChild, void, 3, 3, "")
{
   // A path that finds nothing, or finds an object that is not a control, is ignored, since the
   // cast then yields null.
   if (auto* control = dynamic_cast<GuiControl*>(Sim::findObjectByPath(argv[2])))
      object->scrollToChild(control);
}
