/*
 * Draws a texture once over the control or as repeated tiles, turned by an angle that is worked
 * out anew on each render. Console methods and fields only set up state: the texture name, the
 * source rectangle, colours, and the spin settings measured from mStartTime. onRender then calls
 * updateSpin, which turns the elapsed game time into mCurrentSpin and may call back into script,
 * before it draws the image, the border and the children. No spin advances while there is no
 * texture, since updateSpin is reached only with one.
 */
#include "gui/controls/guiBitmapCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/device/gfxResources.h"
#include "dgl/font/gSurface.h"
#include "gui/core/guiBlitTables.h"
#include "gui/core/guiCanvas.h"
#include "platformSDL/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

IMPLEMENT_CONOBJECT(GuiBitmapCtrl);

namespace {
bool hasText(const char* s)
{
   return s && *s;
}
// Infinity and NaN both give 0, so even positive infinity does not become 1.
float clamp01(float f)
{
   return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
}
float degrees(double radians)
{
   return float(radians * 180.0 / std::numbers::pi);
}
} // namespace

GuiBitmapCtrl::GuiBitmapCtrl() = default;

void GuiBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("bitmap", TypeFilename, FieldOf(GuiBitmapCtrl, mBitmapName));
   addField("wrap", TypeBool, FieldOf(GuiBitmapCtrl, mWrap));
   addEnumField("flip", FieldOf(GuiBitmapCtrl, mFlip), GuiBlit::flipTable());
   addField("rotationRate", TypeF32, FieldOf(GuiBitmapCtrl, mRotationRate));
   addField("defaultSpin", TypeF32, FieldOf(GuiBitmapCtrl, mDefaultSpin));
   addField("currentSpin", TypeF32, FieldOf(GuiBitmapCtrl, mCurrentSpin));
   addField("autoRotate", TypeBool, FieldOf(GuiBitmapCtrl, mAutoRotate));
   addField("proceduralRotate", TypeBool, FieldOf(GuiBitmapCtrl, mProceduralRotate));
   addField("spinPosMin", TypeF32, FieldOf(GuiBitmapCtrl, mSpinPosMin));
   addField("spinPosMax", TypeF32, FieldOf(GuiBitmapCtrl, mSpinPosMax));
   addField("subImage", TypeRectF, FieldOf(GuiBitmapCtrl, mSubImage));
   addField("colorOverride", TypeColorI, FieldOf(GuiBitmapCtrl, mColorOverride));
   addEnumField("effect", FieldOf(GuiBitmapCtrl, mEffect), GuiBlit::effectTable());
   addEnumField("blend", FieldOf(GuiBitmapCtrl, mBlend), GuiBlit::blendTable());
   addEnumField("srcFactor", FieldOf(GuiBitmapCtrl, mSrcFactor), GuiBlit::factorTable());
   addEnumField("dstFactor", FieldOf(GuiBitmapCtrl, mDstFactor), GuiBlit::factorTable());
   endGroup("Misc");
}

float GuiBitmapCtrl::wrapAngle(float a)
{
   if (!std::isfinite(a))
      return 0.0f;
   // The same -180..180 result as repeated steps of 360, without a loop on huge angles.
   float r = std::fmod(a, 360.0f);
   // 270 becomes -90 and -200 becomes 160. Exactly 180 and -180 both stay as they are, so the two
   // ends of the range remain distinct.
   if (r > 180.0f)
      r -= 360.0f;
   else if (r < -180.0f)
      r += 360.0f;
   return r;
}

void GuiBitmapCtrl::loadBitmap(const char* name, bool resize)
{
   // While a screen capture is in use, neither the name nor the texture changes, and this includes
   // the load that onWake asks for.
   if (mCapturedScreen)
      return;
   mBitmapName = StringTable::insert(name ? name : "");
   if (hasText(mBitmapName)) {
      // The bare name is tried first and the "_n" variant only when that fails, as the bitmap
      // button does for its normal image.
      if (!mTexture.initByName(mBitmapName, BitmapTexture, true)) {
         char variant[1024];
         std::snprintf(variant, sizeof variant, "%s%s", mBitmapName, "_n");
         mTexture.initByName(variant, BitmapTexture, true);
      }
      if (resize && mTexture) {
         mExtent = Point2F(float(mTexture->bitmapWidth), float(mTexture->bitmapHeight));
         if (GuiControl* parent = getParentControl())
            onParentResized(parent->getExtent(), parent->getExtent());
      }
   } else
      mTexture.release();
   setUpdate();
}

