/*
 * Slides a control in a straight line between its home position and a point just outside its
 * parent, then tells the script. slideIn and slideOut set the target, the travel and
 * mTransitioning; advanceTime moves along that line and doneStep ends it. The home follows outside
 * moves but is frozen while mTransitioning is set, so the flag goes up before the first move off
 * screen and comes down after the last move to the target.
 */
#include "game/screens/guiSlideInCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "gui/core/guiCanvas.h"

#include <cmath>
#include <cstdlib>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiSlideInCtrl);

namespace {
const EnumTable::Value kSlideFromNames[] = {{GuiSlideInCtrl::kTop, "Top"},
                                            {GuiSlideInCtrl::kLeft, "Left"},
                                            {GuiSlideInCtrl::kRight, "Right"},
                                            {GuiSlideInCtrl::kBottom, "Bottom"},
                                            {GuiSlideInCtrl::kTopLeft, "TopLeft"},
                                            {GuiSlideInCtrl::kTopRight, "TopRight"},
                                            {GuiSlideInCtrl::kBottomLeft, "BottomLeft"},
                                            {GuiSlideInCtrl::kBottomRight, "BottomRight"}};
const EnumTable kSlideFromTable(kSlideFromNames);

constexpr int kSlideCategory = 3;
// The GUI space, for a control outside every tree.
const Point2F kGuiSpace(1280.0f, 800.0f);
} // namespace

void GuiSlideInCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addEnumField("slideInFrom", FieldOf(GuiSlideInCtrl, mSlideInFrom), kSlideFromTable);
   addField("manualStartAngle", TypeF32, FieldOf(GuiSlideInCtrl, mManualStartAngle));
}

// Ignores case. Left has no entry of its own: it, null and unknown words all give kLeft.
std::int32_t GuiSlideInCtrl::parseSlideFrom(const char* text)
{
   static const struct {
      const char* name;
      std::int32_t value;
   } kNames[] = {{"right", kRight},
                 {"top", kTop},
                 {"bottom", kBottom},
                 {"topleft", kTopLeft},
                 {"topright", kTopRight},
                 {"bottomleft", kBottomLeft},
                 {"bottomright", kBottomRight},
                 {"manual", kManual}};
   for (const auto& n : kNames)
      if (text && strcasecmp(text, n.name) == 0)
         return n.value;
   return kLeft;
}

void GuiSlideInCtrl::setSlideFrom(std::int32_t from)
{
   if (mTransitioning) {
      Con::printTypedError(kSlideCategory, "Can not set the slide from direction while transitioning.");
      return;
   }
   mSlideInFrom = from;
}

bool GuiSlideInCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!mTransitioning)
      mHomePosition = mPosition;
   return true;
}

void GuiSlideInCtrl::setBounds(const Point2F& position, const Point2F& extent)
{
   Parent::setBounds(position, extent);
   // Reads mPosition back, so the home is what the parent class stored, even if that differs from
   // the request.
   if (!mTransitioning)
      mHomePosition = mPosition;
}

Point2F GuiSlideInCtrl::referenceSize() const
{
   if (const GuiControl* parent = getParentControl())
      return parent->getExtent();
   if (const GuiCanvas* canvas = getRoot())
      return canvas->getExtent();
   return kGuiSpace;
}

// Works in the parent's coordinates: -w or -h lies just past the left or top edge, W or H just
// past the right or bottom. A false hasX or hasY means that axis keeps its place.
Point2F GuiSlideInCtrl::offScreenPoint(bool& hasX, bool& hasY) const
{
   const Point2F ref = referenceSize();
   const float W = ref.x, H = ref.y, w = mExtent.x, h = mExtent.y;
   Point2F p = mPosition;
   hasX = hasY = true;
   switch (mSlideInFrom) {
   case kTop:
      hasX = false;
      p.y = -h;
      break;
   case kRight:
      hasY = false;
      p.x = W;
      break;
   case kBottom:
      hasX = false;
      p.y = H;
      break;
   case kTopLeft:
      p = Point2F(-w, -h);
      break;
   case kTopRight:
      p = Point2F(W, -h);
      break;
   case kBottomLeft:
      p = Point2F(-w, H);
      break;
   case kBottomRight:
      p = Point2F(W, H);
      break;
   case kManual: {
      // The angle is in radians and picks the edge: 0 starts at the right edge with y 0, and about
      // 1.57 starts above the top with x near 0. The limit 0.707 is about the cosine of 45
      // degrees.
      const float c = std::cos(mManualStartAngle), s = std::sin(mManualStartAngle);
      if (c > 0.707f)
         p = Point2F(W, s * H);
      else if (c < -0.707f)
         p = Point2F(-w, s * H);
      else
         p = Point2F(c * W, s > 0.707f ? -h : H);
      break;
   }
   default:
      hasY = false;
      p.x = -w;
      break;
   }
   return p;
}

