/*
 * Declares a control whose behaviour rests on two state bytes, one for each arrow: input handlers
 * write them through stateOf, while onAction and the drawing read them. Each image is a name and a
 * texture held side by side and changed together by setImage. Pads, arrow extent and text offset
 * are local coordinates shared by hit testing and drawing, so what is seen and what can be hit
 * stay aligned.
 */
#pragma once
// GuiRockerCtrl: the left/right switch of option screens: a background with a centred text and
// two arrow buttons, each running its own command; driven by the mouse (entering takes the
// canvas focus) or by Left/Right navigation. Arrows, pads and text offset scale with the
// control. Main thread only.

#include "dgl/texture/textureObject.h"
#include "gui/core/guiControl.h"

#include <cstdint>

class GuiRockerCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   // Bits that combine: an arrow held down under the pointer is Enabled | Hovered | Pressed, or 7.
   enum StateBits : std::uint8_t { Enabled = 1, Hovered = 2, Pressed = 4 };
   enum Arrow { None = 0, Left = 1, Right = 2 };

   DECLARE_CONOBJECT(GuiRockerCtrl);
   GuiRockerCtrl();
   static void initPersistFields();

   Arrow hitArrow(const Point2F& local) const;
   // The arrow's texture and alpha as drawn.
   struct ArrowLook {
      const TextureRef* texture;
      ColorI tint;
   };
   ArrowLook getArrowLook(Arrow arrow) const;
   // Takes the name of a console variable, not the id or the text itself.
   void applyTextID(const char* variableName);
   // Anything but Left, None included, reads the right arrow, so None has to be ruled out first.
   // stateOf follows the same rule.
   std::uint8_t getState(Arrow arrow) const { return arrow == Left ? mLeftState : mRightState; }
   const char* getText() const { return mText; }
   bool isFocused() const { return mFocused; }
   const Point2F& getArrowLeftPad() const { return mArrowLeftPad; }
   const Point2F& getArrowRightPad() const { return mArrowRightPad; }
   const Point2F& getArrowExtent() const { return mArrowExtent; }
   const Point2F& getTextOffset() const { return mTextOffset; }

   bool onWake() override;
   void onSleep() override;
   void setBounds(const Point2F& position, const Point2F& extent) override;
   bool renderTooltip(float, float, const char* = nullptr) override { return false; }
   void onInspectApplied() override;
   void onAction() override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   // Leaving changes neither focus nor arrow states; they stay until a later event or focus
   // change.
   void onMouseLeave(const GuiEvent&) override {}
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   bool onNavigationInput(const GuiEvent& event) override;
   void onGotFocus(bool notify) override;
   void onLostFocus() override;

private:
   static bool setBitmapField(GuiRockerCtrl* object, const char* data);
   static bool setArrowField(GuiRockerCtrl* object, const char* data);
   static bool setHighlightField(GuiRockerCtrl* object, const char* data);
   static bool setDepressedField(GuiRockerCtrl* object, const char* data);
   void setImage(StringTableEntry& name, TextureRef& texture, const char* data);
   std::uint8_t& stateOf(Arrow arrow) { return arrow == Left ? mLeftState : mRightState; }
   void resetArrowStates();
   void runCommand(StringTableEntry command);

   StringTableEntry mBitmapName;
   StringTableEntry mText;
   // Name of the variable that holds the text's id; empty means mText is used as set.
   StringTableEntry mTextID;
   std::int32_t mFlip = 0;
   std::int32_t mEffect = 0;
   std::int32_t mBlend = 0;
   std::int32_t mSrcFactor = 2;
   std::int32_t mDstFactor = 3;
   StringTableEntry mArrowName;
   StringTableEntry mArrowHighlightName;
   StringTableEntry mArrowDepressedName;
   // Top-left corner of the left arrow, for both drawing and hit testing.
   Point2F mArrowLeftPad{0.0f, 0.0f};
   StringTableEntry mArrowLeftCommand;
   Point2F mArrowRightPad{0.0f, 0.0f};
   StringTableEntry mArrowRightCommand;
   // One size for both arrows; at zero neither can be hit.
   Point2F mArrowExtent{0.0f, 0.0f};
   Point2F mTextOffset{0.0f, 0.0f};
   bool mHideArrowsWhenUnFocussed = false;

   TextureRef mTexture;
   TextureRef mArrowTexture;
   TextureRef mArrowHighlight;
   TextureRef mArrowDepressed;
   // Changed on its own by input, and reset together with mRightState when focus changes.
   std::uint8_t mLeftState = Enabled;
   std::uint8_t mRightState = Enabled;
   bool mFocused = false;
};
