/*
 * Draws toon materials with ARB assembly programs: one vertex program and a fragment program
 * chosen by the number of lights. initPrograms loads the programs and shared textures, resetState
 * sets the GL state common to these materials, applyState uploads what has changed, and endState
 * puts the fixed-function state back. Programs, textures and upload caches are shared by all
 * instances, while each instance holds its own colours, textures and flags. setParameter marks an
 * instance dirty, and the next applyState then sends it to GL again.
 */
#include "dgl/shader/arbProgramToonShader.h"

#include "console/console.h"
#include "console/stringTable.h"
#include "core/resourcePath.h"
#include "dgl/device/gfxCaps.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGL.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/toonColor.h"
#include "dgl/shader/toonParams.h"
#include "dgl/shader/toonPrograms.h"
#include "dgl/shader/toonShader.h"
#include "platformSDL/video.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* kRampTexture = "korub/data/textures/toon";
constexpr const char* kEnvTexture = "korub/data/textures/env";
// applyState binds program slot 1 + light count, so slots 1 to 6 must exist for 0 to 5 lights.
// Raising this also needs more programs and more light registers.
constexpr std::int32_t kMaxLights = 5;
// cos(inner) − cos(outer) is floored so a spot angle of 0 stays finite.
constexpr float kMinCosineSpan = 1e-6f;
// Keeps the reciprocal in uploadLights finite for a light of radius 0, at 1 / 1e-6, about a
// million.
constexpr float kMinAttenuationBase = 1e-6f;

struct ArbShared {
   // Slot 0 is the vertex program; slot 1 + n is the fragment program for n lights.
   std::array<GLuint, ToonPrograms::kProgramCount> programs{};
   TextureRef ramp;
   TextureRef defaultEnv;
   // Changed through setInitialised alone; loading or releasing the programs leaves it as it is.
   bool initialised = false;
   // Upload caches; 0 never matches a stack's counter, -1 no program bound.
   std::uint32_t viewCount = 0, worldCount = 0, projectionCount = 0;
   std::uint32_t lightStamp = ~0u;
   std::uint32_t colorVersion = 0;
   // Holds the light count the bound fragment program was chosen for, not its GL name.
   std::int32_t boundFragment = -1;
};

// Built on first use, so it does not depend on the order in which static objects are constructed.
ArbShared& shared()
{
   static ArbShared s;
   return s;
}

// Environment parameters belong to the target, not to one program. They keep their values when
// applyState switches fragment programs, so a new light count alone does not require the material
// to be sent again.
void setEnv(GLenum target, GLuint index, float x, float y, float z, float w)
{
   gfxGL().ProgramEnvParameter4f(target, index, x, y, z, w);
}

// Writes the matrix row by row into four consecutive registers: first = 5 fills 5 to 8.
void setEnvRows(GLenum target, GLuint first, const MatrixF& m)
{
   for (GLuint r = 0; r < 4; ++r)
      setEnv(target, first + r, m.m[r * 4], m.m[r * 4 + 1], m.m[r * 4 + 2], m.m[r * 4 + 3]);
}

} // namespace

// Builds the matrix that takes view-space directions into the axes of the environment map. The
// view's rotation is inverted by transposing it, which holds as long as the view has no scale.
MatrixF toonEnvironmentMatrix(const MatrixF& view)
{
   MatrixF rotation = view;
   // The translation must go before the transpose, which would otherwise move it into the bottom
   // row.
   rotation.setPosition({0, 0, 0});
   rotation.transpose();
   // Starting from identity, these four elements send (x, y, z) to (x, z, -y), so the up vector
   // (0, 0, 1) becomes (0, 1, 0).
   MatrixF axes;
   axes.m[5] = 0;
   axes.m[6] = 1;
   axes.m[9] = -1;
   axes.m[10] = 0;
   MatrixF result;
   result.mul(axes, rotation);
   return result;
}

