/*
 * Shows a larger child through a smaller content area and moves it with scroll bars, keys, the
 * wheel or a dragged thumb. The layout pass decides which bars appear, pulls the child back over
 * empty space, then places the arrows, tracks and thumbs, in that order because each step uses the
 * one before. Input is turned into a region, the region into a step, and each step ends in
 * scrollTo, which clamps the position, moves the children the opposite way and tells the script.
 * The first child alone sets the scroll range, though all child controls move together. A held
 * arrow or page area repeats from the pre-render call.
 */
#include "gui/containers/guiScrollCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/font/gSurface.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultRender.h"
#include "platformSDL/platform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

IMPLEMENT_CONOBJECT(GuiScrollCtrl);

namespace {
const EnumTable::Value kBarModes[] = {
    {GuiScrollCtrl::AlwaysOn, "alwaysOn"}, {GuiScrollCtrl::AlwaysOff, "alwaysOff"}, {GuiScrollCtrl::Dynamic, "dynamic"}};
const EnumTable kBarModeTable(kBarModes);

// Piece groups of the skin (three states each: normal, pressed, disabled).
constexpr std::size_t kPieceUp = 0, kPieceDown = 3, kPieceVThumbTop = 6, kPieceVThumbMiddle = 9,
                      kPieceVThumbBottom = 12, kPieceVTrack = 15, kPieceLeft = 18, kPieceRight = 21,
                      kPieceHThumbLeft = 24, kPieceHThumbMiddle = 27, kPieceHThumbRight = 30, kPieceHTrack = 33,
                      kPieceCorner = 36;
// Added to a group's base to pick a piece: a pressed up arrow is 0 + 1 = 1, a disabled vertical
// track 15 + 2 = 17. The corner is drawn without a state.
constexpr std::size_t kNormal = 0, kPressed = 1, kDisabled = 2;

// Keys: page down, page up, left, up, right, down.
constexpr std::uint8_t kKeyPageDown = 11, kKeyPageUp = 12, kKeyLeft = 15, kKeyUp = 16, kKeyRight = 17, kKeyDown = 18;

// The far edges are excluded, so of two touching rectangles only one claims a point on their
// shared edge: x 10 with width 16 covers 10 up to, but not including, 26.
bool inside(const RectF& r, const Point2F& p)
{
   return p.x >= r.point.x && p.x < r.point.x + r.extent.x && p.y >= r.point.y && p.y < r.point.y + r.extent.y;
}

// Profiles already told that their bitmap is no scroll skin.
std::set<SimObjectId>& reportedProfiles()
{
   static std::set<SimObjectId> ids;
   return ids;
}
} // namespace

GuiScrollCtrl::GuiScrollCtrl()
{
   mExtent = Point2F(200.0f, 200.0f);
}

void GuiScrollCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("willFirstRespond", TypeBool, FieldOf(GuiScrollCtrl, mWillFirstRespond));
   addEnumField("hScrollBar", FieldOf(GuiScrollCtrl, mHBarMode), kBarModeTable);
   addEnumField("vScrollBar", FieldOf(GuiScrollCtrl, mVBarMode), kBarModeTable);
   addField("constantThumbHeight", TypeBool, FieldOf(GuiScrollCtrl, mConstantThumbHeight));
   addField("childMargin", TypePoint2F, FieldOf(GuiScrollCtrl, mChildMargin));
}

