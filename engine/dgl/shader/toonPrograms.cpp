/*
 * Supplies the text of the toon vertex program and of six fragment programs, one for each light
 * count from 0 to 5. The fragment texts are assembled once from a head, one block per light and a
 * tail, with placeholders replaced by register numbers. Callers ask for a slot through text, which
 * prefers an installed source function and otherwise answers from the built-in set. Code that
 * uploads parameters must match the program.env numbers used here.
 */
#include "dgl/shader/toonPrograms.h"

#include <array>
#include <string>

namespace {

// toon.vp: view-space position and normal, clip position, vertex colour, base coordinates,
// the reflection vector in cube-map space; front faces get primary (1, 0), back faces (0, 1).
constexpr const char* kVertexProgram = R"(!!ARBvp1.0
# toon.vp
PARAM useVertexColors = program.env[0];
PARAM modelView[4] = { program.env[1..4] };
PARAM projection[4] = { program.env[5..8] };
PARAM envMatrix[4] = { program.env[9..12] };
PARAM front = { 1, 0, 0, 1 };
PARAM back = { 0, 1, 0, 1 };
PARAM one = { 1, 1, 1, 1 };
ATTRIB position = vertex.position;
ATTRIB normal = vertex.normal;
TEMP P, N, I, R, t;
DP4 P.x, modelView[0], position;
DP4 P.y, modelView[1], position;
DP4 P.z, modelView[2], position;
DP4 P.w, modelView[3], position;
DP3 N.x, modelView[0], normal;
DP3 N.y, modelView[1], normal;
DP3 N.z, modelView[2], normal;
DP3 t.w, N, N;
RSQ t.w, t.w;
MUL N.xyz, N, t.w;
MOV N.w, one.w;
DP4 result.position.x, projection[0], P;
DP4 result.position.y, projection[1], P;
DP4 result.position.z, projection[2], P;
DP4 result.position.w, projection[3], P;
MOV result.texcoord[0], P;
MOV result.texcoord[1], N;
MUL result.texcoord[2], vertex.color, useVertexColors.x;
MOV result.texcoord[3], vertex.texcoord[0];
DP3 t.x, P, P;
RSQ t.x, t.x;
MUL I.xyz, P, t.x;
DP3 t.y, N, I;
ADD t.y, t.y, t.y;
MUL R.xyz, N, t.y;
SUB R.xyz, I, R;
DP3 result.texcoord[4].x, envMatrix[0], R;
DP3 result.texcoord[4].y, envMatrix[1], R;
DP3 result.texcoord[4].z, envMatrix[2], R;
MOV result.texcoord[4].w, one.w;
MOV result.color.front.primary, front;
MOV result.color.back.primary, back;
END
)";

// L gathers the light and starts at the ambient colour. The normal is normalised again because
// interpolation between vertices shortens it. Only %n is filled in here, with the light count.
constexpr const char* kFragmentHead = R"(!!ARBfp1.0
# toon_%n.fp
PARAM ambientLight = program.env[0];
PARAM redColor = program.env[1];
PARAM greenColor = program.env[2];
PARAM blueColor = program.env[3];
PARAM lineColor = program.env[4];
PARAM envContribution = program.env[5];
PARAM colorMatrix0 = program.env[6];
PARAM colorMatrix1 = program.env[7];
PARAM colorMatrix2 = program.env[8];
PARAM luminance = { 0.3086, 0.6094, 0.082, 0 };
PARAM constants = { 0.5, 50, 1, 0 };
PARAM one = { 1, 1, 1, 1 };
TEMP P, N, L, V, D, a, t, B, C, E, K, T, F, R;
MOV P, fragment.texcoord[0];
DP3 t.x, fragment.texcoord[1], fragment.texcoord[1];
RSQ t.x, t.x;
MUL N.xyz, fragment.texcoord[1], t.x;
MOV L, ambientLight;
)";

// One light i: position_atten, direction_invCosAngle, color_outsideCosAngle, coeffPredicates
// at env[10 + 4i] .. env[13 + 4i]; each factor is 1 unless its predicate is set.
constexpr const char* kFragmentLight = R"(SUB D.xyz, program.env[%p], P;
DP3 D.w, D, D;
RSQ t.x, D.w;
MUL V.xyz, D, t.x;
DP3_SAT a.x, N, program.env[%d];
DP3_SAT a.y, N, V;
DP3 t.y, V, program.env[%d];
SUB t.y, t.y, program.env[%c].w;
MUL_SAT a.z, t.y, program.env[%d].w;
MUL t.w, D.w, program.env[%p].w;
RCP_SAT a.w, t.w;
LRP a, program.env[%k], a, one;
MUL t.x, a.x, a.y;
MUL t.x, t.x, a.z;
MUL t.x, t.x, a.w;
MAD L.xyz, program.env[%c], t.x, L;
)";