namespace {

// Pairs the query for what a program uses with the query for what the hardware offers, under the
// label printed in the report.
struct Resource {
   const char* name;
   GLenum count, max;
};
constexpr Resource kVertexResources[] = {
    {"instructions", GL_PROGRAM_NATIVE_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB},
    {"temporaries", GL_PROGRAM_NATIVE_TEMPORARIES_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB},
    {"parameters", GL_PROGRAM_NATIVE_PARAMETERS_ARB, GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB},
    {"attribs", GL_PROGRAM_NATIVE_ATTRIBS_ARB, GL_MAX_PROGRAM_NATIVE_ATTRIBS_ARB},
    {"address registers", GL_PROGRAM_NATIVE_ADDRESS_REGISTERS_ARB, GL_MAX_PROGRAM_NATIVE_ADDRESS_REGISTERS_ARB},
};
// Fragment programs have separate limits for arithmetic, texture instructions and texture
// indirections, and no address registers.
constexpr Resource kFragmentResources[] = {
    {"instructions", GL_PROGRAM_NATIVE_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB},
    {"temporaries", GL_PROGRAM_NATIVE_TEMPORARIES_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB},
    {"parameters", GL_PROGRAM_NATIVE_PARAMETERS_ARB, GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB},
    {"attribs", GL_PROGRAM_NATIVE_ATTRIBS_ARB, GL_MAX_PROGRAM_NATIVE_ATTRIBS_ARB},
    {"alu instructions", GL_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB},
    {"tex instructions", GL_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB},
    {"tex indirections", GL_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB},
};

// Clears the slot after deleting, so a second call on it does nothing.
void deleteARBProgram(GLuint& slot)
{
   if (slot != 0)
      gfxGL().DeletePrograms(1, &slot);
   slot = 0;
}

} // namespace

// Compares the squared screen diagonal with that of 1280 by 800 and adds a tenth. At 1280 by 800
// the result is 1.1; at 640 by 400 it is 0.25 + 0.025 = 0.275, so the scale follows the area
// rather than the side length.
float toonLineWidthScale(std::int32_t w, std::int32_t h)
{
   const float x = (float(w) * float(w) + float(h) * float(h)) / (1280.0f * 1280.0f + 800.0f * 800.0f);
   return x + 0.1f * x;
}

// Copies the material's values but takes a new owner. The copy is marked dirty because its own
// values have not been sent to GL, whatever the source's flag said.
ARBProgramToonShader::ARBProgramToonShader(const ARBProgramToonShader& other, ToonShader* owner)
    : ARBProgramToonShader(other)
{
   mOwner = owner;
   mMaterialDirty = true;
}

// applyState calls into the shader that Shader::getActive() returns, so a destroyed one must not
// remain active.
ARBProgramToonShader::~ARBProgramToonShader()
{
   releaseIfActive();
}

// Hashed once and the same for all instances; applyState relies on it to recognise its own kind.
std::uint32_t ARBProgramToonShader::getTypeId() const
{
   static const std::uint32_t id = hashPath("ARBProgramToonShader");
   return id;
}

bool ARBProgramToonShader::isInitialised()
{
   return shared().initialised;
}

void ARBProgramToonShader::setInitialised(bool on)
{
   shared().initialised = on;
}

// Returns 0, which GL never hands out as a program name, both for a slot out of range and for one
// that is not loaded.
std::uint32_t ARBProgramToonShader::programName(std::int32_t slot)
{
   return slot >= 0 && slot < ToonPrograms::kProgramCount ? shared().programs[std::size_t(slot)] : 0;
}

// Forgets what was last uploaded, so the next applyState sends matrices, lights and colour matrix
// and binds a fragment program again. Needed whenever GL's state may no longer match the caches.
// Material values are tracked separately by mMaterialDirty.
void ARBProgramToonShader::resetCaches()
{
   ArbShared& s = shared();
   s.viewCount = s.worldCount = s.projectionCount = 0;
   s.lightStamp = ~0u;
   s.colorVersion = 0;
   s.boundFragment = -1;
}

