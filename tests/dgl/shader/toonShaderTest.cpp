// The toon shaders on the GL recorder: colour controls through the console, the colour
// matrix, parameters, outline widths, pass counts, the ARB programs' start-up reports and
// failures, the upload rules, variant switches and the dot3 texture.
#include "dgl/texture/textureFixtures.h"

#include "console/console.h"
#include "core/memStream.h"
#include "dgl/shader/graphicsShader.h"
#include "core/resourcePath.h"
#include "dgl/shader/arbProgramToonShader.h"
#include "dgl/shader/fixedFunctionToonShader.h"
#include "dgl/device/gfxCaps.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/shaderSystem.h"
#include "dgl/shader/toonColor.h"
#include "dgl/shader/toonPrograms.h"
#include "dgl/shader/toonShader.h"
#include "services/subsystems.h"
#include "support/consoleCall.h"
#include "support/consoleCapture.h"
#include "support/tempFolder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using gfxtest::GfxTest;
using TestSupport::callScript;

ShaderParamValue boolValue(bool b)
{
   ShaderParamValue v;
   v.type = ShaderParamValue::kBool;
   v.b = b;
   return v;
}
ShaderParamValue floatValue(float f)
{
   ShaderParamValue v;
   v.type = ShaderParamValue::kFloat;
   v.f = f;
   return v;
}
// Alpha defaults to 0.5 rather than 1, so a test can tell whether a three-component colour wrongly
// brings its fourth value along.
ShaderParamValue colorValue(ShaderParamValue::Type type, float r, float g, float b, float a = 0.5f)
{
   ShaderParamValue v;
   v.type = type;
   v.color[0] = r;
   v.color[1] = g;
   v.color[2] = b;
   v.color[3] = a;
   return v;
}
// Keeps the pointer and not a copy of the characters, so the text must live until the value has
// been used.
ShaderParamValue textValue(const char* text)
{
   ShaderParamValue v;
   v.type = ShaderParamValue::kTexturePath;
   v.text = text;
   return v;
}

// Caps of a card with the combiners and, when asked, ARB programs.
GLCapabilities cardCaps(bool programs)
{
   GLCapabilities caps;
   caps.multitexture = caps.textureEnvCombine = caps.textureEnvDot3 = true;
   caps.vertexProgram = caps.fragmentProgram = programs;
   caps.textureUnits = 4;
   caps.lights = 8;
   return caps;
}

class ToonTest : public GfxTest {
protected:
   // The caps are passed by address, so a test can still change mCaps afterwards and have start-up
   // see it. The colour controls are static and are reset here so that no ramp from an earlier
   // test is still running.
   void SetUp() override
   {
      GfxTest::SetUp();
      ToonColor::reset();
      gfxUseCaps(&mCaps);
   }
   // The active shader is ended first, while the programs and the recorder still exist, and the
   // base class goes last because it looks after the recorder. The initialised flag is cleared
   // even when nothing was started, since some tests set it by hand.
   void TearDown() override
   {
      Shader::setActive(nullptr, 0);
      if (mShadersUp)
         shutdownShaders();
      ARBProgramToonShader::setInitialised(false);
      ToonPrograms::useSource(nullptr);
      Con::setVariable("$pref::Video::shading", "");
      callScript({"setShadingModeHint", "0"});
      ToonColor::reset();
      gfxUseCaps(nullptr);
      GfxTest::TearDown();
   }
   // Remembers the result so that TearDown shuts down what was started. A test that calls
   // shutdownShaders itself must set mShadersUp to false, or the shutdown would run twice.
   bool startShaders()
   {
      mShadersUp = initShaders();
      return mShadersUp;
   }
   GLCapabilities mCaps = cardCaps(true);
   bool mShadersUp = false;
};

// --- Colour controls -------------------------------------------------------------------

TEST_F(ToonTest, IntensityRampsHoldsAndReturnsOverFrames)
{
   RenderingSystem& s = Subsystems::current().rendering();
   // The arguments are target 2, ramp-in 1 s, hold 3 s and ramp-out 1 s. In steps of 0.25 s that
   // makes 4 frames up, 12 frames held and 4 frames down, after which the value rests at 1.
   callScript({"setToonShaderIntensity", "2", "1", "3", "1"});
   std::vector<float> seen;
   for (int i = 0; i < 24; ++i) {
      s.advanceToonColours(0.25f); // the time event's call
      seen.push_back(ToonColor::intensity().current);
   }
   const std::vector<float> expected = {1.25f, 1.5f, 1.75f, 2, 2, 2, 2, 2,    2,    2,    2,    2,
                                        2,     2,    2,     2, 1.75f, 1.5f, 1.25f, 1, 1, 1, 1, 1};
   EXPECT_EQ(seen, expected);
   EXPECT_EQ(ToonColor::colorMatrix().m[0], 1.0f);

   // One long frame still advances only through the ramp-in.
   callScript({"setToonShaderIntensity", "2", "1", "3", "1"});
   // The frame is longer than the ramp of 1 s, and the value stops at the target of 2 instead of
   // running on to 2.5. The same call rebuilds the colour matrix, so its first entry already shows
   // 2.
   ToonShader::advanceColorMatrix(1.5f);
   EXPECT_EQ(ToonColor::intensity().current, 2.0f);
   EXPECT_EQ(ToonColor::colorMatrix().m[0], 2.0f);
}