// The base texture's channels weight the three colours, and the luminance of the clamped light
// picks a shade from texture 1. The primary colour tells the faces apart: x = 1 keeps the shaded
// colour for front faces, y = 1 gives the line colour for back faces. Line alpha drops to 0 once
// view-space y reaches 50. The colour matrix is applied last, to lines and surfaces alike, and
// leaves alpha as it is.
constexpr const char* kFragmentTail = R"(MOV_SAT L, L;
TEX B, fragment.texcoord[3], texture[0], 2D;
MUL C.xyz, redColor, B.x;
MAD C.xyz, greenColor, B.y, C;
MAD C.xyz, blueColor, B.z, C;
TEX E, fragment.texcoord[4], texture[2], CUBE;
MUL E.xyz, E, envContribution.x;
MAD K.xyz, C, envContribution.y, E;
DP3 T.x, L, luminance;
MOV T.y, constants.x;
TEX T, T, texture[1], 2D;
MUL F.xyz, K, L;
MUL F.xyz, F, T;
MAD F.xyz, K, fragment.texcoord[2], F;
SLT t.z, P.y, constants.y;
MUL t.w, B.w, t.z;
MUL R.xyz, F, fragment.color.x;
MAD R.xyz, lineColor, fragment.color.y, R;
MUL R.w, B.w, fragment.color.x;
MAD R.w, t.w, fragment.color.y, R.w;
DP3 result.color.x, colorMatrix0, R;
DP3 result.color.y, colorMatrix1, R;
DP3 result.color.z, colorMatrix2, R;
MOV result.color.w, R.w;
END
)";

// Continues after the inserted text, so a replacement that contains the search text is not
// expanded again. The search text must not be empty, since an empty one matches at every position
// and the loop would not end.
void replaceAll(std::string& s, const std::string& what, const std::string& with)
{
   for (std::size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += with.size())
      s.replace(at, what.size(), with);
}

std::string fragmentProgram(int lights)
{
   std::string s = kFragmentHead;
   replaceAll(s, "%n", std::to_string(lights));
   for (int i = 0; i < lights; ++i) {
      // Each light takes four consecutive registers: light 0 uses 10 to 13 and light 4 uses 26 to
      // 29. In the block, distance attenuation is 1 / (squared distance x factor), limited to 1:
      // distance 10 with factor 0.04 gives 0.25, while distance 1 gives 1. With no lights the loop
      // adds nothing and only ambient light remains.
      std::string light = kFragmentLight;
      replaceAll(light, "%p", std::to_string(10 + 4 * i));
      replaceAll(light, "%d", std::to_string(11 + 4 * i));
      replaceAll(light, "%c", std::to_string(12 + 4 * i));
      replaceAll(light, "%k", std::to_string(13 + 4 * i));
      s += light;
   }
   return s + kFragmentTail;
}

// Slot 0 is the vertex program and slot n + 1 the fragment program for n lights, the same order as
// in fileName. The static array keeps the strings alive, so pointers from builtInText stay valid
// during the run.
const std::array<std::string, ToonPrograms::kProgramCount>& builtIn()
{
   static const std::array<std::string, ToonPrograms::kProgramCount> texts{
       kVertexProgram,     fragmentProgram(0), fragmentProgram(1), fragmentProgram(2),
       fragmentProgram(3), fragmentProgram(4), fragmentProgram(5)};
   return texts;
}

// An empty function means that the built-in texts are used.
std::function<const char*(int)>& source()
{
   static std::function<const char*(int)> s;
   return s;
}

} // namespace

namespace ToonPrograms {

const char* fileName(int slot)
{
   static constexpr const char* kNames[kProgramCount] = {"toon.vp",   "toon_0.fp", "toon_1.fp", "toon_2.fp",
                                                         "toon_3.fp", "toon_4.fp", "toon_5.fp"};
   // A slot outside the range gives an empty string, so the result is never null.
   return slot >= 0 && slot < kProgramCount ? kNames[slot] : "";
}

const char* builtInText(int slot)
{
   return slot >= 0 && slot < kProgramCount ? builtIn()[std::size_t(slot)].c_str() : "";
}

const char* text(int slot)
{
   // An installed source replaces the built-in texts entirely: a null answer becomes an empty
   // string and does not fall back to them. The slot is handed over unchecked, so the source has
   // to cope with any number.
   if (source()) {
      const char* t = source()(slot);
      return t ? t : "";
   }
   return builtInText(slot);
}

// Passing an empty function brings the built-in texts back.
void useSource(std::function<const char*(int slot)> s)
{
   source() = std::move(s);
}

} // namespace ToonPrograms
