/*
 * Draws toon materials with fixed-function GL, blending a reflection over the texture on units 0
 * and 1 and multiplying by the lit or vertex colour on unit 2. A run of draws starts with
 * resetState, which loads the state common to all materials, and finishes with endState, which
 * undoes it. In between, applyState runs once per pass in rising order: it sends changed matrices,
 * sets up the material if needed, then hands over to channelPass or lightingPass. Setters only
 * store values and mark the material dirty, so GL sees them at the next apply. The upload counters
 * are shared by all instances.
 */
#include "dgl/shader/fixedFunctionToonShader.h"

#include "console/console.h"
#include "console/stringTable.h"
#include "core/resourcePath.h"
#include "dgl/shader/arbProgramToonShader.h"
#include "dgl/device/gfxCaps.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGL.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/toonParams.h"
#include "dgl/shader/toonShader.h"

#include <algorithm>

namespace {

// Reflection used by materials that have no environment texture of their own.
constexpr const char* kEnvTexture = "korub/data/textures/env";

// Shared because GL holds one set of matrices, not one per material. The view has two counters
// since resetState invalidates only the texture matrix of unit 1, while the loaded modelview
// matrix stays valid.
struct FixedShared {
   TextureRef defaultEnv;
   // Change counters last loaded; 0 never matches a stack's counter.
   std::uint32_t projectionCount = 0, viewCount = 0, worldCount = 0, envViewCount = 0;
   // True once a vertex-coloured draw may have changed GL's current colour; the next draw without
   // vertex colours then puts black back.
   bool vertexColors = false;
};

FixedShared& shared()
{
   static FixedShared s;
   return s;
}

// Sets up one combiner stage and leaves its unit active, which callers rely on for the texture
// calls that follow. The rgb list may hold at most three source and operand pairs, the size of the
// two tables.
void combine(GLenum unit, GLenum rgbMode, std::initializer_list<std::pair<GLenum, GLenum>> rgb, GLenum alphaMode,
             std::pair<GLenum, GLenum> alpha)
{
   const GfxGLTable& gl = gfxGL();
   gl.ActiveTexture(unit);
   gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
   gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GLint(rgbMode));
   static constexpr GLenum kSources[] = {GL_SOURCE0_RGB_ARB, GL_SOURCE1_RGB_ARB, GL_SOURCE2_RGB_ARB};
   static constexpr GLenum kOperands[] = {GL_OPERAND0_RGB_ARB, GL_OPERAND1_RGB_ARB, GL_OPERAND2_RGB_ARB};
   std::size_t i = 0;
   for (const auto& [source, operand] : rgb) {
      gl.TexEnvi(GL_TEXTURE_ENV, kSources[i], GLint(source));
      gl.TexEnvi(GL_TEXTURE_ENV, kOperands[i], GLint(operand));
      ++i;
   }
   gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GLint(alphaMode));
   gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GLint(alpha.first));
   gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GLint(alpha.second));
}

// The constant belongs to the active texture unit, so the caller selects the unit first.
void envColor(float r, float g, float b, float a)
{
   const GLfloat c[4] = {r, g, b, a};
   gfxGL().TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
}

// Acts on the active texture unit.
void bindWithAnisotropy(TextureRef& t)
{
   t.setAnisotropy(1.0f);
   gfxBindTextureHandle(t.getHandle());
}

} // namespace

// The plain copy also brings other's owner and dirty mark, so both are overwritten; the dirty mark
// makes the first apply set up the copy's material.
FixedFunctionToonShader::FixedFunctionToonShader(const FixedFunctionToonShader& other, ToonShader* owner)
    : FixedFunctionToonShader(other)
{
   mOwner = owner;
   mMaterialDirty = true;
}

FixedFunctionToonShader::~FixedFunctionToonShader()
{
   releaseIfActive();
}

std::uint32_t FixedFunctionToonShader::getTypeId() const
{
   static const std::uint32_t id = hashPath("FixedFunctionToonShader");
   return id;
}

