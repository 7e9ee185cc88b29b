// Shape drawing on the GL recorder: the material list's textures and shaders, mesh buffers,
// skinning into free buffers, the choice of shader per primitive and device changes.
#include "shapeFixtures.h"

#include "dgl/texture/textureFixtures.h"

#include "console/console.h"
#include "core/resourcePath.h"
#include "support/consoleCapture.h"
#include "dgl/device/deviceEvents.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/shader.h"
#include "dgl/shader/toonShader.h"
#include "math/mMatrix.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"
#include "ts/tsRenderContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using ShapeFixtures::quadMesh;
using ShapeFixtures::twoBoneSkin;

// Records what drawing asks of it: parameters by key and every pass made active.
class RecordingShader final : public Shader {
public:
   explicit RecordingShader(std::int32_t passes = 1) : mPasses(passes) {}
   // Recorders are locals of a test, and TearDown runs after those locals are gone. One that is
   // still the active shader has to give that up here, before its memory goes.
   ~RecordingShader() override { releaseIfActive(); }
   // A clone takes over the pass count but starts with no recorded parameters or passes. The
   // caller owns the new object.
   Shader* clone() const override { return new RecordingShader(mPasses); }
   const char* getName() const override { return "RecordingShader"; }
   std::uint32_t getTypeId() const override { return hashPath("RecordingShader"); }
   std::int32_t getPassCount() const override { return mPasses; }
   void resetState() override {}
   // Adds one entry for each pass made active, so the length of passes counts activations and its
   // order shows how passes and primitives nest. Returning true reports that the pass was applied.
   bool applyState(std::int32_t pass) override
   {
      passes.push_back(pass);
      return true;
   }
   void setDefaultState() override {}
   // A key keeps its latest value, so a test that needs an earlier one must copy it before the
   // next draw.
   void setParameter(std::uint32_t key, const ShaderParamValue& value) override { params[key] = value; }
   bool queryParameter(ShaderParamValue& value, std::uint32_t key) const override
   {
      auto it = params.find(key);
      if (it == params.end())
         return false;
      value = it->second;
      return true;
   }

   std::map<std::uint32_t, ShaderParamValue> params;
   std::vector<std::int32_t> passes;

private:
   std::int32_t mPasses;
};

// A missing parameter fails the test inside the helper, so EXPECT_FALSE(boolParam(...)) can't pass
// just because the shader lacks the name. A value of another type reads as false.
bool boolParam(const Shader& s, const char* name)
{
   ShaderParamValue v;
   EXPECT_TRUE(s.queryParameter(v, hashPath(name))) << name;
   return v.type == ShaderParamValue::kBool && v.b;
}

std::string textureParam(const Shader& s, const char* name)
{
   ShaderParamValue v;
   EXPECT_TRUE(s.queryParameter(v, hashPath(name))) << name;
   // A null text becomes an empty string, because building a std::string from a null pointer is
   // undefined.
   return v.text ? v.text : "";
}

// The vertices a buffer holds now.
std::vector<TSMesh::BufferVertex> bufferContents(GfxHandle buffer)
{
   // A dead handle or a failed lock gives an empty vector, which is why callers assert the size
   // before they index. The copy is made between lock and unlock, and the result stays usable
   // after the buffer itself is released.
   std::vector<TSMesh::BufferVertex> out;
   GfxSlot* slot = gfxGetHandleTable().lookup(buffer);
   if (!slot || !gfxLockResource(buffer, "vertex buffer"))
      return out;
   out.resize(std::size_t(slot->count));
   std::memcpy(out.data(), slot->memory, out.size() * sizeof(TSMesh::BufferVertex));
   gfxUnlockResource(buffer);
   return out;
}

