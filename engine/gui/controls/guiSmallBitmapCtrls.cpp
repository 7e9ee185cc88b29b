/*
 * Implements three picture controls: one plays animation frames, one draws a wedge of a bitmap,
 * and one shows one of several numbered images. Each keeps its image name as an interned string
 * and loads its textures from it on waking; the animated and state controls release theirs on
 * sleeping but keep the name for the next wake. Scripts can write the count fields freely, so
 * counts are clamped again where they index the fixed arrays or reach the drawing code. Each
 * render ends with the outline and then the children.
 */
#include "gui/controls/guiSmallBitmapCtrls.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/font/gSurface.h"
#include "gui/core/guiBlitTables.h"
#include "math/mRandom.h"
#include "platformSDL/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiAnimatedBitmapCtrl);
IMPLEMENT_CONOBJECT(GuiCircleBitmapCtrl);
IMPLEMENT_CONOBJECT(GuiStateBitmapCtrl);

namespace {
// Every one of these draws with ordinary alpha blending.
const EnumTable::Value kAlphaModes[] = {{6, "GL_SRC_COLOR"}, {3, "GL_ONE_MINUS_SRC_COLOR"}, {2, "GL_SRC_ALPHA"},
                                        {3, "GL_ONE_MINUS_SRC_ALPHA"}, {8, "GL_DST_ALPHA"}, {5, "GL_ONE_MINUS_DST_ALPHA"},
                                        {8, "GL_DST_COLOR"}, {9, "GL_ONE_MINUS_DST_COLOR"}};
const EnumTable kAlphaTable(kAlphaModes);

bool hasText(const char* s)
{
   return s && *s;
}

// Draws the border if the profile asks for one, and also when there is no image, so an empty
// control still shows its place. Without a profile nothing is drawn.
void outline(const GuiControl& control, const GuiControlProfile* profile, const Point2F& offset, bool hasTexture)
{
   if (profile && (profile->mBorder != 0 || !hasTexture))
      GSurface::drawRect(RectF(offset, control.getExtent()), profile->mBorderColor);
}

bool loadKept(TextureRef& out, const char* name)
{
   return out.initByName(name, BitmapTexture, true);
}
} // namespace

//------------------------------------------------------------------------------ animated

GuiAnimatedBitmapCtrl::GuiAnimatedBitmapCtrl()
{
   // Fills the table for the default counts, so it holds valid coordinates before a field is set.
   buildFrameTable();
}

void GuiAnimatedBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Animation");
   addField("xFrames", TypeS32, FieldOf(GuiAnimatedBitmapCtrl, mXFrames));
   addField("yFrames", TypeS32, FieldOf(GuiAnimatedBitmapCtrl, mYFrames));
   addField("multipleFiles", TypeBool, FieldOf(GuiAnimatedBitmapCtrl, mMultipleFiles));
   addField("bitmap", TypeFilename, FieldOf(GuiAnimatedBitmapCtrl, mBitmapName));
   addEnumField("flip", FieldOf(GuiAnimatedBitmapCtrl, mFlip), GuiBlit::flipTable());
   addField("frameRate", TypeS32, FieldOf(GuiAnimatedBitmapCtrl, mFrameRate));
   addField("spin", TypeF32, FieldOf(GuiAnimatedBitmapCtrl, mSpin));
   addEnumField("alpha", FieldOf(GuiAnimatedBitmapCtrl, mAlpha), kAlphaTable);
   addField("randomize", TypeBool, FieldOf(GuiAnimatedBitmapCtrl, mRandomize));
   endGroup("Animation");
}

// At least 1, so the modulo in currentFrame can't divide by zero, and at most kMaxFrames, so a
// frame always fits both arrays.
std::int32_t GuiAnimatedBitmapCtrl::frameCount() const
{
   return std::clamp(mXFrames * mYFrames, 1, kMaxFrames);
}