// Compiles one program and reports its resource use. On success slot holds the GL name; on failure
// the program is deleted and slot is 0. The target is enabled for the work and disabled again on
// each way out, but the program stays bound.
bool ARBProgramToonShader::loadARBProgram(std::uint32_t& slot, std::uint32_t target, const char* text)
{
   const GfxGLTable& gl = gfxGL();
   const bool vertex = target == GL_VERTEX_PROGRAM_ARB;
   gl.Enable(target);
   GLuint name = 0;
   gl.GenPrograms(1, &name);
   slot = name;
   gl.BindProgram(target, slot);
   gl.ProgramString(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(text)), text);
   // GL reports -1 when the text was parsed without error; any other value is the position of the
   // error.
   GLint errorPosition = -1;
   gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
   if (errorPosition != -1) {
      const GLubyte* error = gl.GetString(GL_PROGRAM_ERROR_STRING_ARB);
      Con::printError("  ! Failed to create %s program, error message:", vertex ? "vertex" : "fragment");
      Con::printError("  ! (%i) %s", errorPosition, error ? reinterpret_cast<const char*>(error) : "");
      // The delete helper works on a GLuint of its own, so slot has to be cleared separately.
      GLuint doomed = slot;
      deleteARBProgram(doomed);
      slot = 0;
      gl.Disable(target);
      return false;
   }
   Con::printMessage("  > %s program counts:", vertex ? "Vertex" : "Fragment");
   // Going over a single limit is printed as an error but does not reject the program; the
   // combined query further down decides that.
   auto report = [&](const Resource& r) {
      GLint count = 0, max = 0;
      gl.GetProgramiv(target, r.count, &count);
      gl.GetProgramiv(target, r.max, &max);
      if (count > max)
         Con::printError("     %s: %i/%i", r.name, count, max);
      else
         Con::printMessage("     %s: %i/%i", r.name, count, max);
   };
   if (vertex)
      std::for_each(std::begin(kVertexResources), std::end(kVertexResources), report);
   else
      std::for_each(std::begin(kFragmentResources), std::end(kFragmentResources), report);
   GLint underLimits = 0;
   gl.GetProgramiv(target, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &underLimits);
   // GL can accept a program that exceeds the native limits and may then run it in software, so a
   // successful parse is not enough.
   if (!underLimits) {
      Con::printError("  ! Failed to create %s program, program exceeds native limits.",
                      vertex ? "vertex" : "fragment");
      GLuint doomed = slot;
      deleteARBProgram(doomed);
      slot = 0;
      gl.Disable(target);
      return false;
   }
   gl.Disable(target);
   return true;
}

// Loads both shared textures and each program, stopping at the first failure. Programs loaded
// before that point stay in their slots until releasePrograms. The slots are overwritten without
// deleting, so programs from an earlier call must be released first.
bool ARBProgramToonShader::initPrograms()
{
   Con::printMessage("  > Initializing ARB program toon shader.");
   ArbShared& s = shared();
   // Without the extensions the entry points are missing: calling them would crash.
   if (!gfxCaps().vertexProgram || !gfxCaps().fragmentProgram) {
      Con::printError("  ! Missing required extension(s).");
      return false;
   }
   s.ramp.set(kRampTexture, MeshTexture, true);
   // Smaller mip levels would average neighbouring steps of the ramp and soften the bands.
   s.ramp.setMipmapped(false);
   s.defaultEnv.set(kEnvTexture, MeshTexture, true);
   for (int slot = 0; slot < ToonPrograms::kProgramCount; ++slot) {
      std::uint32_t name = 0;
      const bool ok = loadARBProgram(name, slot == 0 ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB,
                                     ToonPrograms::text(slot));
      // Stored before the check, so a failed slot holds 0 and releasePrograms skips it.
      s.programs[std::size_t(slot)] = name;
      if (!ok)
         return false;
   }
   // Loading has changed the bound programs, so the caches no longer describe GL's state.
   resetCaches();
   return true;
}