// Holds the setup that drawing needs: the base fixture first, then textures served from images
// made in memory. There is deliberately no glass image under skins, which gives the
// missing-texture case its subject.
class TSRenderTest : public gfxtest::GfxTest {
protected:
   void SetUp() override
   {
      GfxTest::SetUp();
      texturetest::startTextures({{"shapes/stone.png", texturetest::solidPng(4, 4, 90)},
                                  {"shapes/glass.png", texturetest::solidPng(4, 4, 200)},
                                  {"skins/stone.png", texturetest::solidPng(8, 8, 10)}});
   }
   void TearDown() override
   {
      // The override, the shader stack and the active shader are shared by all tests. They are
      // reset here because a failed ASSERT can leave a test between push and pop, with the stack
      // still pointing at a recorder that no longer exists. The base fixture goes last, in reverse
      // order of SetUp.
      TSMaterialList::setTexturePathOverride("");
      ShaderStack::clear();
      Shader::setActive(nullptr, 0);
      texturetest::stopTextures();
      GfxTest::TearDown();
   }
   // Counts the draws recorded since the last mGL->clear(), so a test that checks several renders
   // clears in between.
   std::size_t draws() const { return mGL->count("glDrawElements"); }
};

// Two materials: "stone" and "glass" (flags 0x204, or 0x284 with noMip).
TSMaterialList twoMaterials(bool noMip = false)
{
   // noMip changes nothing but the 0x80 bit of glass: 0x204 | 0x80 is 0x284.
   TSMaterialList list;
   list.push_back("stone", 0);
   list.push_back("glass", noMip ? 0x284 : 0x204);
   return list;
}

TEST_F(TSRenderTest, MaterialsWithoutShadersGetDefaultToonShadersInMaterialOrder)
{
   TSMaterialList list = twoMaterials();
   ASSERT_TRUE(list.load(MeshTexture, "shapes", true));
   // No record was added, so load makes one shader for each material, and shader index and
   // material index happen to agree.
   ASSERT_EQ(list.getShaderCount(), 2);
   EXPECT_EQ(list.getShaderIndex(0), 0);
   EXPECT_EQ(list.getShaderIndex(1), 1);
   const Shader& stone = *list.getShader(0);
   const Shader& glass = *list.getShader(1);
   EXPECT_STREQ(stone.getName(), "ToonShader");
   EXPECT_EQ(textureParam(stone, "baseTexture"), "shapes/stone");
   EXPECT_EQ(textureParam(glass, "baseTexture"), "shapes/glass");
   EXPECT_TRUE(boolParam(stone, "useVertexColors"));
   EXPECT_FALSE(boolParam(stone, "useAlphaTest"));
   EXPECT_FALSE(boolParam(stone, "useBlending"));
   // The material flags decide this: stone has none and is drawn opaque, while glass with 0x204
   // gets both alpha test and blending.
   EXPECT_TRUE(boolParam(glass, "useAlphaTest"));
   EXPECT_TRUE(boolParam(glass, "useBlending"));
   EXPECT_TRUE(list.getTexture(0)->flags & kTextureClamp);
}

TEST_F(TSRenderTest, FileShadersComeFirstAndDefaultsAreAppended)
{
   TSMaterialList list = twoMaterials();
   TSShaderRecord toon = TSMaterialList::makeShaderRecord("toon");
   TSShaderParam contribution;
   // Nothing is read from a stream here, so the conversion from text is called directly and the
   // result goes into params, not rawParams.
   ASSERT_TRUE(TSMaterialList::convertParam("envContribution", "float", "0.25", "shapes", contribution));
   toon.params.push_back(contribution);
   list.addShaderRecord(toon);
   // Giving the record to the second material separates the two orders: glass uses shader 0 from
   // the record, and stone's default is appended as shader 1.
   list.setShaderIndex(1, 0);
   ASSERT_TRUE(list.load(MeshTexture, "shapes", true));
   ASSERT_EQ(list.getShaderCount(), 2);
   EXPECT_EQ(list.getShaderIndex(1), 0);
   EXPECT_EQ(list.getShaderIndex(0), 1);
   ShaderParamValue v;
   ASSERT_TRUE(list.getShader(0)->queryParameter(v, hashPath("envContribution")));
   EXPECT_FLOAT_EQ(v.f, 0.25f);
   EXPECT_EQ(textureParam(*list.getShader(1), "baseTexture"), "shapes/stone");
}

