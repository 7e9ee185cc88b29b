#pragma once
// Stand-ins for the toon shaders until they land: their device set-up succeeds and does
// nothing, and the ARB program variant never initialises, so shading mode 1 is not offered.

namespace ToonShaderSeam {
// ToonShader::initDevice.
inline bool initDevice()
{
   return true;
}
// FixedFunctionToonShader::releaseDevice.
inline void releaseFixedFunction() {}
// True once the ARB program toon shader initialised.
inline bool arbProgramsReady()
{
   return false;
}
// ARBProgramToonShader::releasePrograms.
inline void releaseArbPrograms() {}
} // namespace ToonShaderSeam
