/*
 * Translates between typed shader parameter values and plain C++ values, and supplies the hashed
 * keys that name the parameters. The read functions check the type code before touching the
 * payload, because the payload members share storage in a union. On a mismatch they return false
 * and leave the output untouched. The write functions set both the type code and the payload.
 */
#include "dgl/shader/toonParams.h"

#include "core/resourcePath.h"

namespace ToonParam {

const Keys& keys()
{
   // Filled by position, so the order here must follow the member order in Keys; two swapped
   // entries would still compile.
   static const Keys k{hashPath("name"),          hashPath("baseTexture"),     hashPath("envTexture"),
                       hashPath("redColor"),      hashPath("greenColor"),      hashPath("blueColor"),
                       hashPath("lineColor"),     hashPath("lineWidth"),       hashPath("envContribution"),
                       hashPath("lineOn"),        hashPath("useVertexColors"), hashPath("useBlending"),
                       hashPath("useAlphaTest"),  hashPath("useAdditive"),     hashPath("crapShader"),
                       hashPath("meshIndex")};
   return k;
}

bool readColor(const ShaderParamValue& v, ColorF& out)
{
   if (v.type != ShaderParamValue::kColor3 && v.type != ShaderParamValue::kColor4)
      return false;
   out.set(v.color[0], v.color[1], v.color[2], v.type == ShaderParamValue::kColor3 ? 1.0f : v.color[3]);
   // A component of 1.5 is stored as 1 and one of -0.2 as 0.
   out.clamp();
   return true;
}

bool readFloat(const ShaderParamValue& v, float& out)
{
   if (v.type != ShaderParamValue::kFloat)
      return false;
   out = v.f;
   return true;
}

bool readBool(const ShaderParamValue& v, bool& out)
{
   if (v.type != ShaderParamValue::kBool)
      return false;
   out = v.b;
   return true;
}

bool readText(const ShaderParamValue& v, const char*& out)
{
   if (v.type != ShaderParamValue::kTexturePath && v.type != ShaderParamValue::kName)
      return false;
   // The pointer is passed on without copying, so the text must outlive its use.
   out = v.text ? v.text : "";
   return true;
}

void writeColor(ShaderParamValue& v, const ColorF& c)
{
   // On entry the type is the caller's request, so it is examined before being overwritten. Any
   // request other than kColor3 gets four components.
   if (v.type != ShaderParamValue::kColor3)
      v.type = ShaderParamValue::kColor4;
   v.color[0] = c.red;
   v.color[1] = c.green;
   v.color[2] = c.blue;
   v.color[3] = v.type == ShaderParamValue::kColor3 ? 1.0f : c.alpha;
}

void writeFloat(ShaderParamValue& v, float f)
{
   v.type = ShaderParamValue::kFloat;
   v.f = f;
}

void writeBool(ShaderParamValue& v, bool b)
{
   v.type = ShaderParamValue::kBool;
   v.b = b;
}

void writeTexture(ShaderParamValue& v, const TextureRef& t)
{
   v.type = ShaderParamValue::kTexturePath;
   // Points at the texture's own name and copies nothing.
   v.text = t.getName() ? t.getName() : "";
}

void writeName(ShaderParamValue& v, const char* name)
{
   v.type = ShaderParamValue::kName;
   v.text = name ? name : "";
}

} // namespace ToonParam
