#pragma once
// GuiSliderCtrl: a horizontal or vertical slider (horizontal when height <= width) with a
// thumb, tick marks, an optional value read-out and an optional bitmap skin; Shift snaps a
// drag to the ticks, logical navigation steps it. Main thread only.

#include "gui/core/guiControl.h"

#include <array>

class GuiSliderCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   enum Piece { LeftCap, Middle, RightCap, Thumb, ThumbHover, PieceCount };

   DECLARE_CONOBJECT(GuiSliderCtrl);
   GuiSliderCtrl();
   static void initPersistFields();

   // Clamps v into the range, places the thumb, writes the bound variable; AltCommand runs
   // unless waking.
   void placeThumb(float v, bool waking = false);
   float getValue() const { return mValue; }
   const Point2F& getRange() const { return mRange; }
   const RectF& getThumbRect() const { return mThumbRect; }
   const Point2F& getThumbSize() const { return mThumbSize; }
   bool showsValueText() const { return mShowValueText; }
   bool hasBitmaps() const { return mHasBitmaps; }
   bool isDepressed() const { return mDepressed; }
   // The value text as drawn ("%0.3f", bounded).
   static std::string valueText(float value);

   bool onWake() override;
   void onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   bool onNavigationInput(const GuiEvent& event) override;
   void setScriptValue(const char* value) override;

private:
   void applyProfile();
   bool takesMouse() const { return mActive && mAwake && mVisible; }
   bool horizontal() const { return mExtent.y <= mExtent.x; }
   float valueAt(const Point2F& local) const;
   void callback(const char* name);

   Point2F mRange{0.0f, 1.0f};
   std::int32_t mTicks = 10;
   float mValue = 0.5f;
   bool mDisplayBar = true;
   bool mAlternateBitmap = false;

   RectF mThumbRect{0.0f, 0.0f, 8.0f, 20.0f};
   Point2F mThumbSize{8.0f, 20.0f};
   std::int32_t mThumbInset = 5;
   std::int32_t mTrackShrink = 10;
   bool mShowValueText = false;
   bool mDepressed = false;
   bool mMouseOver = false;
   bool mHasBitmaps = false;
   // Each slider keeps its own pieces, so two sliders with different skins never share them.
   std::array<RectF, PieceCount> mBitmapRects{};
};
