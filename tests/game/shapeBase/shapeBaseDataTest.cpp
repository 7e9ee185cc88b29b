// The shape data block: preload and its nodes, the wire format, the deploy checks.
#include "shapeBaseFixture.h"

#include "math/mQuat.h"
#include "net/bitStream.h"

#include <cstdio>

using namespace ShapeBaseFixtures;

namespace {

using ShapeData = ShapeBaseTest;

// Checks shape data blocks from three sides: what preload derives from the shape file, what
// packData and unpackData carry between two blocks, and the deploy queries made from script.
// Preload has to come first, because it fills in the node indices and may raise the camera
// distance, and the packed stream carries these adjusted values. The data blocks "Plain", without
// a shape, and "Crate", with one, come from the fixture. A block whose preload fails can't be
// found by name afterwards.
TEST_F(ShapeData, PreloadFindsTheNodesAndRaisesTheCameraDistance)
{
   // The two blocks lie on either side of the bound of 3: 2 is raised to it and 5 is kept.
   run("datablock ShapeBaseData(Deep) { shapeFile = \"art/test/crate.dts\"; cameraMaxDist = 2; };"
       "datablock ShapeBaseData(Far) { shapeFile = \"art/test/crate.dts\"; cameraMaxDist = 5; };");
   ShapeBaseData* deep = dataBlock("Deep");
   ASSERT_NE(deep, nullptr);
   ASSERT_NE(deep->getShape(), nullptr);
   // Node indices follow the order in which the fixture adds them: root 0, eye 1, cam 2, mount0 3.
   EXPECT_EQ(deep->eyeNode, 1);
   EXPECT_EQ(deep->cameraNode, 2);
   EXPECT_EQ(deep->mountPointNode[0], 3);
   // The shape has only mount0, so every further mount point must say -1 and not 0, which would be
   // the root node.
   for (int i = 1; i < ShapeBaseData::kMaxMountPoints; ++i)
      EXPECT_EQ(deep->mountPointNode[i], -1) << i;
   EXPECT_EQ(deep->cameraMaxDist, 3.0f) << "half the shape's 6-unit depth";
   EXPECT_EQ(dataBlock("Far")->cameraMaxDist, 5.0f);

   ShapeBaseData* plain = dataBlock("Plain");
   EXPECT_EQ(plain->getShape(), nullptr) << "no shape file preloads with no shape";
   EXPECT_EQ(plain->eyeNode, -1);
   EXPECT_EQ(plain->cameraNode, -1);
}

TEST_F(ShapeData, AMissingShapeStopsTheDataBlockWithItsLine)
{
   lines();
   run("datablock ShapeBaseData(Broken) { shapeFile = \"art/test/none.dts\"; };");
   // The failed preload keeps the block from being registered under its name.
   EXPECT_EQ(dataBlock("Broken"), nullptr);
   const std::vector<std::string> printed = lines();
   ASSERT_FALSE(printed.empty());
   EXPECT_NE(printed.back().find("ShapeBaseData: Couldn't load shape \"art/test/none.dts\""), std::string::npos)
       << printed.back();
}

TEST_F(ShapeData, TheWireFormatSendsOnlyFloatsThatDifferAndKeepsTheClampedFov)
{
   ShapeBaseData* plain = dataBlock("Plain");
   std::uint8_t buffer[1024] = {};
   {
      BitStream out(buffer, sizeof buffer);
      plain->packData(&out);
      BitStream in(buffer, sizeof buffer);
      // The reads must follow the writer's order bit for bit, since the stream holds no field
      // names; one read too many or too few shifts everything after it.
      for (int i = 0; i < 3; ++i)
         EXPECT_FALSE(in.readFlag());
      char text[256];
      // The value isn't checked, but the string has to be read to reach the float flags behind it.
      in.readString(text, sizeof text);
      // One flag for each float; false means the value equals the default and no number follows.
      for (int i = 0; i < 6; ++i)
         EXPECT_FALSE(in.readFlag()) << "float " << i;
      EXPECT_FALSE(in.readFlag());
      EXPECT_FALSE(in.readFlag());
   }

   // Values are picked to show lost bits: -4 needs a sign, and 70000 is more than 16 bits can
   // hold.
   run("datablock ShapeBaseData(Wide) { shapeFile = \"art/test/crate.dts\"; cameraDefaultFov = 120; mass = 3;"
       " shadowCanMove = true; useEyePoint = true; displayStringID = -4; tooltipStringID = 70000; iconBitmap = \"ico\";"
       " startingXP = 50; level = 2; characterType = \"hero\"; };");
   ShapeBaseData* wide = dataBlock("Wide");
   BitStream out(buffer, sizeof buffer);
   wide->packData(&out);
   // Packing changes the source block too: 120 becomes 90 in the block itself, not only in the
   // stream.
   EXPECT_EQ(wide->cameraDefaultFov, 90.0f) << "the writer keeps the clamped value";
   BitStream in(buffer, sizeof buffer);
   // Never registered, so a plain delete at the end is enough.
   auto* copy = new ShapeBaseData;
   copy->unpackData(&in);
   EXPECT_TRUE(in.isValid());
   EXPECT_FALSE(copy->shadowEnable);
   EXPECT_TRUE(copy->shadowCanMove);
   EXPECT_STREQ(copy->shapeFile, "art/test/crate.dts");
   EXPECT_EQ(copy->mass, 3.0f);
   // The value raised by preload travels, so the reader gets 3 without loading the shape.
   EXPECT_EQ(copy->cameraMaxDist, 3.0f);
   // "Wide" doesn't set this, so the reader keeps the default from its own constructor.
   EXPECT_EQ(copy->cameraMinDist, 0.2f);
   EXPECT_EQ(copy->cameraDefaultFov, 90.0f);
   EXPECT_TRUE(copy->useEyePoint);
   EXPECT_EQ(copy->displayStringID, -4);
   EXPECT_EQ(copy->tooltipStringID, 70000);
   EXPECT_STREQ(copy->iconBitmap, "ico");
   EXPECT_EQ(copy->startingXP, 0) << "the Combat group stays on the server";
   EXPECT_EQ(copy->level, 0);
   EXPECT_EQ(copy->characterType, nullptr);
   delete copy;
}

TEST_F(ShapeData, DeployTransformsStandOnTheNormal)
{
   struct Case {
      const char* normal;
      Point3F up;
   };
   // The expected up vector is the normal at length 1: "0 -3 4" has length 5 and gives 0, -0.6,
   // 0.8. The first two rows are the straight-up and sideways cases.
   const Case cases[] = {{"0 0 5", Point3F(0, 0, 1)}, {"1 0 0", Point3F(1, 0, 0)}, {"0 -3 4", Point3F(0, -0.6f, 0.8f)},
                         {"1 1 0.1", Point3F(0.70535f, 0.70535f, 0.070535f)}};
   for (const Case& c : cases) {
      const std::string text = eval(std::string("return Plain.getDeployTransform(\"1 2 3\", \"") + c.normal + "\");");
      Point3F position;
      AngAxisF aa;
      // The answer is one text of seven numbers: position, rotation axis and angle. Fewer than
      // seven parsed means the format broke, and the checks below would read unset values.
      ASSERT_EQ(std::sscanf(text.c_str(), "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z, &aa.axis.x,
                            &aa.axis.y, &aa.axis.z, &aa.angle),
                7)
          << text;
      EXPECT_EQ(position, Point3F(1, 2, 3));
      const MatrixF frame = aa.toMatrix();
      // Column 2 is the frame's z axis. The tolerance allows for digits lost in the trip through
      // text.
      EXPECT_LT((frame.getColumn(2) - c.up).len(), 0.001f) << c.normal << ": " << text;
      // The x axis has to lie in the surface; its direction within the surface is left open.
      EXPECT_LT(std::fabs(mDot(frame.getColumn(0), c.up)), 0.001f) << c.normal;
   }
}

TEST_F(ShapeData, DeployPositionsNeedAShape)
{
   // The text is a full transform: position, then axis and angle.
   EXPECT_EQ(eval("return Plain.checkDeployPos(\"0 0 0 0 0 1 0\");"), "0");
   EXPECT_EQ(eval("return Crate.checkDeployPos(\"0 0 0 0 0 1 0\");"), "1") << "an empty world";
}

} // namespace
