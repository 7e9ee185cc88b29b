/*
 * Stands between a material and two ways of drawing it, and forwards each drawing call to the
 * variant that fits at that moment. A draw runs resetState, then applyState for each pass, then
 * setDefaultState. The choice is made anew on each call, so the kind begun last is kept in one
 * variable shared by the toon shaders. That variable lets applyState notice a switch and lets
 * setDefaultState end the right kind.
 */
#include "dgl/shader/toonShader.h"

#include "console/console.h"
#include "core/resourcePath.h"
#include "dgl/shader/arbProgramToonShader.h"
#include "dgl/shader/fixedFunctionToonShader.h"
#include "dgl/shader/shaderSystem.h"

namespace {
// The variant kind begun by the last toon resetState (None once ended).
int gBegun = 0;
} // namespace

ToonShader::ToonShader() : mFixed(std::make_unique<FixedFunctionToonShader>(this))
{
   if (ARBProgramToonShader::isInitialised())
      mArb = std::make_unique<ARBProgramToonShader>(this);
}

ToonShader::~ToonShader()
{
   releaseIfActive();
}

Shader* ToonShader::clone() const
{
   // The constructor has already made variants for the copy; they are replaced by copies that name
   // the new shader as their owner.
   auto* copy = new ToonShader;
   copy->mFixed = std::make_unique<FixedFunctionToonShader>(*mFixed, copy);
   if (mArb)
      copy->mArb = std::make_unique<ARBProgramToonShader>(*mArb, copy);
   else
      copy->mArb.reset();
   return copy;
}

std::uint32_t ToonShader::getTypeId() const
{
   static const std::uint32_t id = hashPath("ToonShader");
   return id;
}

Shader* ToonShader::chosenVariant() const
{
   if (getShadingMode() == 1 && ARBProgramToonShader::isInitialised() && mArb)
      return mArb.get();
   return mFixed.get();
}

ToonShader::Variant ToonShader::kindOf(const Shader* variant)
{
   return dynamic_cast<const ARBProgramToonShader*>(variant) ? Variant::Arb : Variant::Fixed;
}

void ToonShader::endVariant(Variant kind)
{
   if (kind == Variant::Arb)
      ARBProgramToonShader::endState();
   else if (kind == Variant::Fixed)
      FixedFunctionToonShader::endState();
}

std::int32_t ToonShader::getPassCount() const
{
   return chosenVariant()->getPassCount();
}

void ToonShader::resetState()
{
   Shader* v = chosenVariant();
   v->resetState();
   gBegun = int(kindOf(v));
}

bool ToonShader::applyState(std::int32_t pass)
{
   Shader* v = chosenVariant();
   const Variant kind = kindOf(v);
   // A toon shader with another variant than the one begun (no ARB variant, or a mode
   // change): end that one and begin this one, with every upload sent again.
   if (int(kind) != gBegun) {
      // With nothing begun the kind is None, and endVariant does nothing.
      endVariant(Variant(gBegun));
      if (kind == Variant::Arb)
         ARBProgramToonShader::resetCaches();
      v->resetState();
      gBegun = int(kind);
      if (kind == Variant::Arb)
         mArb->markMaterialDirty();
      else
         mFixed->markMaterialDirty();
   }
   return v->applyState(pass);
}

void ToonShader::setDefaultState()
{
   // Ends the kind that was begun, not the one chosen now, because the shading mode may have
   // changed since resetState.
   endVariant(Variant(gBegun));
   gBegun = int(Variant::None);
}

void ToonShader::setParameter(std::uint32_t key, const ShaderParamValue& value)
{
   mFixed->setParameter(key, value);
   if (mArb)
      mArb->setParameter(key, value);
}

bool ToonShader::queryParameter(ShaderParamValue& value, std::uint32_t key) const
{
   // The ARB variant is asked only for keys the fixed-function one doesn't answer.
   if (mFixed->queryParameter(value, key))
      return true;
   return mArb && mArb->queryParameter(value, key);
}

bool ToonShader::initDevice()
{
   Con::printMessage("Initializing toon shader:");
   if (!FixedFunctionToonShader::initDevice()) {
      FixedFunctionToonShader::releaseDevice();
      return false;
   }
   const bool arb = ARBProgramToonShader::initPrograms();
   // A failed ARB start isn't fatal: shaders made afterwards get no ARB variant and chosenVariant
   // falls back to the fixed-function one.
   ARBProgramToonShader::setInitialised(arb);
   if (!arb)
      ARBProgramToonShader::releasePrograms();
   return true;
}