// Character materials need one pass per colour channel. Others take one, or two when vertex
// colours have to be added over a lit pass; without lights the vertex colours alone fill a single
// pass.
std::int32_t FixedFunctionToonShader::getPassCount() const
{
   if (mCrapShader)
      return 3;
   return !mUseVertexColors || clientLightManager().hasNoLights() ? 1 : 2;
}

bool FixedFunctionToonShader::initDevice()
{
   Con::printMessage("  > Initializing fixed-function toon shader.");
   const GLCapabilities& caps = gfxCaps();
   if (!caps.multitexture || !caps.textureEnvCombine || !caps.textureEnvDot3) {
      Con::printError("  ! Missing required extension(s).");
      return false;
   }
   if (caps.textureUnits < 3)
      Con::printError("  ! Not enough texture units, 3 required.");
   shared().defaultEnv.set(kEnvTexture, MeshTexture, true);
   FixedShared& s = shared();
   // A new device has none of the matrices loaded, so the first apply must send them all.
   s.projectionCount = s.viewCount = s.worldCount = s.envViewCount = 0;
   return true;
}

void FixedFunctionToonShader::releaseDevice()
{
   Con::printMessage("  > Terminating fixed-function toon shader.");
   // The shared block is static and would otherwise keep its texture reference until the process
   // exits.
   shared().defaultEnv.release();
}

// Pushes the texture matrix of unit 1, which endState pops, so the two calls must be paired.
void FixedFunctionToonShader::resetState()
{
   const GfxGLTable& gl = gfxGL();
   gl.ActiveTexture(GL_TEXTURE1);
   gl.MatrixMode(GL_TEXTURE);
   gl.PushMatrix();
   // The pushed copy is not the environment matrix: load it at the next apply.
   shared().envViewCount = 0;
   gl.Enable(GL_NORMALIZE);
   static constexpr GLfloat kBlack[4] = {0, 0, 0, 1}, kWhite[4] = {1, 1, 1, 1};
   gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, kBlack);
   gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kBlack);
   // With white material and no emission or specular, the lit primary colour is the light's
   // contribution alone.
   gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, kWhite);
   // Interpolates by the constant's alpha, which bindEnvironment sets to mEnvContribution: at 0.25
   // the result is a quarter reflection and three quarters the colour from unit 0.
   combine(GL_TEXTURE1, GL_INTERPOLATE_ARB,
           {{GL_TEXTURE, GL_SRC_COLOR}, {GL_PREVIOUS_ARB, GL_SRC_COLOR}, {GL_CONSTANT_ARB, GL_SRC_ALPHA}},
           GL_REPLACE, {GL_PREVIOUS_ARB, GL_SRC_ALPHA});
   for (GLenum coord : {GL_S, GL_T, GL_R})
      gl.TexGeni(coord, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
   for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
      gl.Enable(gen);
   combine(GL_TEXTURE2, GL_MODULATE, {{GL_PREVIOUS_ARB, GL_SRC_COLOR}, {GL_PRIMARY_COLOR_ARB, GL_SRC_COLOR}},
           GL_REPLACE, {GL_PREVIOUS_ARB, GL_SRC_ALPHA});
   gl.ActiveTexture(GL_TEXTURE0);
   // The test stays on for every material; the material setup only moves its threshold.
   gl.Enable(GL_ALPHA_TEST);
   gl.Color4f(0, 0, 0, 1);
   shared().vertexColors = false;
}