// Metrics are reset to 16 first, so a profile without a usable skin still gets a complete layout.
// With enough pieces and a texture, bar thickness, arrow length and the smallest thumb come from
// the vertical bar's pieces and serve both bars. The insert succeeds once per profile id, which
// limits the error to one line however many controls share the profile. computeSizes comes last
// because it reads these metrics.
bool GuiScrollCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   mBorderThickness = mProfile ? float(mProfile->mBorderThickness) : 1.0f;
   mPieces.clear();
   mTexture.release();
   mBarThickness = mArrowLength = mThumbMinSize = 16.0f;
   if (mProfile) {
      const std::int32_t count = mProfile->createBitmapArray();
      mTexture = mProfile->getTexture();
      mPieces = mProfile->getBitmapArrayRects();
      if (count >= kSkinPieces && mTexture) {
         mThumbMinSize = mPieces[kPieceVThumbTop].extent.y + mPieces[kPieceVThumbBottom].extent.y;
         mBarThickness = mPieces[kPieceVTrack].extent.x;
         mArrowLength = mPieces[kPieceUp].extent.y;
      } else if (reportedProfiles().insert(mProfile->getId()).second)
         Con::printError("GuiScrollCtrl: the bitmap of profile %s has %d pieces, not the %d of a scroll skin",
                         mProfile->getName() ? mProfile->getName() : "", count, kSkinPieces);
   }
   computeSizes();
   return true;
}

void GuiScrollCtrl::onSleep()
{
   mTexture.release();
   Parent::onSleep();
}

void GuiScrollCtrl::addObject(SimObject* object)
{
   Parent::addObject(object);
   computeSizes();
}

// The minimum extent wins over a smaller request. Children are told the old and new size of the
// content area, not of the whole control, since bars, border and margin take their share; the old
// size must therefore be saved before computeSizes overwrites it.
void GuiScrollCtrl::setBounds(const Point2F& position, const Point2F& extent)
{
   const Point2F oldContent = mContentExt;
   mPosition = position;
   mExtent = Point2F(std::fmax(extent.x, mMinExtent.x), std::fmax(extent.y, mMinExtent.y));
   computeSizes();
   for (std::size_t i = 0; i < mObjects.size(); ++i)
      if (auto* child = dynamic_cast<GuiControl*>(mObjects[i]))
         child->onParentResized(oldContent, mContentExt);
   if (GuiControl* parent = getParentControl())
      parent->onChildResized(this);
}

// Refreshes the cached position and extent of the first object. If there is none, or it is not a
// control, the cache is left as it was and the result is false.
bool GuiScrollCtrl::calcChildExtents()
{
   auto* child = mObjects.empty() ? nullptr : dynamic_cast<GuiControl*>(mObjects[0]);
   if (!child)
      return false;
   mChildPos = child->getPosition();
   mChildExt = child->getExtent();
   return true;
}

// Each child control moves by the same delta, which keeps their relative places, and the cached
// position follows so that it need not be read again.
void GuiScrollCtrl::moveChildren(const Point2F& delta)
{
   if (delta.x == 0.0f && delta.y == 0.0f)
      return;
   for (std::size_t i = 0; i < mObjects.size(); ++i)
      if (auto* child = dynamic_cast<GuiControl*>(mObjects[i]))
         child->setPositionDirect(child->getPosition() + delta);
   mChildPos += delta;
}