// Deleting zeroes each slot, so running this twice does not delete a name twice.
void ARBProgramToonShader::releasePrograms()
{
   Con::printMessage("  > Terminating ARB program toon shader.");
   ArbShared& s = shared();
   for (GLuint& program : s.programs)
      deleteARBProgram(program);
   s.ramp.release();
   s.defaultEnv.release();
   Con::printMessage("  Done.");
}

// Sets what the toon materials have in common. The fragment program is left to applyState, because
// it depends on the number of lights.
void ARBProgramToonShader::resetState()
{
   const GfxGLTable& gl = gfxGL();
   gl.Enable(GL_VERTEX_PROGRAM_ARB);
   gl.Enable(GL_FRAGMENT_PROGRAM_ARB);
   gl.BindProgram(GL_VERTEX_PROGRAM_ARB, shared().programs[0]);
   // Front faces are filled and back faces are drawn as lines, which form the outline around the
   // shape. The offset applies to lines alone and shifts their depth relative to the filled faces.
   gl.PolygonMode(GL_FRONT, GL_FILL);
   gl.PolygonMode(GL_BACK, GL_LINE);
   gl.Enable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
   const ToonColor::PolygonOffset& offset = ToonColor::outlineOffset();
   gl.PolygonOffset(offset.factor, offset.units);
   gl.Enable(GL_POLYGON_OFFSET_LINE);
   // Unit 1 holds the ramp for all materials; units 0 and 2 are filled per material. Unit 0 is
   // made active again because later texture calls act on the active unit.
   gl.ActiveTexture(GL_TEXTURE1);
   gfxBindTextureHandle(shared().ramp.getHandle());
   gl.ActiveTexture(GL_TEXTURE0);
   // The test stays on for each material; uploadMaterial only moves its threshold.
   gl.Enable(GL_ALPHA_TEST);
}

// Compares change counters with the shared caches and sends only what differs, since consecutive
// meshes often share camera and lights.
bool ARBProgramToonShader::applyState(std::int32_t)
{
   ArbShared& s = shared();
   const Shader* active = Shader::getActive();
   // A shader of another type, or none, may have left anything in the registers, so the caches
   // cannot be relied on and everything is sent.
   const bool forced = !active || active->getTypeId() != mOwner->getTypeId();
   const std::uint32_t view = gfxGetMatrixChangeCount(kGfxView);
   const std::uint32_t world = gfxGetMatrixChangeCount(kGfxWorld);
   const std::uint32_t projection = gfxGetMatrixChangeCount(kGfxProjection);
   LightManager& lights = clientLightManager();
   // Extra lights are dropped here, which keeps the program slot below in range.
   const std::int32_t lightCount = std::min<std::int32_t>(std::int32_t(lights.getSelectedCount()), kMaxLights);
   const std::uint32_t stamp = lights.getChangeStamp();
   const std::uint32_t colorVersion = ToonColor::colorMatrixVersion();
   const GfxGLTable& gl = gfxGL();

   // Kept in a variable because the block below updates s.viewCount, and the environment matrix
   // further down still needs to know.
   const bool viewChanged = view != s.viewCount;
   // Model-view depends on both view and world, so a change in either sends it again, into vertex
   // registers 1 to 4.
   if (forced || viewChanged || world != s.worldCount) {
      setEnvRows(GL_VERTEX_PROGRAM_ARB, 1, *gfxGetMatrixRef(kGfxModelView));
      s.viewCount = view;
      s.worldCount = world;
   }
   if (forced || projection != s.projectionCount) {
      setEnvRows(GL_VERTEX_PROGRAM_ARB, 5, *gfxGetMatrixRef(kGfxProjection));
      std::int32_t w = 0, h = 0;
      gl.GetWindowSize(&w, &h);
      const RectF vp = gfxGetViewportRect();
      // GL measures the viewport from the bottom of the window, the layer from the top. In a
      // window 600 high, a viewport at y = 0 with height 400 starts at 600 - 0 - 400 = 200.
      gl.Viewport(GLint(vp.point.x), GLint(float(h) - vp.point.y - vp.extent.y), GLsizei(vp.extent.x),
                  GLsizei(vp.extent.y));
      s.projectionCount = projection;
   }
   // The environment matrix depends on the view alone, so a new world matrix does not touch vertex
   // registers 9 to 12.
   if (forced || viewChanged)
      setEnvRows(GL_VERTEX_PROGRAM_ARB, 9, toonEnvironmentMatrix(*gfxGetMatrixRef(kGfxView)));
   if (forced || lightCount != s.boundFragment) {
      // Three selected lights bind slot 4.
      gl.BindProgram(GL_FRAGMENT_PROGRAM_ARB, s.programs[std::size_t(1 + lightCount)]);
      s.boundFragment = lightCount;
   }
   if (forced || stamp != s.lightStamp) {
      uploadLights();
      s.lightStamp = stamp;
   }
   if (forced || colorVersion != s.colorVersion) {
      // Fragment registers 6 to 9, between the material's 1 to 5 and the lights, which start at
      // 10.
      setEnvRows(GL_FRAGMENT_PROGRAM_ARB, 6, ToonColor::colorMatrix());
      s.colorVersion = colorVersion;
   }
   // Another toon material shares the registers and GL state, so switching between two of them
   // sends the material even when neither has changed.
   if (forced || active != mOwner || mMaterialDirty)
      uploadMaterial();
   return true;
}