TEST_F(TSRenderTest, TextureLoadingHonoursNoMipFlagOverrideAndMissingFiles)
{
   TSMaterialList list = twoMaterials(true);
   ASSERT_TRUE(list.load(MeshTexture, "shapes", false));
   EXPECT_EQ(list.getTexture(0)->type, MeshTexture);
   // Both materials asked for MeshTexture; glass alone has the 0x80 bit and ends up with the other
   // texture type.
   EXPECT_EQ(list.getTexture(1)->type, BitmapTexture);

   // The override must be set before load, which looks up the files. The list loaded above keeps
   // its textures from shapes.
   TSMaterialList::setTexturePathOverride("skins");
   TSMaterialList skinned;
   skinned.push_back("stone", 0);
   ASSERT_TRUE(skinned.load(MeshTexture, "shapes", true));
   EXPECT_STREQ(skinned.getTexture(0).getName(), "skins/stone");

   // glass has no file under the override: the list says so once, naming the shape and the
   // texture, and the material still gets its shader (it draws untextured).
   TSMaterialList missing = twoMaterials();
   {
      TestSupport::ConsoleCapture capture;
      // Both loads fail but one warning is expected, so the list has to remember that it has
      // already reported the texture.
      EXPECT_FALSE(missing.load(MeshTexture, "shapes", true, "shapes/thing.dts"));
      EXPECT_FALSE(missing.load(MeshTexture, "shapes", true, "shapes/thing.dts"));
      // Console output still waiting is delivered before the capture is read; otherwise a second
      // warning could go uncounted.
      Con::flushPending();
      const std::vector<std::string> warnings = capture.texts(Con::ConsoleLogLevel::Warning);
      // The message tests for an empty vector because it is also built when the count is 0, where
      // warnings[0] would be out of range.
      ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? "" : warnings[0]);
      EXPECT_EQ(warnings[0], "Shape shapes/thing.dts: texture skins/glass not found; its material draws untextured.");
   }
   // The count is still 2 after two loads, so loading again doesn't append a second set of
   // defaults.
   EXPECT_EQ(missing.getShaderCount(), 2);
   EXPECT_FALSE(missing.getTexture(1));
   EXPECT_EQ(textureParam(*missing.getShader(1), "baseTexture"), "");
}

TEST_F(TSRenderTest, CopyClonesShadersAndFreeTexturesEmptiesTheList)
{
   TSMaterialList list = twoMaterials();
   // Glass points at a record whose type is unknown. Slot 0 therefore stays null and stone's
   // default lands in slot 1. Glass gets no default, because it does name a record.
   list.addShaderRecord(TSMaterialList::makeShaderRecord("nonsense"));
   list.setShaderIndex(1, 0);
   ASSERT_TRUE(list.load(MeshTexture, "shapes", true));
   ASSERT_EQ(list.getShaderCount(), 2);
   EXPECT_EQ(list.getShader(0), nullptr); // the unsupported record stays an empty entry
   EXPECT_EQ(list.getMaterialShader(1), nullptr);

   const TSMaterialList copy(list);
   ASSERT_EQ(copy.getShaderCount(), 2);
   EXPECT_EQ(copy.getShader(0), nullptr);
   ASSERT_NE(copy.getShader(1), nullptr);
   // Shaders carry parameters that drawing changes, so a copy needs its own. The texture object,
   // compared below, is shared between both lists.
   EXPECT_NE(copy.getShader(1), list.getShader(1));
   EXPECT_EQ(textureParam(*copy.getShader(1), "baseTexture"), "shapes/stone");
   EXPECT_EQ(copy.getTexture(0).getObject(), list.getTexture(0).getObject());

   list.freeTextures();
   EXPECT_EQ(list.size(), 0u);
   EXPECT_EQ(list.getShaderCount(), 0);
   // The list is empty by now, so this also checks that an index past the end gives an empty
   // texture handle.
   EXPECT_FALSE(list.getTexture(0));
   EXPECT_EQ(copy.size(), 2u); // the copy keeps its own
}