// With no ramp-in the target is in place before a single frame has passed. The hold of 1 s covers
// two frames of 0.5 s, and the ramp-out takes the next two: 1.5, then 1. Zero-length ramps must
// not lead to a division by zero.
TEST_F(ToonTest, ARampInOfZeroReachesTheTargetAtOnce)
{
   callScript({"setToonShaderIntensity", "2", "0", "1", "1"});
   EXPECT_EQ(ToonColor::intensity().current, 2.0f);
   std::vector<float> seen;
   for (int i = 0; i < 4; ++i) {
      ToonShader::advanceColorMatrix(0.5f);
      seen.push_back(ToonColor::intensity().current);
   }
   EXPECT_EQ(seen, (std::vector<float>{2, 2, 1.5f, 1}));
   // A ramp-out of 0 holds the target.
   callScript({"setToonShaderSaturation", "0.5", "0", "1", "0"});
   for (int i = 0; i < 4; ++i)
      ToonShader::advanceColorMatrix(1.0f);
   EXPECT_EQ(ToonColor::saturation().current, 0.5f);
   // Setting the normal value also ends a running effect: the current value jumps to it and no
   // hold time is left.
   callScript({"setToonShaderNormalSaturation", "0.25"});
   EXPECT_EQ(ToonColor::saturation().current, 0.25f);
   EXPECT_EQ(ToonColor::saturation().holdLeft, 0.0f);
   callScript({"setToonShaderPolygonOffset", "1", "300"});
   EXPECT_EQ(ToonColor::outlineOffset().units, 300.0f);
}

