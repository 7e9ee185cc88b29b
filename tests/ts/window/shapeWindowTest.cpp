// The sample shapes drawn on a real OpenGL context in both shading modes: the floor seen from
// above and the character in its bind pose from the front show their textures' colours.
#include "console/console.h"
#include "core/archiveMgr.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "dgl/bitmap/gBitmapResources.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/shader.h"
#include "dgl/shader/shaderSystem.h"
#include "dgl/texture/textureSeams.h"
#include "dgl/shader/toonShader.h"
#include "support/videoTestSupport.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"
#include "ts/tsRenderContext.h"
#include "ts/tsShape.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 800, kH = 600;

std::vector<std::uint8_t> readFile(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   return {std::istreambuf_iterator<char>(in), {}};
}

struct Pixel {
   int r, g, b;
};

// Starts the window in a shading mode, with the sample archive's textures.
class ShapeWindow : public videotest::WindowTest, public ::testing::WithParamInterface<int> {
protected:
   void SetUp() override
   {
      WindowTest::SetUp();
      if (IsSkipped())
         return;
      // The archive and the texture manager come first, as in the program: the shaders load
      // their own textures (the toon ramp) when the window opens.
      ASSERT_TRUE(ArchiveMgr::getShared()->mountImage(
          "sample.qxa", readFile(std::string(MW_BINARY_DIR) + "/game/data/sample.qxa")));
      EngineResourceReaders readers;
      addBitmapResourceReaders(readers);
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
      TextureSeams::createManager();
      FrameAllocator::init();
      mStarted = true;
      Con::setVariable("$pref::Video::shading", GetParam() ? "1" : "0");
      ASSERT_TRUE(open(kW, kH));
      if (getShadingMode() != GetParam())
         GTEST_SKIP() << "shading mode " << GetParam() << " is not offered here";
      Shader::setActive(nullptr, 0);
   }
   void TearDown() override
   {
      if (mStarted) {
         mShape.reset();
         mMaterials.reset();
         Shader::setActive(nullptr, 0);
         TextureSeams::destroyManager();
         ResourceMgr::releaseShared();
         ArchiveMgr::releaseShared();
         FrameAllocator::destroy();
         Con::setVariable("$pref::Video::shading", "");
      }
      WindowTest::TearDown();
   }

   // Reads a sample shape and gives it a loaded copy of its material list.
   void loadShape(const char* name)
   {
      mShape = std::make_unique<TSShape>();
      std::string error;
      const auto bytes = readFile(std::string(MW_BINARY_DIR) + "/sample/shape_data/shapes/" + name);
      ASSERT_TRUE(mShape->read(bytes, error, "shapes")) << error;
      mMaterials = std::make_unique<TSMaterialList>(mShape->materialList);
      ASSERT_TRUE(mMaterials->load(MeshTexture, "shapes", true));
   }

   // Draws detail 0 in the default pose with the camera's world-to-eye matrix.
   void draw(const MatrixF& view)
   {
      gfxSetViewport(0, 0, kW, kH);
      gfxLoadIdentity(kGfxProjection);
      gfxSetPerspective(45.0f, float(kW) / float(kH), 0.1f, 100.0f);
      gfxLoadMatrix(kGfxView, &view);
      gfxLoadIdentity(kGfxWorld);
      gfxClear(kGfxClearColor | kGfxClearDepth, 0.5f, 0.5f, 0.5f, 1);
      // A grey ambient light and a white sun shining forward and down, onto the floor's top
      // and the character's front.
      LightRecord ambient;
      ambient.type = LightRecord::Ambient;
      ambient.color.set(0.4f, 0.4f, 0.4f, 1.0f);
      LightRecord sun;
      sun.type = LightRecord::Vector;
      const float s = 0.70710678f;
      sun.basis = {Point3F(1, 0, 0), Point3F(0, s, -s), Point3F(0, s, s)};
      clientLightManager().addLight(&ambient);
      clientLightManager().addLight(&sun);
      clientLightManager().selectLights(Point3F(0, 0, 0), 50.0f, ~0u);
      const std::vector<MatrixF> nodes = mShape->getDefaultNodeTransforms();
      TSRenderContext::set(0, 0.0f, nodes.data(), std::int32_t(nodes.size()), 1.0f);
      ToonShader::advanceColorMatrix(0.0f);
      gfxBeginFrame();
      // The frame's own state first, as the canvas leaves it (front faces clockwise).
      gfxFlushState(kGfxAllFlags);
      TSMesh::beginShapeRender();
      const TSShape::Detail& detail = mShape->details[0];
      const TSShape::SubShape& sub = mShape->subShapes[std::size_t(detail.subShapeNum)];
      for (int o = sub.firstObject; o < sub.firstObject + sub.numObjects; ++o) {
         const TSShape::Object& object = mShape->objects[std::size_t(o)];
         const std::int32_t index = object.meshIndices[std::size_t(detail.objectDetailNum)];
         if (index < 0)
            continue;
         TSMesh& mesh = *mShape->meshes[std::size_t(index)];
         gfxPushMatrix(kGfxWorld);
         if (object.nodeIndex >= 0 && mesh.getMeshType() == TSMesh::StandardMeshType)
            gfxMultMatrix(kGfxWorld, &nodes[std::size_t(object.nodeIndex)]);
         mesh.render(mesh.getVertexBuffer(), mMaterials.get());
         gfxPopMatrix(kGfxWorld);
      }
      TSMesh::endShapeRender();
      Shader::setActive(nullptr, 0);
      gfxEndFrame();
      TSRenderContext::clear();
      clientLightManager().clearLights();
      clientLightManager().removeLight(&ambient);
      clientLightManager().removeLight(&sun);
      mPixels.assign(std::size_t(kW) * kH * 4, 0);
      gfxReadPixels(0, 0, kW, kH, mPixels.data());
   }
   // x, y from the top-left corner.
   Pixel at(int x, int y) const
   {
      const std::uint8_t* p = &mPixels[(std::size_t(y) * kW + std::size_t(x)) * 4];
      return {p[0], p[1], p[2]};
   }