TEST_F(TSRenderTest, BuffersHoldTheVerticesWithWhiteForMeshesWithoutColours)
{
   auto plain = quadMesh(1.0f, 0, false);
   auto coloured = quadMesh(1.0f, 0, true);
   const GfxHandle plainBuffer = plain->getVertexBuffer();
   // The two quads differ just in the last argument, so a difference in the stored colours comes
   // from the mesh having colours or not.
   const GfxHandle colouredBuffer = coloured->getVertexBuffer();
   ASSERT_NE(plainBuffer, 0u);
   EXPECT_NE(plain->getIndexBuffer(), 0u);
   const GfxSlot* slot = gfxGetHandleTable().lookup(plainBuffer);
   EXPECT_EQ(slot->bufferFormat, 0x1F0007u);
   EXPECT_EQ(slot->stride, 36);
   EXPECT_NE(slot->glName, 0u); // static meshes live in GL buffer objects

   const auto v = bufferContents(plainBuffer);
   ASSERT_EQ(v.size(), 4u);
   for (const TSMesh::BufferVertex& x : v)
      EXPECT_EQ(std::vector<int>(x.color, x.color + 4), (std::vector<int>{255, 255, 255, 255}));
   EXPECT_FLOAT_EQ(v[2].position[0], 1.0f);
   EXPECT_FLOAT_EQ(v[2].position[1], 1.0f);
   EXPECT_FLOAT_EQ(v[2].normal[2], 1.0f);
   EXPECT_FLOAT_EQ(v[1].texCoord[0], 1.0f);
   const auto c = bufferContents(colouredBuffer);
   ASSERT_EQ(c.size(), 4u);
   EXPECT_EQ(std::vector<int>(c[0].color, c[0].color + 4), (std::vector<int>{255, 0, 0, 255}));
   EXPECT_EQ(std::vector<int>(c[3].color, c[3].color + 4), (std::vector<int>{255, 255, 255, 128}));

   // useVertexColors follows the mesh.
   TSMaterialList list;
   list.push_back("", 0);
   ASSERT_TRUE(list.load(MeshTexture, "shapes", true));
   list.getShader(0)->setParameter(hashPath("useVertexColors"), ShaderParamValue{});
   // One shader serves both meshes, so render has to write the flag at each draw. A value set
   // once, at load for example, would fail one of these two checks.
   plain->render(0, 0, &list);
   EXPECT_FALSE(boolParam(*list.getShader(0), "useVertexColors"));
   coloured->render(0, 0, &list);
   EXPECT_TRUE(boolParam(*list.getShader(0), "useVertexColors"));
}

TEST_F(TSRenderTest, EachPrimitiveDrawsWithItsKindThroughEveryPass)
{
   auto mesh = quadMesh(1.0f, 0, false);
   // The 16 indices are shared out without overlap: 0 to 5 for the triangle list, 6 to 9 for the
   // strip, 10 to 12 for the fan and 13 to 15 for the points. Each primitive gives its start, its
   // count, and its kind combined with a material index.
   mesh->indices = {0, 1, 2, 0, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1};
   mesh->primitives = {{0, 6, TSDrawPrimitive::Triangles | 0u},
                       {6, 4, TSDrawPrimitive::Strip | 0u},
                       {10, 3, TSDrawPrimitive::Fan | 0u},
                       {13, 3, TSDrawPrimitive::Points | 0u}};
   RecordingShader twoPass(2);
   ShaderStack::push(&twoPass);
   mesh->render(0, 0, nullptr);
   // The pop comes before the first ASSERT, so a failed check can't leave the stack pointing at
   // this local recorder.
   ShaderStack::pop();
   const auto drawn = mGL->named("glDrawElements");
   // Four primitives times two passes make eight draws. Draws 2k and 2k+1 belong to primitive k,
   // hence the i / 2 in the loop.
   ASSERT_EQ(drawn.size(), 8u) << mGL->dump();
   const double kinds[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_POINTS};
   const double counts[] = {6, 4, 3, 3};
   for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(drawn[i].args[0], kinds[i / 2]) << i;
      EXPECT_EQ(drawn[i].args[1], counts[i / 2]) << i;
   }
   // The passes run inside the loop over primitives: 0, 1 for the first, then 0, 1 for the next.
   // Drawing all primitives with pass 0 first would give 0, 0, 0, 0, 1, 1, 1, 1.
   EXPECT_EQ(twoPass.passes, (std::vector<std::int32_t>{0, 1, 0, 1, 0, 1, 0, 1}));
}

