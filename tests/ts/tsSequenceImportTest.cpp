// Sequence files: written with nodes and sequences only, imported by node name.

#include "shapeFixtures.h"

#include "core/memStream.h"
#include "support/consoleCapture.h"

#include <gtest/gtest.h>

using namespace ShapeFixtures;

namespace {

// A sequence file whose nodes come in another order than the shape's, with one node the
// shape lacks; "stomp" animates "upper", "tail" and "lower".
std::vector<std::uint8_t> stompFile()
{
   TSShape file;
   for (const char* n : {"tail", "upper", "lower"}) {
      TSShape::Node node;
      node.nameIndex = file.addName(n);
      file.nodes.push_back(node);
   }
   TSShape::Sequence seq;
   seq.nameIndices = {file.addName("stomp")};
   seq.flags = TSShape::Sequence::Cyclic;
   seq.duration = 0.8f;
   seq.numKeyframes = 2;
   for (std::int32_t node : {1, 0, 2}) {
      TSShape::Track t;
      t.nodeIndex = node;
      t.rotations.assign(2, QuatF());
      t.translations = {{float(node), 0, 0}, {float(node), 0, 1}};
      t.scales.assign(2, Point3F(1));
      seq.tracks.push_back(t);
   }
   seq.groundFrames = {{{0, 0.5f, 0}, QuatF()}, {{0, 1, 0}, QuatF()}};
   file.sequences.push_back(seq);
   return file.write(29, true);
}

} // namespace

TEST(TSSequenceImport, TracksFollowNodeNamesAndUnknownNodesAreDropped)
{
   const auto image = stompFile();
   // The file holds no geometry even when the source had some.
   auto asRead = readBack(image);
   EXPECT_TRUE(asRead->meshes.empty() && asRead->objects.empty() && asRead->details.empty());

   auto shape = makeShape();
   TestSupport::ConsoleCapture capture;
   MemStream stream(image.data(), std::uint32_t(image.size()));
   std::string error;
   ASSERT_TRUE(shape->importSequences(stream, error)) << error;
   ASSERT_EQ(shape->sequences.size(), 2u);
   const std::int32_t stomp = shape->findSequence("stomp");
   ASSERT_EQ(stomp, 1);
   const TSShape::Sequence& seq = shape->sequences[1];
   ASSERT_EQ(seq.tracks.size(), 2u);
   EXPECT_EQ(seq.tracks[0].nodeIndex, shape->findNode("upper"));
   EXPECT_EQ(seq.tracks[0].translations[1], Point3F(1, 0, 1));
   EXPECT_EQ(seq.tracks[1].nodeIndex, shape->findNode("lower"));
   EXPECT_EQ(seq.tracks[1].translations[0], Point3F(2, 0, 0));
   EXPECT_EQ(seq.groundFrames.size(), 2u);
   EXPECT_EQ(seq.duration, 0.8f);
   EXPECT_TRUE(capture.containsLine(Con::Warning,
                                    "Sequence stomp: dropped the tracks of 1 nodes the shape does not have (tail)"));
   // The imported sequence survives a round trip of the shape.
   auto back = readBack(shape->write());
   EXPECT_EQ(back->findSequence("stomp"), 1);
}

TEST(TSSequenceImport, ABadFileLeavesTheShapeAsItWas)
{
   auto image = stompFile();
   image.resize(image.size() - 3);
   auto shape = makeShape();
   const std::size_t names = shape->names.size();
   MemStream stream(image.data(), std::uint32_t(image.size()));
   std::string error;
   EXPECT_FALSE(shape->importSequences(stream, error));
   EXPECT_NE(error.find("ground frame count 2 is more than the file holds"), std::string::npos) << error;
   EXPECT_EQ(shape->sequences.size(), 1u);
   EXPECT_EQ(shape->names.size(), names);
}
