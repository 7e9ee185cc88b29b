#pragma once
// The parameter keys and value conversions the two toon shader variants share.

#include "dgl/shader/shader.h"
#include "dgl/texture/textureObject.h"
#include "math/mColor.h"

#include <cstdint>

namespace ToonParam {

struct Keys {
   std::uint32_t name, baseTexture, envTexture, redColor, greenColor, blueColor, lineColor, lineWidth,
       envContribution, lineOn, useVertexColors, useBlending, useAlphaTest, useAdditive, crapShader, meshIndex;
};
// hashPath of each parameter name, computed once.
const Keys& keys();

// A colour from type 4 (alpha 1) or 7, clamped to 0..1; false for other types.
bool readColor(const ShaderParamValue& v, ColorF& out);
// False when the type differs.
bool readFloat(const ShaderParamValue& v, float& out);
bool readBool(const ShaderParamValue& v, bool& out);
// Type 8 or 9 text; false for other types (null text counts as empty).
bool readText(const ShaderParamValue& v, const char*& out);

// Query answers: three components for a caller asking type 4, otherwise all four as type 7.
void writeColor(ShaderParamValue& v, const ColorF& c);
void writeFloat(ShaderParamValue& v, float f);
void writeBool(ShaderParamValue& v, bool b);
// The texture's name (empty when none) as type 8.
void writeTexture(ShaderParamValue& v, const TextureRef& t);
void writeName(ShaderParamValue& v, const char* name);

} // namespace ToonParam
