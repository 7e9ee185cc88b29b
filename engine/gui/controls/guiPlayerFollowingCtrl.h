#pragma once
// GuiPlayerFollowingCtrl: a container hung over a character in the 3-D view. Every frame before
// drawing it projects a point of the character (its "root_JNT" joint, optionally raised to the
// top of its box) through a named 3-D view control and moves itself there; it can be drawn
// depth-tested against the scene. A frame whose pre-render pass placed nothing draws nothing.
// Main thread only.

#include "gui/core/guiControl.h"
#include "gui/core/guiTSCtrl.h"

class GuiPlayerFollowingCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiPlayerFollowingCtrl);
   GuiPlayerFollowingCtrl() = default;
   static void initPersistFields();

   // Follows the object when the installed reader calls it a player, else nothing.
   void setControlObject(SimObject* object);
   SimObject* getControlObject() const { return mPlayer; }
   bool isPositioned() const { return mPositioned; }
   float getScreenDepth() const { return mScreenDepth; }

   void onPreRender() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   StringTableEntry mTSControlName = StringTable::empty();
   Point2F mOffset{0.0f, 0.0f};
   bool mDepthTest = false;
   float mDepthBias = -0.001f;
   bool mUseTopOfBoundingBox = false;
   float mHeightCap = -1.0f;
   float mMinPositionTestY = 0.0f;
   float mMaxPositionTestY = 10000.0f;
   float mAdjustedScreenY = 300.0f;

   SimObjectPtr<SimObject> mPlayer;
   SimObjectPtr<GuiTSCtrl> mTSControl;
   bool mPositioned = false;
   float mScreenDepth = 0.0f;
   std::uint32_t mLastPreRenderMs = 0;
};