bool FixedFunctionToonShader::applyState(std::int32_t pass)
{
   const GfxGLTable& gl = gfxGL();
   FixedShared& s = shared();
   const std::uint32_t projection = gfxGetMatrixChangeCount(kGfxProjection);
   const std::uint32_t view = gfxGetMatrixChangeCount(kGfxView);
   const std::uint32_t world = gfxGetMatrixChangeCount(kGfxWorld);
   if (projection != s.projectionCount) {
      gl.MatrixMode(GL_PROJECTION);
      // The engine's matrices are stored by rows and GL expects columns, hence the transposing
      // load.
      gl.LoadTransposeMatrixf(gfxGetMatrixRef(kGfxProjection)->m);
      std::int32_t w = 0, h = 0;
      gl.GetWindowSize(&w, &h);
      const RectF vp = gfxGetViewportRect();
      // GL counts y from the bottom of the window, the engine from the top: in a window 600 high,
      // a viewport at y 100 with height 200 starts at 600 - 100 - 200 = 300.
      gl.Viewport(GLint(vp.point.x), GLint(float(h) - vp.point.y - vp.extent.y), GLsizei(vp.extent.x),
                  GLsizei(vp.extent.y));
      s.projectionCount = projection;
   }
   if (view != s.viewCount || world != s.worldCount) {
      gl.MatrixMode(GL_MODELVIEW);
      gl.LoadTransposeMatrixf(gfxGetMatrixRef(kGfxModelView)->m);
      s.viewCount = view;
      s.worldCount = world;
   }
   if (view != s.envViewCount) {
      // Each unit has its own texture matrix, so unit 1 must be active before the load.
      gl.ActiveTexture(GL_TEXTURE1);
      gl.MatrixMode(GL_TEXTURE);
      gl.LoadTransposeMatrixf(toonEnvironmentMatrix(*gfxGetMatrixRef(kGfxView)).m);
      gl.MatrixMode(GL_MODELVIEW);
      s.envViewCount = view;
   }
   // Another shader may have changed the units' bindings and combiners since this material was
   // last set up, so a change of active shader counts like a dirty material.
   if (Shader::getActive() != mOwner || mMaterialDirty) {
      if (mCrapShader)
         characterMaterialSetup();
      else
         plainMaterialSetup();
      mMaterialDirty = false;
   }
   if (mCrapShader)
      channelPass(pass);
   else
      lightingPass(pass);
   if (mUseVertexColors) {
      s.vertexColors = true;
   } else if (s.vertexColors) {
      gl.Color4f(0, 0, 0, 1);
      s.vertexColors = false;
   }
   return true;
}

// Expects unit 1 to be active. Only the constant's alpha matters, as the combiner there never
// reads its colour.
void FixedFunctionToonShader::bindEnvironment()
{
   envColor(0, 0, 0, mEnvContribution);
   bindWithAnisotropy(mEnvTexture ? mEnvTexture : shared().defaultEnv);
}

