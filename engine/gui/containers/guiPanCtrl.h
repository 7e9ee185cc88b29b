#pragma once
// GuiPanCtrl: a scrolling strip for mouse and pad menus. Its first child is the content, seen
// through the window inside a border band; up to four arrows in the band pan it, at once and
// then after a delay at a repeat rate, stepwise or smoothly on game time. It paints a
// background like the grid, greys the arrows at the content's ends, scrolls a child into view
// on request and plays the scroll sound when a scroll starts. Main thread only.

#include "gui/core/guiControl.h"

#include <cstdint>

class GuiPanCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   enum Direction : std::int32_t { Both = 0, Horizontal = 1, Vertical = 2 };
   enum Arrow : std::int32_t { None = -1, Up = 0, Down = 1, Left = 2, Right = 3 };
   static constexpr const char* kScrollSound = "korub_ep2/permanent/Global/agency_select_scroll";

   DECLARE_CONOBJECT(GuiPanCtrl);
   GuiPanCtrl();
   static void initPersistFields();

   Point2F getInnerExtent() const;
   void scrollBy(float dx, float dy);
   void scrollToChild(GuiControl* control);
   // Point in local coordinates; edges count as inside.
   std::int32_t getButtonAt(const Point2F& local) const;
   // The image and colour an arrow draws with now (the hover choice resets the hovered arrow).
   const TextureRef& getButtonTexture(std::int32_t arrow, ColorI& color);
   RectF arrowRect(std::int32_t arrow) const;

   const Point2F& getScrollPosition() const { return mScrollPos; }
   bool atTop() const { return mAtEnd[0]; }
   bool atBottom() const { return mAtEnd[1]; }
   bool atLeft() const { return mAtEnd[2]; }
   bool atRight() const { return mAtEnd[3]; }
   std::int32_t pressedArrow() const { return mPressed; }
   std::int32_t hoveredArrow() const { return mHovered; }
   bool isHot() const { return mHot; }

   bool onWake() override;
   void onInspectApplied() override;
   void setBounds(const Point2F& position, const Point2F& extent) override;
   void onChildResized(GuiControl*) override { scrollBy(0.0f, 0.0f); }
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   bool renderTooltip(float x, float y, const char* overrideText = nullptr) override;
   void onPreRender() override;
   GuiControl* findControlAtPoint(const Point2F& point, std::int32_t layer) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   bool onMouseWheelUp(const GuiEvent& event) override;
   bool onMouseWheelDown(const GuiEvent& event) override;
   bool onNavigationInput(const GuiEvent& event) override;
   void onGotFocus(bool notify) override;
   void onLostFocus() override;

private:
   bool scrollsHorizontally() const { return mScrollDirection == Both || mScrollDirection == Horizontal; }
   bool scrollsVertically() const { return mScrollDirection == Both || mScrollDirection == Vertical; }
   bool arrowExists(std::int32_t arrow) const;
   void step(std::int32_t arrow, float amount);
   Point2F localPoint(const GuiEvent& event) const;

   static bool setBackgroundField(GuiPanCtrl* o, const char* d);
   static bool setButtonField(GuiPanCtrl* o, const char* d);
   static bool setButtonActiveField(GuiPanCtrl* o, const char* d);
   static bool setButtonHoverField(GuiPanCtrl* o, const char* d);
   static bool setButtonDisabledField(GuiPanCtrl* o, const char* d);

   Point2F mBorder{20, 20};
   Point2F mScrollSpeed{10, 10};
   float mScrollRepeatDelay = 500.0f;
   float mScrollRepeatRate = 100.0f;
   std::int32_t mScrollDirection = Both;
   bool mSmoothScrolling = false;
   bool mDynamicButtonState = false;
   Point2F mButtonSize{40, 20};
   Point2F mButtonInset{0, 0};
   Point2F mButtonCentring{0, 0};
   StringTableEntry mBackgroundImage = StringTable::empty();
   ColorI mBackgroundColor{255, 255, 255, 255};
   std::int32_t mBackgroundTileMode = 0;
   // Normal, active, hover, disabled.
   StringTableEntry mButtonImages[4];
   ColorI mButtonColors[4];
   TextureRef mBackground;
   TextureRef mButtonTextures[4];

   bool mHot = false;
   Point2F mScrollPos{0, 0};
   std::int32_t mPressed = None;
   std::int32_t mHovered = None;
   std::uint32_t mLastFrameMs = 0;
   float mRepeatTimer = 0.0f;
   bool mAtEnd[4] = {false, false, false, false}; // top, bottom, left, right
   bool mScrolling = false;
};
