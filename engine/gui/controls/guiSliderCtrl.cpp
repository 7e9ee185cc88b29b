/*
 * Holds one number within a range and shows it as a thumb on a track. Mouse, navigation, script
 * and waking all hand their value to placeThumb, which clamps it, rebuilds the thumb rectangle and
 * writes the bound variable. applyProfile supplies the thumb size, inset and track shrink that
 * placeThumb, valueAt and onRender share, so it has to run before they give matching results.
 * valueAt goes the other way, from a pixel to a value.
 */
#include "gui/controls/guiSliderCtrl.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultRender.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

IMPLEMENT_CONOBJECT(GuiSliderCtrl);

namespace {
// An absolute amount, not a share of the range: 0..1 takes 20 steps from end to end, 0..10 takes
// 200.
constexpr float kNavigationStep = 0.05f;
constexpr std::uint16_t kPressOrRepeat = 0x300;
constexpr std::uint16_t kRelease = 0x400;

// The fraction num / den, 0 for an empty divisor.
float fraction(float num, float den)
{
   return den != 0.0f ? num / den : 0.0f;
}
} // namespace

GuiSliderCtrl::GuiSliderCtrl()
{
   mActive = true;
}

void GuiSliderCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Slider");
   addField("range", TypePoint2F, FieldOf(GuiSliderCtrl, mRange));
   addField("ticks", TypeS32, FieldOf(GuiSliderCtrl, mTicks));
   // A plain field without a setter: a value written here is clamped, and the thumb moved, only at
   // the next placeThumb.
   addField("value", TypeF32, FieldOf(GuiSliderCtrl, mValue));
   addField("displayBar", TypeBool, FieldOf(GuiSliderCtrl, mDisplayBar));
   addField("alternateBitmap", TypeBool, FieldOf(GuiSliderCtrl, mAlternateBitmap));
   endGroup("Slider");
}

std::string GuiSliderCtrl::valueText(float value)
{
   char text[20];
   // At most 19 characters are kept, so a huge value is cut short instead of overrunning the
   // buffer. 0.5 gives "0.500".
   std::snprintf(text, sizeof text, "%0.3f", value);
   return text;
}

void GuiSliderCtrl::placeThumb(float v, bool waking)
{
   mValue = std::min(std::max(v, mRange.x), mRange.y);
   const float span = mRange.y - mRange.x;
   // Length of the thumb's travel. With a width of 200, a shrink of 10 and a thumb 8 wide it is
   // 191; the middle value gives 95 after truncation, and the rectangle starts at 91. The inset is
   // not included, so onRender adds it.
   const float e = mExtent.x - (float(mTrackShrink) + mThumbSize.x) * 0.5f;
   if (horizontal()) {
      const float mx = float(std::int32_t(e * fraction(mValue - mRange.x, span)));
      // With a read-out the thumb moves to the top, leaving room for the text beneath it.
      const float my = float(std::int32_t(mShowValueText ? mThumbSize.y * 0.5f : mExtent.y * 0.5f));
      mThumbRect = RectF(mx - mThumbSize.x * 0.5f, my - mThumbSize.y * 0.5f, mThumbSize.x, mThumbSize.y);
   } else {
      const float mx = float(std::int32_t(e * 0.5f));
      // A vertical slider has its lowest value at the top, and the value grows downwards.
      const float my = float(std::int32_t(mExtent.y * fraction(mValue - mRange.x, span)));
      mThumbRect = RectF(mx - mThumbSize.x * 0.5f, my - mThumbSize.y * 0.5f, mThumbSize.y, mThumbSize.y);
   }
   // The variable is written before AltCommand runs, so the command reads the new value.
   setVariableFloat(mValue);
   setUpdate();
   if (!waking && *mAltCommand)
      Con::evaluate(mAltCommand, false);
}