// Bars that are always on take their space before the dynamic ones are judged. The result depends
// on order, because a bar on one axis shrinks the room on the other.
void GuiScrollCtrl::computeSizes()
{
   const float b = mBorderThickness, t = mBarThickness;
   mContentPos = Point2F(b + mChildMargin.x, b + mChildMargin.y);
   mContentExt = Point2F(mExtent.x - 2.0f * mChildMargin.x - 2.0f * b, mExtent.y - 2.0f * mChildMargin.y - 2.0f * b);
   mHasHBar = mHBarMode == AlwaysOn;
   mHasVBar = mVBarMode == AlwaysOn;
   mHBarEnabled = mVBarEnabled = false;
   setUpdate();
   if (calcChildExtents()) {
      if (mHasVBar)
         mContentExt.x -= t;
      if (mHasHBar)
         mContentExt.y -= t;
      if (mContentExt.x < mChildExt.x && mHBarMode == Dynamic && !mHasHBar) {
         mHasHBar = true;
         mContentExt.y -= t;
      }
      // A vertical bar narrows the content, which can make a horizontal one necessary after all.
      // With 198 by 198 of room, 16-unit bars and a 190 by 300 child, the width fits at first; the
      // vertical bar leaves 182, less than 190, so the horizontal bar appears and the height drops
      // to 182 too.
      if (mContentExt.y < mChildExt.y && mVBarMode == Dynamic && !mHasVBar) {
         mHasVBar = true;
         mContentExt.x -= t;
         if (mContentExt.x < mChildExt.x && !mHasHBar && mHBarMode == Dynamic) {
            mHasHBar = true;
            mContentExt.y -= t;
         }
      }
      // No empty space where content exists.
      auto settle = [](float childPos, float childExt, float contentPos, float contentExt) {
         // A child starting past the content's start is moved back to it. If it ends too early, it
         // moves by the gap, but no further than the start. With content from 1 to 199 and a
         // 300-unit child at -150, the gap is 49 and the child lands at -101. A child shorter than
         // the content and already at the start stays put.
         if (childPos > contentPos)
            return contentPos - childPos;
         const float gap = (contentPos + contentExt) - (childPos + childExt);
         if (gap > 0.0f)
            return std::min(gap, contentPos - childPos);
         return 0.0f;
      };
      moveChildren(Point2F(settle(mChildPos.x, mChildExt.x, mContentPos.x, mContentExt.x),
                           settle(mChildPos.y, mChildExt.y, mContentPos.y, mContentExt.y)));
      // Enabled means there is something to scroll, whether or not the bar is shown. An always-on
      // bar can thus be visible but disabled, and an always-off axis still scrolls by wheel or
      // key.
      mHBarEnabled = mContentExt.x < mChildExt.x;
      mVBarEnabled = mContentExt.y < mChildExt.y;
      mScrollPos = mContentPos - mChildPos;
   }
   calcScrollRects();
   calcThumbs();
}

// When both bars show, each stops short of the other. For a 200-unit square with border 1 and
// 16-unit bars and arrows, the horizontal bar's top is at 182 and the down arrow spans 166 to 182;
// the right arrow spans 167 to 183, where the vertical bar begins. Tracks fill what lies between
// their arrows. A hidden bar gets empty rectangles.
void GuiScrollCtrl::calcScrollRects()
{
   const float b = mBorderThickness, t = mBarThickness, a = mArrowLength, W = mExtent.x, H = mExtent.y;
   if (mHasHBar) {
      const float y = H - b - t - 1.0f;
      mLeftRect = RectF(b, y, a, t);
      mRightRect = RectF(W - b - (mHasVBar ? t : 0.0f) - a, y, a, t);
      mHTrackRect = RectF(b + a, y, mRightRect.point.x - (b + a), t);
   } else
      mLeftRect = mRightRect = mHTrackRect = RectF(0, 0, 0, 0);
   if (mHasVBar) {
      const float x = W - b - t;
      mUpRect = RectF(x, b, t, a);
      mDownRect = RectF(x, H - b - a - (mHasHBar ? t + 1.0f : 0.0f), t, a);
      mVTrackRect = RectF(x, b + a, t, mDownRect.point.y - (b + a));
   } else
      mUpRect = mDownRect = mVTrackRect = RectF(0, 0, 0, 0);
}

// The thumb takes the same share of the track as the content does of the child, but not less than
// the minimum. With a track from 17 of length 166, content 198 and child 396, it is 83 long; at
// the full scroll of 198 it starts at 100 and ends at 183, the track's end. The early return also
// keeps the last division from having a zero divisor.
void GuiScrollCtrl::calcThumbs()
{
   auto thumb = [this](bool enabled, float trackStart, float trackLength, float content, float child, float scroll,
                       float& pos, float& size) {
      size = mThumbMinSize;
      pos = trackStart;
      // A disabled bar's thumb sits at its track start.
      if (!enabled || child <= content)
         return;
      if (!mConstantThumbHeight)
         size = std::max(mThumbMinSize, trackLength * content / child);
      pos = trackStart + (trackLength - size) * scroll / (child - content);
   };
   thumb(mHasVBar && mVBarEnabled, mVTrackRect.point.y, mVTrackRect.extent.y, mContentExt.y, mChildExt.y, mScrollPos.y,
         mVThumbPos, mVThumbSize);
   thumb(mHasHBar && mHBarEnabled, mHTrackRect.point.x, mHTrackRect.extent.x, mContentExt.x, mChildExt.x, mScrollPos.x,
         mHThumbPos, mHThumbSize);
}

