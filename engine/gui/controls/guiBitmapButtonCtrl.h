#pragma once
// GuiBitmapButtonCtrl: a button drawn from one of four textures derived from one base name
// (normal, "_h" highlighted, "_d" depressed, "_i" inactive, each falling back to another state),
// with the sub-image, flip, tint and blend settings of the bitmap control; without a texture it
// looks like the plain button. GuiBitmapButtonTextCtrl adds the caption over the image in the
// state's font colour. Main thread only.

#include "gui/controls/guiButtonCtrl.h"

class GuiBitmapButtonCtrl : public GuiButtonCtrl {
   typedef GuiButtonCtrl Parent;

public:
   enum State : std::int32_t { NORMAL = 0, HILIGHT = 1, DEPRESSED = 2, INACTIVE = 3 };
   // Longer base names load nothing (the name and its suffix must fit 1024 characters).
   static constexpr std::size_t kMaxBaseName = 1021;

   DECLARE_CONOBJECT(GuiBitmapButtonCtrl);
   GuiBitmapButtonCtrl();
   static void initPersistFields();

   void setBitmap(const char* name);
   StringTableEntry getBitmapName() const { return mBitmapName; }
   State currentState() const;
   // The texture of a state after its fallbacks (may be empty).
   const TextureRef& textureFor(State state) const;
   const TextureRef& stateTexture(State state) const { return mTextures[state]; }

   bool onWake() override;
   void onSleep() override;
   void onInspectApplied() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

protected:
   virtual void renderButton(const TextureRef& texture, const Point2F& offset, const RectF& updateRect);

   StringTableEntry mBitmapName = StringTable::empty();
   std::int32_t mFlip = 0;
   RectF mSubImage{0.0f, 0.0f, 0.0f, 0.0f};
   ColorI mColor{255, 255, 255, 255};
   std::int32_t mEffect = 0;
   std::int32_t mBlend = 0;
   std::int32_t mSrcFactor = 2;
   std::int32_t mDstFactor = 3;
   bool mLockTextures = false;
   TextureRef mTextures[4];
};

class GuiBitmapButtonTextCtrl : public GuiBitmapButtonCtrl {
   typedef GuiBitmapButtonCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiBitmapButtonTextCtrl);
   void onRender(const Point2F& offset, const RectF& updateRect) override;
};