TEST_F(TSRenderTest, ShaderChoicePerPrimitive)
{
   // Material 0 has a shader, material 1 an empty entry, the third primitive no material.
   auto mesh = quadMesh(1.0f, 0, false);
   mesh->indices = {0, 1, 2, 0, 2, 3, 0, 1, 2};
   mesh->primitives = {{0, 3, TSDrawPrimitive::Triangles | 0u},
                       {3, 3, TSDrawPrimitive::Triangles | 1u},
                       {6, 3, TSDrawPrimitive::Triangles | TSDrawPrimitive::NoMaterial}};
   TSMaterialList list;
   list.push_back("", 0);
   list.push_back("", 0);
   list.addShaderRecord(TSMaterialList::makeShaderRecord("nonsense"));
   list.setShaderIndex(1, 0);
   ASSERT_TRUE(list.load(MeshTexture, "shapes", true));

   mesh->render(0, 0, &list);
   // Shader 0 is the empty entry from the record, so material 0's default sits at index 1. Its
   // pass count is asked for, not written as a number, so the check holds if that shader's passes
   // change.
   const std::int32_t passes = list.getShader(1)->getPassCount();
   // The second primitive has an empty shader entry and the third has no material. Both are
   // skipped, which leaves the passes of the first.
   EXPECT_EQ(draws(), std::size_t(passes)) << mGL->dump();

   mGL->clear();
   mesh->render(0, 0, nullptr); // no list: nothing has a shader
   EXPECT_EQ(draws(), 0u);

   // A shader on the stack draws every primitive and learns which mesh it draws.
   RecordingShader stacked;
   ShaderStack::push(&stacked);
   mesh->render(0, 0, &list);
   auto other = quadMesh(1.0f, 0, false);
   // Copied now, because drawing the other mesh overwrites the same key. The comparison needs the
   // value from the first render.
   ShaderParamValue first = stacked.params[hashPath("meshIndex")];
   other->render(0, 0, &list);
   ShaderStack::pop();
   // Three primitives of the first mesh and one of the second, at one pass each. The stacked
   // shader thus also draws the primitives that the list alone would skip.
   EXPECT_EQ(stacked.passes.size(), 4u);
   EXPECT_EQ(first.type, ShaderParamValue::kInt);
   EXPECT_EQ(first.i, mesh->getMeshIndex());
   EXPECT_EQ(stacked.params[hashPath("meshIndex")].i, other->getMeshIndex());
   EXPECT_NE(mesh->getMeshIndex(), other->getMeshIndex());
}

TEST_F(TSRenderTest, SkinMeshUsesOneBufferPerDrawInAFrame)
{
   auto skin = twoBoneSkin();
   const std::vector<MatrixF> nodes = {MatrixF::Identity, MatrixF::Identity,
                                       MatrixF::fromTranslation(Point3F(0, 0, 1))};
   // Skinning takes its bone transforms from this shared context, so it is set before the first
   // getVertexBuffer. It is given a pointer into nodes, and the test clears it at the end while
   // nodes is still alive.
   TSRenderContext::set(0, 0.0f, nodes.data(), std::int32_t(nodes.size()), 1.0f);
   RecordingShader stacked;
   ShaderStack::push(&stacked);
   gfxBeginFrame();
   std::vector<GfxHandle> used;
   for (int instance = 0; instance < 3; ++instance) {
      // getVertexBuffer picks the buffer and render is told which one to use. Within a frame, a
      // buffer already used for a draw isn't handed out again, so three rounds give three buffers.
      used.push_back(skin->getVertexBuffer());
      skin->render(used.back(), nullptr);
   }
   gfxEndFrame();
   ASSERT_EQ(skin->getVertexBuffers().size(), 3u);
   EXPECT_EQ(used, skin->getVertexBuffers());
   EXPECT_EQ(gfxGetHandleTable().lookup(used[0])->glName, 0u); // system memory

   gfxBeginFrame();
   // A new frame frees the buffers of the last one: the first is handed out again and the count
   // stays at 3.
   EXPECT_EQ(skin->getVertexBuffer(), used[0]);
   gfxEndFrame();
   ShaderStack::pop();
   EXPECT_EQ(skin->getVertexBuffers().size(), 3u);

   // The upper bone moved up one unit: vertex 1 (upper) and 2 (half) follow it.
   const auto v = bufferContents(used[0]);
   ASSERT_EQ(v.size(), 3u);
   EXPECT_NEAR(v[0].position[2], 0.0f, 1e-5f);
   // Vertex 1 takes the bone's whole one-unit move. Vertex 2 is weighted half to it and takes 0.5,
   // and vertex 0 stays where it was.
   EXPECT_NEAR(v[1].position[2], 2.0f, 1e-5f);
   EXPECT_NEAR(v[2].position[2], 1.0f, 1e-5f);
   // The bones differ by a translation alone, so the blended normal keeps its direction and unit
   // length.
   EXPECT_NEAR(v[2].normal[0], 1.0f, 1e-5f);
   EXPECT_EQ(v[1].color[0], 255);
   TSRenderContext::clear();
}