void GuiSliderCtrl::applyProfile()
{
   if (!mProfile)
      return;
   const GFont* font = mProfile->getFont();
   const float fontHeight = font ? float(font->getHeight()) : 0.0f;
   // The read-out needs room for font and thumb, with 4 pixels of overlap allowed, and a control
   // at least as wide as high. A font 16 high and a thumb 20 high need a height of 32.
   mShowValueText = mExtent.y >= fontHeight + mThumbSize.y - 4.0f && mExtent.y <= mExtent.x;
   if (!mAlternateBitmap) {
      if (mProfile->getBitmapArrayRects().empty())
         mProfile->createBitmapArray();
      const std::vector<RectF>& rects = mProfile->getBitmapArrayRects();
      // More than four rectangles means all five pieces exist, which the copy of PieceCount
      // entries below relies on.
      mHasBitmaps = rects.size() > 4;
      // Only a whole skin sizes the thumb; a short array keeps the plain slider's sizes.
      if (mHasBitmaps) {
         std::copy_n(rects.begin(), std::size_t(PieceCount), mBitmapRects.begin());
         mThumbSize = mBitmapRects[Thumb].extent;
         // Half a thumb at each end is kept off the track: a thumb 24 wide gives an inset of 12
         // and a shrink of 24.
         mThumbInset = std::int32_t(mThumbSize.x * 0.5f);
         mTrackShrink = std::int32_t(mThumbSize.x);
      } else {
         mThumbSize = Point2F(8.0f, 20.0f);
         mThumbInset = 5;
         mTrackShrink = 10;
      }
   } else {
      mHasBitmaps = true;
      const TextureRef& texture = mProfile->getTexture();
      const Point2F size = texture ? Point2F(float(texture->bitmapWidth), float(texture->bitmapHeight)) : Point2F(0, 0);
      // The whole texture stands for each piece, so hovering changes nothing. Without a texture
      // the thumb has size zero.
      mBitmapRects.fill(RectF(Point2F(0, 0), size));
      mThumbSize = size;
   }
   // Passed as waking, so neither a wake nor a resize runs AltCommand.
   placeThumb(mValue, true);
}

bool GuiSliderCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // A non-empty bound variable takes precedence over the value field; text that is not a number
   // counts as 0. applyProfile then clamps the result.
   if (const char* bound = getVariableText(); bound && *bound)
      mValue = float(std::atof(bound));
   applyProfile();
   return true;
}

void GuiSliderCtrl::onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   applyProfile();
   Parent::onParentResized(oldParentExtent, newParentExtent);
}

// The result is not clamped. With a width of 210, an inset of 5, a shrink of 10 and a range of
// 0..1, x = 105 gives 0.5 and x = 0 gives -0.025. A track without length gives the lower bound.
float GuiSliderCtrl::valueAt(const Point2F& p) const
{
   const float span = mRange.y - mRange.x;
   if (horizontal())
      return mRange.x + span * fraction(p.x - float(mThumbInset), mExtent.x - float(mTrackShrink));
   return mRange.x + span * fraction(p.y, mExtent.y);
}

void GuiSliderCtrl::callback(const char* name)
{
   Con::callMethod(this, name);
}

void GuiSliderCtrl::onMouseDown(const GuiEvent& event)
{
   if (!takesMouse())
      return;
   // The lock is also what lets the enter and leave handlers tell a drag crossing the edge from
   // plain hovering.
   lockMouse();
   takeFirstResponder();
   mDepressed = true;
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   placeThumb(valueAt(local));
   callback("onMouseDown");
}

void GuiSliderCtrl::onMouseDragged(const GuiEvent& event)
{
   if (!takesMouse())
      return;
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   // Clamped before snapping, so the rounding below works on a non-negative distance.
   float value = std::min(std::max(valueAt(local), mRange.x), mRange.y);
   if ((event.modifier & 0x03) && mTicks > 2) {
      // mTicks inner marks make mTicks + 1 steps. Nine ticks over 0..1 give steps of 0.1, and 0.42
      // becomes 4.2 + 0.5, truncated to 4, so 0.4.
      const float step = (mRange.y - mRange.x) / float(mTicks + 1);
      if (step != 0.0f)
         value = mRange.x + step * float(std::int32_t((value - mRange.x) / step + 0.5f));
   }
   placeThumb(value);
   callback("onMouseDragged");
}