// The extents are read afresh, since the child may have changed size. The lower limit is applied
// last, so a child smaller than the content, whose range is negative, ends at 0. The script
// callback gets whole numbers and is made even when the position did not change.
void GuiScrollCtrl::scrollTo(std::int32_t x, std::int32_t y)
{
   if (mObjects.empty())
      return;
   setUpdate();
   calcChildExtents();
   float fx = std::fmin(float(x), mChildExt.x - mContentExt.x);
   float fy = std::fmin(float(y), mChildExt.y - mContentExt.y);
   fx = std::fmax(fx, 0.0f);
   fy = std::fmax(fy, 0.0f);
   const Point2F delta(fx - mScrollPos.x, fy - mScrollPos.y);
   mScrollPos += delta;
   moveChildren(Point2F(-delta.x, -delta.y));
   calcThumbs();
   char sx[16], sy[16];
   std::snprintf(sx, sizeof sx, "%d", std::int32_t(fx));
   std::snprintf(sy, sizeof sy, "%d", std::int32_t(fy));
   Con::callMethod(this, "scrolledTo", {sx, sy});
}

// Any fraction of the current position is dropped before the step is added: from 10.7, a step of 5
// leads to 15.
void GuiScrollCtrl::scrollDelta(std::int32_t dx, std::int32_t dy)
{
   scrollTo(std::int32_t(mScrollPos.x) + dx, std::int32_t(mScrollPos.y) + dy);
}

// Arrows move by the child's line size, pages by the content size less one line, so that a line
// stays in view as a landmark: 198 of content with 20-unit rows pages by 178. A page is at least 1
// even when a row fills the content. Regions of a disabled axis, the thumbs and None scroll
// nothing.
void GuiScrollCtrl::scrollByRegion(std::int32_t region)
{
   setUpdate();
   auto* child = mObjects.empty() ? nullptr : dynamic_cast<GuiControl*>(mObjects[0]);
   if (!child)
      return;
   std::uint32_t row = 0, column = 0;
   child->getScrollLineSizes(&row, &column);
   const std::int32_t vPage =
       float(row) >= mContentExt.y ? 1 : std::int32_t(mContentExt.y - float(row));
   const std::int32_t hPage =
       float(column) >= mContentExt.x ? 1 : std::int32_t(mContentExt.x - float(column));
   if (mVBarEnabled) {
      switch (region) {
      case UpArrow:
         scrollDelta(0, -std::int32_t(row));
         return;
      case DownArrow:
         scrollDelta(0, std::int32_t(row));
         return;
      case UpPage:
         scrollDelta(0, -vPage);
         return;
      case DownPage:
         scrollDelta(0, vPage);
         return;
      default:
         break;
      }
   }
   if (mHBarEnabled) {
      switch (region) {
      case LeftArrow:
         scrollDelta(-std::int32_t(column), 0);
         return;
      case RightArrow:
         scrollDelta(std::int32_t(column), 0);
         return;
      case LeftPage:
         scrollDelta(-hPage, 0);
         return;
      case RightPage:
         scrollDelta(hPage, 0);
         return;
      default:
         break;
      }
   }
}