TEST_F(TSRenderTest, DeviceChangeRebuildsBuffersWithTheSameVertices)
{
   auto mesh = quadMesh(1.0f, 0, true);
   auto skin = twoBoneSkin();
   const GfxHandle before = mesh->getVertexBuffer();
   // Copied out of the buffer, because the release below destroys it and the comparison comes
   // after the rebuild.
   const auto contents = bufferContents(before);
   gfxBeginFrame();
   RecordingShader stacked;
   ShaderStack::push(&stacked);
   skin->render(skin->getVertexBuffer(), nullptr);
   skin->render(skin->getVertexBuffer(), nullptr);
   ShaderStack::pop();
   gfxEndFrame();
   ASSERT_EQ(skin->getVertexBuffers().size(), 2u);

   runDeviceReleaseCallbacks();
   EXPECT_TRUE(mesh->getVertexBuffers().empty());
   // While the device is released, asking for a buffer handle gives 0 and doesn't build a new
   // buffer.
   EXPECT_EQ(mesh->getIndexBuffer(), 0u);
   EXPECT_EQ(gfxGetHandleTable().lookup(before), nullptr);
   runDeviceRestoreCallbacks();

   ASSERT_EQ(mesh->getVertexBuffers().size(), 1u);
   // The skin had two buffers before the change and comes back with one; more are added when a
   // frame needs them.
   EXPECT_EQ(skin->getVertexBuffers().size(), 1u);
   const GfxHandle after = mesh->getVertexBuffer();
   // The rebuilt buffer gets a new handle, so code that stored the old one must ask the mesh
   // again.
   EXPECT_NE(after, before);
   const auto again = bufferContents(after);
   ASSERT_EQ(again.size(), contents.size());
   // The sizes were asserted equal first, so memcmp stays inside both vectors.
   EXPECT_EQ(std::memcmp(again.data(), contents.data(), again.size() * sizeof(TSMesh::BufferVertex)), 0);
   mGL->clear();
   ShaderStack::push(&stacked);
   mesh->render(0, 0, nullptr);
   ShaderStack::pop();
   EXPECT_EQ(draws(), 1u);

   // A mesh that goes away takes its callback pair and buffers with it.
   const std::int32_t callbacks = getDeviceEventCallbackCount();
   // The count is taken just before the mesh goes. The release and restore callbacks count as one
   // entry, hence the drop by 1, and the skin, still alive, keeps its own.
   mesh.reset();
   EXPECT_EQ(getDeviceEventCallbackCount(), callbacks - 1);
   EXPECT_EQ(gfxGetHandleTable().lookup(after), nullptr);
}

TEST_F(TSRenderTest, ShapeRenderBracketsShaderOwnershipAndUnbindsBuffers)
{
   auto mesh = quadMesh(1.0f, 0, false);
   RecordingShader stacked;
   ShaderStack::push(&stacked);
   // begin takes ownership of render state and matrices once for a whole shape, and end gives both
   // back. The meshes of the shape are drawn in between.
   TSMesh::beginShapeRender();
   EXPECT_TRUE(gfxGetDevice().stateOwned && gfxGetDevice().matricesOwned);
   mesh->render(0, 0, nullptr);
   // render leaves its buffers bound, so it is endShapeRender that clears the current vertex and
   // index buffers. Without that call they would stay bound after the shape.
   EXPECT_NE(gfxGetDevice().currentVertexBuffer, 0u);
   TSMesh::endShapeRender();
   ShaderStack::pop();
   EXPECT_FALSE(gfxGetDevice().stateOwned || gfxGetDevice().matricesOwned);
   EXPECT_EQ(gfxGetDevice().currentVertexBuffer, 0u);
   EXPECT_EQ(gfxGetDevice().currentIndexBuffer, 0u);
}

} // namespace