// Puts the ambient colour in fragment register 0 and four registers per light from 10 upwards:
// five lights end at 29. Registers of unused lights keep old values, and the program picked by
// light count goes with the number written.
void ARBProgramToonShader::uploadLights() const
{
   ColorF ambient;
   LightRecord* const* selected = nullptr;
   std::uint32_t count = 0;
   clientLightManager().getLights(ambient, selected, count);
   setEnv(GL_FRAGMENT_PROGRAM_ARB, 0, ambient.red, ambient.green, ambient.blue, 0.0f);
   const std::uint32_t n = std::min<std::uint32_t>(count, kMaxLights);
   constexpr double kRadians = 3.14159265358979323846 / 180.0;
   for (std::uint32_t i = 0; i < n; ++i) {
      const LightRecord& l = *selected[i];
      const GLuint base = 10 + 4 * i;
      const float r = l.radius;
      // The fourth component is one over the square of half the radius: radius 10 gives 1 / 25 =
      // 0.04.
      setEnv(GL_FRAGMENT_PROGRAM_ARB, base, l.viewPosition.x, l.viewPosition.y, l.viewPosition.z,
             1.0f / std::max(r * r * 0.25f, kMinAttenuationBase));
      // The spot angle is in degrees. The inner cone is about two thirds of the outer: 45 gives
      // roughly 30, with cosines 0.866 and 0.707, a span of 0.159 and a factor near 6.29.
      // Subtracting cos(outer) from a cosine and multiplying by that factor runs from 0 at the
      // outer edge to 1 at the inner.
      const float outer = float(double(l.spotAngle) * kRadians);
      const float inner = float(double(l.spotAngle) * (1.0 - 0.3333) * kRadians);
      const float span = std::max(std::cos(inner) - std::cos(outer), kMinCosineSpan);
      const Point3F& y = l.viewBasis[1];
      // The second basis vector is sent negated, so it points against that axis of the light.
      setEnv(GL_FRAGMENT_PROGRAM_ARB, base + 1, -y.x, -y.y, -y.z, 1.0f / span);
      setEnv(GL_FRAGMENT_PROGRAM_ARB, base + 2, l.color.red, l.color.green, l.color.blue, std::cos(outer));
      const bool vector = l.type == LightRecord::Vector;
      // Type flags as numbers: a vector light gives (1, 0, 0, 0), a spot (0, 1, 1, 1) and any
      // other type (0, 1, 0, 1).
      setEnv(GL_FRAGMENT_PROGRAM_ARB, base + 3, vector ? 1.0f : 0.0f, vector ? 0.0f : 1.0f,
             l.type == LightRecord::Spot ? 1.0f : 0.0f, vector ? 0.0f : 1.0f);
   }
}