void GuiSlideInCtrl::slideIn(float milliseconds)
{
   if (mTransitioning) {
      Con::printTypedError(kSlideCategory, "Can not start a new GuiSlideInCtrl transition while one is engaged.");
      return;
   }
   if (mSlidIn)
      return;
   // Set as the slide starts, so until the end it tells the direction, which callback passes to
   // the script.
   mSlidIn = true;
   mSlideTime = milliseconds / 1000.0f;
   mElapsed = 0.0f;
   setVisibility(true, false);
   mTargetPosition = mHomePosition;
   // Raised before the jump off screen, or setBounds could take that point as the new home.
   mTransitioning = true;
   bool hasX, hasY;
   const Point2F off = offScreenPoint(hasX, hasY);
   if (hasX)
      setLeft(off.x);
   if (hasY)
      setTop(off.y);
   // Runs from start to target: from -200 to 100 it is 300, and at half time advanceTime places
   // the control at 100 - 150 = -50.
   mTravel = mTargetPosition - mPosition;
   if (!(milliseconds > 0.0f)) {
      doneStep();
      setVisibility(true, false);
   }
}

void GuiSlideInCtrl::slideOut(float milliseconds)
{
   if (mTransitioning) {
      Con::printTypedError(kSlideCategory, "Can not start a new GuiSlideInCtrl transition while one is engaged.");
      return;
   }
   if (!mSlidIn)
      return;
   mSlidIn = false;
   mSlideTime = milliseconds / 1000.0f;
   mElapsed = 0.0f;
   setVisibility(true, false);
   mTransitioning = true;
   bool hasX, hasY;
   const Point2F off = offScreenPoint(hasX, hasY);
   if (hasX)
      mTargetPosition.x = off.x;
   if (hasY)
      mTargetPosition.y = off.y;
   mTravel = mTargetPosition - mPosition;
   // A zero, negative or NaN time finishes within this call, so onDoneSlide is sent before it
   // returns.
   if (!(milliseconds > 0.0f))
      doneStep();
}

void GuiSlideInCtrl::changeSlideTime(float milliseconds)
{
   if (!mTransitioning)
      return;
   const float t = milliseconds / 1000.0f;
   // Keeps the fraction done, so the control does not jump: 0.5 s of 1 s becomes 1 s of 2 s.
   mElapsed = mSlideTime != 0.0f ? mElapsed * t / mSlideTime : 0.0f;
   mSlideTime = t;
}

void GuiSlideInCtrl::advanceTime(float timeDelta)
{
   if (!mTransitioning || mPaused)
      return;
   const float f0 = mSlideTime > 0.0f ? mElapsed / mSlideTime : 0.0f;
   mElapsed += timeDelta;
   const bool finished = mSlideTime <= mElapsed;
   const float f = finished ? 1.0f : mElapsed / mSlideTime;
   // Fires in the step that crosses the mark: a mark of 0.5 fires going from 0.48 to 0.51. It is
   // cleared before the call, so it fires once and the handler may set a new one.
   if (mCallbackPosition > 0.0f && mCallbackPosition > f0 && mCallbackPosition <= f) {
      mCallbackPosition = 0.0f;
      callback("onCallbackPositionReached");
   }
   // The callback may have ended the slide.
   if (!mTransitioning)
      return;
   if (finished)
      doneStep();
   else
      moveTo(mTargetPosition - mTravel * (1.0f - f));
}

void GuiSlideInCtrl::doneStep()
{
   if (!mTransitioning)
      return;
   moveTo(mTargetPosition);
   // Lowered only now, so the move to the target leaves the home alone. After a slide out the
   // control is hidden first and then goes home unseen.
   mTransitioning = false;
   if (!mSlidIn) {
      setVisibility(false, false);
      moveTo(mHomePosition);
   }
   // Sent last, so the handler finds the slide over and may start another.
   callback("onDoneSlide");
}

void GuiSlideInCtrl::callback(const char* name)
{
   Con::callMethod(this, name, {mSlidIn ? "1" : "0"});
}

ConsoleMethod(GuiSlideInCtrl, setSlideFrom, void, 3, 3, "")
{
   object->setSlideFrom(GuiSlideInCtrl::parseSlideFrom(argv[2]));
}

ConsoleMethod(GuiSlideInCtrl, slideIn, void, 3, 3, "")
{
   object->slideIn(float(std::atof(argv[2])));
}

ConsoleMethod(GuiSlideInCtrl, slideOut, void, 3, 3, "")
{
   object->slideOut(float(std::atof(argv[2])));
}

ConsoleMethod(GuiSlideInCtrl, abortSlide, void, 2, 2, "")
{
   object->abortSlide();
}

// A time of 0, which atof also gives for text that is no number, ends an unpaused slide on the
// next frame.
ConsoleMethod(GuiSlideInCtrl, changeSlideTime, void, 3, 3, "")
{
   object->changeSlideTime(float(std::atof(argv[2])));
}

ConsoleMethod(GuiSlideInCtrl, setCallbackPosition, void, 3, 3, "")
{
   object->setCallbackPosition(float(std::atof(argv[2])));
}

ConsoleMethod(GuiSlideInCtrl, cancelPositionCallback, void, 2, 2, "")
{
   object->cancelPositionCallback();
}

ConsoleMethod(GuiSlideInCtrl, isSlidIn, bool, 2, 2, "")
{
   return object->isSlidIn();
}

ConsoleMethod(GuiSlideInCtrl, pause, void, 2, 2, "")
{
   object->setPaused(true);
}

ConsoleMethod(GuiSlideInCtrl, unpause, void, 2, 2, "")
{
   object->setPaused(false);
}
