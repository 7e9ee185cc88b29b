#pragma once
// GuiGridCtrl: lays its visible child controls out in the cells of a grid (fixed columns and
// rows, or one axis growing as needed) whenever it is resized, woken, edited or given a child,
// and paints a background (stretched, bordered or tiled image under a colour) and per-cell
// backgrounds. Its margins scale with its size. GuiRadialArrayCtrl places its children on a
// circle around its centre. Main thread only.

#include "gui/core/guiControl.h"

#include <cstdint>

class GuiGridCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   enum CellOrder : std::int32_t { LeftToRight_TopToBottom = 0, TopToBottom_LeftToRight = 1 };
   static constexpr std::int32_t kUnboundedLimit = 4096;

   DECLARE_CONOBJECT(GuiGridCtrl);
   GuiGridCtrl();
   static void initPersistFields();

   void refreshGrid() { setBounds(mPosition, mExtent); }
   const Point2F& getCellSize() const { return mCellSize; }
   const Point2F& getBorder() const { return mBorder; }

   bool onWake() override;
   void onInspectApplied() override;
   void addObject(SimObject* object) override;
   void removeObject(SimObject* object) override;
   void setBounds(const Point2F& position, const Point2F& extent) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   static bool setBackgroundField(GuiGridCtrl* object, const char* data);
   static bool setCellBackgroundField(GuiGridCtrl* object, const char* data);
   void place(std::int32_t columnLimit, std::int32_t rowLimit);

   Point2F mGridSize{4, 4};
   Point2F mCellSize{32, 32};
   Point2F mBorder{0, 0};
   Point2F mCellPadding{0, 0};
   Point2F mCellSpacing{0, 0};
   std::int32_t mCellOrder = LeftToRight_TopToBottom;
   StringTableEntry mBackgroundImage = StringTable::empty();
   ColorI mBackgroundColor{255, 255, 255, 255};
   std::int32_t mBackgroundTileMode = 0;
   StringTableEntry mCellBackgroundImage = StringTable::empty();
   ColorI mCellBackgroundColor{255, 255, 255, 255};
   TextureRef mBackground;
   TextureRef mCellBackground;
   Point2F mTileScale{1, 1};
};

class GuiRadialArrayCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiRadialArrayCtrl);
   static void initPersistFields();

   void onInspectApplied() override;
   void addObject(SimObject* object) override;
   void setBounds(const Point2F& position, const Point2F& extent) override;

private:
   float mAngle = 0.0f;
   std::int32_t mScale = 10;
};
