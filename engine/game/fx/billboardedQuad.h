#pragma once
// BillboardedQuad: a placed textured quad that turns towards the view (or only about the
// vertical, or keeps the object's orientation, or lies flat), drawn additively and faded out
// between 6 and 3 units from the camera. AnimatedBillboardedQuad steps the quad through a
// sprite sheet and runs a script command each time a step passes the sheet's end.
//
// Both are ghosted and always in scope; the ghost draws. Lifetimes: the Sim's. Main thread
// only. Failures: a texture that does not load prints "Missing billboard texture: %s" and the
// quad draws untextured. A switchTime of 0 or less steps nothing; counts below 1 count as 1.

#include "dgl/texture/textureObject.h"
#include "sim/tickable.h"
#include "math/mColor.h"
#include "math/mPoint2.h"
#include "sim/sceneObject.h"

#include <array>
#include <cstdint>

class BillboardedQuad : public SceneObject {
   typedef SceneObject Parent;

public:
   static constexpr std::uint32_t kStaticRenderedTypeBit = 0x4000000;
   static constexpr std::uint32_t ScaleUpdateMask = SceneObject::kScaleMask;
   static constexpr std::uint32_t FieldsMask = 1u << 8;
   static constexpr float kFadeNear = 3.0f;
   static constexpr float kFadeFar = 6.0f;

   using TexCoords = std::array<Point2F, 4>;

   BillboardedQuad();
   DECLARE_CONOBJECT(BillboardedQuad);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* fieldName) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   void renderObject(const SceneRenderImage& image) override;
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   // The texture coordinates of the four corners in drawing order.
   virtual TexCoords getTexCoords() const;

   void loadTexture();
   // The share of the colour left at distance from the camera (0 within 3, 1 from 6 on).
   static float fadeAt(float distance);

   const TextureRef& getTexture() const { return mTexture; }
   StringTableEntry getTextureName() const { return mTextureName; }
   bool isClampZ() const { return mClampZ; }
   bool isClampAll() const { return mClampAll; }
   const ColorI& getColor() const { return mColor; }
   bool isOverrideColor() const { return mOverrideColor; }
   float getOffset() const { return mOffset; }
   bool isDepthTestDisabled() const { return mDisableDepthTest; }
   bool isDrawHorizontal() const { return mDrawHorizontal; }

protected:
   StringTableEntry mTextureName;
   bool mClampZ = false;
   bool mClampAll = false;
   ColorI mColor{0, 0, 0, 255};
   bool mOverrideColor = false;
   float mOffset = 0.0f;
   bool mDisableDepthTest = false;
   bool mDrawHorizontal = false;

   TextureRef mTexture;
   SceneRenderQueue* mLastQueue = nullptr;
};

class AnimatedBillboardedQuad : public BillboardedQuad, public ITickable {
   typedef BillboardedQuad Parent;

public:
   static constexpr std::uint32_t AnimationMask = 1u << 16;

   DECLARE_CONOBJECT(AnimatedBillboardedQuad);
   static void initPersistFields();

   void onRemove() override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   TexCoords getTexCoords() const override;

   // Back to the first cell (sent to the ghost with the sheet settings).
   void restart();

   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float seconds) override;

   std::int32_t getColumn() const { return mColumn; }
   std::int32_t getRow() const { return mRow; }
   float getAccumulated() const { return mAccumulated; }
   std::int32_t getHorizontalCount() const { return mHorizontalCount; }
   std::int32_t getVerticalCount() const { return mVerticalCount; }
   float getSwitchTime() const { return mSwitchTime; }
   StringTableEntry getCallbackCommand() const { return mCallbackCommand; }

private:
   std::int32_t columns() const { return mHorizontalCount > 1 ? mHorizontalCount : 1; }
   std::int32_t rows() const { return mVerticalCount > 1 ? mVerticalCount : 1; }

   std::int32_t mHorizontalCount = 1;
   std::int32_t mVerticalCount = 1;
   float mSwitchTime = 1.0f;
   StringTableEntry mCallbackCommand = nullptr;
   std::int32_t mColumn = 0;
   std::int32_t mRow = 0;
   float mAccumulated = 0.0f;
};