// The rectangle is in the scrolled content's coordinates, like mScrollPos, and the view moves just
// far enough. At scroll 0 with 198 of content, a 20-unit row at 190 ends at 210 and needs 12. A
// rectangle larger than the content is cut to its size first, so that its start is what comes into
// view.
void GuiScrollCtrl::scrollRectVisible(const Point2F& point, const Point2F& extent)
{
   if (mObjects.empty())
      return;
   const Point2F ext(std::fmin(extent.x, mContentExt.x), std::fmin(extent.y, mContentExt.y));
   float dx = 0.0f, dy = 0.0f;
   if (point.x < mScrollPos.x)
      dx = point.x - mScrollPos.x;
   else if (point.x + ext.x > mScrollPos.x + mContentExt.x)
      dx = point.x + ext.x - (mScrollPos.x + mContentExt.x);
   if (point.y < mScrollPos.y)
      dy = point.y - mScrollPos.y;
   else if (point.y + ext.y > mScrollPos.y + mContentExt.y)
      dy = point.y + ext.y - (mScrollPos.y + mContentExt.y);
   if (dx != 0.0f || dy != 0.0f)
      scrollDelta(std::int32_t(std::floor(dx)), std::int32_t(std::ceil(dy)));
}

// Hidden and disabled bars give None, so pressing them does nothing. Along the track, the thumb's
// position and size split it into page up, thumb and page down.
std::int32_t GuiScrollCtrl::findHitRegion(const Point2F& p) const
{
   if (mHasVBar && mVBarEnabled) {
      if (inside(mUpRect, p))
         return UpArrow;
      if (inside(mDownRect, p))
         return DownArrow;
      if (inside(mVTrackRect, p))
         return p.y < mVThumbPos ? UpPage : p.y < mVThumbPos + mVThumbSize ? VertThumb : DownPage;
   }
   if (mHasHBar && mHBarEnabled) {
      if (inside(mLeftRect, p))
         return LeftArrow;
      if (inside(mRightRect, p))
         return RightArrow;
      if (inside(mHTrackRect, p))
         return p.x < mHThumbPos ? LeftPage : p.x < mHThumbPos + mHThumbSize ? HorizThumb : RightPage;
   }
   return None;
}

// Points outside the content area belong to this control, even where a scrolled child extends
// beneath them. That brings presses on the bars here and keeps children from being hit where they
// are clipped away.
GuiControl* GuiScrollCtrl::findControlAtPoint(const Point2F& point, std::int32_t layer)
{
   if (!inside(RectF(mContentPos, mContentExt), point))
      return this;
   return Parent::findControlAtPoint(point, layer);
}

// The mouse is locked so that drags and the release arrive here even from outside. The scroll
// position is saved before the first step, for a drag that has to return to it. The thumb delta
// records where the thumb was gripped, so it does not jump to the pointer.
void GuiScrollCtrl::onMouseDown(const GuiEvent& event)
{
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   if (mWillFirstRespond && mProfile && mProfile->mCanKeyFocus)
      takeFirstResponder();
   lockMouse();
   mRegion = findHitRegion(local);
   mDepressed = true;
   // Set in the future to lengthen the first wait: the first repeat comes only after
   // kFirstRepeatMs plus one normal interval.
   mLastStepMs = Platform::getGameTimeMs() + kFirstRepeatMs;
   mPressScrollPos = mScrollPos;
   scrollByRegion(mRegion);
   if (mRegion == VertThumb)
      mThumbDelta = local.y - mVThumbPos;
   else if (mRegion == HorizThumb)
      mThumbDelta = local.x - mHThumbPos;
}

void GuiScrollCtrl::onMouseUp(const GuiEvent&)
{
   unlockMouse();
   mRegion = None;
   mDepressed = false;
}