// Sends this instance's values and GL state. Each flag sets its state in both the on and the off
// case, because the previous material may have left the opposite.
void ARBProgramToonShader::uploadMaterial()
{
   const GfxGLTable& gl = gfxGL();
   setEnv(GL_VERTEX_PROGRAM_ARB, 0, mUseVertexColors ? 1.0f : 0.0f, 0, 0, 0);
   const ColorF* colors[4] = {&mRed, &mGreen, &mBlue, &mLine};
   for (GLuint i = 0; i < 4; ++i)
      setEnv(GL_FRAGMENT_PROGRAM_ARB, 1 + i, colors[i]->red, colors[i]->green, colors[i]->blue, 0.0f);
   // Both weights are sent ready-made: a contribution of 0.3 gives 0.3 and 0.7, which sum to 1.
   setEnv(GL_FRAGMENT_PROGRAM_ARB, 5, mEnvContribution, 1.0f - mEnvContribution, 0, 0);
   if (mLineOn) {
      // The outline consists of back faces, so culling has to be off for it to appear.
      gl.Disable(GL_CULL_FACE);
      const Resolution res = Video::getResolution();
      // The width follows the resolution and is then held between 1 and 5: at 1280 by 800 a width
      // of 2 becomes 2.2, and 10 becomes 5.
      gl.LineWidth(std::clamp(mLineWidth * toonLineWidthScale(res.w, res.h), 1.0f, 5.0f));
   } else {
      gl.Enable(GL_CULL_FACE);
   }
   gl.ActiveTexture(GL_TEXTURE0);
   if (mBaseTexture) {
      mBaseTexture.setAnisotropy(8.0f);
      mBaseTexture.setMipmapped(true);
      gfxBindTextureHandle(mBaseTexture.getHandle());
   }
   else {
      gfxBindTextureHandle(0); // untextured: not the texture the last material left bound
   }
   gl.ActiveTexture(GL_TEXTURE2);
   // A material without its own environment map uses the shared one from initPrograms.
   const TextureRef& env = mEnvTexture ? mEnvTexture : shared().defaultEnv;
   gfxBindTextureHandle(env.getHandle());
   gl.ActiveTexture(GL_TEXTURE0);
   // Blended surfaces do not write depth, so they cannot hide what is drawn behind them later.
   // mUseAdditive has no effect unless blending is on.
   if (mUseBlending) {
      gl.Enable(GL_BLEND);
      gl.BlendFunc(GL_SRC_ALPHA, mUseAdditive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      gl.DepthMask(GL_FALSE);
   } else {
      gl.Disable(GL_BLEND);
      gl.DepthMask(GL_TRUE);
   }
   // With the flag on, fragments of alpha 0.5 or less are dropped; without it, just the fully
   // transparent ones.
   gl.AlphaFunc(GL_GREATER, mUseAlphaTest ? 0.5f : 0.0f);
   mMaterialDirty = false;
}

// Returns the listed state to what fixed-function drawing expects, so that later draws are not run
// through the programs.
void ARBProgramToonShader::endState()
{
   const GfxGLTable& gl = gfxGL();
   gl.Disable(GL_VERTEX_PROGRAM_ARB);
   gl.Disable(GL_FRAGMENT_PROGRAM_ARB);
   for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
      gl.ActiveTexture(unit);
      gl.BindTexture(GL_TEXTURE_2D, 0);
      gl.Disable(GL_TEXTURE_2D);
   }
   // Unit 2 is cleared for both targets, since an environment map may be bound as a cube map or as
   // a flat texture.
   gl.ActiveTexture(GL_TEXTURE2);
   gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
   gl.Disable(GL_TEXTURE_CUBE_MAP);
   gl.BindTexture(GL_TEXTURE_2D, 0);
   gl.Disable(GL_TEXTURE_2D);
   gl.ActiveTexture(GL_TEXTURE0);
   gl.Enable(GL_CULL_FACE);
   gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
   gl.Disable(GL_POLYGON_OFFSET_LINE);
   gl.Disable(GL_BLEND);
   gl.DepthMask(GL_TRUE);
   gl.Disable(GL_ALPHA_TEST);
   gl.Disable(GL_SCISSOR_TEST);
}