void GuiBitmapCtrl::captureScreenRegion()
{
   // Used only as a flag that the capture texture could be created; it is never dereferenced here.
   TextureObject* object = nullptr;
   {
      TextureRef captured;
      if (captured.initFromBitmap("screenshot", nullptr, ScreenCaptureTexture, true))
         object = captured.getObject();
      mTexture = captured;
   }
   const Point2F global = computeGlobalPosition();
   Point2F topLeft, bottomRight;
   globalToScreenPoint(topLeft, global);
   globalToScreenPoint(bottomRight, global + mExtent);
   // The source rectangle becomes the control's own area in screen coordinates, so the control
   // shows the part of the capture that lies beneath it. If GUI and screen units match, a 200 by
   // 80 control at (100, 50) reads (100, 50, 200, 80).
   mSubImage = RectF(topLeft, bottomRight - topLeft);
   if (object) {
      gfxCaptureBackBuffer(mTexture.getHandle());
      mTexture.refresh();
   }
   mCapturedScreen = true;
   setUpdate();
}

void GuiBitmapCtrl::setValue(std::int32_t x, std::int32_t y)
{
   if (mTexture) {
      x += std::int32_t(mTexture->bitmapWidth / 2);
      y += std::int32_t(mTexture->bitmapHeight / 2);
   }
   // The second addition is needed because % keeps the sign of a negative value. For a texture 64
   // wide, x = -50 becomes -18 after the half-width is added, then 238.
   auto mod256 = [](std::int32_t v) { return ((v % 256) + 256) % 256; };
   mStartPoint = Point2F(float(mod256(x)), float(mod256(y)));
}

void GuiBitmapCtrl::setFlip(bool x, bool y)
{
   // Bit 0 is the x flip and bit 1 the y flip, so both together give 3.
   mFlip = (x ? 1 : 0) | (y ? 2 : 0);
}

void GuiBitmapCtrl::orientAlongVec(float x, float y)
{
   // x is passed first, so the angle is measured from the +y axis towards +x: (0, 1) gives 0
   // degrees and (1, 0) gives 90.
   mDefaultSpin = degrees(std::atan2(double(x), double(y)));
}

void GuiBitmapCtrl::orientBetweenPoints(float x1, float y1, float x2, float y2)
{
   mDefaultSpin = degrees(std::atan2(double(x2 - x1), double(y2 - y1)));
}

void GuiBitmapCtrl::setSpinPositionPCT(float fraction)
{
   mSpinPosition = clamp01(fraction);
}

void GuiBitmapCtrl::doAutoSpin(float rate, float target)
{
   mRotationRate = rate;
   mStartTime = Platform::getGameTimeMs();
   mAutoSpin = true;
   // updateSpin measures the whole turn from this saved position and from mStartTime, so both must
   // be set together. The rate is in degrees per second, while start and target are fractions of
   // the spinPosMin to spinPosMax range.
   mAutoSpinStart = mSpinPosition;
   mAutoSpinTarget = clamp01(target);
}

void GuiBitmapCtrl::resetSpin()
{
   // mAutoSpin is left alone. A spin in progress then finds its target equal to its position, and
   // the next updateSpin that gets past the auto-rotate cases ends it with onAutoSpinDone.
   mSpinPosition = 0.0f;
   mAutoSpinTarget = 0.0f;
}

void GuiBitmapCtrl::resetStartTime()
{
   mStartTime = Platform::getGameTimeMs();
}

std::int32_t GuiBitmapCtrl::getStartTimeDiff() const
{
   return std::int32_t(Platform::getGameTimeMs() - mStartTime);
}

void GuiBitmapCtrl::setStartTimeDiff(std::int32_t ms)
{
   // Passing 1500 places the start 1.5 seconds in the past, so timed rotation jumps to where it
   // would be after that long.
   mStartTime = Platform::getGameTimeMs() - std::uint32_t(ms);
}

