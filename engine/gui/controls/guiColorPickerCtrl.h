#pragma once
// GuiColorPickerCtrl: a colour picture in one of seventeen modes (ramps, bands, HSV rainbows,
// a flat palette) with a selector the mouse moves. The picked colour is read back from the
// screen under the selector at the next frame, stored as PickColor and handed to the script
// function "setColorInfo". Main thread only.

#include "gui/core/guiControl.h"
#include "math/mColor.h"

#include <cstdint>

class GuiColorPickerCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   enum Mode : std::int32_t {
      Pallet = 0,
      HorizColor,
      VertColor,
      HorizBrightnessColor,
      VertBrightnessColor,
      BlendColor,
      HorizAlpha,
      VertAlpha,
      Dropper,
      VertSaturation,
      VertValue,
      HorizSaturation,
      HorizValue,
      VertTwoColor,
      HorizTwoColor,
      VertBlendHSV,
      HorizBlendHSV,
   };

   DECLARE_CONOBJECT(GuiColorPickerCtrl);
   GuiColorPickerCtrl();
   static void initPersistFields();

   // Inside the bounds the selector takes p; outside, each coordinate is clamped.
   void setSelectorPosition(const Point2F& p);
   ColorF calculateSelectorPosition();
   const Point2F& getSelectorPosition() const { return mSelectorPos; }
   void requestReadBack() { mPositionChanged = true; }
   const ColorF& getPickColor() const { return mPickColor; }

   void onRender(const Point2F& offset, const RectF& updateRect) override;
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent&) override { mHovered = true; }
   void onMouseLeave(const GuiEvent&) override { mHovered = false; }

private:
   enum SelectorKind { SelectorHorizontal, SelectorVertical };
   void renderColorBox(const RectF& rect);
   void drawSelector(const RectF& rect, SelectorKind kind) const;
   void drawBlendBox(const RectF& rect, const ColorF& c1, const ColorF& c2, const ColorF& c3, const ColorF& c4) const;
   void drawRangeBox(const RectF& rect, bool vertical, std::int32_t n, const ColorI* table, bool hsv) const;
   void readBack(const Point2F& offset);
   Point2F localPoint(const GuiEvent& event) const;

   ColorF mBaseColor{1.0f, 0.0f, 1.0f, 1.0f};
   ColorF mPickColor{0.0f, 0.0f, 0.0f, 1.0f};
   std::int32_t mSelectorGap = 1;
   std::int32_t mDisplayMode = Pallet;
   float mColorScale = 1.0f;
   float mColorValue = 1.0f;
   float mColorAlpha = 1.0f;
   float mColorSaturation = 1.0f;
   bool mActionOnMove = false;
   bool mInvert = false;

   Point2F mSelectorPos{0.0f, 0.0f};
   bool mPositionChanged = false;
   bool mMouseDown = false;
   bool mHovered = false;
   char mValueText[256] = {};
};