void GuiScrollCtrl::onMouseDragged(const GuiEvent& event)
{
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   if (mRegion == VertThumb || mRegion == HorizThumb) {
      const bool vertical = mRegion == VertThumb;
      const RectF& track = vertical ? mVTrackRect : mHTrackRect;
      RectF zone = track;
      zone.point -= Point2F(kDragTolerance, kDragTolerance);
      zone.extent += Point2F(2.0f * kDragTolerance, 2.0f * kDragTolerance);
      // Straying beyond the track and its tolerance returns the view to where it was at the press.
      // The drag stays live, so coming back picks the thumb up again.
      if (!inside(zone, local)) {
         scrollTo(std::int32_t(mPressScrollPos.x), std::int32_t(mPressScrollPos.y));
         return;
      }
      const float trackStart = vertical ? track.point.y : track.point.x;
      const float trackLength = vertical ? track.extent.y : track.extent.x;
      const float size = vertical ? mVThumbSize : mHThumbSize;
      const float range = vertical ? mChildExt.y - mContentExt.y : mChildExt.x - mContentExt.x;
      const float room = trackLength - size;
      if (room <= 0.0f || range <= 0.0f)
         return;
      // Reverses the mapping in calcThumbs. With a track from 17, room 83 and range 198, a thumb
      // at 58.5 gives 41.5 * 198 / 83 = 99. The other axis keeps its position from the press.
      const float thumb = std::clamp((vertical ? local.y : local.x) - mThumbDelta, trackStart, trackStart + room);
      const float scroll = (thumb - trackStart) * range / room;
      if (vertical)
         scrollTo(std::int32_t(mPressScrollPos.x), std::int32_t(scroll));
      else
         scrollTo(std::int32_t(scroll), std::int32_t(mPressScrollPos.y));
      return;
   }
   // Leaving the pressed arrow or page area pauses the repeat and its pressed look; mRegion is
   // kept, so returning resumes both.
   mDepressed = findHitRegion(local) == mRegion;
}

// The comparisons depend on the order of the region values: arrows up to RightArrow, then pages up
// to RightPage. Whatever lies beyond does not repeat.
void GuiScrollCtrl::onPreRender()
{
   if (!mDepressed || mRegion > RightPage)
      return;
   const std::uint32_t now = Platform::getGameTimeMs();
   const std::uint32_t interval = mRegion <= RightArrow ? kArrowRepeatMs : kPageRepeatMs;
   // The signed difference is negative while the last step lies in the future, and stays right
   // when the 32-bit clock wraps: from 4294967290 to 10 is 16. Time is restarted from now, so a
   // slow frame makes one step rather than several.
   if (std::int32_t(now - mLastStepMs) > std::int32_t(interval)) {
      scrollByRegion(mRegion);
      mLastStepMs = now;
   }
}

// A wheel turn is treated as a vertical arrow, or as a page when either modifier bit in 0x0C is
// set. Children get a mouse move because the content may have shifted under a still pointer. If
// nothing moved, at an end or with no vertical range, the event goes to the parent, so an outer
// scroller can take over.
bool GuiScrollCtrl::wheel(bool up, const GuiEvent& event)
{
   if (!mAwake || !mVisible)
      return false;
   const Point2F before = mScrollPos;
   const bool page = (event.modifier & 0x0C) != 0;
   scrollByRegion(up ? (page ? UpPage : UpArrow) : (page ? DownPage : DownArrow));
   for (std::size_t i = 0; i < mObjects.size(); ++i)
      if (auto* child = dynamic_cast<GuiControl*>(mObjects[i]))
         child->onMouseMove(event);
   if (mScrollPos == before) {
      GuiControl* parent = getParentControl();
      return parent ? (up ? parent->onMouseWheelUp(event) : parent->onMouseWheelDown(event)) : false;
   }
   return true;
}

bool GuiScrollCtrl::onMouseWheelUp(const GuiEvent& event)
{
   return wheel(true, event);
}

bool GuiScrollCtrl::onMouseWheelDown(const GuiEvent& event)
{
   return wheel(false, event);
}

// A recognised key counts as handled even when the view is already at its end, unlike the wheel,
// which passes on to the parent.
bool GuiScrollCtrl::onKeyDown(const GuiEvent& event)
{
   if (mWillFirstRespond) {
      std::int32_t region = None;
      switch (event.keyCode) {
      case kKeyPageDown: region = DownPage; break;
      case kKeyPageUp: region = UpPage; break;
      case kKeyLeft: region = LeftArrow; break;
      case kKeyUp: region = UpArrow; break;
      case kKeyRight: region = RightArrow; break;
      case kKeyDown: region = DownArrow; break;
      default: break;
      }
      if (region != None) {
         scrollByRegion(region);
         return true;
      }
   }
   return Parent::onKeyDown(event);
}

