// Toon shading on the test display's OpenGL driver in both shading modes: small meshes built
// here draw through the shape mesh path and their material's toon shader, and the frame is
// checked at named points: the light ramp's colour bands, channel recolouring, the outline,
// vertex colours of meshes sharing a material, and the background.
#include "dgl/texture/textureFixtures.h"

#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/resourcePath.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/shader.h"
#include "dgl/shader/shaderSystem.h"
#include "dgl/shader/toonColor.h"
#include "dgl/shader/toonShader.h"
#include "platformSDL/video.h"
#include "support/tempFolder.h"
#include "support/videoTestSupport.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using bitmaptest::Bytes;

constexpr int kW = 1280, kH = 800; // the outline's width factor is 1.1 here
const ColorF kBackground(0.25f, 0.5f, 0.75f, 1.0f);

// The light ramp: eight texels in three bands, so a lighting value well inside a band reads
// the band's value whatever the filtering.
constexpr int kDark = 80, kMid = 170, kBright = 255;
int rampAt(float lighting)
{
   return lighting < 3.0f / 8.0f ? kDark : lighting < 6.0f / 8.0f ? kMid : kBright;
}

Bytes rgbPng(std::uint32_t w, std::uint32_t h,
             const std::function<std::array<std::uint8_t, 3>(std::uint32_t, std::uint32_t)>& at)
{
   bitmaptest::PngDesc d;
   d.width = w;
   d.height = h;
   for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
         const auto p = at(x, y);
         d.pixels.insert(d.pixels.end(), p.begin(), p.end());
      }
   return bitmaptest::pngFile(d);
}

Bytes readFile(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   return {std::istreambuf_iterator<char>(in), {}};
}

