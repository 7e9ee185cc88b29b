#pragma once
// The ARB program variant of the toon shader: one vertex program and one of six fragment
// programs (by the object's light count, at most 5) draw cel-shaded colour, per-channel
// recolouring, an environment reflection, the outline (back faces drawn as lines) and the
// global colour grade in one pass. Uploads are skipped when their source is unchanged
// (matrix counters, the light stamp, the colour-matrix version, the material's identity or
// its dirty mark).
//
// The programs and the two shared textures exist between initPrograms and releasePrograms;
// a failed start leaves the variant unusable and the fixed-function variant draws instead.
// Main thread only.

#include "dgl/shader/shader.h"
#include "dgl/texture/textureObject.h"
#include "math/mColor.h"

#include <cstdint>

class MatrixF;
class ToonShader;

// The view's rotation inverted (its transpose), then mapped from the world's z-up axes to the
// cube map's y-up axes: the texture matrix of the reflection vector.
MatrixF toonEnvironmentMatrix(const MatrixF& view);

// The outline width factor for a screen of w x h: x + 0.1 x with x the squared diagonal
// over that of 1280 x 800.
float toonLineWidthScale(std::int32_t w, std::int32_t h);

class ARBProgramToonShader final : public Shader {
public:
   explicit ARBProgramToonShader(ToonShader* owner) : mOwner(owner) {}
   // A copy of other's settings for a new owner.
   ARBProgramToonShader(const ARBProgramToonShader& other, ToonShader* owner);
   ~ARBProgramToonShader() override;

   const char* getName() const override { return "ARBProgramToonShader"; }
   std::uint32_t getTypeId() const override;
   void resetState() override;
   bool applyState(std::int32_t pass) override;
   void setDefaultState() override { endState(); }
   void setParameter(std::uint32_t key, const ShaderParamValue& value) override;
   bool queryParameter(ShaderParamValue& value, std::uint32_t key) const override;

   // The GL defaults the variant promises when it stops (needs no instance).
   static void endState();
   // Loads the two textures and compiles the seven programs; false at the first failure.
   static bool initPrograms();
   // Deletes the programs and releases the textures.
   static void releasePrograms();
   static bool isInitialised();
   static void setInitialised(bool on);
   // Forgets every upload, so the next apply sends everything.
   static void resetCaches();
   // The program of a slot (0 vertex, 1..6 fragment for 0..5 lights); 0 when missing.
   static std::uint32_t programName(std::int32_t slot);

   // Compiles one program into slot (0 and a console report on failure).
   static bool loadARBProgram(std::uint32_t& slot, std::uint32_t target, const char* text);

   ToonShader* owner() const { return mOwner; }
   // The next apply sets the material up again.
   void markMaterialDirty() { mMaterialDirty = true; }
   const ColorF& redColor() const { return mRed; }
   bool crapShader() const { return mCrapShader; }

private:
   Shader* clone() const override { return new ARBProgramToonShader(*this, mOwner); }
   void uploadLights() const;
   void uploadMaterial();

   ToonShader* mOwner;
   const char* mName = nullptr; // string-table entry
   TextureRef mBaseTexture;
   TextureRef mEnvTexture;
   ColorF mRed{1, 0, 0, 1};
   ColorF mGreen{0, 1, 0, 1};
   ColorF mBlue{0, 0, 1, 1};
   ColorF mLine{0, 0, 0, 1};
   float mLineWidth = 3.0f;
   float mEnvContribution = 0.0f;
   bool mLineOn = true;
   bool mUseVertexColors = false;
   bool mUseBlending = false;
   bool mUseAlphaTest = false;
   bool mUseAdditive = false;
   bool mCrapShader = false; // stored and queried; the programs recolour per channel anyway
   bool mMaterialDirty = true; // a parameter changed since the last material upload
};
