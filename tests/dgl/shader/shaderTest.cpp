// The shader interface, the shader stack, the planar-shadow shader and the shader system.
#include "dgl/device/gfxTestSupport.h"

#include "console/console.h"
#include "core/resourcePath.h"
#include "dgl/device/deviceEvents.h"
#include "dgl/device/gfxCaps.h"
#include "dgl/shader/planarShadowShader.h"
#include "dgl/shader/shaderSystem.h"
#include "support/consoleCall.h"
#include "support/consoleCapture.h"

#include <string>
#include <vector>

namespace {

using gfxtest::Calls;
using gfxtest::GfxTest;

// One list shared by all LogShader objects, so the order of calls across several shaders can be
// compared in one go. It lives as long as the program, so SetUp empties it for each test.
std::vector<std::string>& journal()
{
   static std::vector<std::string> j;
   return j;
}

// A shader that writes what is asked of it into the journal.
class LogShader final : public Shader {
public:
   // Both pointers are kept without a copy, so kind and tag must outlive the shader; the tests
   // pass string literals.
   LogShader(const char* kind, const char* tag) : mKind(kind), mTag(tag) {}
   // The release has to happen in this destructor. In the base class's destructor a virtual call
   // would no longer reach this class's setDefaultState, and the end entry would not be written.
   ~LogShader() override { releaseIfActive(); }
   Shader* clone() const override { return new LogShader(mKind, mTag); }
   const char* getName() const override { return mKind; }
   // The kind is the hash of the name, so two LogShader objects with the same name count as one
   // kind however different their tags are.
   std::uint32_t getTypeId() const override { return hashPath(mKind); }
   void resetState() override { journal().push_back(std::string(mTag) + " reset"); }
   // Writes down which shader is recorded as active at the moment of the call, which shows that
   // setActive records the new one after applying it. The cast holds because these tests have only
   // LogShader objects active when this runs.
   bool applyState(std::int32_t pass) override
   {
      const Shader* active = Shader::getActive();
      journal().push_back(std::string(mTag) + " apply " + std::to_string(pass) + " over " +
                          (active ? static_cast<const LogShader*>(active)->mTag : "none"));
      return true;
   }
   void setDefaultState() override { journal().push_back(std::string(mTag) + " end"); }
   void setParameter(std::uint32_t, const ShaderParamValue&) override {}
   bool queryParameter(ShaderParamValue&, std::uint32_t) const override { return false; }

private:
   const char* mKind;
   const char* mTag;
};

class ShaderTest : public GfxTest {
protected:
   void SetUp() override
   {
      GfxTest::SetUp();
      journal().clear();
   }
};

// Switching from b to s runs b's end, then s's reset and apply. The entry "s apply 0 over b" shows
// that b stays recorded as active through all of that, although it has already ended. A null
// shader ends the current one and begins nothing.
TEST_F(ShaderTest, SetActiveSwitchesOnlyBetweenKinds)
{
   LogShader toonA("ToonShader", "a"), toonB("ToonShader", "b"), shadow("PlanarShadowShader", "s");
   EXPECT_FALSE(Shader::setActive(nullptr, 0)); // nothing active: nothing happens
   EXPECT_TRUE(journal().empty());

   EXPECT_TRUE(Shader::setActive(&toonA, 0));
   // Same kind: only the apply, while the previous one is still recorded as active.
   EXPECT_TRUE(Shader::setActive(&toonB, 1));
   EXPECT_EQ(Shader::getActive(), &toonB);
   // Another kind: end, begin, apply.
   Shader::setActive(&shadow, 0);
   Shader::setActive(nullptr, 0);
   EXPECT_EQ(Shader::getActive(), nullptr);
   EXPECT_EQ(journal(), (std::vector<std::string>{"a reset", "a apply 0 over none", "b apply 1 over a", "b end",
                                                   "s reset", "s apply 0 over b", "s end"}));
}

TEST_F(ShaderTest, DestroyedShadersEndAndLeaveTheStack)
{
   LogShader keep("ToonShader", "k");
   {
      // This shader is both active and on top of the stack when the block closes. Its destruction
      // must end it, clear the active pointer and take it off the stack, or both would point at a
      // dead object.
      LogShader doomed("PlanarShadowShader", "d");
      ShaderStack::push(&keep);
      ShaderStack::push(&doomed);
      Shader::setActive(&doomed, 0);
      journal().clear();
   }
   EXPECT_EQ(journal(), (std::vector<std::string>{"d end"}));
   EXPECT_EQ(Shader::getActive(), nullptr);
   EXPECT_EQ(ShaderStack::top(), &keep);
   ShaderStack::pop();
   ShaderStack::pop(); // empty: nothing
   EXPECT_EQ(ShaderStack::top(), nullptr);
}

TEST_F(ShaderTest, PlanarShadowMatrixFlattensOntoThePlane)
{
   // Plane z = 0, light at height 100: a point halfway up casts its shadow twice as far out.
   const MatrixF m = buildPlanarShadowMatrix({0, 0, 1, 0}, {0, 0, 100, 1});
   // The ray from the light at height 100 through this point at height 50 meets the plane at 100 /
   // (100 - 50) = 2 times the offset, so (3, 4) lands on (6, 8).
   const float p[4] = {3, 4, 50, 1};
   float q[4];
   // The matrix is stored row by row and multiplies a column vector. The result is homogeneous, so
   // the checks divide by q[3] before comparing.
   for (int i = 0; i < 4; ++i)
      q[i] = m.m[i * 4] * p[0] + m.m[i * 4 + 1] * p[1] + m.m[i * 4 + 2] * p[2] + m.m[i * 4 + 3] * p[3];
   EXPECT_NEAR(q[0] / q[3], 6, 1e-4);
   EXPECT_NEAR(q[1] / q[3], 8, 1e-4);
   EXPECT_NEAR(q[2] / q[3], 0, 1e-4);
}

// Stencil bit 3 becomes 1 << 3 = 8, used as both reference and mask, so a pixel already marked by
// that bit is not darkened twice. A darkness of 0.25 leaves 1 - 0.25 = 0.75 of the colour as the
// blend constant.
TEST_F(ShaderTest, PlanarShadowBeginsWithStencilAndBlendAndUploadsMatricesOnChange)
{
   PlanarShadowShader shadow;
   shadow.setStencilBit(3);
   shadow.setDarkness(0.25f);
   // The record of uploaded matrices is shared by all planar-shadow shaders. Without this reset,
   // matrices left from an earlier test could suppress the two uploads counted below.
   PlanarShadowShader::resetMatrixCaches();
   Shader::setActive(&shadow, 0);
   EXPECT_EQ(mGL->named("glStencilFunc"), (Calls{{"glStencilFunc", {GL_NOTEQUAL, 8, 8}}}));
   EXPECT_EQ(mGL->named("glBlendColorEXT"), (Calls{{"glBlendColorEXT", {0.75, 0.75, 0.75, 1}}}));
   EXPECT_EQ(mGL->named("glPolygonOffset"), (Calls{{"glPolygonOffset", {0, -500}}}));
   EXPECT_EQ(mGL->count("glLoadTransposeMatrixfARB"), 2u);
   mGL->clear();
   Shader::setActive(&shadow, 0);
   EXPECT_TRUE(calls().empty()) << mGL->dump();
   // Once the projection has been pushed this way, the next apply uploads the model-view matrix
   // alone. The expected numbers are read from the matrix state itself, so the test does not
   // repeat how they are worked out.
   shadow.pushProjection();
   Shader::setActive(&shadow, 0);
   EXPECT_CALLS(*mGL, {"glMatrixMode", {GL_MODELVIEW}},
                {"glLoadTransposeMatrixfARB", [] {
                    const MatrixF* mv = gfxGetMatrixRef(kGfxModelView);
                    return std::vector<double>(mv->m, mv->m + 16);
                 }()});
   PlanarShadowShader::popProjection();
   mGL->clear();
   Shader::setActive(nullptr, 0);
   EXPECT_CALLS(*mGL, {"glDisable", {GL_POLYGON_OFFSET_FILL}}, {"glDepthMask", {1}}, {"glDisable", {GL_STENCIL_TEST}},
                {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}, {"glDisable", {GL_BLEND}});
}

TEST_F(ShaderTest, InitAndShutdownOfTheShaderSystem)
{
   TestSupport::ConsoleCapture console;
   GLCapabilities caps; // the combiners, but no ARB programs: mode 0
   caps.multitexture = caps.textureEnvCombine = caps.textureEnvDot3 = true;
   caps.textureUnits = 4;
   gfxUseCaps(&caps);
   // The preference asks for mode 1, but the caps have no programs, so start-up must settle on
   // mode 0.
   Con::setVariable("$pref::Video::shading", "1");
   mGL->setVendor("ATI Technologies Inc.");
   // Other parts may have callbacks registered already, so the test compares with this starting
   // count instead of a fixed number.
   const std::int32_t entries = getDeviceEventCallbackCount();
   ASSERT_TRUE(initShaders());
   EXPECT_EQ(getShadingMode(), 0);
   EXPECT_EQ(PlanarShadowShader::getPolygonOffset(), (std::pair<float, float>{0.0f, -700.0f}));
   EXPECT_NE(GraphicsShader::constantTexture(), 0u);
   EXPECT_EQ(getDeviceEventCallbackCount(), entries + 1);
   ASSERT_EQ(mGL->count("glTexImage2D"), 1u);
   // Argument 7 of glTexImage2D is the pixel type.
   EXPECT_EQ(mGL->named("glTexImage2D")[0].args[7], double(GL_UNSIGNED_INT_8_8_8_8));

   // A device change releases and restores the texture through the callback list.
   mGL->clear();
   runDeviceReleaseCallbacks();
   EXPECT_EQ(mGL->count("glDeleteTextures"), 1u);
   EXPECT_TRUE(console.containsLine(Con::Normal, "Terminating toon shader:"));
   runDeviceRestoreCallbacks();
   EXPECT_EQ(mGL->count("glGenTextures"), 1u);

   console.clear();
   shutdownShaders();
   EXPECT_EQ(getDeviceEventCallbackCount(), entries);
   EXPECT_EQ(GraphicsShader::constantTexture(), 0u);
   EXPECT_EQ(console.texts(), (std::vector<std::string>{"Terminating toon shader:",
                                                        "  > Terminating fixed-function toon shader."}));
   Con::setVariable("$pref::Video::shading", "");
   gfxUseCaps(nullptr);
   // The offset is static and start-up with this vendor string left it at -700 units, so -500 is
   // put back for the tests that follow.
   PlanarShadowShader::setPolygonOffset(0, -500);
}

TEST_F(ShaderTest, ConsoleFunctions)
{
   using TestSupport::callScript;
   TestSupport::ConsoleCapture console;
   // The shader system has not been started in this test, so mode 0 is the one reported as
   // supported, and a hint of 1 is not taken over.
   EXPECT_EQ(callScript({"isShadingModeSupported", "0"}), "1");
   EXPECT_EQ(callScript({"isShadingModeSupported", "1"}), "0");
   EXPECT_EQ(callScript({"isShadingModeSupported", "2"}), "0");
   callScript({"setShadingModeHint", "1"});
   EXPECT_EQ(callScript({"getShadingModeHint"}), "0");

   callScript({"pushLightCountShader"});
   callScript({"pushMeshShader"});
   EXPECT_EQ(console.texts(Con::Error),
             (std::vector<std::string>{"Light count shader not available.", "Mesh shader not available."}));

   const bool marking = getMissingShaderMarking();
   callScript({"toggleMissingShaderMarking"});
   EXPECT_EQ(getMissingShaderMarking(), !marking);
   // The second toggle puts the shared flag back as it was found.
   callScript({"toggleMissingShaderMarking"});

   callScript({"setPlanarShadowShaderPolygonOffset", "1.5", "-20"});
   EXPECT_EQ(PlanarShadowShader::getPolygonOffset(), (std::pair<float, float>{1.5f, -20.0f}));
   PlanarShadowShader::setPolygonOffset(0, -500);

   LogShader s("ToonShader", "s");
   ShaderStack::push(&s);
   callScript({"popShader"});
   EXPECT_EQ(ShaderStack::size(), 0u);
}

TEST_F(ShaderTest, DeviceEventsRunInListOrderAndPositionsStay)
{
   // Lambdas that capture can't become plain function pointers, so the list they write to is
   // static. It is cleared first because it would keep its entries if the test ran again in the
   // same process.
   static std::vector<std::string> order;
   order.clear();
   auto restore = [](void* user) { order.push_back(std::string("restore ") + static_cast<const char*>(user)); };
   auto release = [](void* user) { order.push_back(std::string("release ") + static_cast<const char*>(user)); };
   const std::int32_t a = registerDeviceEventCallback(restore, release, const_cast<char*>("a"));
   const std::int32_t b = registerDeviceEventCallback(restore, release, const_cast<char*>("b"));
   const std::int32_t c = registerDeviceEventCallback(restore, nullptr, const_cast<char*>("c"));
   // Removing b must not shift the others, since the index in c is used again below to unregister
   // it. An index that was not handed out, such as 99, is ignored, and c's null release function
   // is skipped, so the release round reaches a alone.
   unregisterDeviceEventCallback(b);
   unregisterDeviceEventCallback(99);
   runDeviceReleaseCallbacks();
   runDeviceRestoreCallbacks();
   EXPECT_EQ(order, (std::vector<std::string>{"release a", "restore a", "restore c"}));
   unregisterDeviceEventCallback(c);
   unregisterDeviceEventCallback(a);
}

} // namespace
