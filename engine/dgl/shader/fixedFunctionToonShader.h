#pragma once
// The fixed-function variant of the toon shader: three texture units of combiners (base or
// dot3 texture, environment cube map, lighting), OpenGL lights from the light manager and up
// to three passes. Character materials ("crapShader") recolour the base texture's three
// channels with three colours through a derived dot3 texture, built once and saved as
// "<base>_dot3.png" in the user data folder. No outline. Main thread only.

#include "dgl/shader/shader.h"
#include "dgl/texture/textureObject.h"
#include "math/mColor.h"

#include <cstdint>
#include <string>

class GBitmap;
class ToonShader;

class FixedFunctionToonShader final : public Shader {
public:
   explicit FixedFunctionToonShader(ToonShader* owner) : mOwner(owner) {}
   // A copy of other's settings for a new owner.
   FixedFunctionToonShader(const FixedFunctionToonShader& other, ToonShader* owner);
   ~FixedFunctionToonShader() override;

   const char* getName() const override { return "FixedFunctionToonShader"; }
   std::uint32_t getTypeId() const override;
   // 3 for a character material; else 1 without vertex colours or without lights, else 2.
   std::int32_t getPassCount() const override;
   void resetState() override;
   bool applyState(std::int32_t pass) override;
   void setDefaultState() override { endState(); }
   void setParameter(std::uint32_t key, const ShaderParamValue& value) override;
   bool queryParameter(ShaderParamValue& value, std::uint32_t key) const override;

   // The GL defaults the variant promises when it stops (needs no instance).
   static void endState();
   // False (with its report) when a required combiner extension is missing.
   static bool initDevice();
   static void releaseDevice();

   // Finds or builds the dot3 texture of the base texture.
   void buildDot3Texture();
   // "<name up to its last '.'>_dot3.png".
   static std::string dot3PathOf(const char* baseName);
   // The dot3 image of a base bitmap: RGB become 127 + floor(c / 2), alpha kept; DXT blocks
   // are decoded first. Null for a bitmap without pixels.
   static GBitmap* makeDot3Bitmap(const GBitmap& base);

   ToonShader* owner() const { return mOwner; }
   // The next apply sets the material up again.
   void markMaterialDirty() { mMaterialDirty = true; }
   const TextureRef& dot3Texture() const { return mDot3Texture; }
   bool crapShader() const { return mCrapShader; }

private:
   Shader* clone() const override { return new FixedFunctionToonShader(*this, mOwner); }
   void plainMaterialSetup();
   void characterMaterialSetup();
   void channelPass(std::int32_t k);
   void lightingPass(std::int32_t p);
   void applyBlending() const;
   void bindEnvironment();

   ToonShader* mOwner;
   const char* mName = nullptr;
   TextureRef mBaseTexture;
   TextureRef mDot3Texture;
   TextureRef mEnvTexture;
   ColorF mRed{1, 0, 0, 1};
   ColorF mGreen{0, 1, 0, 1};
   ColorF mBlue{0, 0, 1, 1};
   float mEnvContribution = 0.0f;
   bool mUseVertexColors = false;
   bool mUseBlending = false;
   bool mUseAlphaTest = false;
   bool mCrapShader = false;
   bool mUseAdditive = false;
   bool mMaterialDirty = true; // a parameter changed since the last material set-up
};