// Empty or negative sizes are skipped, which lets callers pass a track part of no length, such as
// the one above a thumb at the top, without checking.
void GuiScrollCtrl::drawPiece(std::size_t index, const RectF& rect) const
{
   if (index >= mPieces.size() || !(rect.extent.x > 0.0f) || !(rect.extent.y > 0.0f))
      return;
   // Untinted: a label drawn before leaves its colour as the bitmap tint.
   static const ColorI kWhite(255, 255, 255, 255);
   GSurface::drawBitmapBlend(mTexture, rect, mPieces[index], GSurface::kFlipNone, 0.0f, GSurface::kEffectNone,
                             GSurface::kDeviceAlpha, &kWhite);
}

// The vertical bar: arrows at their rectangles, the track stretched above and below the thumb,
// the thumb's top and bottom at their own heights with the middle stretched between.
void GuiScrollCtrl::drawVScrollBar(const Point2F& o)
{
   const bool on = mVBarEnabled;
   // Disabled takes precedence over pressed, and a page area shows as pressed through its part of
   // the track.
   auto state = [this, on](std::int32_t region) {
      return !on ? kDisabled : (mDepressed && mRegion == region) ? kPressed : kNormal;
   };
   drawPiece(kPieceUp + state(UpArrow), RectF(o + mUpRect.point, mUpRect.extent));
   drawPiece(kPieceDown + state(DownArrow), RectF(o + mDownRect.point, mDownRect.extent));
   const RectF& tr = mVTrackRect;
   if (!on) {
      drawPiece(kPieceVTrack + kDisabled, RectF(o + tr.point, tr.extent));
      return;
   }
   drawPiece(kPieceVTrack + state(UpPage), RectF(o.x + tr.point.x, o.y + tr.point.y, tr.extent.x, mVThumbPos - tr.point.y));
   const float below = mVThumbPos + mVThumbSize;
   drawPiece(kPieceVTrack + state(DownPage),
             RectF(o.x + tr.point.x, o.y + below, tr.extent.x, tr.point.y + tr.extent.y - below));
   const std::size_t s = (mRegion == VertThumb && mDepressed) ? kPressed : kNormal;
   // These pieces are indexed without a bounds check, so this needs a full skin; onRender calls it
   // only when hasSkin() holds. At the minimum thumb size, top and bottom meet and the middle has
   // no height, so drawPiece drops it.
   const float topH = mPieces[kPieceVThumbTop].extent.y, bottomH = mPieces[kPieceVThumbBottom].extent.y;
   drawPiece(kPieceVThumbTop + s, RectF(o.x + tr.point.x, o.y + mVThumbPos, tr.extent.x, topH));
   drawPiece(kPieceVThumbMiddle + s,
             RectF(o.x + tr.point.x, o.y + mVThumbPos + topH, tr.extent.x, mVThumbSize - topH - bottomH));
   drawPiece(kPieceVThumbBottom + s, RectF(o.x + tr.point.x, o.y + below - bottomH, tr.extent.x, bottomH));
}