void FixedFunctionToonShader::plainMaterialSetup()
{
   const GfxGLTable& gl = gfxGL();
   gl.ActiveTexture(GL_TEXTURE0);
   // Also replaces the dot3 combiner that a character material leaves on unit 0.
   gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   if (mBaseTexture)
      bindWithAnisotropy(mBaseTexture);
   else
      gfxBindTextureHandle(0); // untextured: not the texture the last material left bound
   gl.ActiveTexture(GL_TEXTURE1);
   bindEnvironment();
   gl.ActiveTexture(GL_TEXTURE2);
   // The combiner of unit 2 samples no texture, but GL skips a unit that has none enabled, so one
   // is bound to keep the multiply by the primary colour running.
   gfxBindTextureHandle(mBaseTexture.getHandle());
   gl.ActiveTexture(GL_TEXTURE0);
   // A threshold of 0 drops only fully transparent fragments; 0.5 cuts out the texture's more
   // transparent half.
   gl.AlphaFunc(GL_GREATER, mUseAlphaTest ? 0.5f : 0.0f);
   // The last channel pass of a character material leaves just blue and alpha writable.
   gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Leaves the colour mask and the dot3 constant to channelPass, since both differ per pass.
void FixedFunctionToonShader::characterMaterialSetup()
{
   const GfxGLTable& gl = gfxGL();
   clientLightManager().setupFixedFunctionLights();
   gl.Enable(GL_LIGHTING);
   combine(GL_TEXTURE0, GL_DOT3_RGB_ARB, {{GL_TEXTURE, GL_SRC_COLOR}, {GL_CONSTANT_ARB, GL_SRC_COLOR}}, GL_REPLACE,
           {GL_TEXTURE, GL_SRC_ALPHA});
   bindWithAnisotropy(mDot3Texture);
   gl.ActiveTexture(GL_TEXTURE1);
   bindEnvironment();
   gl.ActiveTexture(GL_TEXTURE2);
   gfxBindTextureHandle(mDot3Texture.getHandle());
   gl.ActiveTexture(GL_TEXTURE0);
   applyBlending();
   gl.AlphaFunc(GL_GREATER, mUseAlphaTest ? 0.5f : 0.0f);
}

void FixedFunctionToonShader::applyBlending() const
{
   const GfxGLTable& gl = gfxGL();
   if (mUseBlending) {
      // Additive blending applies to plain materials only; character materials always use ordinary
      // alpha blending.
      gl.BlendFunc(GL_SRC_ALPHA, mUseAdditive && !mCrapShader ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      gl.Enable(GL_BLEND);
      gl.DepthMask(GL_FALSE);
   } else {
      gl.Disable(GL_BLEND);
      gl.DepthMask(GL_TRUE);
   }
}

// Pass k writes channel k alone, because a dot3 combiner yields one value for all three channels.
// That value is the texel's red, green and blue weighted by component k of mRed, mGreen and mBlue.
void FixedFunctionToonShader::channelPass(std::int32_t k)
{
   const GfxGLTable& gl = gfxGL();
   const std::size_t c = std::size_t(std::clamp(k, 0, 2));
   const float red[3] = {mRed.red, mRed.green, mRed.blue};
   const float green[3] = {mGreen.red, mGreen.green, mGreen.blue};
   const float blue[3] = {mBlue.red, mBlue.green, mBlue.blue};
   // The dot3 constant lives on unit 0; the environment step may have left unit 1 active.
   gl.ActiveTexture(GL_TEXTURE0);
   // Dot3 computes 4 x the sum of (texel - 0.5) x (constant - 0.5). A full red texel is stored as
   // 254, about 0.996; with a red component of 0.5 the constant is 0.75, giving 4 x 0.496 x 0.25,
   // about 0.5.
   envColor(red[c] * 0.5f + 0.5f, green[c] * 0.5f + 0.5f, blue[c] * 0.5f + 0.5f, 1.0f);
   gl.ColorMask(c == 0, c == 1, c == 2, GL_TRUE);
   // Pass 0 lays down depth; without blending, pass 1 stops depth writes and pass 2 inherits that,
   // so the passes must run in order.
   if (k == 0)
      gl.DepthMask(GL_TRUE);
   else if (k == 1 && !mUseBlending)
      gl.DepthMask(GL_FALSE);
}

void FixedFunctionToonShader::lightingPass(std::int32_t p)
{
   const GfxGLTable& gl = gfxGL();
   // u picks the kind of pass: 0 is lit, 1 is vertex colour. With vertex colours and no lights the
   // only pass is p = 0, yet it has to be the vertex-colour kind.
   const std::int32_t u = mUseVertexColors && getPassCount() == 1 && p == 0 ? 1 : p;
   if (u == 0) {
      clientLightManager().setupFixedFunctionLights();
      gl.Enable(GL_LIGHTING);
      applyBlending();
   } else if (u == 1) {
      gl.Disable(GL_LIGHTING);
      if (p == 1) {
         // Adds the vertex colours, scaled by alpha, to what pass 0 drew. If the material blends,
         // pass 0 has already enabled blending and stopped depth writes.
         gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
         if (!mUseBlending) {
            gl.Enable(GL_BLEND);
            gl.DepthMask(GL_FALSE);
         }
      } else {
         // As the sole pass it has nothing to add to, so the material's own blending applies.
         applyBlending();
      }
   }
}

void FixedFunctionToonShader::endState()
{
   const GfxGLTable& gl = gfxGL();
   gl.Disable(GL_LIGHTING);
   gl.ActiveTexture(GL_TEXTURE0);
   gl.BindTexture(GL_TEXTURE_2D, 0);
   gl.Disable(GL_TEXTURE_2D);
   gl.ActiveTexture(GL_TEXTURE1);
   gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
   gl.Disable(GL_TEXTURE_CUBE_MAP);
   gl.BindTexture(GL_TEXTURE_2D, 0);
   gl.Disable(GL_TEXTURE_2D);
   gl.MatrixMode(GL_TEXTURE);
   // Must come while unit 1 is active, since the matrix pushed by resetState lies on that unit's
   // stack.
   gl.PopMatrix();
   gl.MatrixMode(GL_MODELVIEW);
   for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
      gl.Disable(gen);
   gl.Disable(GL_TEXTURE_CUBE_MAP);
   gl.ActiveTexture(GL_TEXTURE2);
   gl.BindTexture(GL_TEXTURE_2D, 0);
   gl.Disable(GL_TEXTURE_2D);
   gl.ActiveTexture(GL_TEXTURE0);
   gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
   gl.Disable(GL_BLEND);
   gl.DepthMask(GL_TRUE);
   gl.Disable(GL_ALPHA_TEST);
   gl.Disable(GL_SCISSOR_TEST);
   gl.Disable(GL_NORMALIZE);
}

// A recognised key whose value cannot be read where the read is part of the condition falls
// through to the last branch and changes nothing.
void FixedFunctionToonShader::setParameter(std::uint32_t key, const ShaderParamValue& v)
{
   const ToonParam::Keys& k = ToonParam::keys();
   const char* text = nullptr;
   float f = 0.0f;
   bool b = false;
   bool known = true;
   if (key == k.name && ToonParam::readText(v, text)) {
      mName = StringTable::insert(text);
   } else if (key == k.baseTexture && ToonParam::readText(v, text)) {
      const TextureObject* before = mBaseTexture.getObject();
      mBaseTexture.set(text, MeshTexture, false);
      // Rebuilds the dot3 texture only when the name led to a different texture object, so setting
      // the same texture again costs no rebuild.
      if (mCrapShader && (!before || mBaseTexture.getObject() != before))
         buildDot3Texture();
   } else if (key == k.envTexture && ToonParam::readText(v, text)) {
      mEnvTexture.set(text, MeshTexture, true);
   } else if (key == k.redColor) {
      ToonParam::readColor(v, mRed);
   } else if (key == k.greenColor) {
      ToonParam::readColor(v, mGreen);
   } else if (key == k.blueColor) {
      ToonParam::readColor(v, mBlue);
   } else if (key == k.envContribution && ToonParam::readFloat(v, f)) {
      // Capped because it is an interpolation weight: 1.5 is stored as 1, a pure reflection.
      mEnvContribution = std::min(f, 1.0f);
   } else if (key == k.useVertexColors) {
      // Every mesh sets its own flag before each draw: only a change sets the material up again.
      const bool before = mUseVertexColors;
      ToonParam::readBool(v, mUseVertexColors);
      // Setting true over true leaves known false, so the material is not marked dirty.
      known = mUseVertexColors != before;
   } else if (key == k.useBlending) {
      ToonParam::readBool(v, mUseBlending);
   } else if (key == k.useAlphaTest) {
      ToonParam::readBool(v, mUseAlphaTest);
   } else if (key == k.useAdditive) {
      ToonParam::readBool(v, mUseAdditive);
   } else if (key == k.crapShader && ToonParam::readBool(v, b)) {
      mCrapShader = b;
      // Covers a base texture set before this flag; when the flag comes first, the base texture
      // branch builds the dot3 texture instead.
      if (b && mBaseTexture && !mDot3Texture)
         buildDot3Texture();
   } else {
      known = false;
   }
   if (known)
      mMaterialDirty = true;
}

// Returns the stored values, so an environment contribution set above 1 reads back as 1.
bool FixedFunctionToonShader::queryParameter(ShaderParamValue& v, std::uint32_t key) const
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
   else if (key == k.envContribution)
      ToonParam::writeFloat(v, mEnvContribution);
   else if (key == k.useVertexColors)
      ToonParam::writeBool(v, mUseVertexColors);
   else if (key == k.useBlending)
      ToonParam::writeBool(v, mUseBlending);
   else if (key == k.useAlphaTest)
      ToonParam::writeBool(v, mUseAlphaTest);
   else if (key == k.crapShader)
      ToonParam::writeBool(v, mCrapShader);
   else
      return false; // "useAdditive" is set only
   return true;
}