void GuiBitmapCtrl::setInterpolatedColor(const ColorI& from, const ColorI& to, float t)
{
   auto mix = [t](std::uint8_t a, std::uint8_t b) {
      // The added 0.5 rounds to nearest: halfway between 0 and 255 gives 128. A t outside 0 to 1
      // extrapolates, and the clamp keeps the result within a byte.
      const float v = (1.0f - t) * float(a) + t * float(b) + 0.5f;
      return std::uint8_t(std::clamp(v, 0.0f, 255.0f));
   };
   mColorOverride = ColorI(mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue),
                           mix(from.alpha, to.alpha));
}

bool GuiBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActiveState(true);
   loadBitmap(mBitmapName, false);
   // Time-based rotation starts over at each wake.
   mStartTime = Platform::getGameTimeMs();
   return true;
}

void GuiBitmapCtrl::onSleep()
{
   mTexture.release();
   Parent::onSleep();
}

void GuiBitmapCtrl::onInspectApplied()
{
   Parent::onInspectApplied();
   if (!mWrap && mExtent.x == 0.0f && mExtent.y == 0.0f && mTexture)
      mExtent = Point2F(float(mTexture->bitmapWidth), float(mTexture->bitmapHeight));
}

void GuiBitmapCtrl::onMouseEnter(const GuiEvent&)
{
   Con::callMethod(this, "onMouseEnter");
}

void GuiBitmapCtrl::onMouseLeave(const GuiEvent&)
{
   Con::callMethod(this, "onMouseLeave");
}

// Exactly one case applies per frame, tried in this order: endless rotation, rotation between
// limits, a spin to a target, the end of such a spin, procedural rotation, and finally the resting
// position. Reordering them changes which setting wins when several are on.
void GuiBitmapCtrl::updateSpin()
{
   const float t = float(Platform::getGameTimeMs() - mStartTime) / 1000.0f;
   // Equal limits mean no limits. The angle is not wrapped: rate 90 with a default of 10 gives 190
   // after two seconds.
   if (mAutoRotate && mRotationRate != 0.0f && mSpinPosMin == mSpinPosMax) {
      mCurrentSpin = t * mRotationRate + mDefaultSpin;
      return;
   }
   if (mAutoRotate && mSpinPosMin != mSpinPosMax) {
      mSpinPosMin = wrapAngle(mSpinPosMin);
      mSpinPosMax = wrapAngle(mSpinPosMax);
      const float u = mDefaultSpin + mSpinPosMin + t * mRotationRate;
      mCurrentSpin = u;
      // The test uses the unwrapped angle, since wrapping first could carry it past a limit
      // unseen. With default 0, limits 0 and 90 and rate 45, u reaches 90 after two seconds and
      // the rotation stops.
      if ((u <= mSpinPosMin && mRotationRate <= 0.0f) || (u >= mSpinPosMax && mRotationRate >= 0.0f)) {
         // Cleared before the script call, so onSpinDone comes once per run and a handler may
         // switch rotation on again.
         mAutoRotate = false;
         const float stop = std::isfinite(u) ? std::trunc(u) : 0.0f;
         mCurrentSpin = std::max(std::min(stop, std::trunc(mSpinPosMax)), std::trunc(mSpinPosMin));
         // Where it stopped becomes the position, so later frames keep the angle.
         const float range = wrapAngle(mSpinPosMax - mSpinPosMin);
         if (range != 0.0f)
            mSpinPosition = clamp01((mCurrentSpin - mDefaultSpin - mSpinPosMin) / range);
         Con::callMethod(this, "onSpinDone");
      } else
         mCurrentSpin = wrapAngle(u);
      return;
   }
   if (mAutoSpin && mAutoSpinTarget != mSpinPosition) {
      const float range = mSpinPosMax - mSpinPosMin;
      const float base = mDefaultSpin + mSpinPosMin;
      // Measured from where this spin started, so it turns at the rate whatever the frame rate.
      float from = mAutoSpinStart * range + base;
      // With default 0, limits -45 and 45, start 0, target 1 and rate 30, from is -45 and the
      // target angle 45. After 1.5 seconds cur is 0, which gives position 0.5 below; the spin
      // arrives after three seconds.
      const float cur = t * mRotationRate + from;
      mCurrentSpin = wrapAngle(cur);
      from = wrapAngle(from);
      const float target = wrapAngle(mAutoSpinTarget * range + base);
      const float c = mCurrentSpin;
      bool arrived = false;
      // Arrival means the target lies in the arc covered so far, because a frame can step over the
      // exact angle. The second test covers a wrap past 180: from 170, c -170 and target -175
      // counts as arrived. Negative rates mirror this.
      if (mRotationRate > 0.0f)
         arrived = from < c ? (from <= target && target <= c) : (target <= c);
      else if (mRotationRate < 0.0f)
         arrived = from > c ? (c <= target && target <= from) : (target >= c);
      if (arrived) {
         // Snaps back any overshoot. The flag drops before the script call, so a handler can start
         // another spin without it being cancelled here.
         mCurrentSpin = target;
         mAutoSpin = false;
         Con::callMethod(this, "onAutoSpinDone");
      }
      // A zero range leaves the position as it is.
      if (range != 0.0f)
         mSpinPosition = (mCurrentSpin - wrapAngle(mSpinPosMin)) / range;
      return;
   }
   // Reached when the position already equals the target, so a request to spin to the current
   // position still reports completion, without turning.
   if (mAutoSpin) {
      mAutoSpin = false;
      Con::callMethod(this, "onAutoSpinDone");
      return;
   }
   if (mProceduralRotate) {
      mCurrentSpin = mSpinPosition * (mSpinPosMax - mSpinPosMin) + mDefaultSpin + mSpinPosMin;
      return;
   }
   // After a spin to a nonzero target this is skipped and mCurrentSpin keeps its last angle. Here
   // the range is wrapped, unlike in the procedural case: limits 0 and 270 span -90, so position
   // 0.5 with default 0 gives -45, not 135.
   if (mSpinPosMin != mSpinPosMax && mAutoSpinTarget == 0.0f)
      mCurrentSpin = mSpinPosition * wrapAngle(mSpinPosMax - mSpinPosMin) + mDefaultSpin + mSpinPosMin;
}

