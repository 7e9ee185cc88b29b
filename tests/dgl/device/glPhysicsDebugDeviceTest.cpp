// The physics debug drawing's GL device: graphics start-up installs it, and a debug box, a run
// of triangles and a capsule reach GL where the world matrix puts them, in their colours.
#include "gfxTestSupport.h"

#include "dgl/device/glPhysicsDebugDevice.h"
#include "physics/physicsDebugDraw.h"
#include "services/subsystems.h"

#include <cstdint>
#include <cstring>

namespace {

using gfxtest::GfxTest;

// A draw as GL saw it: the model-view matrix loaded last and the client arrays then bound.
struct SeenDraw {
   std::string name; // "glDrawArrays", "gluSphere", "gluCylinder"
   std::vector<double> args;
   // Rows are as GL was handed them: the transpose load takes the matrix row by row, so the 16
   // values go into m in the order they were recorded.
   MatrixF modelView;
   // Addresses, not copies of the vertices. Reading through them shows what the device's buffer
   // holds at that moment, so for a buffer that is reused just the newest draw can be checked
   // vertex by vertex.
   std::uintptr_t positions = 0, colours = 0;
   std::int32_t stride = 0;
   GLenum polygonMode = GL_FILL;
};

// Replays the recorded calls in order, keeping the state that matters to a draw in one running
// record, and copies that record each time a draw call turns up. State set once therefore carries
// over to later draws, as it does in GL.
std::vector<SeenDraw> seenDraws(const std::vector<GfxGLCall>& calls)
{
   std::vector<SeenDraw> out;
   SeenDraw now;
   // GL's own initial mode. Loads made while another matrix is selected are passed over, so a
   // projection load can't end up in modelView.
   GLenum mode = GL_MODELVIEW;
   for (const GfxGLCall& c : calls) {
      if (c.name == "glMatrixMode")
         mode = GLenum(c.args[0]);
      else if (c.name == "glLoadTransposeMatrixfARB" && mode == GL_MODELVIEW)
         for (int i = 0; i < 16; ++i)
            now.modelView.m[i] = float(c.args[std::size_t(i)]);
      else if (c.name == "glVertexPointer") {
         // The arguments are size, type, stride and pointer. The address was recorded as a double,
         // which holds integers exactly up to 2^53.
         now.stride = std::int32_t(c.args[2]);
         now.positions = std::uintptr_t(c.args[3]);
      } else if (c.name == "glColorPointer")
         now.colours = std::uintptr_t(c.args[3]);
      else if (c.name == "glPolygonMode")
         now.polygonMode = GLenum(c.args[1]);
      else if (c.name == "glDrawArrays" || c.name == "gluSphere" || c.name == "gluCylinder") {
         now.name = c.name;
         now.args = c.args;
         out.push_back(now);
      }
   }
   return out;
}

// Vertex i of the last immediate-mode draw, where GL puts it (the view is the identity here).
Point3F placed(const SeenDraw& draw, std::int32_t i)
{
   float p[3];
   // Positions lie stride bytes apart, with other vertex data between them. Copying the bytes out
   // avoids reading the buffer through a pointer of an unrelated type.
   std::memcpy(p, reinterpret_cast<const void*>(draw.positions + std::uintptr_t(i * draw.stride)), sizeof p);
   Point3F at(p[0], p[1], p[2]);
   draw.modelView.mulP(at);
   return at;
}

// Colour of vertex i as four bytes, red first. It steps by the stride taken from glVertexPointer,
// so it relies on positions and colours being interleaved in the same vertices.
ColorI colourOf(const SeenDraw& draw, std::int32_t i)
{
   std::uint8_t c[4];
   std::memcpy(c, reinterpret_cast<const void*>(draw.colours + std::uintptr_t(i * draw.stride)), sizeof c);
   return ColorI(c[0], c[1], c[2], c[3]);
}

class PhysicsDebugOnGL : public GfxTest {
protected:
   void SetUp() override
   {
      GfxTest::SetUp();
      Subsystems::current().rendering().gfxInit();
      // Runs after gfxInit so that the calls made by start-up don't show up among a test's draws.
      settle();
   }
   void TearDown() override
   {
      // The debug device is process-wide, so it is taken out before the base class resets the
      // graphics layer it draws through.
      Physics::setDebugDevice(nullptr);
      GfxTest::TearDown();
   }
};

TEST_F(PhysicsDebugOnGL, GraphicsStartUpInstallsTheDeviceAndABoxLandsWhereTheWorldMatrixPutsIt)
{
   EXPECT_EQ(&Physics::debugDevice(), &GLPhysicsDebugDevice::shared());

   gfxTranslate(kGfxWorld, 5, -2, 1);
   Physics::drawDebugBox(0.5f, 1, 1.5f, ColorF(1, 0, 0, 1), true, ColorF(0, 0, 1, 1));
   const std::vector<SeenDraw> draws = seenDraws(mGL->calls());
   ASSERT_EQ(draws.size(), 2u) << mGL->dump();
   EXPECT_EQ(draws[0].polygonMode, GLenum(GL_FILL)) << "filled first";
   EXPECT_EQ(draws[1].polygonMode, GLenum(GL_LINE)) << "then its lines";
   // Six faces of four corners make the 24 vertices of each pass.
   for (const SeenDraw& d : draws)
      EXPECT_EQ(d.args, (std::vector<double>{GL_QUADS, 0, 24}));

   // The lines' vertices are the last in the device's buffer: on the box around (5, -2, 1).
   Box3F bounds(placed(draws[1], 0), placed(draws[1], 0));
   for (std::int32_t i = 0; i < 24; ++i) {
      bounds.extend(placed(draws[1], i));
      EXPECT_EQ(colourOf(draws[1], i), ColorI(255, 0, 0, 255)) << i;
   }
   // The sizes passed are half extents: x runs from 5 - 0.5 to 5 + 0.5, y from -2 - 1 to -2 + 1
   // and z from 1 - 1.5 to 1 + 1.5.
   EXPECT_NEAR((bounds.minExtents - Point3F(4.5f, -3, -0.5f)).len(), 0.0f, 1e-5f);
   EXPECT_NEAR((bounds.maxExtents - Point3F(5.5f, -1, 2.5f)).len(), 0.0f, 1e-5f);
   EXPECT_EQ(gfxGetDevice().matrices[kGfxWorld].depth, 1);
}

TEST_F(PhysicsDebugOnGL, TrianglesGoOutInWholeBatchesAtTheWorldMatrix)
{
   Physics::PhysicsDebugDevice& d = Physics::debugDevice();
   d.pushMatrix(Physics::PhysicsDebugDevice::kWorldMatrixStack);
   d.translate(Physics::PhysicsDebugDevice::kWorldMatrixStack, 0, 10, 0);
   d.begin();
   d.color4f(0, 1, 0, 0.5f);
   // 12 triangles and a stray vertex that makes none.
   for (int i = 0; i < 37; ++i)
      d.vertex3f(float(i), 0, 0);
   d.end();
   d.popMatrix(Physics::PhysicsDebugDevice::kWorldMatrixStack);

   const std::vector<SeenDraw> draws = seenDraws(mGL->calls());
   ASSERT_EQ(draws.size(), 2u) << mGL->dump();
   // The 36 usable vertices go out as 30, which is ten whole triangles, and then 6. The 37th is
   // dropped at end().
   EXPECT_EQ(draws[0].args, (std::vector<double>{GL_TRIANGLES, 0, 30}));
   EXPECT_EQ(draws[1].args, (std::vector<double>{GL_TRIANGLES, 0, 6}));
   for (std::int32_t i = 0; i < 6; ++i) {
      EXPECT_NEAR((placed(draws[1], i) - Point3F(float(30 + i), 10, 0)).len(), 0.0f, 1e-5f) << i;
      // Alpha 0.5 x 255 is 127.5, cut to 127 rather than rounded.
      EXPECT_EQ(colourOf(draws[1], i), ColorI(0, 255, 0, 127)) << i;
   }
   EXPECT_EQ(gfxGetDevice().matrices[kGfxWorld].depth, 1);
}

TEST_F(PhysicsDebugOnGL, ACapsuleIsACylinderAlongZWithASphereAtEachEnd)
{
   gfxTranslate(kGfxWorld, 3, 0, 0);
   Physics::drawDebugCapsule(0.5f, 2, ColorF(1, 1, 1, 1), false, ColorF());
   const std::vector<SeenDraw> draws = seenDraws(mGL->calls());
   ASSERT_EQ(draws.size(), 3u) << mGL->dump();
   // {GLU call, radius argument, where the shape's origin lands}
   const std::tuple<const char*, double, Point3F> expected[] = {
       {"gluCylinder", 0.5, Point3F(3, 0, -1)},
       {"gluSphere", 0.5, Point3F(3, 0, -1)},
       {"gluSphere", 0.5, Point3F(3, 0, 1)},
   };
   for (std::size_t i = 0; i < draws.size(); ++i) {
      const auto& [name, radius, origin] = expected[i];
      EXPECT_EQ(draws[i].name, name) << i;
      ASSERT_GE(draws[i].args.size(), 2u);
      // Argument 0 of both GLU calls is the quadric, so the radius is argument 1; for the cylinder
      // that is the base radius.
      EXPECT_DOUBLE_EQ(draws[i].args[1], radius) << i;
      // GLU shapes bind no client arrays, so the matrix's translation is checked instead of
      // vertices. gluCylinder grows from its origin along +z, hence a height of 2 centred on z = 0
      // starts at -1 and ends at the upper sphere's 1.
      EXPECT_NEAR((draws[i].modelView.getPosition() - origin).len(), 0.0f, 1e-5f) << i;
   }
   EXPECT_EQ(draws[0].args[3], 2.0) << "the cylinder's height: the capsule's";
}

} // namespace
