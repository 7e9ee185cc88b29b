/*
 * Moves its children about by a common offset computed from game time, without changing their
 * stored positions. The offset is either a steady drift or a point on a two-part path chosen by a
 * fraction, which setProgress sets directly and startAutoSlideTo moves over time.
 * renderChildControls calls updateOffset once per draw, then foldOffset for each visible child to
 * wrap or bounce it by its size. mStartTime is the common time base of drift and slide.
 */
#include "game/screens/guiMovementZoneCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/font/gSurface.h"
#include "game/screens/screenClock.h"
#include "math/mRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

IMPLEMENT_CONOBJECT(GuiMovementZoneCtrl);

namespace {
const EnumTable::Value kConstrainNames[] = {
    {GuiMovementZoneCtrl::kNone, "None"}, {GuiMovementZoneCtrl::kX, "X"}, {GuiMovementZoneCtrl::kY, "Y"}};
const EnumTable kConstrainTable(kConstrainNames);

// Turns the random integer into a fraction to compare with a probability: 1073741824 becomes 0.5.
constexpr double kTwoToMinus31 = 1.0 / 2147483648.0;

// Wraps a child's offset round the zone; a zone and child of no size leave it as it is.
float wrapped(float o, float childSize, float zoneSize)
{
   // The cycle is the zone plus the child, so a child leaves fully before it enters again. With a
   // child of 50 in a zone of 200, an offset of 230 gives 180 and 260 gives -40, partly in at the
   // near edge. A span of zero would make fmod return NaN.
   const float span = childSize + zoneSize;
   if (!(span != 0.0f))
      return o;
   return std::fmod(o, span) - childSize;
}

// Bounces between 0 and the free room; no room (or a child bigger than the zone) leaves it.
float bounced(float o, float childSize, float zoneSize)
{
   const float room = std::trunc(zoneSize - childSize);
   // Written as negated comparisons so that a NaN room is turned away too, before the conversion
   // to an integer.
   if (!(room >= 1.0f) || !(room < 2147483648.0f))
      return o;
   const std::int32_t d = std::int32_t(room);
   // One round trip is twice the room. With a zone of 200 and a child of 50 the room is 150, so an
   // offset of 200 comes back as 300 - 200 = 100.
   o = std::fmod(o, float(2 * d));
   if (float(d) < o)
      o = float(2 * d) - o;
   return o;
}
} // namespace

void GuiMovementZoneCtrl::initPersistFields()
{
   // The class registry wants every class's fields to begin with its parent's.
   Parent::initPersistFields();
   addGroup("Movement");
   addEnumField("constrain", FieldOf(GuiMovementZoneCtrl, mConstrain), kConstrainTable);
   addField("direction", TypePoint2F, FieldOf(GuiMovementZoneCtrl, mDirection));
   addField("wrap", TypeBool, FieldOf(GuiMovementZoneCtrl, mWrap));
   addField("turbulence", TypeBool, FieldOf(GuiMovementZoneCtrl, mTurbulence));
   addField("turbulenceFreq", TypeS32, FieldOf(GuiMovementZoneCtrl, mTurbulenceFreq));
   addField("turbulenceProb", TypeF32, FieldOf(GuiMovementZoneCtrl, mTurbulenceProb));
   addField("turbulenceFactor", TypePoint2F, FieldOf(GuiMovementZoneCtrl, mTurbulenceFactor));
   addField("specificPoint0", TypePoint2F, FieldOf(GuiMovementZoneCtrl, mSpecificPoint0));
   addField("specificMidPoint", TypePoint2F, FieldOf(GuiMovementZoneCtrl, mSpecificMidPoint));
   addField("specificPoint1", TypePoint2F, FieldOf(GuiMovementZoneCtrl, mSpecificPoint1));
   addField("specificPointPCT", TypeF32, FieldOf(GuiMovementZoneCtrl, mSpecificPointPCT));
   endGroup("Movement");
}

// Only the end points decide: if they are equal the zone drifts, whatever the middle point is.
bool GuiMovementZoneCtrl::isPathMode() const
{
   return mSpecificPoint0.x != mSpecificPoint1.x || mSpecificPoint0.y != mSpecificPoint1.y;
}

void GuiMovementZoneCtrl::restart()
{
   mZoneOffset = Point2F(0.0f, 0.0f);
   // As a slide shares this time base and its duration is not cleared, a restart also runs the
   // slide again from mSlideStart.
   mStartTime = mLastTurbulenceTime = ScreenClock::shared().gameTimeMs();
}

void GuiMovementZoneCtrl::setBounds(const Point2F& position, const Point2F& extent)
{
   Parent::setBounds(position, extent);
   restart();
}

void GuiMovementZoneCtrl::onChildAdded(GuiControl* child)
{
   Parent::onChildAdded(child);
   restart();
}

void GuiMovementZoneCtrl::onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   Parent::onParentResized(oldParentExtent, newParentExtent);
   // Speed and path points grow with the zone, so the motion keeps its proportions: a parent going
   // from 640 to 1280 doubles them. An old extent of zero is skipped, as it would divide by zero.
   if ((mHorizSizing == horizResizeWidth || mHorizSizing == horizResizeRelative) && oldParentExtent.x != 0.0f) {
      const float k = newParentExtent.x / oldParentExtent.x;
      mDirection.x *= k;
      mSpecificPoint0.x *= k;
      mSpecificMidPoint.x *= k;
      mSpecificPoint1.x *= k;
   }
   if ((mVertSizing == vertResizeHeight || mVertSizing == vertResizeRelative) && oldParentExtent.y != 0.0f) {
      const float k = newParentExtent.y / oldParentExtent.y;
      mDirection.y *= k;
      mSpecificPoint0.y *= k;
      mSpecificMidPoint.y *= k;
      mSpecificPoint1.y *= k;
   }
}