RectF GuiBitmapCtrl::sourceRect(const RectF& subImage, const TextureRef& texture)
{
   const float w = float(texture->bitmapWidth), h = float(texture->bitmapHeight);
   auto start = [](float v, float limit) {
      const float t = std::isfinite(v) ? std::trunc(v) : 0.0f;
      return t > 0.0f ? std::min(t, limit) : 0.0f;
   };
   // An extent of zero or less selects the full texture size on that axis, so the default empty
   // rectangle shows the whole image.
   return RectF(start(subImage.point.x, w), start(subImage.point.y, h), subImage.extent.x > 0.0f ? subImage.extent.x : w,
                subImage.extent.y > 0.0f ? subImage.extent.y : h);
}

void GuiBitmapCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (mTexture) {
      updateSpin();
      GSurface::clearBitmapTint();
      const RectF src = sourceRect(mSubImage, mTexture);
      // Opacity is applied to a copy; scaling the field itself would fade the image further on
      // each frame.
      ColorI color = mColorOverride;
      color.alpha = std::uint8_t(std::clamp(float(mColorOverride.alpha) * mOpacity, 0.0f, 255.0f));
      auto draw = [&](const RectF& dst) {
         GSurface::drawBitmapMasked(mTexture, dst, src, mFlip, mCurrentSpin, mEffect, mBlend, mSrcFactor, mDstFactor,
                                    &color);
      };
      if (!mWrap)
         draw(RectF(offset, mExtent));
      else {
         const float tw = float(mTexture->bitmapWidth), th = float(mTexture->bitmapHeight);
         // A zero tile size would make the loop bounds below infinite.
         if (tw > 0.0f && th > 0.0f) {
            const float xshift = std::trunc(std::fmod(mStartPoint.x, tw));
            const float yshift = std::trunc(std::fmod(mStartPoint.y, th));
            // The shift moves the tiles left and up by less than one tile, and the extra 1 in the
            // bounds fills the gap that leaves. With tiles 64 wide, an extent of 100 and a shift
            // of 60, tiles start at -60, 4 and 68.
            for (std::int32_t j = 0; float(j) < mExtent.y / th + 1.0f; ++j)
               for (std::int32_t i = 0; float(i) < mExtent.x / tw + 1.0f; ++i)
                  draw(RectF(offset.x + float(i) * tw - xshift, offset.y + float(j) * th - yshift, tw, th));
         }
      }
   }
   // Without a texture the outline is drawn even if the profile has no border, so an empty control
   // can still be seen.
   if (mProfile && (mProfile->mBorder != 0 || !mTexture))
      GSurface::drawRect(RectF(offset, mExtent), mProfile->mBorderColor);
   renderChildControls(offset, updateRect);
}

