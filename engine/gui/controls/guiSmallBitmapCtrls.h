#pragma once
// Three small bitmap controls of the game. GuiAnimatedBitmapCtrl plays frames from a sheet of
// xFrames x yFrames cells or from numbered files ("%s%d"), in sequence on game time or at random
// on the shared generator. GuiCircleBitmapCtrl draws its texture as a wedge of the inscribed
// ellipse, filled to a fraction (setProgress sets 1 - f). GuiStateBitmapCtrl shows one of up to
// three numbered textures by its state. Each draws the profile's border-colour outline when the
// profile has a border or it has no texture, then its children. Main thread only.

#include "gui/core/guiControl.h"

#include <cstdint>

class GuiAnimatedBitmapCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   static constexpr std::int32_t kMaxFrames = 32;

   DECLARE_CONOBJECT(GuiAnimatedBitmapCtrl);
   GuiAnimatedBitmapCtrl();
   static void initPersistFields();

   void buildFrameTable();
   void loadFrames(const char* name);
   // The frame shown at game time nowMs (advances the random frame when due).
   std::int32_t currentFrame(std::uint32_t nowMs);
   std::int32_t frameCount() const;

   bool onWake() override;
   void onSleep() override;
   void onStaticModified(const char* fieldName) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   void releaseFrames();

   std::int32_t mXFrames = 1;
   std::int32_t mYFrames = 1;
   bool mMultipleFiles = false;
   StringTableEntry mBitmapName = StringTable::empty();
   std::int32_t mFlip = 0;
   std::int32_t mFrameRate = 24;
   float mSpin = 0.0f;
   std::int32_t mAlpha = 3;
   bool mRandomize = false;
   Point2F mFrameTable[kMaxFrames];
   TextureRef mFrameTextures[kMaxFrames];
   std::uint32_t mStartTime = 0;
   std::int32_t mRandomFrame = 0;
};

class GuiCircleBitmapCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiCircleBitmapCtrl);
   GuiCircleBitmapCtrl();
   static void initPersistFields();

   void setBitmap(const char* name);
   void setProgress(float fraction) override { mArcPCT = 1.0f - fraction; }
   float getArcPCT() const { return mArcPCT; }
   // The wedge's start and end in turns after the fill and reflect rules.
   void wedge(float& start, float& end) const;

   bool onWake() override;
   void onInspectApplied() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   static bool setBitmapField(GuiCircleBitmapCtrl* object, const char* data);

   StringTableEntry mBitmapName = StringTable::empty();
   float mArcStart = 0.0f;
   float mArcEnd = 1.0f;
   float mArcPCT = 1.0f;
   std::int32_t mSegments = 10;
   float mSpin = 0.0f;
   bool mReflect = false;
   ColorI mColorOverride{255, 255, 255, 255};
   std::int32_t mEffect = 0;
   std::int32_t mBlend = 0;
   std::int32_t mSrcFactor = 2;
   std::int32_t mDstFactor = 3;
   TextureRef mTexture;
};

class GuiStateBitmapCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   static constexpr std::int32_t kMaxStates = 3;

   DECLARE_CONOBJECT(GuiStateBitmapCtrl);
   GuiStateBitmapCtrl();
   static void initPersistFields();

   void setBitmap(const char* name);
   std::int32_t getState() const { return mState; }
   void setState(std::int32_t state) { mState = state; }

   bool onWake() override;
   void onSleep() override;
   void onInspectApplied() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   static bool setBitmapField(GuiStateBitmapCtrl* object, const char* data);

   StringTableEntry mBitmapName = StringTable::empty();
   std::int32_t mNumStates = 0;
   std::int32_t mState = 0;
   TextureRef mStateTextures[kMaxStates];
};
