/*
 * Redraws a control at a changing size while it pulses, with its rest bounds kept apart from the
 * live ones. An outside setBounds stores the rest bounds; onRender scales from those and writes
 * the result through the parent class, so one frame's size does not feed the next. onWake restarts
 * the wave at rest, and an editor press or drag clears the flag onRender tests.
 */
#include "game/screens/guiPulsingCtrl.h"

#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "game/screens/screenClock.h"

#include <cmath>
#include <cstdlib>

IMPLEMENT_CONOBJECT(GuiPulsingCtrl);

namespace {

// The factor between min and min + |max - min| on a triangle wave of period 2 x freq (ms).
float pulseFactor(std::uint32_t elapsed, float maxPct, float minPct, std::int32_t freqMs)
{
   // Only the distance counts: the wave rises from minPct by that much. Equal ends give 1, not
   // their shared value, so two ends of 0.5 leave the axis unscaled.
   const float range = std::fabs(maxPct - minPct);
   if (!(range > 0.0f))
      return 1.0f;
   // A zero or negative period holds the minimum (the wave would divide by zero).
   if (freqMs <= 0)
      return minPct;
   // Unsigned, so twice the largest period still fits in 32 bits. With a period of 500, an elapsed
   // 750 folds back to 250, the midpoint.
   const std::uint32_t f = std::uint32_t(freqMs);
   std::uint32_t p = elapsed % (2u * f);
   if (p >= f)
      p = 2u * f - p;
   return minPct + range * float(p) / float(f);
}

} // namespace

void GuiPulsingCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Pulsing");
   addField("maxPlusePctX", TypeF32, FieldOf(GuiPulsingCtrl, mMaxPlusePctX));
   addField("minPlusePctX", TypeF32, FieldOf(GuiPulsingCtrl, mMinPlusePctX));
   addField("pulseFreqMSX", TypeS32, FieldOf(GuiPulsingCtrl, mPulseFreqMSX));
   addField("maxPlusePctY", TypeF32, FieldOf(GuiPulsingCtrl, mMaxPlusePctY));
   addField("minPlusePctY", TypeF32, FieldOf(GuiPulsingCtrl, mMinPlusePctY));
   addField("pulseFreqMSY", TypeS32, FieldOf(GuiPulsingCtrl, mPulseFreqMSY));
   addField("pulsing", TypeBool, FieldOf(GuiPulsingCtrl, mPulsing));
   addField("initialPos", TypePoint2F, FieldOf(GuiPulsingCtrl, mInitialPos));
   addField("initialExtents", TypePoint2F, FieldOf(GuiPulsingCtrl, mInitialExtents));
   endGroup("Pulsing");
}

bool GuiPulsingCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActiveState(true);
   mPulseStart = ScreenClock::shared().gameTimeMs();
   setBounds(mInitialPos, mInitialExtents);
   return true;
}

void GuiPulsingCtrl::setBounds(const Point2F& position, const Point2F& extent)
{
   // Copies first: the arguments may be the rest geometry itself.
   const Point2F pos = position, ext = extent;
   Parent::setBounds(pos, ext);
   mInitialPos = pos;
   mInitialExtents = ext;
}

void GuiPulsingCtrl::onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   // Back to rest first, so the parent class starts from the rest bounds, not from a mid-pulse
   // size.
   setBounds(mInitialPos, mInitialExtents);
   Parent::onParentResized(oldParentExtent, newParentExtent);
}

void GuiPulsingCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   Point2F at = offset;
   if (mPulsing) {
      const std::uint32_t e = ScreenClock::shared().gameTimeMs() - mPulseStart;
      const float sx = pulseFactor(e, mMaxPlusePctX, mMinPlusePctX, mPulseFreqMSX);
      const float sy = pulseFactor(e, mMaxPlusePctY, mMinPlusePctY, mPulseFreqMSY);
      const Point2F restPos = mInitialPos, restExtent = mInitialExtents;
      const float w = restExtent.x * sx, h = restExtent.y * sy;
      // Half the growth in whole units: 64 wide at 1.1 grows by 6.4, cut to 6, and moves left by
      // 3.
      const float dx = float(std::int32_t(std::trunc(w - restExtent.x)) / 2);
      const float dy = float(std::int32_t(std::trunc(h - restExtent.y)) / 2);
      const Point2F before = mPosition;
      // The parent's version on purpose: this class's setBounds would record the pulsed size as
      // the rest size, and the pulse would compound.
      Parent::setBounds(Point2F(restPos.x - dx, restPos.y - dy), Point2F(w, h));
      // This frame draws at the new place already.
      at += mPosition - before;
   }
   Parent::onRender(at, updateRect);
}

bool GuiPulsingCtrl::onEditorMouseDown(const GuiEvent&, const Point2F&)
{
   mPulsing = false;
   return false;
}

bool GuiPulsingCtrl::onEditorMouseDragged(const GuiEvent&, const Point2F&)
{
   mPulsing = false;
   return false;
}