struct Rgb {
   int r = 0, g = 0, b = 0;
};
std::string show(const Rgb& p)
{
   return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b);
}
bool near(const Rgb& a, const Rgb& b, int tolerance)
{
   return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
// Each channel scaled by f, as the driver would round it.
Rgb scaled(const Rgb& c, float f)
{
   const auto s = [f](int v) { return std::min(255, int(std::lround(float(v) * f))); };
   return {s(c.r), s(c.g), s(c.b)};
}
const Rgb kBackgroundBytes{64, 128, 191};

// The textures the materials name (folder "art"): solid colours and one of four quadrants.
constexpr Rgb kSolid{220, 120, 60};
constexpr Rgb kShared{80, 120, 160};
constexpr Rgb kQuadrants[4] = {{200, 40, 90}, {30, 220, 120}, {255, 255, 255}, {10, 0, 140}}; // TL, TR, BL, BR

// A flat rectangle facing the camera (front faces wind clockwise on screen): centre, half
// extents along right and up, and the normal the lighting sees.
struct Face {
   Point3F centre;
   Point3F right;
   Point3F up;
   Point3F normal;
};

std::unique_ptr<TSMesh> meshOf(const std::vector<Face>& faces, std::optional<std::uint32_t> colour = {})
{
   auto m = std::make_unique<TSMesh>();
   for (const Face& f : faces) {
      const auto base = std::uint16_t(m->verts.size());
      m->verts.push_back(f.centre - f.right - f.up);
      m->verts.push_back(f.centre - f.right + f.up);
      m->verts.push_back(f.centre + f.right + f.up);
      m->verts.push_back(f.centre + f.right - f.up);
      Point3F n = f.normal;
      n.normalize();
      m->norms.insert(m->norms.end(), 4, n);
      m->tverts.insert(m->tverts.end(), {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
      for (int i : {0, 1, 2, 0, 2, 3})
         m->indices.push_back(std::uint16_t(base + i));
   }
   if (colour)
      m->colors.assign(m->verts.size(), *colour);
   m->primitives = {{0, std::uint16_t(m->indices.size()), TSDrawPrimitive::Triangles | 0u}};
   m->vertsPerFrame = std::int32_t(m->verts.size());
   m->updateBounds();
   return m;
}

// A rectangle at depth y in the plane facing the camera, x0..x1 by z0..z1.
Face facing(float x0, float x1, float z0, float z1, float y, Point3F normal = Point3F(0, -1, 0))
{
   return {Point3F((x0 + x1) / 2, y, (z0 + z1) / 2), Point3F((x1 - x0) / 2, 0, 0), Point3F(0, 0, (z1 - z0) / 2),
           normal};
}

// A cube of side 2 centred at depth y, every face wound clockwise seen from outside.
std::unique_ptr<TSMesh> cubeAt(float y)
{
   const Point3F c(0, y, 0), x(1, 0, 0), yAxis(0, 1, 0), z(0, 0, 1);
   return meshOf({{c - yAxis, x, z, -yAxis},
                  {c + yAxis, -x, z, yAxis},
                  {c + x, yAxis, z, x},
                  {c - x, -yAxis, z, -x},
                  {c + z, x, yAxis, z},
                  {c - z, x, -yAxis, -z}});
}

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
ShaderParamValue colorValue(float r, float g, float b)
{
   ShaderParamValue v;
   v.type = ShaderParamValue::kColor3;
   v.color[0] = r;
   v.color[1] = g;
   v.color[2] = b;
   v.color[3] = 1.0f;
   return v;
}

// The lights of a frame: an ambient colour and, when sun, a white vector light shining along
// the view axis (from the camera into the scene).
struct Lighting {
   float ambient = 0.0f;
   bool sun = false;
};

class ToonPixels : public videotest::WindowTest {
protected:
   void TearDown() override
   {
      if (mStarted) {
         mMaterials.reset();
         Shader::setActive(nullptr, 0);
         texturetest::stopTextures();
         FrameAllocator::destroy();
         Con::setVariable("$pref::Video::shading", "");
         ToonColor::reset();
      }
      WindowTest::TearDown();
      mFolder.reset();
   }

   // Opens the window in a shading mode, with the ramp, the sample's environment cube and the
   // materials' textures; the dot3 textures go to a user data folder of the test's own.
   void start(int mode)
   {
      mFolder.emplace("mw_toonpixels");
      mFolder->useAsBaseFolders("user");
      const auto solid = [](Rgb c) {
         return rgbPng(4, 4, [c](auto, auto) {
            return std::array<std::uint8_t, 3>{std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)};
         });
      };
      texturetest::startTextures(
          {{"korub/data/textures/toon.png",
            rgbPng(8, 2,
                   [](std::uint32_t x, std::uint32_t) {
                      const auto v = std::uint8_t(x < 3 ? kDark : x < 6 ? kMid : kBright);
                      return std::array<std::uint8_t, 3>{v, v, v};
                   })},
           {"korub/data/textures/env.dds",
            readFile(std::string(MW_SOURCE_DIR) + "/sample/data/korub/data/textures/env.dds")},
           {"art/solid.png", solid(kSolid)},
           {"art/shared.png", solid(kShared)},
           {"art/quadrants.png", rgbPng(8, 8, [](std::uint32_t x, std::uint32_t y) {
               const Rgb c = kQuadrants[(y < 4 ? 0 : 2) + (x < 4 ? 0 : 1)];
               return std::array<std::uint8_t, 3>{std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)};
            })}});
      FrameAllocator::init();
      mStarted = true;
      ToonColor::reset();
      Con::setVariable("$pref::Video::shading", mode ? "1" : "0");
      ASSERT_TRUE(open(kW, kH));
      ASSERT_TRUE(Video::setScreenMode(kW, kH, 32, false)); // the window opens at a size every desktop shows
      if (getShadingMode() != mode)
         GTEST_SKIP() << "shading mode " << mode << " is not offered here";
      Shader::setActive(nullptr, 0);
      mMaterials = std::make_unique<TSMaterialList>();
      for (const char* name : {"solid", "shared", "quadrants"})
         mMaterials->push_back(name, 0);
      ASSERT_TRUE(mMaterials->load(MeshTexture, "art", false));
   }

   enum Material : std::uint32_t { kSolidMaterial, kSharedMaterial, kQuadrantMaterial };
   Shader& shader(Material m) { return *mMaterials->getMaterialShader(m); }
   void set(Material m, const char* key, const ShaderParamValue& v) { shader(m).setParameter(hashPath(key), v); }
   // Every primitive of every mesh through one material.
   static void useMaterial(std::vector<std::unique_ptr<TSMesh>>& meshes, Material m)
   {
      for (auto& mesh : meshes)
         for (TSDrawPrimitive& p : mesh->primitives)
            p.matIndex = TSDrawPrimitive::Triangles | std::uint32_t(m);
   }

   // One frame from the origin looking along +y, the meshes drawn in order.
   void draw(std::vector<std::unique_ptr<TSMesh>>& meshes, const Lighting& lighting)
   {
      gfxSetViewport(0, 0, kW, kH);
      // 45 degrees high; the surface's frustum turns the z-up world into the device's axes.
      const float top = 0.5f * std::tan(22.5f * 3.14159265f / 180.0f), right = top * float(kW) / float(kH);
      GSurface::setFrustum(-right, right, -top, top, 0.5f, 100.0f, false);
      gfxLoadIdentity(kGfxView);
      gfxLoadIdentity(kGfxWorld);
      gfxClear(kGfxClearColor | kGfxClearDepth, kBackground.red, kBackground.green, kBackground.blue, 1);
      LightRecord ambient;
      ambient.type = LightRecord::Ambient;
      ambient.color.set(lighting.ambient, lighting.ambient, lighting.ambient, 1.0f);
      ambient.radius = 1000.0f;
      LightRecord sun;
      sun.type = LightRecord::Vector;
      sun.radius = 1000.0f;
      if (lighting.ambient > 0)
         clientLightManager().addLight(&ambient);
      if (lighting.sun)
         clientLightManager().addLight(&sun);
      clientLightManager().selectLights(Point3F(0, 10, 0), 60.0f, ~0u);
      ToonShader::advanceColorMatrix(0.0f);
      gfxBeginFrame();
      gfxFlushState(kGfxAllFlags); // the frame's own state, as the canvas leaves it
      TSMesh::beginShapeRender();
      for (auto& mesh : meshes)
         mesh->render(mesh->getVertexBuffer(), mMaterials.get());
      TSMesh::endShapeRender();
      Shader::setActive(nullptr, 0);
      gfxEndFrame();
      clientLightManager().clearLights();
      clientLightManager().removeLight(&ambient);
      clientLightManager().removeLight(&sun);
      mPixels.assign(std::size_t(kW) * kH * 4, 0);
      gfxReadPixels(0, 0, kW, kH, mPixels.data());
   }
   // x, y from the top-left corner.
   Rgb at(int x, int y) const
   {
      const std::uint8_t* p = &mPixels[(std::size_t(y) * kW + std::size_t(x)) * 4];
      return {p[0], p[1], p[2]};
   }
   // The window position of a point of the scene (top-left origin).
   static Point3F onScreen(const Point3F& p)
   {
      Point3F out;
      EXPECT_TRUE(gfxProjectPoint(p, &out));
      return out;
   }
   Rgb atPoint(const Point3F& p) const
   {
      const Point3F s = onScreen(p);
      return at(int(s.x), int(s.y));
   }

   std::optional<TestSupport::TempFolder> mFolder;
   std::unique_ptr<TSMaterialList> mMaterials;
   std::vector<std::uint8_t> mPixels;
   bool mStarted = false;
};

class ToonPixelsInBothModes : public ToonPixels, public ::testing::WithParamInterface<int> {
protected:
   void SetUp() override
   {
      ToonPixels::SetUp();
      if (!IsSkipped())
         start(GetParam());
   }
   bool arb() const { return GetParam() == 1; }
};

// Three panels side by side at depth 10, their normals turned so that the sun reaches them
// with the given strengths (N . -y).
constexpr float kStrengths[3] = {0.2f, 0.55f, 0.95f};
constexpr float kPanelX[3] = {-2.5f, 0.0f, 2.5f};

std::vector<std::unique_ptr<TSMesh>> panels()
{
   std::vector<Face> faces;
   for (int i = 0; i < 3; ++i) {
      const float c = kStrengths[i];
      faces.push_back(facing(kPanelX[i] - 1, kPanelX[i] + 1, -1, 1, 10, Point3F(std::sqrt(1 - c * c), -c, 0)));
   }
   std::vector<std::unique_ptr<TSMesh>> meshes;
   meshes.push_back(meshOf(faces));
   return meshes;
}

TEST_P(ToonPixelsInBothModes, SwappedChannelColoursRecolourTheBaseLitAndUnlit)
{
   // Red of the base to blue, green to red, blue to green: (220, 120, 60) becomes (120, 60, 220).
   set(kSolidMaterial, "crapShader", boolValue(true));
   set(kSolidMaterial, "redColor", colorValue(0, 0, 1));
   set(kSolidMaterial, "greenColor", colorValue(1, 0, 0));
   set(kSolidMaterial, "blueColor", colorValue(0, 1, 0));
   const Rgb swapped{kSolid.g, kSolid.b, kSolid.r};
   auto meshes = panels();
   useMaterial(meshes, kSolidMaterial);

   struct Case {
      const char* name;
      Lighting lighting;
      float reach[3]; // the lighting value of each panel
   };
   const Case cases[] = {{"lit by the sun", {0.0f, true}, {kStrengths[0], kStrengths[1], kStrengths[2]}},
                         {"ambient only", {0.55f, false}, {0.55f, 0.55f, 0.55f}}};
   for (const Case& c : cases) {
      draw(meshes, c.lighting);
      for (int i = 0; i < 3; ++i) {
         const float l = c.reach[i];
         // The program variant multiplies by the ramp's band; the fixed-function one lights
         // smoothly. The dot3 recolouring loses up to 2 of 255.
         const Rgb expected = scaled(swapped, arb() ? l * float(rampAt(l)) / 255.0f : l);
         const Rgb got = atPoint(Point3F(kPanelX[i], 10, 0));
         EXPECT_TRUE(near(got, expected, 3))
             << c.name << ", panel " << i << ": " << show(got) << " for " << show(expected);
      }
      EXPECT_EQ(show(at(4, 4)), show(kBackgroundBytes)) << c.name;
      EXPECT_EQ(show(atPoint(Point3F(-1.25f, 10, 0))), show(kBackgroundBytes)) << c.name << ": between panels";
   }
}

TEST_P(ToonPixelsInBothModes, MeshesSharingAMaterialEachShowTheirOwnVertexColours)
{
   // Both lit fully by the sun; the right one adds its grey vertex colours (x 0.5 of the base).
   const Rgb plain = kShared, coloured = scaled(kShared, 1.0f + 128.0f / 255.0f);
   for (const bool colouredFirst : {true, false}) {
      std::vector<std::unique_ptr<TSMesh>> meshes;
      auto left = meshOf({facing(-3, -1, -1, 1, 10)});
      auto right = meshOf({facing(1, 3, -1, 1, 10)}, 0xFF808080u);
      if (colouredFirst) {
         meshes.push_back(std::move(right));
         meshes.push_back(std::move(left));
      }
      else {
         meshes.push_back(std::move(left));
         meshes.push_back(std::move(right));
      }
      useMaterial(meshes, kSharedMaterial);
      draw(meshes, {0.0f, true});
      const Rgb l = atPoint(Point3F(-2, 10, 0)), r = atPoint(Point3F(2, 10, 0));
      EXPECT_TRUE(near(l, plain, 2)) << "coloured first " << colouredFirst << ": " << show(l);
      EXPECT_TRUE(near(r, coloured, 3)) << "coloured first " << colouredFirst << ": " << show(r);
   }
}

INSTANTIATE_TEST_SUITE_P(ShadingModes, ToonPixelsInBothModes, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("Arb") : std::string("Fixed"); });

