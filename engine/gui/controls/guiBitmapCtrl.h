#pragma once
// GuiBitmapCtrl: one texture drawn into the control's bounds, optionally tiled from a start
// point, cut to a sub-image, flipped, tinted under the control's opacity, blended or used as a
// stencil mask, and turned about its centre by a spin angle. The spin is free, ranged (it stops
// at its end: "onSpinDone"), an automatic turn to a target fraction ("onAutoSpinDone"),
// procedural or positioned from a fraction set from outside (setProgress). The control can
// also capture the screen under itself into its texture; after that it loads no bitmap again.
// Game time drives the spin. Main thread only.

#include "gui/core/guiControl.h"

#include <cstdint>

class GuiBitmapCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiBitmapCtrl);
   GuiBitmapCtrl();
   static void initPersistFields();

   // -180..180; a non-finite angle is 0.
   static float wrapAngle(float degrees);

   void loadBitmap(const char* name, bool resize);
   void captureScreenRegion();
   void setValue(std::int32_t x, std::int32_t y);
   void setFlip(bool x, bool y);
   void setSpinDefault(float degrees) { mDefaultSpin = degrees; }
   void orientAlongVec(float x, float y);
   void orientBetweenPoints(float x1, float y1, float x2, float y2);
   void setSpinPositionPCT(float fraction);
   void doAutoSpin(float rate, float target);
   void resetSpin();
   void resetStartTime();
   std::int32_t getStartTimeDiff() const;
   void setStartTimeDiff(std::int32_t ms);
   void setInterpolatedColor(const ColorI& from, const ColorI& to, float t);
   void setProgress(float fraction) override { setSpinPositionPCT(fraction); }

   bool onWake() override;
   void onSleep() override;
   void onInspectApplied() override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

   const TextureRef& getTexture() const { return mTexture; }
   StringTableEntry getBitmapName() const { return mBitmapName; }
   float getCurrentSpin() const { return mCurrentSpin; }
   float getSpinPosition() const { return mSpinPosition; }
   const Point2F& getStartPoint() const { return mStartPoint; }
   const ColorI& getColorOverride() const { return mColorOverride; }
   bool isScreenCaptured() const { return mCapturedScreen; }

protected:
   // The spin for this frame (and the end callbacks).
   void updateSpin();
   // The texture's source rectangle from subImage, clamped to the texture.
   static RectF sourceRect(const RectF& subImage, const TextureRef& texture);

   StringTableEntry mBitmapName = StringTable::empty();
   bool mWrap = false;
   std::int32_t mFlip = 0;
   float mRotationRate = 0.0f;
   float mDefaultSpin = 0.0f;
   float mCurrentSpin = 0.0f;
   bool mAutoRotate = false;
   bool mProceduralRotate = false;
   float mSpinPosMin = 0.0f;
   float mSpinPosMax = 0.0f;
   RectF mSubImage{0.0f, 0.0f, 0.0f, 0.0f};
   ColorI mColorOverride{255, 255, 255, 255};
   std::int32_t mEffect = 0;
   std::int32_t mBlend = 0;
   std::int32_t mSrcFactor = 2;
   std::int32_t mDstFactor = 3;

   TextureRef mTexture;
   Point2F mStartPoint{0.0f, 0.0f};
   std::uint32_t mStartTime = 0;
   float mSpinPosition = 0.0f;
   float mAutoSpinTarget = 0.0f;
   float mAutoSpinStart = 0.0f; // the position fraction the auto spin started from
   bool mAutoSpin = false;
   bool mCapturedScreen = false;
};