TEST_F(ToonTest, ColorMatrixRows)
{
   struct Case {
      const char* what;
      float i, s, hue;
      std::vector<float> rows; // rows 0..2, first three columns
   };
   const float t = 1.0f;
   const Case cases[] = {
       {"identity", 1, 1, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
       {"intensity 2", 2, 1, 0, {2, 0, 0, 0, 2, 0, 0, 0, 2}},
       {"grey", 1, 0, 0, {0.3086f * t, 0.6094f * t, 0.0820f * t, 0.3086f, 0.6094f, 0.0820f, 0.3086f, 0.6094f, 0.0820f}},
       // The axis (1, 1, 1) is used as it stands: at 90 degrees c = 0, s = 1, t = 1.
       {"hue 90, axis not normalised", 1, 1, 90, {1, 2, 0, 0, 1, 2, 2, 0, 1}},
   };
   for (const Case& c : cases) {
      // For the hue case each diagonal entry is t + c = 1, and the others are t + s = 2 or t - s =
      // 0, so a row adds up to 3. Normalising the axis would change these numbers. In the grey
      // case the three rows are alike and their weights add up to 1, which keeps white white.
      const MatrixF m = ToonColor::computeColorMatrix(c.i, c.s, c.hue);
      std::vector<float> rows;
      for (int r = 0; r < 3; ++r)
         for (int k = 0; k < 3; ++k)
            rows.push_back(m.m[r * 4 + k]);
      for (std::size_t k = 0; k < rows.size(); ++k)
         EXPECT_NEAR(rows[k], c.rows[k], 1e-5f) << c.what << " entry " << k;
   }
   // The version goes up on a rebuild even though no control was touched in between, so a user of
   // the matrix can compare versions instead of sixteen numbers.
   const std::uint32_t v = ToonColor::colorMatrixVersion();
   ToonShader::buildColorMatrix();
   EXPECT_EQ(ToonColor::colorMatrixVersion(), v + 1);
}

// --- Parameters, widths, passes ------------------------------------------------------------

TEST_F(ToonTest, ParametersAreStoredClampedAndAnswered)
{
   // A ToonShader decides at construction whether it gets an ARB variant, so the flag must be set
   // before the object is made. No program is loaded for this; storing and answering parameters
   // needs none.
   ARBProgramToonShader::setInitialised(true);
   ToonShader toon;
   ASSERT_NE(toon.arbProgram(), nullptr);
   const auto& k = [](const char* n) { return hashPath(n); };
   toon.setParameter(k("envContribution"), floatValue(3));
   // The components are clamped to 0..1, which turns (2, -1, 0.5) into (1, 0, 0.5). Read back as
   // four components the alpha is 1, not the 0.5 that colorValue put in.
   toon.setParameter(k("redColor"), colorValue(ShaderParamValue::kColor3, 2, -1, 0.5f));
   toon.setParameter(k("lineColor"), colorValue(ShaderParamValue::kColor4, 0.1f, 0.2f, 0.3f, 0.4f));
   toon.setParameter(k("useAdditive"), boolValue(true));
   toon.setParameter(k("cellTexture"), textValue("x")); // no variant knows it
   toon.setParameter(k("lineWidth"), boolValue(true)); // wrong type: ignored

   ShaderParamValue v;
   ASSERT_TRUE(toon.queryParameter(v, k("envContribution")));
   EXPECT_EQ(v.f, 1.0f);
   v.type = ShaderParamValue::kColor4;
   ASSERT_TRUE(toon.queryParameter(v, k("redColor")));
   EXPECT_EQ((std::vector<float>{v.color[0], v.color[1], v.color[2], v.color[3]}),
             (std::vector<float>{1, 0, 0.5f, 1}));
   ASSERT_TRUE(toon.queryParameter(v, k("lineColor"))); // only the ARB variant has it
   EXPECT_EQ(v.color[3], 0.4f);
   ASSERT_TRUE(toon.queryParameter(v, k("lineWidth")));
   // Still the default of 3, because the bool sent for lineWidth above was dropped instead of
   // being converted.
   EXPECT_EQ(v.f, 3.0f);
   EXPECT_FALSE(toon.queryParameter(v, k("cellTexture")));
   EXPECT_FALSE(toon.fixedFunction().queryParameter(v, k("useAdditive"))); // set-only there
   ASSERT_TRUE(toon.queryParameter(v, k("useAdditive")));
   EXPECT_TRUE(v.b);
   ASSERT_TRUE(toon.queryParameter(v, k("baseTexture")));
   EXPECT_STREQ(v.text, "");

   // A clone copies both variants; without ARB programs a new shader has no ARB variant.
   std::unique_ptr<Shader> copy(toon.clone());
   ASSERT_TRUE(copy->queryParameter(v, k("envContribution")));
   EXPECT_EQ(v.f, 1.0f);
   EXPECT_NE(static_cast<ToonShader*>(copy.get())->arbProgram(), nullptr);
   // Clearing the flag affects shaders made from now on. The ones made earlier keep their ARB
   // variant, which AVariantChangeEndsTheOldAndBeginsTheNew makes use of.
   ARBProgramToonShader::setInitialised(false);
   ToonShader plain;
   EXPECT_EQ(plain.arbProgram(), nullptr);
   EXPECT_FALSE(plain.queryParameter(v, k("lineColor")));
}

TEST_F(ToonTest, OutlineWidthFollowsTheScreen)
{
   struct Case {
      std::int32_t w, h;
      float lineWidth, expected;
   };
   for (const Case& c : {Case{1280, 800, 2, 2.2f}, Case{640, 480, 2, 1.0f}, Case{1280, 800, 3, 3.3f},
                         Case{2560, 1600, 3, 5.0f}}) {
      // The scale is 1.1 at 1280x800, so a width of 2 becomes 2.2. At 640x480 it is about 0.309,
      // which gives 0.618 and is raised to the lower bound of 1; at 2560x1600 the upper bound of 5
      // takes over.
      const float width = std::clamp(c.lineWidth * toonLineWidthScale(c.w, c.h), 1.0f, 5.0f);
      EXPECT_NEAR(width, c.expected, 1e-5f) << c.w << "x" << c.h;
   }
   EXPECT_NEAR(toonLineWidthScale(640, 480), 0.28089887f * 1.1f, 1e-6f);
}

// The crapShader flag alone decides for 3 passes, one per colour channel, whatever the other
// settings are. Otherwise vertex colours cost a second pass only while there is light, and the
// remaining cases need one.
TEST_F(ToonTest, PassCounts)
{
   LightRecord light;
   struct Case {
      const char* what;
      bool vertexColors, crap, lit;
      std::int32_t passes;
   };
   const Case cases[] = {
       {"plain", false, false, true, 1},           {"vertex colours, lit", true, false, true, 2},
       {"vertex colours, unlit", true, false, false, 1}, {"character", false, true, false, 3},
       {"character with vertex colours", true, true, true, 3},
   };
   for (const Case& c : cases) {
      LightManager& lights = clientLightManager();
      // The pass count depends on the shared client manager's selection, so it is emptied before
      // each case. Without that, the unlit case would still see the light of the case before it.
      lights.clearLights();
      if (c.lit) {
         lights.addLight(&light);
         lights.selectLights({0, 0, 0}, 1, ~0u);
      }
      FixedFunctionToonShader shader(nullptr);
      shader.setParameter(hashPath("useVertexColors"), boolValue(c.vertexColors));
      shader.setParameter(hashPath("crapShader"), boolValue(c.crap));
      EXPECT_EQ(shader.getPassCount(), c.passes) << c.what;
      // The light is a local of this test, so it must be out of the shared manager before the test
      // ends.
      lights.removeLight(&light);
      lights.clearLights();
   }
}

// --- ARB programs: start-up, failures, uploads ----------------------------------------------

TEST_F(ToonTest, StartUpReportsEveryProgramInOrder)
{
   TestSupport::ConsoleCapture console;
   // The preference is read during start-up, so it has to be set before startShaders.
   Con::setVariable("$pref::Video::shading", "1");
   ASSERT_TRUE(startShaders());
   EXPECT_TRUE(ARBProgramToonShader::isInitialised());
   EXPECT_EQ(getShadingMode(), 1);
   EXPECT_EQ(callScript({"isShadingModeSupported", "1"}), "1");
   std::vector<std::string> expected = {"Initializing toon shader:", "  > Initializing fixed-function toon shader.",
                                        "  > Initializing ARB program toon shader.", "  > Vertex program counts:"};
   for (const char* r : {"instructions", "temporaries", "parameters", "attribs", "address registers"})
      expected.push_back(std::string("     ") + r + ": 1/64");
   // Slot 0 holds the vertex program and slots 1 to 6 the fragment programs, hence one vertex
   // report followed by six fragment reports, seven programs in all.
   for (int f = 0; f < 6; ++f) {
      expected.push_back("  > Fragment program counts:");
      for (const char* r : {"instructions", "temporaries", "parameters", "attribs", "alu instructions",
                            "tex instructions", "tex indirections"})
         expected.push_back(std::string("     ") + r + ": 1/64");
   }
   EXPECT_EQ(console.texts(), expected);
   // The seven texts reached GL in slot order.
   ASSERT_EQ(mGL->programTexts().size(), 7u);
   for (int slot = 0; slot < 7; ++slot)
      EXPECT_EQ(mGL->programTexts()[std::size_t(slot)], ToonPrograms::builtInText(slot)) << slot;
   // Light parameters start at 10 and take four entries per light, so light 4 begins at 10 + 4 · 4
   // = 26. Finding that index shows that the last slot handles five lights.
   EXPECT_NE(mGL->programTexts()[6].find("program.env[26]"), std::string::npos); // light 4 of toon_5.fp

   // Release and restore through the device events.
   console.clear();
   shutdownShaders();
   mShadersUp = false;
   EXPECT_FALSE(ARBProgramToonShader::isInitialised());
   EXPECT_EQ(console.texts(),
             (std::vector<std::string>{"Terminating toon shader:", "  > Terminating fixed-function toon shader.",
                                       "  > Terminating ARB program toon shader.", "  Done."}));
   EXPECT_EQ(mGL->named("glDeleteProgramsARB").size(), 7u);
}

TEST_F(ToonTest, FailingProgramsLeaveModeZero)
{
   struct Case {
      const char* what;
      std::function<void(GfxGLRecorder&)> arrange;
      std::vector<std::pair<Con::ConsoleLogLevel, std::string>> lines;
   };
   const Case cases[] = {
       {"compile error in toon_3.fp",
        [](GfxGLRecorder& gl) { gl.setFailProgramContaining("# toon_3.fp", "line 1: unexpected token"); },
        {{Con::Error, "  ! Failed to create fragment program, error message:"},
         {Con::Error, "  ! (0) line 1: unexpected token"}}},
       {"over the native limits",
        [](GfxGLRecorder& gl) {
           // Here the program loads, but the driver reports 99 instructions and that the native
           // limits are exceeded. Such a program might still run in software, so start-up has to
           // refuse it just as it does a compile error.
           gl.setProgramAnswer(GL_PROGRAM_NATIVE_INSTRUCTIONS_ARB, 99);
           gl.setProgramAnswer(GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, 0);
        },
        {{Con::Error, "     instructions: 99/64"},
         {Con::Error, "  ! Failed to create vertex program, program exceeds native limits."}}},
   };
   for (const Case& c : cases) {
      auto gl = std::make_unique<GfxGLRecorder>(); // a fresh recorder per case
      c.arrange(*gl);
      TestSupport::ConsoleCapture console;
      Con::setVariable("$pref::Video::shading", "1");
      // Calls initShaders directly so that mShadersUp stays false; each round shuts down by itself
      // and TearDown must not do it again.
      ASSERT_TRUE(initShaders()) << c.what; // the fixed-function variant still starts
      EXPECT_FALSE(ARBProgramToonShader::isInitialised()) << c.what;
      EXPECT_EQ(getShadingMode(), 0) << c.what;
      EXPECT_EQ(callScript({"isShadingModeSupported", "1"}), "0") << c.what;
      for (const auto& [level, text] : c.lines)
         EXPECT_TRUE(console.containsLine(level, text)) << c.what << ": " << text;
      EXPECT_TRUE(console.containsLine(Con::Normal, "  > Terminating ARB program toon shader.")) << c.what;
      // In the first case other programs were loaded before toon_3.fp failed. A failure must
      // release those as well, so no slot keeps a name.
      for (int slot = 0; slot < 7; ++slot)
         EXPECT_EQ(ARBProgramToonShader::programName(slot), 0u) << c.what;
      // The shutdown comes before the recorder goes away, because it still makes GL calls. mGL is
      // then made anew so that the following checks and the base class have a live recorder again.
      shutdownShaders();
      gl.reset();
      mGL = std::make_unique<GfxGLRecorder>();
   }
   // Without the program extensions nothing is called at all.
   mCaps.vertexProgram = false;
   TestSupport::ConsoleCapture console;
   ASSERT_TRUE(startShaders());
   EXPECT_TRUE(console.containsLine(Con::Error, "  ! Missing required extension(s)."));
   EXPECT_EQ(mGL->count("glGenProgramsARB"), 0u);
   // Missing combiners fail the whole start.
   shutdownShaders();
   mShadersUp = false;
   mCaps.textureEnvDot3 = false;
   // The fixed-function variant can't do without the dot3 combiner, so there is nothing to fall
   // back on and start-up itself reports failure. As mShadersUp is already false, TearDown does
   // not shut down a system that did not start.
   EXPECT_FALSE(initShaders());
}

// Runs with the ARB programs up and the recorder cleared after start-up, so the tests see just the
// calls made by drawing. The asserts in SetUp keep a test body from running in the wrong shading
// mode.
class ToonUploadTest : public ToonTest {
protected:
   void SetUp() override
   {
      ToonTest::SetUp();
      Con::setVariable("$pref::Video::shading", "1");
      ASSERT_TRUE(startShaders());
      ASSERT_EQ(getShadingMode(), 1);
      mGL->clear();
   }
   // The lights are members of the fixture and die with it, so they leave the shared manager
   // first. Removing one that was not added does nothing, so all seven can be passed whichever
   // test ran.
   void TearDown() override
   {
      for (LightRecord& l : mLights)
         clientLightManager().removeLight(&l);
      clientLightManager().clearLights();
      ToonTest::TearDown();
   }
   // Fragment or vertex env parameters written since the last clear: (index, 4 values).
   std::vector<std::vector<double>> env(GLenum target) const
   {
      // The target, argument 0, is dropped, so an entry has five numbers: the parameter index,
      // then its four values. Entries keep the order of the calls, which the tests compare as
      // well.
      std::vector<std::vector<double>> out;
      for (const GfxGLCall& c : mGL->named("glProgramEnvParameter4fARB"))
         if (c.args[0] == target)
            out.push_back({c.args.begin() + 1, c.args.end()});
      return out;
   }
   std::vector<double> envIndices(GLenum target) const
   {
      std::vector<double> out;
      for (const auto& e : env(target))
         out.push_back(e[0]);
      return out;
   }
   std::array<LightRecord, 7> mLights{};
};

// Seven spot lights are selected, but the largest program takes five, so slot 6 is bound and the
// two lowest-ranked lights are left out.
TEST_F(ToonUploadTest, SevenLightsUseTheFiveLightProgram)
{
   for (std::size_t i = 0; i < mLights.size(); ++i) {
      mLights[i].position = {float(i), 0, 0};
      // Neither a radius of 0 nor a spot angle of 0 may end up as a division by zero, so each
      // uploaded light value is checked for being finite. The sphere of 10 used for the selection
      // still reaches the lights, which stand at 0 to 6.
      mLights[i].radius = 0; // floored: finite
      mLights[i].spotAngle = 0;
      mLights[i].type = LightRecord::Spot;
      clientLightManager().addLight(&mLights[i]);
   }
   clientLightManager().selectLights({0, 0, 0}, 10, ~0u);
   ToonShader toon;
   Shader::setActive(&toon, 0);
   const auto binds = mGL->named("glBindProgramARB");
   ASSERT_EQ(binds.size(), 2u);
   EXPECT_EQ(binds[1].args, (std::vector<double>{GL_FRAGMENT_PROGRAM_ARB, double(ARBProgramToonShader::programName(6))}));
   std::vector<double> lightParams;
   for (const auto& e : env(GL_FRAGMENT_PROGRAM_ARB))
      if (e[0] >= 10) {
         lightParams.push_back(e[0]);
         for (std::size_t k = 1; k < 5; ++k)
            EXPECT_TRUE(std::isfinite(e[k])) << "parameter " << e[0];
      }
   // Five lights of four parameters each fill the indices 10 to 29 without running past the last
   // one.
   EXPECT_EQ(lightParams.size(), 20u);
   EXPECT_EQ(lightParams.back(), 29.0);
}

TEST_F(ToonUploadTest, OnlyTheMaterialFollowsASecondMaterial)
{
   // The two materials hold equal values but are different objects, and that alone makes the
   // material parameters go up again: vertex 0 and fragment 1 to 5. The rest is shared by all
   // materials and stays as loaded, as does the bound program.
   ToonShader a, b;
   Shader::setActive(&a, 0);
   mGL->clear();
   Shader::setActive(&b, 0);
   EXPECT_EQ(envIndices(GL_VERTEX_PROGRAM_ARB), (std::vector<double>{0}));
   EXPECT_EQ(envIndices(GL_FRAGMENT_PROGRAM_ARB), (std::vector<double>{1, 2, 3, 4, 5}));
   EXPECT_EQ(mGL->count("glBindProgramARB"), 0u);

   // The same material again: nothing at all.
   mGL->clear();
   Shader::setActive(&b, 0);
   EXPECT_TRUE(env(GL_VERTEX_PROGRAM_ARB).empty() && env(GL_FRAGMENT_PROGRAM_ARB).empty()) << mGL->dump();

   // A fixed-function draw in between forces every upload.
   Shader::setActive(&GraphicsShader::instance(), 0);
   mGL->clear();
   Shader::setActive(&a, 0);
   EXPECT_EQ(envIndices(GL_VERTEX_PROGRAM_ARB).size(), 13u);
   // The shared parameters 0 and 6 to 9 go up first, then the material's 1 to 5. No index from 10
   // on appears because no light is selected.
   EXPECT_EQ(envIndices(GL_FRAGMENT_PROGRAM_ARB), (std::vector<double>{0, 6, 7, 8, 9, 1, 2, 3, 4, 5}));
}

TEST_F(ToonUploadTest, MeshesSharingAMaterialEachGetTheirVertexColourFlag)
{
   ToonShader material;
   const std::uint32_t key = hashPath("useVertexColors");
   std::vector<double> flags;
   // The last mesh sets the flag the material has already: nothing to upload again.
   for (bool vertexColors : {true, false, true, true}) {
      // Clearing for each mesh means the recorder holds one draw at a time, so the two checks
      // after the loop look at the fourth draw alone.
      mGL->clear();
      material.setParameter(key, boolValue(vertexColors));
      Shader::setActive(&material, 0);
      for (const auto& e : env(GL_VERTEX_PROGRAM_ARB))
         if (e[0] == 0)
            flags.push_back(e[1]);
   }
   // Four meshes give three uploads: on, off and on again. The flag belongs to the mesh and not to
   // the material, so using the same material again must not hide a change; were the flag skipped,
   // the second mesh would be drawn with the first one's setting.
   EXPECT_EQ(flags, (std::vector<double>{1, 0, 1}));
   EXPECT_TRUE(env(GL_FRAGMENT_PROGRAM_ARB).empty()) << mGL->dump();
   EXPECT_EQ(mGL->count("glBindTexture"), 0u);
}

TEST_F(ToonTest, FixedFunctionSetsAMaterialUpAgainOnlyWhenAFlagChanged)
{
   ASSERT_TRUE(startShaders());
   // The caps offer programs, but the preference was not set to 1, so the fixed-function variant
   // does the drawing.
   ASSERT_EQ(getShadingMode(), 0);
   ToonShader material;
   const std::uint32_t key = hashPath("useVertexColors");
   std::vector<std::size_t> setUps;
   for (bool vertexColors : {false, false, true, true}) {
      mGL->clear();
      material.setParameter(key, boolValue(vertexColors));
      Shader::setActive(&material, 0);
      // The number of glTexEnvi calls serves as the sign of a full material set-up. The flag
      // sequence off, off, on, on should give one at the first draw and one at the third, where
      // the flag changes.
      setUps.push_back(mGL->count("glTexEnvi"));
   }
   EXPECT_GT(setUps[0], 0u) << "the first draw sets the material up";
   EXPECT_EQ(setUps[1], 0u);
   EXPECT_GT(setUps[2], 0u);
   EXPECT_EQ(setUps[3], 0u);
}

TEST_F(ToonUploadTest, AVariantChangeEndsTheOldAndBeginsTheNew)
{
   ToonShader withArb;
   // The flag is lowered just long enough to make a shader without an ARB variant, while the
   // loaded programs stay in place for the other one.
   ARBProgramToonShader::setInitialised(false);
   ToonShader withoutArb; // made while the programs were away
   ARBProgramToonShader::setInitialised(true);
   Shader::setActive(&withArb, 0);
   mGL->clear();
   Shader::setActive(&withoutArb, 0);
   const auto calls = mGL->calls();
   // Gives the position of the first matching call, or the number of calls if there is none, which
   // is why the asserts below compare with the size before the order is looked at.
   const auto at = [&](const GfxGLCall& wanted) {
      return std::find(calls.begin(), calls.end(), wanted) - calls.begin();
   };
   const auto programsOff = at({"glDisable", {GL_VERTEX_PROGRAM_ARB}});
   const auto normalizeOn = at({"glEnable", {GL_NORMALIZE}});
   ASSERT_LT(programsOff, std::ptrdiff_t(calls.size())) << mGL->dump();
   ASSERT_LT(normalizeOn, std::ptrdiff_t(calls.size())) << mGL->dump();
   // An enabled vertex program takes the place of GL's fixed vertex processing, so the programs
   // must be off before the other variant sets up its state.
   EXPECT_LT(programsOff, normalizeOn);

   // And back: the fixed-function variant ends (its texture matrix popped), the programs start.
   mGL->clear();
   Shader::setActive(&withArb, 0);
   EXPECT_EQ(mGL->count("glPopMatrix"), 1u);
   EXPECT_EQ(mGL->named("glEnable").front().args[0], double(GL_VERTEX_PROGRAM_ARB)) << mGL->dump();
}

// --- Fixed-function variant ----------------------------------------------------------------

TEST_F(ToonTest, ChannelPassesSelectUnitZeroAndSetTheDotConstants)
{
   ASSERT_TRUE(startShaders());
   ToonShader toon;
   toon.setParameter(hashPath("crapShader"), boolValue(true));
   toon.setParameter(hashPath("redColor"), colorValue(ShaderParamValue::kColor3, 1, 0, 0));
   Shader::setActive(&toon, 0);
   // Only the view changes: the environment step leaves unit 1 active before the pass.
   MatrixF view = MatrixF::fromTranslation({0, 1, 0});
   gfxLoadMatrix(kGfxView, &view);
   for (std::int32_t pass = 0; pass < 3; ++pass) {
      mGL->clear();
      Shader::setActive(&toon, pass);
      const auto calls = mGL->calls();
      // Several calls may set an environment colour, so the dot constant is picked out by its
      // alpha of 1, the sixth argument.
      const auto env = std::find_if(calls.begin(), calls.end(), [](const GfxGLCall& c) {
         return c.name == "glTexEnvfv" && c.args[1] == GL_TEXTURE_ENV_COLOR && c.args[5] == 1.0;
      });
      ASSERT_NE(env, calls.end()) << mGL->dump();
      // Walks backwards from the constant to the nearest unit switch, which is the unit GL had
      // active when the constant arrived. A constant sent to unit 1 would leave unit 0 picking the
      // wrong channel.
      const auto unit = std::find_if(std::make_reverse_iterator(env), calls.rend(),
                                     [](const GfxGLCall& c) { return c.name == "glActiveTextureARB"; });
      ASSERT_NE(unit, calls.rend());
      EXPECT_EQ(unit->args[0], GL_TEXTURE0) << "pass " << pass;
      // GL's dot3 combine subtracts 0.5 from each component, so 0.5 cancels a channel and 1 lets
      // it through. Pass 0 uses (1, 0.5, 0.5) and so takes red, pass 1 takes green and pass 2
      // blue.
      const double red = pass == 0 ? 1.0 : 0.5;
      EXPECT_EQ(std::vector<double>(env->args.begin() + 2, env->args.end()),
                (std::vector<double>{red, pass == 1 ? 1.0 : 0.5, pass == 2 ? 1.0 : 0.5, 1})) << pass;
   }
}

TEST_F(ToonTest, EachBeginLoadsTheEnvironmentMatrixIntoThePushedTextureMatrix)
{
   ASSERT_TRUE(startShaders());
   ToonShader toon;
   // Counts matrix loads that directly follow a switch to the texture matrix; loads into other
   // matrices use the same GL call and must not be counted. The loop starts at 1 because it looks
   // at the call before.
   auto envLoads = [&] {
      int loads = 0;
      const auto& calls = mGL->calls();
      for (std::size_t i = 1; i < calls.size(); ++i)
         loads += calls[i].name == "glLoadTransposeMatrixfARB" && calls[i - 1] == GfxGLCall{"glMatrixMode", {GL_TEXTURE}};
      return loads;
   };
   Shader::setActive(&toon, 0);
   EXPECT_EQ(envLoads(), 1);
   Shader::setActive(nullptr, 0); // pops the texture matrix
   mGL->clear();
   // Ending the shader popped the matrix, so what was loaded before is gone even though the view
   // is the same. Skipping the load because the view did not change would leave the environment
   // map with the wrong matrix.
   Shader::setActive(&toon, 0); // same view: the pushed copy must still get the matrix
   EXPECT_EQ(envLoads(), 1) << mGL->dump();
}

TEST_F(ToonTest, Dot3NamesAndTexels)
{
   struct NameCase {
      const char* base;
      const char* dot3;
   };
   // The extension is cut at the last dot, and only when that dot comes after the last slash. That
   // keeps the folder hero.v2 whole and takes just .png off skin.old.png.
   for (const NameCase& c : {NameCase{"skin.png", "skin_dot3.png"}, NameCase{"skin", "skin_dot3.png"},
                             NameCase{"chars/hero.v2/skin", "chars/hero.v2/skin_dot3.png"},
                             NameCase{"chars/skin.old.png", "chars/skin.old_dot3.png"}})
      EXPECT_EQ(FixedFunctionToonShader::dot3PathOf(c.base), c.dot3) << c.base;

   GBitmap rgba(2, 1, false, GBitmap::RGBA);
   rgba.setPixel(0, 0, ColorI(200, 0, 255, 77));
   rgba.setPixel(1, 0, ColorI(1, 2, 3, 255));
   // Each colour value becomes 127 + value / 2 in whole numbers, so that 0 lies at the middle GL's
   // dot3 subtracts: 200 gives 227, 255 gives 254, and 1 stays at 127. Alpha is copied unchanged.
   // The result belongs to the caller, who releases it.
   GBitmap* dot3 = FixedFunctionToonShader::makeDot3Bitmap(rgba);
   ColorI c;
   ASSERT_TRUE(dot3->getPixel(0, 0, c));
   EXPECT_EQ((std::vector<int>{c.red, c.green, c.blue, c.alpha}), (std::vector<int>{227, 127, 254, 77}));
   ASSERT_TRUE(dot3->getPixel(1, 0, c));
   EXPECT_EQ((std::vector<int>{c.red, c.green, c.blue, c.alpha}), (std::vector<int>{127, 128, 128, 255}));
   RefCountedObj::release(dot3);

   // A DXT1 block of pure red (565 0xF800 in both end points) decodes to red, not black.
   bitmaptest::DdsDesc d;
   d.width = d.height = 4;
   d.pfFlags = 0x4;
   d.fourCC = "DXT1";
   d.bitCount = 0;
   d.r = d.g = d.b = 0;
   // A 4x4 DXT1 image is a single block of 8 bytes, placed after the 128 bytes of DDS magic and
   // header. Its last four bytes are zero, so all sixteen pixels take the first end point.
   bitmaptest::Bytes file = bitmaptest::ddsFile(d, 8);
   const std::uint8_t block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
   std::copy(block, block + 8, file.begin() + 128);
   MemStream stream(file.data(), std::uint32_t(file.size()));
   GBitmap dxt;
   ASSERT_TRUE(dxt.readDds(stream));
   dot3 = FixedFunctionToonShader::makeDot3Bitmap(dxt);
   ASSERT_TRUE(dot3->getPixel(3, 3, c));
   EXPECT_EQ((std::vector<int>{c.red, c.green, c.blue}), (std::vector<int>{254, 127, 127}));
   RefCountedObj::release(dot3);
}

// The file is named after the base texture and goes into the user folder, where a second start
// finds it. The shader lives in an inner block so that it lets go of its textures before
// stopTextures runs.
TEST_F(ToonTest, Dot3TextureIsSavedOnceAndFoundByLaterRuns)
{
   TestSupport::TempFolder folder("mw_toon");
   folder.useAsBaseFolders("user");
   texturetest::startTextures({{"chars/skin.png", texturetest::patternPng(4, 4)}});
   TestSupport::ConsoleCapture console;
   {
      FixedFunctionToonShader shader(nullptr);
      // The first run sets the flag before the texture and the second run the other way round.
      // Either order must end with a dot3 texture, and the flag alone must neither build nor
      // report anything.
      shader.setParameter(hashPath("crapShader"), boolValue(true)); // no base texture yet: nothing
      EXPECT_TRUE(console.texts().empty());
      shader.setParameter(hashPath("baseTexture"), textValue("chars/skin"));
      EXPECT_TRUE(console.containsLine(Con::Normal, "Building toon shader dot3 texture for chars/skin."));
      ASSERT_TRUE(shader.dot3Texture());
      EXPECT_STREQ(shader.dot3Texture().getName(), "chars/skin_dot3");
   }
   EXPECT_TRUE(std::filesystem::is_regular_file(folder / "user/chars/skin_dot3.png"));
   texturetest::stopTextures();

   // The next run reads the saved file instead of building it again.
   texturetest::startTextures({{"chars/skin.png", texturetest::patternPng(4, 4)}});
   console.clear();
   {
      FixedFunctionToonShader shader(nullptr);
      shader.setParameter(hashPath("baseTexture"), textValue("chars/skin"));
      shader.setParameter(hashPath("crapShader"), boolValue(true));
      ASSERT_TRUE(shader.dot3Texture());
      ASSERT_NE(shader.dot3Texture().getBitmap(), nullptr);
      ColorI c;
      ASSERT_TRUE(shader.dot3Texture().getBitmap()->getPixel(3, 1, c));
      EXPECT_EQ((std::vector<int>{c.red, c.green, c.blue}), (std::vector<int>{128, 127, 127}));
   }
   // Without the building message the texture can only have come from the saved file.
   EXPECT_FALSE(console.containsLine(Con::Normal, "Building toon shader dot3 texture for chars/skin."));
   EXPECT_TRUE(console.texts(Con::Error).empty());
   texturetest::stopTextures();
}

TEST_F(ToonTest, Dot3OutsideTheUserFolderStaysInMemory)
{
   TestSupport::TempFolder folder("mw_toon");
   // The user folder lies one level down, so a path starting with ../ would still land inside the
   // temporary folder, where the last check can look for it.
   folder.useAsBaseFolders("user/a");
   texturetest::startTextures({});
   TestSupport::ConsoleCapture console;
   {
      FixedFunctionToonShader shader(nullptr);
      // Called with no base texture set, the build reports an error and leaves the dot3 texture
      // empty.
      shader.buildDot3Texture();
      EXPECT_TRUE(console.containsLine(Con::Error, "FixedFunctionToonShader base texture is not valid."));
      EXPECT_FALSE(shader.dot3Texture());

      auto* bitmap = new GBitmap(2, 2, false, GBitmap::RGBA);
      TextureRef escape;
      // Registers a bitmap under a name that climbs out of the user folder, so the shader finds
      // its base texture by name with no file behind it.
      ASSERT_TRUE(escape.initFromBitmap("../escape", bitmap, MeshTexture, false));
      shader.setParameter(hashPath("baseTexture"), textValue("../escape"));
      shader.setParameter(hashPath("crapShader"), boolValue(true));
      EXPECT_TRUE(console.containsLine(
          Con::Error, "Cannot save the toon shader dot3 texture ../escape_dot3.png: the path leaves the user data folder."));
      EXPECT_TRUE(shader.dot3Texture()); // drawn from memory all the same
   }
   EXPECT_FALSE(std::filesystem::exists(folder / "user/escape_dot3.png"));
   texturetest::stopTextures();
}

// Uses no fixture, since it only decodes two sample images and makes no GL calls. The ramp must be
// 64 pixels wide, and the environment image must hold a cube map.
TEST(ToonSample, StandInRampAndCubeRead)
{
   const std::string folder = std::string(MW_SOURCE_DIR) + "/sample/data/korub/data/textures/";
   // A path that can't be opened gives an empty vector here, so the trouble shows up at the
   // decoding step and not in this helper.
   auto read = [](const std::string& path) {
      std::ifstream in(path, std::ios::binary);
      return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
   };
   std::vector<std::uint8_t> ramp = read(folder + "toon.png"), cube = read(folder + "env.dds");
   MemStream rampStream(ramp.data(), std::uint32_t(ramp.size())), cubeStream(cube.data(), std::uint32_t(cube.size()));
   GBitmap rampBitmap, cubeBitmap;
   ASSERT_TRUE(rampBitmap.readPng(rampStream));
   EXPECT_EQ(rampBitmap.getWidth(), 64u);
   ASSERT_TRUE(cubeBitmap.readDds(cubeStream));
   EXPECT_TRUE(cubeBitmap.isCube());
}

} // namespace
