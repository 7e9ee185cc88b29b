#pragma once
// GuiSlideInCtrl: slides itself in from an edge or corner of its parent (or of the canvas,
// or of the 1280 x 800 GUI space when it has neither) to its home position, linearly over a
// given time, and out again, then hides. "onDoneSlide" (1 in, 0 out) tells script when a
// slide ends and "onCallbackPositionReached" when a chosen fraction of the way is passed
// (once). While idle, every placement sets the home position. A second slide, or a new
// direction, is refused with an error line while one runs. Main thread only.

#include "gui/core/guiTickCtrl.h"

#include <cstdint>

class GuiSlideInCtrl : public GuiTickCtrl {
   typedef GuiTickCtrl Parent;

public:
   enum SlideFrom : std::int32_t {
      kTop = 0,
      kLeft = 1,
      kRight = 2,
      kBottom = 3,
      kTopLeft = 4,
      kTopRight = 5,
      kBottomLeft = 6,
      kBottomRight = 7,
      kManual = 8
   };

   DECLARE_CONOBJECT(GuiSlideInCtrl);
   static void initPersistFields();

   // Direction names, any case; anything else is left.
   static std::int32_t parseSlideFrom(const char* text);
   // Refused (error line) while a slide runs.
   void setSlideFrom(std::int32_t from);
   void slideIn(float milliseconds);
   void slideOut(float milliseconds);
   // Finishes the running slide at once.
   void abortSlide() { doneStep(); }
   // New length, same fraction of the way; only while a slide runs.
   void changeSlideTime(float milliseconds);
   void setCallbackPosition(float fraction) { mCallbackPosition = fraction; }
   void cancelPositionCallback() { mCallbackPosition = 0.0f; }
   void setPaused(bool paused) { mPaused = paused; }

   bool isSlidIn() const { return mSlidIn; }
   bool isSliding() const { return mTransitioning; }
   std::int32_t getSlideFrom() const { return mSlideInFrom; }
   const Point2F& getHomePosition() const { return mHomePosition; }
   // The off-screen point's coordinates; hasX / hasY tell which ones the direction names.
   Point2F offScreenPoint(bool& hasX, bool& hasY) const;

   bool onAdd() override;
   void setBounds(const Point2F& position, const Point2F& extent) override;
   void advanceTime(float timeDelta) override;

private:
   void doneStep();
   void callback(const char* name);
   Point2F referenceSize() const;

   std::int32_t mSlideInFrom = kLeft;
   float mManualStartAngle = 0.0f;
   Point2F mHomePosition{0.0f, 0.0f};
   Point2F mTargetPosition{0.0f, 0.0f};
   Point2F mTravel{0.0f, 0.0f};
   float mCallbackPosition = 0.0f;
   float mSlideTime = 0.0f;
   float mElapsed = 0.0f;
   bool mTransitioning = false;
   bool mSlidIn = false;
   bool mPaused = false;
};