void GuiAnimatedBitmapCtrl::buildFrameTable()
{
   // The corrected counts are written back because onRender divides by them.
   if (mXFrames < 1)
      mXFrames = 1;
   if (mYFrames < 1)
      mYFrames = 1;
   if (mXFrames * mYFrames > kMaxFrames) {
      Con::printWarning("GuiAnimatedBitmapCtrl - %d x %d frames are more than %d: only the first %d play", mXFrames, mYFrames,
                 kMaxFrames, kMaxFrames);
   }
   for (std::int32_t i = 0; i < mYFrames; ++i)
      for (std::int32_t j = 0; j < mXFrames; ++j) {
         // Frames run row by row, left to right. In a 4 x 2 sheet, index 5 is row 1, column 1, and
         // gets (0.25, 0.5). Frames past the table are skipped.
         const std::int32_t index = i * mXFrames + j;
         if (index < kMaxFrames)
            mFrameTable[index] = Point2F(float(j) / float(mXFrames), float(i) / float(mYFrames));
      }
}

void GuiAnimatedBitmapCtrl::releaseFrames()
{
   for (TextureRef& t : mFrameTextures)
      t.release();
}

void GuiAnimatedBitmapCtrl::loadFrames(const char* name)
{
   mBitmapName = StringTable::insert(name ? name : "");
   // Everything is released first, so a shorter sequence or a switch to a single sheet leaves no
   // old frames behind.
   releaseFrames();
   if (hasText(mBitmapName)) {
      if (mMultipleFiles) {
         for (std::int32_t i = 0; i < frameCount(); ++i) {
            char file[1024];
            // The frame number is appended to the name: "spark" loads "spark0", "spark1" and so
            // on. A single sheet uses slot 0 only.
            std::snprintf(file, sizeof file, "%s%d", mBitmapName, i);
            loadKept(mFrameTextures[i], file);
         }
      } else
         loadKept(mFrameTextures[0], mBitmapName);
   }
   setUpdate();
}

void GuiAnimatedBitmapCtrl::onStaticModified(const char* field)
{
   if (!field)
      return;
   // Fields are matched by prefix, ignoring case. New counts change only the coordinates of a
   // sheet, but separate files must be reloaded because their number changes.
   if (strncasecmp(field, "xFra", 4) == 0 || strncasecmp(field, "yFra", 4) == 0) {
      buildFrameTable();
      if (mMultipleFiles)
         loadFrames(mBitmapName);
   } else if (strncasecmp(field, "bitmap", 6) == 0)
      loadFrames(mBitmapName);
   else if (strncasecmp(field, "multi", 5) == 0) {
      buildFrameTable();
      loadFrames(mBitmapName);
   }
}

bool GuiAnimatedBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActiveState(true);
   buildFrameTable();
   loadFrames(mBitmapName);
   // Restarts the clock, so an animation that is not random begins at its first frame on waking.
   mStartTime = Platform::getGameTimeMs();
   return true;
}

void GuiAnimatedBitmapCtrl::onSleep()
{
   releaseFrames();
   Parent::onSleep();
}

std::int32_t GuiAnimatedBitmapCtrl::currentFrame(std::uint32_t now)
{
   const std::int32_t n = frameCount();
   // Without a positive rate the first frame shows.
   if (mFrameRate <= 0)
      return 0;
   // Unsigned subtraction stays correct when the millisecond clock wraps around.
   const std::uint32_t elapsed = now - mStartTime;
   if (mRandomize) {
      // Random mode uses mStartTime as the time of the last change, which is why this method can't
      // be const. A rate of 10 picks a new frame after 100 ms; above 1000 the quotient is 0 and
      // each call picks one.
      if (elapsed >= std::uint32_t(1000 / mFrameRate)) {
         mStartTime = now;
         mRandomFrame = std::int32_t(std::uint32_t(MRandomLCG::shared().randI()) % std::uint32_t(n));
      }
      // The stored frame may date from a larger count, so it is limited to the present one.
      return std::min(mRandomFrame, n - 1);
   }
   // Separate files advance ten times as fast as a sheet at the same rate: a rate of 10 means 10
   // ms a frame instead of 100. With a four-frame sheet, 250 ms gives 2.5, so frame 2.
   const double step = (mMultipleFiles ? 100.0 : 1000.0) / double(mFrameRate);
   return std::int32_t(std::uint64_t(double(elapsed) / step) % std::uint64_t(n));
}

void GuiAnimatedBitmapCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   // Slot 0 stands for the whole animation: if it is empty, no frame is drawn, even when later
   // files did load.
   if (mFrameTextures[0]) {
      GSurface::clearBitmapTint();
      const std::int32_t frame = currentFrame(Platform::getGameTimeMs());
      const RectF dst(offset, mExtent);
      if (mMultipleFiles) {
         if (const TextureRef& t = mFrameTextures[frame])
            GSurface::drawBitmapStretch(t, dst, mFlip, mSpin);
      } else {
         const TextureRef& sheet = mFrameTextures[0];
         const std::int32_t w = std::int32_t(sheet->bitmapWidth), h = std::int32_t(sheet->bitmapHeight);
         const Point2F uv = mFrameTable[frame];
         // The source starts one pixel inside the cell and is one pixel smaller. On a 256 x 128
         // sheet of 4 x 2 frames, frame 5 reads from (65, 65) with a size of 63 x 63, staying
         // clear of the previous cells.
         const RectF src(std::trunc(uv.x * float(w) + 1.0f), std::trunc(uv.y * float(h) + 1.0f),
                         float(w / mXFrames - 1), float(h / mYFrames - 1));
         GSurface::drawBitmapRect(sheet, dst, src, mFlip, mSpin, false, GSurface::kFactorOneMinusSrcAlpha, nullptr);
      }
   }
   outline(*this, mProfile, offset, bool(mFrameTextures[0]));
   renderChildControls(offset, updateRect);
}

//------------------------------------------------------------------------------ circle

GuiCircleBitmapCtrl::GuiCircleBitmapCtrl() = default;

void GuiCircleBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addProtectedField<GuiCircleBitmapCtrl>("bitmap", TypeFilename, FieldOf(GuiCircleBitmapCtrl, mBitmapName),
                                          &setBitmapField);
   addField("arcStart", TypeF32, FieldOf(GuiCircleBitmapCtrl, mArcStart));
   addField("arcEnd", TypeF32, FieldOf(GuiCircleBitmapCtrl, mArcEnd));
   addField("arcPCT", TypeF32, FieldOf(GuiCircleBitmapCtrl, mArcPCT));
   addField("numSegmentsInCircle", TypeS32, FieldOf(GuiCircleBitmapCtrl, mSegments));
   addField("spin", TypeF32, FieldOf(GuiCircleBitmapCtrl, mSpin));
   addField("reflect", TypeBool, FieldOf(GuiCircleBitmapCtrl, mReflect));
   addField("colorOverride", TypeColorI, FieldOf(GuiCircleBitmapCtrl, mColorOverride));
   addEnumField("effect", FieldOf(GuiCircleBitmapCtrl, mEffect), GuiBlit::effectTable());
   addEnumField("blend", FieldOf(GuiCircleBitmapCtrl, mBlend), GuiBlit::blendTable());
   addEnumField("srcFactor", FieldOf(GuiCircleBitmapCtrl, mSrcFactor), GuiBlit::factorTable());
   addEnumField("dstFactor", FieldOf(GuiCircleBitmapCtrl, mDstFactor), GuiBlit::factorTable());
   endGroup("Misc");
}

bool GuiCircleBitmapCtrl::setBitmapField(GuiCircleBitmapCtrl* object, const char* data)
{
   object->setBitmap(data);
   return false;
}

// Null and "" both clear the image; any other name replaces the texture at once.
void GuiCircleBitmapCtrl::setBitmap(const char* name)
{
   mBitmapName = StringTable::insert(name ? name : "");
   if (hasText(mBitmapName))
      mTexture.initByName(mBitmapName, BitmapTexture, false);
   else
      mTexture.release();
   setUpdate();
}

// Computes the visible part of the arc as fractions. For an arc of 0..1 with mArcPCT at 0.5 the
// wedge is 0..0.5. With mReflect half of the unused part, 0.25, is added to both ends, giving
// 0.25..0.75, so the wedge shrinks evenly towards the middle.
void GuiCircleBitmapCtrl::wedge(float& s, float& e) const
{
   s = mArcStart;
   e = s + (mArcEnd - mArcStart) * mArcPCT;
   if (mReflect) {
      const float d = (mArcEnd - mArcStart) * 0.5f * (1.0f - mArcPCT);
      s = mArcStart + d;
      e = e + d;
   }
}

bool GuiCircleBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActiveState(true);
   setBitmap(mBitmapName);
   return true;
}