TEST_F(ToonPixels, ProgramsRecolourWhetherOrNotTheCharacterFlagIsSet)
{
   start(1);
   if (IsSkipped())
      return;
   set(kSolidMaterial, "redColor", colorValue(0, 0, 1));
   set(kSolidMaterial, "greenColor", colorValue(1, 0, 0));
   set(kSolidMaterial, "blueColor", colorValue(0, 1, 0));
   auto meshes = panels();
   useMaterial(meshes, kSolidMaterial);
   const Rgb swapped{kSolid.g, kSolid.b, kSolid.r};
   for (const bool character : {false, true}) {
      set(kSolidMaterial, "crapShader", boolValue(character));
      draw(meshes, {1.0f, false});
      const Rgb got = atPoint(Point3F(0, 10, 0));
      EXPECT_TRUE(near(got, swapped, 2)) << "crapShader " << character << ": " << show(got);
   }
}

TEST_F(ToonPixels, ColourGradeReachesTheScreenInModeOne)
{
   start(1);
   if (IsSkipped())
      return;
   auto meshes = panels();
   useMaterial(meshes, kSolidMaterial);
   const float grey = 0.3086f * float(kSolid.r) + 0.6094f * float(kSolid.g) + 0.082f * float(kSolid.b);
   struct Case {
      const char* function;
      const char* value;
      Rgb expected;
   };
   for (const Case& c : {Case{"setToonShaderNormalIntensity", "0.5", scaled(kSolid, 0.5f)},
                         Case{"setToonShaderNormalSaturation", "0", scaled({1, 1, 1}, grey)}}) {
      ToonColor::reset();
      videotest::callScript({c.function, c.value});
      draw(meshes, {1.0f, false});
      const Rgb got = atPoint(Point3F(0, 10, 0));
      EXPECT_TRUE(near(got, c.expected, 2)) << c.function << ": " << show(got) << " for " << show(c.expected);
   }
}