// Follows the vertical bar's scheme along x: the thumb's ends keep their own widths, the middle
// takes the rest, and the pieces are stretched to the bar's height.
void GuiScrollCtrl::drawHScrollBar(const Point2F& o)
{
   const bool on = mHBarEnabled;
   auto state = [this, on](std::int32_t region) {
      return !on ? kDisabled : (mDepressed && mRegion == region) ? kPressed : kNormal;
   };
   drawPiece(kPieceLeft + state(LeftArrow), RectF(o + mLeftRect.point, mLeftRect.extent));
   drawPiece(kPieceRight + state(RightArrow), RectF(o + mRightRect.point, mRightRect.extent));
   const RectF& tr = mHTrackRect;
   if (!on) {
      drawPiece(kPieceHTrack + kDisabled, RectF(o + tr.point, tr.extent));
      return;
   }
   drawPiece(kPieceHTrack + state(LeftPage), RectF(o.x + tr.point.x, o.y + tr.point.y, mHThumbPos - tr.point.x, tr.extent.y));
   const float after = mHThumbPos + mHThumbSize;
   drawPiece(kPieceHTrack + state(RightPage),
             RectF(o.x + after, o.y + tr.point.y, tr.point.x + tr.extent.x - after, tr.extent.y));
   const std::size_t s = (mRegion == HorizThumb && mDepressed) ? kPressed : kNormal;
   const float leftW = mPieces[kPieceHThumbLeft].extent.x, rightW = mPieces[kPieceHThumbRight].extent.x;
   drawPiece(kPieceHThumbLeft + s, RectF(o.x + mHThumbPos, o.y + tr.point.y, leftW, tr.extent.y));
   drawPiece(kPieceHThumbMiddle + s,
             RectF(o.x + mHThumbPos + leftW, o.y + tr.point.y, mHThumbSize - leftW - rightW, tr.extent.y));
   drawPiece(kPieceHThumbRight + s, RectF(o.x + after - rightW, o.y + tr.point.y, rightW, tr.extent.y));
}

// The corner between the bars: below the down arrow, right of the right arrow.
void GuiScrollCtrl::drawScrollCorner(const Point2F& o)
{
   // Takes x from the vertical bar and y from the horizontal one. Both are zeroed when their bar
   // is hidden, so this is meaningful only with the two showing.
   drawPiece(kPieceCorner, RectF(o.x + mUpRect.point.x, o.y + mLeftRect.point.y, mBarThickness, mBarThickness));
}

void GuiScrollCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   const RectF whole(offset, mExtent);
   if (mProfile) {
      if (mProfile->mOpaque)
         GSurface::fillRect(whole, mProfile->mFillColor);
      GuiDefaultRender::renderBorder(whole, *mProfile);
   }
   if (hasSkin()) {
      if (mHasVBar)
         drawVScrollBar(offset);
      if (mHasHBar)
         drawHScrollBar(offset);
      if (mHasVBar && mHasHBar)
         drawScrollCorner(offset);
   }
   const RectF saved = GSurface::getClipRect();
   // The content area is cut by the clip already in force, so a scroller nested in another cannot
   // draw outside the outer one. Bars are drawn before this narrower clip applies, as they lie
   // outside it. Children keep the control's own offset, because scrolling is already in their
   // positions.
   RectF content(offset + mContentPos, mContentExt);
   if (content.intersect(saved)) {
      GSurface::setClipRect(content);
      renderChildControls(offset, content);
   }
   GSurface::setClipRect(saved);
}

ConsoleMethod(GuiScrollCtrl, scrollToTop, void, 2, 2, "")
{
   object->scrollTo(0, 0);
}

// The huge value is cut to the end of the range by scrollTo. The horizontal position returns to 0
// as well.
ConsoleMethod(GuiScrollCtrl, scrollToBottom, void, 2, 2, "")
{
   object->scrollTo(0, INT_MAX);
}

// Text that is not a number reads as 0, and values out of range are clamped by scrollTo.
ConsoleMethod(GuiScrollCtrl, setScrollPosition, void, 4, 4, "")
{
   object->scrollTo(std::atoi(argv[2]), std::atoi(argv[3]));
}

// The fraction is dropped, matching the whole numbers passed to scrolledTo.
ConsoleMethod(GuiScrollCtrl, getScrollPositionX, std::int32_t, 2, 2, "")
{
   return std::int32_t(object->getScrollPosition().x);
}

ConsoleMethod(GuiScrollCtrl, getScrollPositionY, std::int32_t, 2, 2, "")
{
   return std::int32_t(object->getScrollPosition().y);
}
