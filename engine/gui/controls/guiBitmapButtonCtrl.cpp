/*
 * Chooses one of four textures from the button's state and draws it stretched over the control.
 * setBitmap fills the four slots, resolving missing images as it goes; onWake calls it and onSleep
 * releases three of the slots unless mLockTextures is set. When drawing, currentState picks the
 * slot, textureFor applies its own fallbacks and renderButton or the text variant's onRender
 * paints the result, followed by the children.
 */
#include "gui/controls/guiBitmapButtonCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/font/gSurface.h"
#include "gui/core/guiBlitTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

IMPLEMENT_CONOBJECT(GuiBitmapButtonCtrl);
IMPLEMENT_CONOBJECT(GuiBitmapButtonTextCtrl);

namespace {
bool hasText(const char* s)
{
   return s && *s;
}
bool loadTexture(TextureRef& out, const std::string& name)
{
   return out.initByName(name.c_str(), BitmapTexture, true);
}
} // namespace

GuiBitmapButtonCtrl::GuiBitmapButtonCtrl()
{
   mExtent = Point2F(140.0f, 30.0f);
}

void GuiBitmapButtonCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("bitmap", TypeFilename, FieldOf(GuiBitmapButtonCtrl, mBitmapName));
   addEnumField("flip", FieldOf(GuiBitmapButtonCtrl, mFlip), GuiBlit::flipTable());
   addField("subImage", TypeRectF, FieldOf(GuiBitmapButtonCtrl, mSubImage));
   addField("color", TypeColorI, FieldOf(GuiBitmapButtonCtrl, mColor));
   addEnumField("effect", FieldOf(GuiBitmapButtonCtrl, mEffect), GuiBlit::effectTable());
   addEnumField("blend", FieldOf(GuiBitmapButtonCtrl, mBlend), GuiBlit::blendTable());
   addEnumField("srcFactor", FieldOf(GuiBitmapButtonCtrl, mSrcFactor), GuiBlit::factorTable());
   addEnumField("dstFactor", FieldOf(GuiBitmapButtonCtrl, mDstFactor), GuiBlit::factorTable());
   addField("lockTextures", TypeBool, FieldOf(GuiBitmapButtonCtrl, mLockTextures));
}

void GuiBitmapButtonCtrl::setBitmap(const char* name)
{
   mBitmapName = StringTable::insert(name ? name : "");
   if (!hasText(mBitmapName)) {
      for (TextureRef& t : mTextures)
         t.release();
   } else if (std::strlen(mBitmapName) <= kMaxBaseName) {
      // A name over kMaxBaseName is stored but leaves the textures as they are. 1021 characters, a
      // two-character suffix and the terminating zero make 1024.
      const std::string base(mBitmapName);
      if (!loadTexture(mTextures[NORMAL], base))
         loadTexture(mTextures[NORMAL], base + "_n");
      // The order of these loads matters, because each fallback copies a slot already settled.
      // With only the base image present, highlighted takes normal and depressed then takes
      // highlighted, so all four show the same image.
      if (!loadTexture(mTextures[HILIGHT], base + "_h"))
         mTextures[HILIGHT] = mTextures[NORMAL];
      if (!loadTexture(mTextures[DEPRESSED], base + "_d"))
         mTextures[DEPRESSED] = mTextures[HILIGHT];
      if (!loadTexture(mTextures[INACTIVE], base + "_i"))
         mTextures[INACTIVE] = mTextures[NORMAL];
   }
   setUpdate();
}

bool GuiBitmapButtonCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActiveState(true);
   // With mLockTextures set nothing is loaded here, so the button shows whatever an earlier
   // setBitmap call left in the slots.
   if (!mLockTextures)
      setBitmap(mBitmapName);
   return true;
}

void GuiBitmapButtonCtrl::onSleep()
{
   // The inactive texture stays loaded.
   if (!mLockTextures) {
      mTextures[NORMAL].release();
      mTextures[HILIGHT].release();
      mTextures[DEPRESSED].release();
   }
   Parent::onSleep();
}

