/*
 * Turns a mouse point, a navigation step or a script value into a level inside mRange and draws it
 * as a bar split in two. Mouse positions pass through pointToLevel to setLevel, which clamps them;
 * only then do the script method and the control's command run, so both see the new value. Drawing
 * converts the value back to a fraction and splits the control, and the texture if there is one,
 * at that fraction.
 */
#include "gui/controls/guiLevelCtrl.h"

#include "audio/eventSystem.h"
#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/font/gSurface.h"
#include "platformSDL/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

IMPLEMENT_CONOBJECT(GuiLevelCtrl);

namespace {
// A navigation step in units of the value, not a share of the range: 0 to 1 takes about 100 steps,
// 0 to 100 about 10000.
constexpr float kStep = 0.01f;
constexpr float kMargin = 0.01f;
} // namespace

GuiLevelCtrl::GuiLevelCtrl()
{
   // takesMouse and playOver both require mActive.
   mActive = true;
}

void GuiLevelCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Level");
   addField("range", TypePoint2F, FieldOf(GuiLevelCtrl, mRange));
   addField("value", TypeF32, FieldOf(GuiLevelCtrl, mValue));
   addField("horizontal", TypeBool, FieldOf(GuiLevelCtrl, mHorizontal));
   addField("interactive", TypeBool, FieldOf(GuiLevelCtrl, mInteractive));
   endGroup("Level");
}

void GuiLevelCtrl::setLevel(float value)
{
   mValue = std::min(std::max(value, mRange.x), mRange.y);
   setUpdate();
}

float GuiLevelCtrl::pointToLevel(const Point2F& p) const
{
   const float at = mHorizontal ? p.x : p.y;
   const float size = mHorizontal ? mExtent.x : mExtent.y;
   // On a 200 wide control the margin is 2, so points up to 2 give the low end and points from 198
   // the high end. Point 50 gives 0.25, which is 2.5 in a range of 0 to 10.
   const float m = size * kMargin;
   float f;
   if (at <= m)
      f = 0.0f;
   else if (at >= size - m)
      f = 1.0f;
   else
      f = size != 0.0f ? at / size : 0.0f;
   return mRange.x + (mRange.y - mRange.x) * f;
}

float GuiLevelCtrl::fillFraction() const
{
   const float span = mRange.y - mRange.x;
   // A range of 0 to 10 with value 2.5 gives 0.25.
   return span != 0.0f ? (mValue - mRange.x) / span : 0.0f;
}

void GuiLevelCtrl::runCommand()
{
   if (!*mCommand)
      return;
   char id[16];
   std::snprintf(id, sizeof id, "%d", std::int32_t(getId()));
   // The command text finds its control through this variable, so it must be set before the
   // evaluation.
   Con::setVariable("$ThisControl", id);
   Con::evaluate(mCommand, false);
}

void GuiLevelCtrl::playOver()
{
   if (mActive && mProfile && *mProfile->mSoundButtonOver)
      gFMODEventManager.playEvent(mProfile->mSoundButtonOver);
}

void GuiLevelCtrl::onMouseDown(const GuiEvent& event)
{
   if (!takesMouse())
      return;
   // The lock is what onMouseEnter and onMouseLeave test to tell a drag from a plain hover;
   // onMouseUp releases it.
   lockMouse();
   takeFirstResponder();
   mDepressed = true;
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   setLevel(pointToLevel(local));
   Con::callMethod(this, "onMouseDown");
   runCommand();
}

void GuiLevelCtrl::onMouseDragged(const GuiEvent& event)
{
   if (!takesMouse())
      return;
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   setLevel(pointToLevel(local));
   Con::callMethod(this, "onMouseDragged");
   runCommand();
}

void GuiLevelCtrl::onMouseUp(const GuiEvent&)
{
   if (!takesMouse())
      return;
   if (mProfile && *mProfile->mSoundButtonDown) {
      // The level is not recomputed on release, so the sound uses the value of the last press or
      // drag. Volume is held to 0..1: a value of 3 in a range of 0 to 10 plays at 1.
      mReleaseSound = gFMODEventManager.playEvent(mProfile->mSoundButtonDown);
      if (Audio::EventSystem* system = gFMODEventManager.getSystem())
         system->setVolume(mReleaseSound, std::min(std::max(mValue, 0.0f), 1.0f));
   }
   mDepressed = false;
   unlockMouse();
   runCommand();
}