void GuiMovementZoneCtrl::setProgress(float fraction)
{
   // A NaN fails both comparisons and becomes 0.
   mSpecificPointPCT = fraction > 1.0f ? 1.0f : (fraction > 0.0f ? fraction : 0.0f);
   // Ends any slide, which would otherwise overwrite the fraction at the next draw.
   mSlideDuration = 0;
}

// A duration of 0 means no slide, so the fraction stays where it is and the target is not applied.
// The target is not clamped, unlike in setProgress.
void GuiMovementZoneCtrl::startAutoSlideTo(std::uint32_t milliseconds, float target)
{
   mSlideTarget = target;
   mSlideDuration = milliseconds;
   mSlideStart = mSpecificPointPCT;
   mStartTime = mLastTurbulenceTime = ScreenClock::shared().gameTimeMs();
}

void GuiMovementZoneCtrl::updateOffset()
{
   const std::uint32_t now = ScreenClock::shared().gameTimeMs();
   const float e = float(now - mStartTime);
   if (mSlideDuration != 0) {
      float k = e / float(mSlideDuration);
      // Held at 1 after the duration has passed, so the fraction rests on the target.
      k = k > 1.0f ? 1.0f : (k > 0.0f ? k : 0.0f);
      mSpecificPointPCT = mSlideStart + (mSlideTarget - mSlideStart) * k;
   }
   Point2F at;
   if (isPathMode()) {
      const float p = mSpecificPointPCT;
      // Each half of the fraction covers one leg: 0.25 is midway from the first point to the
      // middle, 0.75 midway from the middle to the last.
      if (p <= 0.5f) {
         const float g = 2.0f * p;
         at = mSpecificPoint0 * (1.0f - g) + mSpecificMidPoint * g;
      }
      else {
         const float g = 2.0f * (p - 0.5f);
         at = mSpecificMidPoint * (1.0f - g) + mSpecificPoint1 * g;
      }
   }
   else {
      const float t = e / 1000.0f;
      // The direction is in units per second: 30 after 500 ms gives 15. The constraint applies to
      // the drift alone, not to a path or to the turbulence added below.
      at = Point2F(mDirection.x * t, mDirection.y * t);
      if (mConstrain == kX)
         at.y = 0.0f;
      else if (mConstrain == kY)
         at.x = 0.0f;
   }
   if (mTurbulence) {
      // The frequency is an interval in milliseconds. A negative one converts to a huge unsigned
      // value and in practice stops new picks.
      if (now - mLastTurbulenceTime > std::uint32_t(mTurbulenceFreq)) {
         mLastTurbulenceTime = now;
         MRandomLCG& random = MRandomLCG::shared();
         const float r = float(double(random.randI()) * kTwoToMinus31);
         // A new offset is picked only at or above mTurbulenceProb, so 0.8 keeps the old one about
         // four times in five. With a factor of 10, a u1 of 0.75 gives 5.
         if (r >= mTurbulenceProb) {
            const float u1 = random.randF();
            const float u2 = random.randF();
            mTurbulenceOffset =
                Point2F(mTurbulenceFactor.x * (2.0f * u1 - 1.0f), mTurbulenceFactor.y * (2.0f * u2 - 1.0f));
         }
      }
      at += mTurbulenceOffset;
   }
   // A NaN speed or path point would otherwise reach every child's position.
   mZoneOffset = Point2F(std::isfinite(at.x) ? std::trunc(at.x) : 0.0f, std::isfinite(at.y) ? std::trunc(at.y) : 0.0f);
}

Point2F GuiMovementZoneCtrl::foldOffset(Point2F o, const GuiControl& child) const
{
   const Point2F& size = child.getExtent();
   if (mWrap) {
      o.x = wrapped(o.x, size.x, mExtent.x);
      o.y = wrapped(o.y, size.y, mExtent.y);
   }
   else if (!isPathMode()) {
      o.x = bounced(o.x, size.x, mExtent.x);
      o.y = bounced(o.y, size.y, mExtent.y);
   }
   return o;
}

void GuiMovementZoneCtrl::renderChildControls(const Point2F& offset, const RectF& updateRect)
{
   updateOffset();
   Point2F running = mZoneOffset;
   for (std::size_t i = 0; i < mObjects.size(); ++i) {
      auto* child = static_cast<GuiControl*>(mObjects[i]);
      if (!child->isVisible())
         continue;
      // Each child's folded offset feeds the next, so the order of the list matters. When wrapping
      // in a zone of 200, an offset of 230 puts a first child of 50 at 180 and a second at 130,
      // lined up behind it. Hidden children take no part.
      running = foldOffset(running, *child);
      const Point2F corner = offset + running + child->getPosition();
      RectF clip(corner, child->getExtent());
      if (!clip.intersect(updateRect))
         continue;
      GSurface::setClipRect(clip);
      // Culling is changed for the child's draw only and put back before the next one.
      const std::int32_t previousCull = gfxSetCullMode(0);
      child->onRender(corner, clip);
      gfxSetCullMode(previousCull);
   }
}

ConsoleMethod(GuiMovementZoneCtrl, startAutoSlideTo, void, 4, 4, "")
{
   object->startAutoSlideTo(std::uint32_t(std::atoi(argv[2])), float(std::atof(argv[3])));
}

ConsoleMethod(GuiMovementZoneCtrl, setSlidePCT, void, 3, 3, "")
{
   // Takes a fraction, not a percentage: 0.5 is the middle, while 50 is clamped to 1.
   object->setProgress(float(std::atof(argv[2])));
}