namespace {
bool readColor(const char* text, ColorI& out)
{
   int r = 0, g = 0, b = 0, a = 0;
   // All four numbers are required, and out stays untouched otherwise. Values are clamped, so 300
   // becomes 255.
   if (std::sscanf(text, "%d %d %d %d", &r, &g, &b, &a) != 4)
      return false;
   auto byte = [](int v) { return std::uint8_t(std::clamp(v, 0, 255)); };
   out = ColorI(byte(r), byte(g), byte(b), byte(a));
   return true;
}
} // namespace

// The script's own arguments start at argv[2], so the counts of 4 mean exactly two of them.
ConsoleMethod(GuiBitmapCtrl, setValue, void, 4, 4, "")
{
   object->setValue(std::atoi(argv[2]), std::atoi(argv[3]));
}

ConsoleMethod(GuiBitmapCtrl, setBitmap, void, 3, 3, "")
{
   object->loadBitmap(argv[2], false);
}

ConsoleMethod(GuiBitmapCtrl, takeScreenShotAndSetAsTexture, void, 2, 2, "")
{
   object->captureScreenRegion();
}

ConsoleMethod(GuiBitmapCtrl, setFlip, void, 4, 4, "")
{
   object->setFlip(Con::readBool(argv[2]), Con::readBool(argv[3]));
}

ConsoleMethod(GuiBitmapCtrl, setSpinDefault, void, 3, 3, "")
{
   object->setSpinDefault(float(std::atof(argv[2])));
}

ConsoleMethod(GuiBitmapCtrl, orientAlongVec, void, 3, 3, "")
{
   // Text that does not parse leaves zeros, and a zero vector gives a default spin of 0.
   float x = 0, y = 0;
   std::sscanf(argv[2], "%f %f", &x, &y);
   object->orientAlongVec(x, y);
}

ConsoleMethod(GuiBitmapCtrl, orientBetweenPoints, void, 4, 4, "")
{
   float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
   std::sscanf(argv[2], "%f %f", &x1, &y1);
   std::sscanf(argv[3], "%f %f", &x2, &y2);
   object->orientBetweenPoints(x1, y1, x2, y2);
}

ConsoleMethod(GuiBitmapCtrl, setSpinPositionPCT, void, 3, 3, "")
{
   object->setSpinPositionPCT(float(std::atof(argv[2])));
}

ConsoleMethod(GuiBitmapCtrl, doAutoSpin, void, 4, 4, "")
{
   object->doAutoSpin(float(std::atof(argv[2])), float(std::atof(argv[3])));
}

ConsoleMethod(GuiBitmapCtrl, resetSpin, void, 2, 2, "")
{
   object->resetSpin();
}

ConsoleMethod(GuiBitmapCtrl, resetStartTime, void, 2, 2, "")
{
   object->resetStartTime();
}

ConsoleMethod(GuiBitmapCtrl, getStartTimeDiff, std::int32_t, 2, 2, "")
{
   return object->getStartTimeDiff();
}

ConsoleMethod(GuiBitmapCtrl, setStartTimeDiff, void, 3, 3, "")
{
   object->setStartTimeDiff(std::atoi(argv[2]));
}

ConsoleMethod(GuiBitmapCtrl, setInterpolatedColor, void, 5, 5, "")
{
   ColorI from, to;
   // Both colours must parse before anything is changed, so a bad call leaves the current override
   // colour in place.
   if (!readColor(argv[2], from) || !readColor(argv[3], to)) {
      Con::printError("GuiBitmapCtrl::setInterpolatedColor - expected two colours \"r g b a\"");
      return;
   }
   object->setInterpolatedColor(from, to, float(std::atof(argv[4])));
}