   std::unique_ptr<TSShape> mShape;
   std::unique_ptr<TSMaterialList> mMaterials;
   std::vector<std::uint8_t> mPixels;
   bool mStarted = false;
};

MatrixF viewMatrix(const float rows[3][4])
{
   MatrixF m;
   for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
         m(r, c) = rows[r][c];
   return m;
}

std::string show(const Pixel& p)
{
   return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b);
}

TEST_P(ShapeWindow, FloorSeenFromAboveShowsItsBlueTiles)
{
   loadShape("floor.dts");
   // Ten units above the floor's centre, looking straight down.
   const float rows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -10}};
   draw(viewMatrix(rows));
   for (const auto& [x, y] : {std::pair{kW / 2 + 3, kH / 2 + 3}, std::pair{kW / 4, kH / 3}, std::pair{kW * 3 / 4, kH * 2 / 3}}) {
      const Pixel p = at(x, y);
      EXPECT_GT(p.b, p.r + 40) << x << "," << y << ": " << show(p);
      EXPECT_GT(p.b, p.g) << x << "," << y << ": " << show(p);
   }
}

TEST_P(ShapeWindow, CharacterInBindPoseShowsItsOrangeSkin)
{
   loadShape("character.dts");
   // Five units in front of the character (looking along +y), at chest height.
   const float rows[3][4] = {{1, 0, 0, 0}, {0, 0, 1, -1.3f}, {0, -1, 0, -5}};
   draw(viewMatrix(rows));
   // The chest, just above the centre, and a corner left at the clear colour.
   const Pixel chest = at(kW / 2, kH / 2 - 6);
   EXPECT_GT(chest.r, chest.g) << show(chest);
   EXPECT_GT(chest.g, chest.b) << show(chest);
   EXPECT_GT(chest.r, 60) << show(chest);
   const Pixel corner = at(4, 4);
   EXPECT_EQ(show(corner), "128 128 128");
}

TEST_P(ShapeWindow, ImportedWaystoneShowsItsMaterialColourLit)
{
   loadShape("waystone.dts");
   // Four units in front of the stone (looking along +y), at its middle.
   const float rows[3][4] = {{1, 0, 0, 0}, {0, 0, 1, -0.9f}, {0, -1, 0, -4}};
   draw(viewMatrix(rows));
   // Kd 0.62 0.58 0.42, lit by the ambient light and the sun: a warm grey, not white.
   const Pixel stone = at(kW / 2, kH / 2);
   EXPECT_GT(stone.r, stone.b + 25) << show(stone);
   EXPECT_GT(stone.g, stone.b + 15) << show(stone);
   EXPECT_GT(stone.r, 60) << show(stone);
   EXPECT_LT(stone.r, 230) << show(stone);
}

INSTANTIATE_TEST_SUITE_P(ShadingModes, ShapeWindow, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("Arb") : std::string("Fixed"); });

} // namespace