void GuiCircleBitmapCtrl::onInspectApplied()
{
   Parent::onInspectApplied();
   // These limits apply only to edits from the inspector; arc values set by script reach wedge as
   // they are.
   mArcStart = std::clamp(mArcStart, 0.0f, 1.0f);
   mArcEnd = std::clamp(mArcEnd, 0.0f, 1.0f);
   mArcPCT = std::clamp(mArcPCT, 0.0f, 1.0f);
   mSegments = mSegments > 1000 ? 1000 : mSegments <= 3 ? 3 : mSegments;
   // The bitmap's size is adopted only when both sides are zero.
   if (mExtent.x == 0.0f && mExtent.y == 0.0f && mTexture)
      mExtent = Point2F(float(mTexture->bitmapWidth), float(mTexture->bitmapHeight));
}

void GuiCircleBitmapCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   GSurface::clearBitmapTint();
   if (mTexture) {
      float s = 0.0f, e = 0.0f;
      wedge(s, e);
      // A script may have written any count since the inspector last clamped it.
      const std::int32_t segments = std::clamp(mSegments, 3, 1000);
      GSurface::drawBitmapPieMasked(mTexture, RectF(offset, mExtent), s, e, segments, mSpin, mBlend, mSrcFactor,
                                    mDstFactor, &mColorOverride);
   }
   outline(*this, mProfile, offset, bool(mTexture));
   renderChildControls(offset, updateRect);
}

//------------------------------------------------------------------------------ state

GuiStateBitmapCtrl::GuiStateBitmapCtrl() = default;

void GuiStateBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addProtectedField<GuiStateBitmapCtrl>("bitmap", TypeFilename, FieldOf(GuiStateBitmapCtrl, mBitmapName),
                                         &setBitmapField);
   addField("numStates", TypeS32, FieldOf(GuiStateBitmapCtrl, mNumStates));
   addField("state", TypeS32, FieldOf(GuiStateBitmapCtrl, mState));
   endGroup("Misc");
}

bool GuiStateBitmapCtrl::setBitmapField(GuiStateBitmapCtrl* object, const char* data)
{
   object->setBitmap(data);
   return false;
}

void GuiStateBitmapCtrl::setBitmap(const char* name)
{
   mBitmapName = StringTable::insert(name ? name : "");
   for (TextureRef& t : mStateTextures)
      t.release();
   if (hasText(mBitmapName)) {
      // Uses the count as it stands now, so raising numStates later needs another load before the
      // new states show. A negative count loads nothing. "lamp" with three states loads "lamp0" to
      // "lamp2".
      const std::int32_t n = std::clamp(mNumStates, 0, kMaxStates);
      for (std::int32_t i = 0; i < n; ++i) {
         char file[1024];
         std::snprintf(file, sizeof file, "%s%d", mBitmapName, i);
         loadKept(mStateTextures[i], file);
      }
   }
   setUpdate();
}

bool GuiStateBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActiveState(true);
   setBitmap(mBitmapName);
   return true;
}

void GuiStateBitmapCtrl::onSleep()
{
   // Goes through every slot, not just mNumStates of them, since the count may have dropped since
   // loading.
   for (TextureRef& t : mStateTextures)
      t.release();
   Parent::onSleep();
}

void GuiStateBitmapCtrl::onInspectApplied()
{
   Parent::onInspectApplied();
   // The count is capped before setBitmap reads it.
   if (mNumStates > kMaxStates) {
      Con::printError("Can't have that many texture states!");
      mNumStates = kMaxStates;
   }
   setBitmap(mBitmapName);
   // Wraps the state into the count, so 7 of 4 becomes 3; the test avoids a modulo by zero. A
   // negative state stays zero or below, and below zero no image is drawn.
   if (mNumStates > 0)
      mState = mState % mNumStates;
}

void GuiStateBitmapCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   GSurface::clearBitmapTint();
   // A state written by script outside 0..numStates - 1 draws no texture.
   const bool inRange = mState >= 0 && mState < std::clamp(mNumStates, 0, kMaxStates);
   // Also handed to outline, so a state without an image is framed like an empty control.
   const bool drawn = inRange && bool(mStateTextures[mState]);
   if (drawn)
      GSurface::drawBitmapStretch(mStateTextures[mState], RectF(offset, mExtent));
   outline(*this, mProfile, offset, drawn);
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiCircleBitmapCtrl, setBitmap, void, 3, 3, "")
{
   // argv[2] is the first script argument; the two 3s require exactly one.
   object->setBitmap(argv[2]);
}

ConsoleMethod(GuiStateBitmapCtrl, setBitmap, void, 3, 3, "")
{
   object->setBitmap(argv[2]);
}