// Stores one value by key. A text or envContribution value that cannot be read falls through the
// chain to the last branch, so the old value stays and no upload is triggered. envContribution is
// capped at 1 from above, so 1.5 is stored as 1, but it has no lower limit.
void ARBProgramToonShader::setParameter(std::uint32_t key, const ShaderParamValue& v)
{
   const ToonParam::Keys& k = ToonParam::keys();
   const char* text = nullptr;
   float f = 0.0f;
   bool known = true;
   if (key == k.name && ToonParam::readText(v, text))
      mName = StringTable::insert(text);
   else if (key == k.baseTexture && ToonParam::readText(v, text))
      mBaseTexture.set(text, MeshTexture, false);
   else if (key == k.envTexture && ToonParam::readText(v, text))
      mEnvTexture.set(text, MeshTexture, true);
   else if (key == k.redColor)
      ToonParam::readColor(v, mRed);
   else if (key == k.greenColor)
      ToonParam::readColor(v, mGreen);
   else if (key == k.blueColor)
      ToonParam::readColor(v, mBlue);
   else if (key == k.lineColor)
      ToonParam::readColor(v, mLine);
   else if (key == k.lineWidth)
      ToonParam::readFloat(v, mLineWidth);
   else if (key == k.envContribution && ToonParam::readFloat(v, f))
      mEnvContribution = std::min(f, 1.0f);
   else if (key == k.lineOn)
      ToonParam::readBool(v, mLineOn);
   else if (key == k.useVertexColors) {
      // Every mesh sets its own flag before each draw: only a change needs the upload again.
      const bool before = mUseVertexColors;
      ToonParam::readBool(v, mUseVertexColors);
      known = mUseVertexColors != before;
   }
   else if (key == k.useBlending)
      ToonParam::readBool(v, mUseBlending);
   else if (key == k.useAlphaTest)
      ToonParam::readBool(v, mUseAlphaTest);
   else if (key == k.useAdditive)
      ToonParam::readBool(v, mUseAdditive);
   else if (key == k.crapShader)
      ToonParam::readBool(v, mCrapShader);
   else
      known = false;
   // Meshes sharing this material set their own flags on it: the next apply uploads again.
   if (known)
      mMaterialDirty = true;
}

// The counterpart of setParameter, reading the stored values: an envContribution set to 1.5 comes
// back as 1. An unknown key returns false and leaves v untouched.
bool ARBProgramToonShader::queryParameter(ShaderParamValue& v, std::uint32_t key) const
{
   const ToonParam::Keys& k = ToonParam::keys();
   if (key == k.name)
      ToonParam::writeName(v, mName);
   else if (key == k.baseTexture)
      ToonParam::writeTexture(v, mBaseTexture);
   else if (key == k.envTexture)
      ToonParam::writeTexture(v, mEnvTexture);
   else if (key == k.redColor)
      ToonParam::writeColor(v, mRed);
   else if (key == k.greenColor)
      ToonParam::writeColor(v, mGreen);
   else if (key == k.blueColor)
      ToonParam::writeColor(v, mBlue);
   else if (key == k.lineColor)
      ToonParam::writeColor(v, mLine);
   else if (key == k.lineWidth)
      ToonParam::writeFloat(v, mLineWidth);
   else if (key == k.envContribution)
      ToonParam::writeFloat(v, mEnvContribution);
   else if (key == k.lineOn)
      ToonParam::writeBool(v, mLineOn);
   else if (key == k.useVertexColors)
      ToonParam::writeBool(v, mUseVertexColors);
   else if (key == k.useBlending)
      ToonParam::writeBool(v, mUseBlending);
   else if (key == k.useAlphaTest)
      ToonParam::writeBool(v, mUseAlphaTest);
   else if (key == k.useAdditive)
      ToonParam::writeBool(v, mUseAdditive);
   else if (key == k.crapShader)
      ToonParam::writeBool(v, mCrapShader);
   else
      return false;
   return true;
}