void GuiSliderCtrl::onMouseUp(const GuiEvent&)
{
   if (!takesMouse())
      return;
   mDepressed = false;
   unlockMouse();
   // The value was already stored by the last placeThumb; the release only ends the press and runs
   // the command, with $ThisControl set first.
   if (*mCommand) {
      char id[16];
      std::snprintf(id, sizeof id, "%d", std::int32_t(getId()));
      Con::setVariable("$ThisControl", id);
      Con::evaluate(mCommand, false);
   }
}

void GuiSliderCtrl::onMouseEnter(const GuiEvent&)
{
   setUpdate();
   // Coming back during a drag restores the depressed state silently; the hover sound is for a
   // pointer that arrives without a lock.
   if (isMouseLocked())
      mDepressed = true;
   else if (mActive && mProfile && *mProfile->mSoundButtonOver)
      gFMODEventManager.playEvent(mProfile->mSoundButtonOver);
   mMouseOver = true;
   callback("onMouseEnter");
}

void GuiSliderCtrl::onMouseLeave(const GuiEvent&)
{
   setUpdate();
   if (isMouseLocked())
      mDepressed = false;
   mMouseOver = false;
   callback("onMouseLeave");
}

bool GuiSliderCtrl::onNavigationInput(const GuiEvent& event)
{
   float v = mValue;
   // A square slider is both vertical and flat, so it answers to both pairs of directions.
   const bool vertical = mExtent.y >= mExtent.x;
   const bool flat = mExtent.y <= mExtent.x;
   const bool step = (event.modifier & kPressOrRepeat) != 0;
   switch (event.navigationCode) {
   case 1024:
      if (step && vertical)
         v -= kNavigationStep;
      break;
   case 1025:
      if (step && flat)
         v += kNavigationStep;
      break;
   case 1026:
      if (step && vertical)
         v += kNavigationStep;
      break;
   case 1027:
      if (step && flat)
         v -= kNavigationStep;
      break;
   case 1028:
      if ((event.modifier & kRelease) && hasMethod("onAction"))
         Con::callMethod(this, "onAction");
      break;
   default:
      break;
   }
   // Reached by every navigation event, so a release or an unhandled code writes the same value
   // again and also triggers AltCommand and the callback.
   placeThumb(v);
   callback("onMouseDragged");
   return Parent::onNavigationInput(event);
}

void GuiSliderCtrl::setScriptValue(const char* value)
{
   // Null counts as 0 and is then clamped, so a range of 5..10 ends at 5.
   placeThumb(value ? float(std::atof(value)) : 0.0f);
}

void GuiSliderCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (!mProfile) {
      renderChildControls(offset, updateRect);
      return;
   }
   const float t = offset.x + float(mThumbInset);
   const ColorI lineColor(mProfile->mFontColors[0].red, mProfile->mFontColors[0].green,
                          mProfile->mFontColors[0].blue, 255);
   const TextureRef& texture = mProfile->getTexture();
   // The flag dates from the last applyProfile, so the texture is checked again before it is
   // drawn.
   const bool bitmaps = mHasBitmaps && texture;
   if (!bitmaps) {
      const float ticks = float(mTicks + 1);
      if (horizontal()) {
         const std::int32_t y =
            std::int32_t(offset.y) + std::int32_t(mShowValueText ? mThumbSize.y * 0.5f : mExtent.y * 0.5f);
         GSurface::drawLine(std::int32_t(t), y, std::int32_t(t + mExtent.x - float(mTrackShrink)), y, lineColor);
         // Draws the inner ticks and both ends: 10 ticks make 12 marks. The pixel taken off the
         // length keeps the last mark on the track.
         for (std::int32_t i = 0; i <= mTicks + 1; ++i) {
            const std::int32_t x = std::int32_t(t) + std::int32_t(fraction(mExtent.x - float(mTrackShrink) - 1.0f, ticks) * float(i));
            GSurface::drawLine(x, y - mThumbInset, x, y + mThumbInset, lineColor);
         }
      } else {
         const std::int32_t x = std::int32_t(t + (mExtent.x - float(mTrackShrink)) * 0.5f);
         GSurface::drawLine(x, std::int32_t(offset.y), x, std::int32_t(offset.y + mExtent.y), lineColor);
         for (std::int32_t i = 0; i <= mTicks + 1; ++i) {
            const std::int32_t y = std::int32_t(offset.y) + std::int32_t(fraction(mExtent.y - 1.0f, ticks) * float(i));
            GSurface::drawLine(x - mThumbInset, y, x + mThumbInset, y, lineColor);
         }
         mShowValueText = false;
      }
      // mThumbRect is relative to the control and the inset, hence the added t and offset.
      GuiDefaultRender::renderRaisedBox(
         RectF(mThumbRect.point.x + t, mThumbRect.point.y + offset.y, mThumbRect.extent.x, mThumbRect.extent.y),
         *mProfile);
   } else {
      auto blit = [&](const RectF& dst, const RectF& src) {
         GSurface::drawBitmapMasked(texture, dst, src, GSurface::kFlipNone, 0.0f, GSurface::kEffectNone,
                                    GSurface::kBlendAdd, GSurface::kFactorSrcAlpha,
                                    GSurface::kFactorOneMinusSrcAlpha, nullptr);
      };
      const RectF& thumb = mBitmapRects[mMouseOver ? ThumbHover : Thumb];
      if (horizontal()) {
         if (mDisplayBar) {
            const float y = offset.y + mExtent.y * 0.25f;
            const RectF& left = mBitmapRects[LeftCap];
            const RectF& right = mBitmapRects[RightCap];
            RectF middle = mBitmapRects[Middle];
            // One column is trimmed from each side of the source, so stretching does not pick up
            // the piece's outer edges.
            middle.point.x += 1.0f;
            middle.extent.x -= 2.0f;
            blit(RectF(offset.x, y, left.extent.x, left.extent.y), left);
            blit(RectF(offset.x + mExtent.x - right.extent.x, y, right.extent.x, right.extent.y), right);
            // Caps keep their own width and the middle fills the rest: 200 wide with caps of 10
            // leaves 180.
            blit(RectF(offset.x + left.extent.x, y, mExtent.x - left.extent.x - right.extent.x,
                       mBitmapRects[Middle].extent.y),
                 middle);
         }
         blit(RectF(mThumbRect.point.x + t, offset.y, thumb.extent.x, thumb.extent.y), thumb);
      } else {
         blit(RectF(offset.x, offset.y + mThumbRect.point.y, mThumbRect.extent.x, mThumbRect.extent.y), thumb);
      }
   }
   if (mShowValueText) {
      const std::string text = valueText(mValue);
      const GFont* font = mProfile->getFont();
      const std::int32_t textWidth = std::int32_t(mProfile->getTextWidth(text.c_str()));
      const float fontHeight = font ? float(font->getHeight()) : 0.0f;
      float x = mThumbRect.point.x + t + float(std::int32_t(mThumbRect.extent.x * 0.5f)) - float(textWidth / 2);
      // Centred on the thumb, then kept inside the control. The left edge is applied last, so text
      // wider than the control starts there.
      x = std::max(offset.x, std::min(x, offset.x + mExtent.x - float(textWidth)));
      float y = mThumbRect.point.y + offset.y + mThumbRect.extent.y - 2.0f;
      y = std::max(offset.y, std::min(y, offset.y + mExtent.y - fontHeight));
      GSurface::setBitmapTint(mProfile->mFontColors[0].toColorF());
      GSurface::drawText(font, Point2F(x, y), text.c_str(), &mProfile->mFontColors[0]);
   }
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiSliderCtrl, getValue, float, 2, 2, "")
{
   // Returns the stored number, not the bound variable.
   return object->getValue();
}