void GuiBitmapButtonCtrl::onInspectApplied()
{
   Parent::onInspectApplied();
   // Only an extent of exactly 0 by 0 takes the image's size; one zero side alone is kept.
   if (mExtent.x == 0.0f && mExtent.y == 0.0f && mTextures[NORMAL])
      mExtent = Point2F(float(mTextures[NORMAL]->bitmapWidth), float(mTextures[NORMAL]->bitmapHeight));
}

GuiBitmapButtonCtrl::State GuiBitmapButtonCtrl::currentState() const
{
   // The tests run by priority: an inactive button ignores presses and hover, and a pressed or
   // switched-on one ignores hover.
   if (!mActive)
      return INACTIVE;
   if (mDepressed || mStateOn)
      return DEPRESSED;
   return mMouseOver ? HILIGHT : NORMAL;
}

const TextureRef& GuiBitmapButtonCtrl::textureFor(State state) const
{
   switch (state) {
   case HILIGHT:
      return mTextures[HILIGHT] ? mTextures[HILIGHT] : mTextures[NORMAL];
   case DEPRESSED:
      // No fallback here: an empty depressed slot reaches renderButton as an empty texture and
      // gives the plain button.
      return mTextures[DEPRESSED];
   case INACTIVE:
      return mTextures[INACTIVE] ? mTextures[INACTIVE] : mTextures[NORMAL];
   default:
      return mTextures[NORMAL];
   }
}

void GuiBitmapButtonCtrl::renderButton(const TextureRef& texture, const Point2F& offset, const RectF&)
{
   if (!texture) {
      if (mProfile)
         renderPlainButton(offset);
      return;
   }
   GSurface::clearBitmapTint();
   const float w = float(texture->bitmapWidth), h = float(texture->bitmapHeight);
   // Makes a usable whole-pixel origin: for a limit of 256, 12.7 becomes 12, -3 and NaN become 0,
   // and 300 becomes 256.
   auto start = [](float v, float limit) {
      const float t = std::isfinite(v) ? std::trunc(v) : 0.0f;
      return t > 0.0f ? std::min(t, limit) : 0.0f;
   };
   const RectF src(start(mSubImage.point.x, w), start(mSubImage.point.y, h),
                   mSubImage.extent.x > 0.0f ? mSubImage.extent.x : w, mSubImage.extent.y > 0.0f ? mSubImage.extent.y : h);
   GSurface::drawBitmapMasked(texture, RectF(offset, mExtent), src, mFlip, 0.0f, mEffect, mBlend, mSrcFactor,
                              mDstFactor, &mColor);
}

void GuiBitmapButtonCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   renderButton(textureFor(currentState()), offset, updateRect);
   renderChildControls(offset, updateRect);
}

void GuiBitmapButtonTextCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   const State state = currentState();
   const TextureRef& texture = textureFor(state);
   if (!texture || !mProfile) {
      // The base version draws the children too, so returning here keeps them from being drawn
      // twice.
      Parent::onRender(offset, updateRect);
      return;
   }
   // Indexed by State, whose last two values are in the other order from the font colours:
   // DEPRESSED (2) reads colour 3 and INACTIVE (3) reads colour 2.
   static constexpr std::size_t kColorOf[] = {0, 1, 3, 2}; // fontColor, HL, SEL, NA
   GSurface::clearBitmapTint();
   GSurface::drawBitmapStretch(texture, RectF(offset, mExtent), mFlip);
   Point2F at = offset + mProfile->mTextOffset;
   // Only a held press shifts the caption. A button that is merely switched on uses the depressed
   // image with the caption in its normal place.
   if (mDepressed)
      at += Point2F(1.0f, 1.0f);
   // The caption is drawn in the state's colour itself: the profile text ignores the tint.
   const ColorI& color = mProfile->mFontColors[kColorOf[state]];
   GSurface::setBitmapTint(color.toColorF());
   drawProfileText(at.x, at.y, mExtent.x, mExtent.y, mButtonText, &color);
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiBitmapButtonCtrl, setBitmap, void, 3, 3, "")
{
   object->setBitmap(argv[2]);
}
