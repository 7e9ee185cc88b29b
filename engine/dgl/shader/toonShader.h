#pragma once
// ToonShader: the material shader of every 3-D shape. It holds a fixed-function variant
// (always) and an ARB program variant (when the ARB programs were running when it was made)
// and forwards drawing to the ARB one in shading mode 1, to the fixed-function one otherwise.
// Parameters go to both variants. Lifetimes: owned by its material; the variants are owned by
// it. Main thread only.

#include "dgl/shader/shader.h"

#include <cstdint>
#include <memory>

class ARBProgramToonShader;
class FixedFunctionToonShader;

class ToonShader final : public Shader {
public:
   ToonShader();
   ~ToonShader() override;
   ToonShader(const ToonShader&) = delete;
   ToonShader& operator=(const ToonShader&) = delete;

   // A new shader with copies of both variants (no ARB variant when this one has none).
   Shader* clone() const override;
   const char* getName() const override { return "ToonShader"; }
   std::uint32_t getTypeId() const override;
   std::int32_t getPassCount() const override;
   void resetState() override;
   bool applyState(std::int32_t pass) override;
   void setDefaultState() override;
   void setParameter(std::uint32_t key, const ShaderParamValue& value) override;
   bool queryParameter(ShaderParamValue& value, std::uint32_t key) const override;

   // The variant drawing now: ARB in mode 1 when it exists and the programs run.
   Shader* chosenVariant() const;
   const FixedFunctionToonShader& fixedFunction() const { return *mFixed; }
   // Null when this shader was made without the ARB programs.
   const ARBProgramToonShader* arbProgram() const { return mArb.get(); }

   // Shader start-up: the fixed-function variant, then the ARB programs. False only when the
   // fixed-function variant cannot start.
   static bool initDevice();
   // Every frame with the elapsed game time: advances the colour controls, rebuilds the matrix.
   static void advanceColorMatrix(float seconds);
   static void buildColorMatrix();

private:
   enum class Variant { None, Fixed, Arb };
   static Variant kindOf(const Shader* variant);
   static void endVariant(Variant kind);

   std::unique_ptr<FixedFunctionToonShader> mFixed;
   std::unique_ptr<ARBProgramToonShader> mArb;
};
