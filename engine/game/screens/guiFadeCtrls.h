#pragma once
// The fade controls and the drift control. The four fades are bitmap controls timed by the
// real-time clock while they draw (each wake starts the sequence again; a press or any key
// runs the script method "click" and the key is consumed):
//  - GuiFadeinBitmapCtrl: a black overlay lifts, the bitmap shows, the overlay falls again;
//  - GuiFadeinAlphaBitmapCtrl: the bitmap fades in by its own alpha, holds and fades out,
//    then hides itself (without a fade-out it stays opaque);
//  - GuiFadeoutBitmapCtrl: opaque, then fades out; pausable;
//  - GuiExpandAndFadeoutBitmapCtrl: fades out while growing about its centre, its geometry
//    written straight in (children and parent are not told).
// Times are whole milliseconds compared as unsigned 32-bit values, so a control drawn again
// after a while jumps to the phase the clock has reached. GuiDriftCtrl moves by whole GUI
// units at a constant speed on the per-frame advance, for ever, frozen while hidden.
// Main thread only.

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiTickCtrl.h"

#include <cstdint>

class GuiFadeinBitmapCtrl : public GuiBitmapCtrl {
   typedef GuiBitmapCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiFadeinBitmapCtrl);
   static void initPersistFields();

   // Restarts the overlay; done keeps its value.
   void resetWakeTime();
   bool isDone() const { return mDone; }
   // The overlay's alpha of the last draw.
   std::int32_t getOverlayAlpha() const { return mAlpha; }

   bool onWake() override;
   void onPreRender() override { setUpdate(); }
   void onMouseDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   std::int32_t mFadeinTime = 1000;
   std::int32_t mWaitTime = 2000;
   std::int32_t mFadeoutTime = 1000;
   bool mDone = false;
   std::uint32_t mWakeTime = 0;
   std::int32_t mAlpha = 255;
};

class GuiFadeinAlphaBitmapCtrl : public GuiBitmapCtrl {
   typedef GuiBitmapCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiFadeinAlphaBitmapCtrl);
   static void initPersistFields();

   void resetWakeTime();
   bool isDone() const { return mDone; }

   bool onWake() override;
   void onPreRender() override { setUpdate(); }
   void onMouseDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   std::int32_t mWaitTime = 2000;
   std::int32_t mFadeinTime = 2000;
   std::int32_t mHoldTime = 0;
   std::int32_t mFadeOutTime = 0;
   bool mDone = false;
   std::uint32_t mWakeTime = 0;
};

class GuiFadeoutBitmapCtrl : public GuiBitmapCtrl {
   typedef GuiBitmapCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiFadeoutBitmapCtrl);
   static void initPersistFields();

   void resetWakeTime();
   void setPaused(bool paused) { mPaused = paused; }
   bool isPaused() const { return mPaused; }
   bool isDone() const { return mDone; }

   bool onWake() override;
   void onPreRender() override { setUpdate(); }
   void onMouseDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

protected:
   std::uint32_t elapsedMs() const;

   std::int32_t mWaitTime = 2000;
   std::int32_t mFadeoutTime = 2000;
   bool mDone = false;
   std::uint32_t mWakeTime = 0;
   bool mPaused = false;
};

class GuiExpandAndFadeoutBitmapCtrl : public GuiFadeoutBitmapCtrl {
   typedef GuiFadeoutBitmapCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiExpandAndFadeoutBitmapCtrl);
   static void initPersistFields();

   // The next draw records the current geometry as the rest geometry.
   void positionReset() { mBoundsSaved = false; }
   const RectF& getSavedBounds() const { return mSavedBounds; }

   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   float mExpansionMultiple = 1.5f;
   bool mBoundsSaved = false;
   RectF mSavedBounds{0.0f, 0.0f, 0.0f, 0.0f};
};

class GuiDriftCtrl : public GuiTickCtrl {
   typedef GuiTickCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiDriftCtrl);
   static void initPersistFields();

   void setDriftVector(const Point2F& v) { mDriftVector = v; }
   const Point2F& getDriftVector() const { return mDriftVector; }

   void advanceTime(float timeDelta) override;

private:
   Point2F mDriftVector{0.0f, 0.0f};
   Point2F mStartPosition{0.0f, 0.0f};
   float mElapsed = 0.0f;
};