void GuiLevelCtrl::onMouseEnter(const GuiEvent&)
{
   setUpdate();
   // Coming back in the middle of a drag presses the control again instead of playing the hover
   // sound.
   if (isMouseLocked())
      mDepressed = true;
   else
      playOver();
   mMouseOver = true;
}

void GuiLevelCtrl::onMouseLeave(const GuiEvent&)
{
   setUpdate();
   if (isMouseLocked())
      mDepressed = false;
   mMouseOver = false;
}

void GuiLevelCtrl::onGotFocus(bool)
{
   playOver();
   mHasFocus = true;
   Con::callMethod(this, "onGotFocus", {""});
}

void GuiLevelCtrl::onLostFocus()
{
   mHasFocus = false;
   Con::callMethod(this, "onLostFocus", {""});
}

bool GuiLevelCtrl::onNavigationInput(const GuiEvent& event)
{
   // Steps are taken only once game time has passed lastNavigationTime. The base handles the event
   // in either case, and its result is the one returned.
   if (Platform::getGameTimeMs() > lastNavigationTime) {
      if (event.navigationCode == 1025) {
         setLevel(mValue + kStep);
         Con::callMethod(this, "onRight", {""});
      } else if (event.navigationCode == 1027) {
         setLevel(mValue - kStep);
         Con::callMethod(this, "onLeft", {""});
      }
   }
   return Parent::onNavigationInput(event);
}

void GuiLevelCtrl::setScriptValue(const char* value)
{
   // Null and text that is not a number both count as 0, which setLevel then clamps into the
   // range.
   setLevel(value ? float(std::atof(value)) : 0.0f);
}

void GuiLevelCtrl::onRender(const Point2F& offset, const RectF&)
{
   if (!mProfile)
      return;
   const float f = fillFraction();
   const float w = mExtent.x, h = mExtent.y;
   // The two rectangles share the edge at f: with width 200 and f 0.25 the filled part is 50 wide
   // and the rest starts at 50 with width 150.
   const RectF filled = mHorizontal ? RectF(offset.x, offset.y, w * f, h) : RectF(offset.x, offset.y, w, h * f);
   const RectF rest = mHorizontal ? RectF(offset.x + w * f, offset.y, w * (1.0f - f), h)
                                  : RectF(offset.x, offset.y + h * f, w, h * (1.0f - f));
   const TextureRef& texture = mProfile->getTexture();
   if (!texture) {
      GSurface::fillRect(filled, mProfile->mFillColorHL);
      GSurface::fillRect(rest, mProfile->mFillColor);
      return;
   }
   const float tw = float(texture->bitmapWidth), th = float(texture->bitmapHeight);
   // The source is cut at the same fraction as the target, so the picture is uncovered rather than
   // squeezed: a 64 wide bitmap at 0.25 splits into 16 and 48.
   const RectF filledSrc = mHorizontal ? RectF(0, 0, tw * f, th) : RectF(0, 0, tw, th * f);
   const RectF restSrc = mHorizontal ? RectF(tw * f, 0, tw * (1.0f - f), th) : RectF(0, th * f, tw, th * (1.0f - f));
   auto blit = [&](const RectF& dst, const RectF& src, const ColorI& tint) {
      GSurface::drawBitmapMasked(texture, dst, src, GSurface::kFlipNone, 0.0f, GSurface::kEffectNone,
                                 GSurface::kBlendAdd, GSurface::kFactorSrcAlpha, GSurface::kFactorOneMinusSrcAlpha,
                                 &tint);
   };
   blit(filled, filledSrc, mProfile->mFillColorHL);
   blit(rest, restSrc, mProfile->mFillColor);
}

ConsoleMethod(GuiLevelCtrl, getValue, float, 2, 2, "")
{
   return object->getValue();
}
