#pragma once
// GuiScrollCtrl: the scrolling container. Its content (the first child) shows through a window
// framed by a border and by horizontal and vertical bars (always on, off or as needed), drawn
// from the profile's 39-piece bitmap array: arrows, page areas and draggable thumbs, with key
// and wheel scrolling and auto-repeat on game time. Every scroll raises "scrolledTo" with the
// new position. A profile bitmap of fewer pieces draws only fill, border and children, with
// bars 16 thick (one error per profile). Main thread only.

#include "gui/core/guiControl.h"

#include <cstdint>
#include <vector>

class GuiScrollCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   enum BarMode : std::int32_t { AlwaysOn = 0, AlwaysOff = 1, Dynamic = 2 };
   enum Region : std::int32_t {
      UpArrow = 0,
      DownArrow = 1,
      LeftArrow = 2,
      RightArrow = 3,
      UpPage = 4,
      DownPage = 5,
      LeftPage = 6,
      RightPage = 7,
      VertThumb = 8,
      HorizThumb = 9,
      None = 10
   };
   static constexpr std::int32_t kSkinPieces = 39;
   static constexpr float kDragTolerance = 130.0f;
   static constexpr std::uint32_t kFirstRepeatMs = 500, kArrowRepeatMs = 20, kPageRepeatMs = 200;

   DECLARE_CONOBJECT(GuiScrollCtrl);
   GuiScrollCtrl();
   static void initPersistFields();

   void scrollTo(std::int32_t x, std::int32_t y);
   void scrollDelta(std::int32_t dx, std::int32_t dy);
   void scrollByRegion(std::int32_t region);
   void scrollRectVisible(const Point2F& point, const Point2F& extent);
   void computeSizes();
   std::int32_t findHitRegion(const Point2F& local) const;

   const Point2F& getContentPosition() const { return mContentPos; }
   const Point2F& getContentExtent() const { return mContentExt; }
   const Point2F& getScrollPosition() const { return mScrollPos; }
   bool hasVerticalBar() const { return mHasVBar; }
   bool hasHorizontalBar() const { return mHasHBar; }
   bool isVerticalBarEnabled() const { return mVBarEnabled; }
   bool isHorizontalBarEnabled() const { return mHBarEnabled; }
   float barThickness() const { return mBarThickness; }
   // Along their track: position and size.
   float vThumbPos() const { return mVThumbPos; }
   float vThumbSize() const { return mVThumbSize; }
   float hThumbPos() const { return mHThumbPos; }
   float hThumbSize() const { return mHThumbSize; }
   const RectF& upArrowRect() const { return mUpRect; }
   const RectF& downArrowRect() const { return mDownRect; }
   const RectF& vTrackRect() const { return mVTrackRect; }
   const RectF& hTrackRect() const { return mHTrackRect; }
   std::int32_t heldRegion() const { return mRegion; }

   bool onWake() override;
   void onSleep() override;
   void addObject(SimObject* object) override;
   void setBounds(const Point2F& position, const Point2F& extent) override;
   void onChildResized(GuiControl*) override { computeSizes(); }
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void onPreRender() override;
   GuiControl* findControlAtPoint(const Point2F& point, std::int32_t layer) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   bool onMouseWheelUp(const GuiEvent& event) override;
   bool onMouseWheelDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;

protected:
   // True with a child: the child position and extent are the first child's.
   virtual bool calcChildExtents();
   virtual void calcScrollRects();
   virtual void drawVScrollBar(const Point2F& offset);
   virtual void drawHScrollBar(const Point2F& offset);
   virtual void drawScrollCorner(const Point2F& offset);

private:
   void calcThumbs();
   void moveChildren(const Point2F& delta);
   bool wheel(bool up, const GuiEvent& event);
   void drawPiece(std::size_t index, const RectF& rect) const;
   bool hasSkin() const { return mPieces.size() >= std::size_t(kSkinPieces) && mTexture; }

   bool mWillFirstRespond = true;
   std::int32_t mHBarMode = AlwaysOn;
   std::int32_t mVBarMode = AlwaysOn;
   bool mConstantThumbHeight = false;
   Point2F mChildMargin{0, 0};

   float mBorderThickness = 1.0f;
   float mBarThickness = 16.0f;
   float mArrowLength = 16.0f;
   float mThumbMinSize = 16.0f;
   Point2F mContentPos{0, 0};
   Point2F mContentExt{0, 0};
   Point2F mChildPos{0, 0};
   Point2F mChildExt{0, 0};
   Point2F mScrollPos{0, 0};
   bool mHasHBar = false, mHasVBar = false;
   bool mHBarEnabled = false, mVBarEnabled = false;
   float mHThumbPos = 0, mHThumbSize = 0, mVThumbPos = 0, mVThumbSize = 0;
   RectF mUpRect, mDownRect, mLeftRect, mRightRect, mVTrackRect, mHTrackRect;
   std::int32_t mRegion = None;
   bool mDepressed = false;
   std::uint32_t mLastStepMs = 0;
   float mThumbDelta = 0.0f;
   Point2F mPressScrollPos{0, 0};
   TextureRef mTexture;
   std::vector<RectF> mPieces;
};
