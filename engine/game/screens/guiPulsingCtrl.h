#pragma once
// GuiPulsingCtrl: a control that breathes. While "pulsing" is set its width and height factors
// run triangle waves on the game clock (from the last wake-up) between their two ends, about a
// rest geometry that moving or resizing it from outside sets; the GUI editor's press or drag
// stops it. A zero period holds that factor at its minimum. Main thread only.

#include "gui/core/guiControl.h"

#include <cstdint>

class GuiPulsingCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiPulsingCtrl);
   static void initPersistFields();

   bool isPulsing() const { return mPulsing; }
   const Point2F& getInitialPos() const { return mInitialPos; }
   const Point2F& getInitialExtents() const { return mInitialExtents; }

   bool onWake() override;
   void setBounds(const Point2F& position, const Point2F& extent) override;
   void onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   bool onEditorMouseDown(const GuiEvent& event, const Point2F& offset) override;
   bool onEditorMouseDragged(const GuiEvent& event, const Point2F& offset) override;

private:
   float mMaxPlusePctX = 1.0f;
   float mMinPlusePctX = 1.0f;
   std::int32_t mPulseFreqMSX = 500;
   float mMaxPlusePctY = 1.0f;
   float mMinPlusePctY = 1.0f;
   std::int32_t mPulseFreqMSY = 500;
   bool mPulsing = false;
   Point2F mInitialPos{0.0f, 0.0f};
   Point2F mInitialExtents{64.0f, 64.0f};
   std::uint32_t mPulseStart = 0;
};