TEST_F(ToonPixels, CharacterMaterialReproducesItsBaseInFixedFunction)
{
   start(0);
   if (IsSkipped())
      return;
   set(kQuadrantMaterial, "crapShader", boolValue(true)); // red, green and blue colours as they are
   auto meshes = [] {
      std::vector<std::unique_ptr<TSMesh>> m;
      m.push_back(meshOf({facing(-3, 3, -3, 3, 10)}));
      return m;
   }();
   useMaterial(meshes, kQuadrantMaterial);
   draw(meshes, {1.0f, false});
   const Point3F points[4] = {{-1.5f, 10, 1.5f}, {1.5f, 10, 1.5f}, {-1.5f, 10, -1.5f}, {1.5f, 10, -1.5f}};
   for (int q = 0; q < 4; ++q) {
      const Rgb got = atPoint(points[q]);
      EXPECT_TRUE(near(got, kQuadrants[q], 2)) << "quadrant " << q << ": " << show(got);
   }
   EXPECT_TRUE(std::filesystem::is_regular_file(*mFolder / "user/art/quadrants_dot3.png"));
}

TEST_F(ToonPixels, OutlineShowsOnlyNearerThanFiftyUnits)
{
   start(1);
   if (IsSkipped())
      return;
   set(kSolidMaterial, "lineColor", colorValue(1, 0, 1));
   set(kSolidMaterial, "lineWidth", floatValue(4.0f)); // 4.4 pixels at 1280 x 800
   const Rgb line{255, 0, 255};
   struct Case {
      float depth; // the cube's centre; its front face one unit nearer
      bool lineOn;
      bool outline;
   };
   for (const Case& c : {Case{10, true, true}, Case{45, true, true}, Case{56, true, false}, Case{10, false, false}}) {
      set(kSolidMaterial, "lineOn", boolValue(c.lineOn));
      std::vector<std::unique_ptr<TSMesh>> meshes;
      meshes.push_back(cubeAt(c.depth));
      useMaterial(meshes, kSolidMaterial);
      draw(meshes, {1.0f, false});
      const std::string name = std::to_string(c.depth) + (c.lineOn ? "" : " line off");
      // Just outside the front face's right and top edges, well inside it, and well outside.
      const Point3F rightEdge = onScreen(Point3F(1, c.depth - 1, 0));
      const Point3F topEdge = onScreen(Point3F(0, c.depth - 1, 1));
      const Rgb outsideRight = at(int(rightEdge.x + 1), int(rightEdge.y));
      const Rgb outsideTop = at(int(topEdge.x), int(topEdge.y - 1));
      const Rgb expected = c.outline ? line : kBackgroundBytes;
      EXPECT_EQ(show(outsideRight), show(expected)) << name;
      EXPECT_EQ(show(outsideTop), show(expected)) << name;
      const Rgb inside = at(int(rightEdge.x) - 4, int(rightEdge.y));
      EXPECT_TRUE(near(inside, kSolid, 2)) << name << ": " << show(inside);
      EXPECT_EQ(show(at(int(rightEdge.x) + 12, int(rightEdge.y))), show(kBackgroundBytes)) << name;
   }
}

} // namespace
