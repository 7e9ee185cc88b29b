#pragma once
// GuiMovementZoneCtrl: displaces its children inside its own rectangle each time it draws,
// by game time: drifting at a speed (optionally along one axis, wrapping round or bouncing
// between the edges) or placed on a path through three points, positioned from outside
// (setProgress) or slid along it over a time, plus an optional random turbulence from the
// shared generator. Children draw clipped to their displaced rectangles with face culling
// off. A resize or a new child restarts the clock; a parent resize scales the speed and the
// path with the sizing rules. The one offset is carried from child to child. Main thread only.

#include "gui/core/guiControl.h"

#include <cstdint>

class GuiMovementZoneCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   enum Constrain : std::int32_t { kNone = 0, kX = 1, kY = 2 };

   DECLARE_CONOBJECT(GuiMovementZoneCtrl);
   static void initPersistFields();

   void startAutoSlideTo(std::uint32_t milliseconds, float target);
   // The displacement for the clock's time now (it is also run by every child drawing).
   void updateOffset();
   const Point2F& getZoneOffset() const { return mZoneOffset; }
   const Point2F& getTurbulenceOffset() const { return mTurbulenceOffset; }
   float getPathPosition() const { return mSpecificPointPCT; }
   bool isPathMode() const;
   // Where the given child draws this frame, given the running offset, which it updates.
   Point2F foldOffset(Point2F running, const GuiControl& child) const;

   void setBounds(const Point2F& position, const Point2F& extent) override;
   void onChildAdded(GuiControl* child) override;
   void onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void renderChildControls(const Point2F& offset, const RectF& updateRect) override;
   // The path position, clamped to 0..1; stops an automatic slide.
   void setProgress(float fraction) override;

private:
   void restart();

   std::int32_t mConstrain = kNone;
   Point2F mDirection{0.0f, 0.0f};
   bool mWrap = false;
   bool mTurbulence = false;
   std::int32_t mTurbulenceFreq = 0;
   float mTurbulenceProb = 0.0f;
   Point2F mTurbulenceFactor{0.0f, 0.0f};
   Point2F mSpecificPoint0{0.0f, 0.0f};
   Point2F mSpecificMidPoint{0.0f, 0.0f};
   Point2F mSpecificPoint1{0.0f, 0.0f};
   float mSpecificPointPCT = 0.0f;
   Point2F mTurbulenceOffset{0.0f, 0.0f};
   std::uint32_t mSlideDuration = 0;
   float mSlideStart = 0.0f;
   float mSlideTarget = 1.0f;
   Point2F mZoneOffset{0.0f, 0.0f};
   std::uint32_t mStartTime = 0;
   std::uint32_t mLastTurbulenceTime = 0;
};
