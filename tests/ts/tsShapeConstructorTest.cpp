// TSShapeConstructor through the real console: sequence lines with aliases and their errors,
// trigger lines and their slots, limits, pack and unpack, and triggers firing on an instance.
#include "shapeFixtures.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/archiveMgr.h"
#include "core/archiveWriter.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "net/bitStream.h"
#include "support/consoleCapture.h"
#include "ts/tsShapeConstructor.h"
#include "ts/tsShapeInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A sequence file over the fixture's skeleton: one cyclic sequence "cycle" (or with extra names).
std::vector<std::uint8_t> sequenceFile(std::int32_t names = 1)
{
   // The copied sequence still animates nodes by index, so the file takes over the fixture's names
   // and nodes unchanged. With another node list those indices would point at the wrong nodes, and
   // the import matches nodes by name.
   auto s = ShapeFixtures::makeShape();
   TSShape file;
   file.names = s->names;
   file.nodes = s->nodes;
   TSShape::Sequence seq = s->sequences[0];
   // Assigning a new list drops the fixture's own name "wave" from the copy, so the import cannot
   // be mistaken for the sequence the shape already has. With names = 16 the loop adds "cycle1" to
   // "cycle15", which makes 16 names for one sequence.
   seq.nameIndices = {file.addName("cycle")};
   for (std::int32_t i = 1; i < names; ++i)
      seq.nameIndices.push_back(file.addName("cycle" + std::to_string(i)));
   file.sequences.push_back(seq);
   return file.write(TSShape::kCurrentVersion, true);
}

// Gives each test a fresh console, sim and archive, so scripts can name shapes and sequence files
// by path and nothing is read from disk. A shape prepared by one test is gone before the next one
// starts, which matters because a prepared shape ignores later constructors.
class ShapeConstructorTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      Con::init();
      Sim::init();
      ArchiveWriter w;
      ASSERT_TRUE(w.add("shapes/base.dts", ShapeFixtures::makeShape()->write(), ArchiveFormat::Deflate));
      ASSERT_TRUE(w.add("shapes/other.dts", ShapeFixtures::makeShape()->write(), ArchiveFormat::Deflate));
      ASSERT_TRUE(w.add("shapes/walk.dsq", sequenceFile(), ArchiveFormat::Deflate));
      ASSERT_TRUE(w.add("shapes/many.dsq", sequenceFile(16), ArchiveFormat::Deflate));
      // Four bytes of magic and one of the four version bytes: the reader accepts the start and
      // then runs out of data inside the header, which is the reason the first test expects to
      // see.
      ASSERT_TRUE(w.add("shapes/broken.dsq", std::vector<std::uint8_t>{'M', 'W', 'S', 'H', 1}, ArchiveFormat::Deflate));
      ASSERT_TRUE(ArchiveMgr::getShared()->mountImage("shapes.qxa", w.build()));
      EngineResourceReaders readers;
      readers.createShape = &TSShape::createResource;
      readers.readShape = &TSShape::loadResource;
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
   }
   void TearDown() override
   {
      // Sim objects go before the resource manager that holds their shapes, and the archives those
      // resources were read from are released last.
      Sim::shutdown();
      ResourceMgr::releaseShared();
      ArchiveMgr::releaseShared();
   }
   static TSShapeConstructor* find(const char* name)
   {
      // The cast gives null for an object of another class as well as for a missing one, so tests
      // assert on the result before using it.
      return dynamic_cast<TSShapeConstructor*>(Sim::findObjectByPath(name));
   }
   static std::vector<std::string> errors(const TestSupport::ConsoleCapture& capture)
   {
      return capture.texts(Con::Error);
   }
};

TEST_F(ShapeConstructorTest, MissingAndBrokenSequencesAreReportedAndTheOtherLinesStillLoad)
{
   // The capture has to exist before the script runs, since the missing and broken files are
   // reported during the evaluation.
   TestSupport::ConsoleCapture capture;
   Con::evaluate("new TSShapeConstructor(BaseCons) { baseShape = \"shapes/base.dts\";"
                 " sequence0 = \"shapes/nothere.dsq idle\"; sequence1 = \"shapes/broken.dsq bad\";"
                 " sequence2 = \"shapes/walk.dsq stride\"; };");
   TSShapeConstructor* c = find("BaseCons");
   ASSERT_NE(c, nullptr);
   const std::vector<std::string> e = errors(capture);
   auto has = [&](const std::string& text) {
      for (const std::string& line : e)
         if (line.find(text) != std::string::npos)
            return true;
      return false;
   };
   EXPECT_TRUE(has("Missing sequence shapes/nothere.dsq idle for shapes/base.dts"));
   // The reader's own reason follows the line.
   EXPECT_TRUE(has("Load sequence shapes/broken.dsq bad failed for shapes/base.dts: the file ends inside the header"));
   TSShape* shape = c->getShape();
   ASSERT_NE(shape, nullptr);
   // One failed line is enough to keep this flag false, even though the third line loaded. The
   // next test, where no line fails, expects true.
   EXPECT_FALSE(shape->sequencesConstructed);
   // The line's second word becomes an extra name of the imported sequence, so the alias and the
   // file's own "cycle" give the same index. Index 1 directly follows the base shape's "wave" at
   // 0: the two failed lines leave no gap.
   EXPECT_EQ(shape->findSequence("stride"), 1);
   EXPECT_EQ(shape->findSequence("cycle"), 1);
}

TEST_F(ShapeConstructorTest, AliasesOfOneFileAndSlotsOrderedByPositionPerSequence)
{
   // Assigning animTrigger again adds a line and does not replace the last one. The lines are
   // given out of order, with tabs, doubled blanks and a position without a leading zero, to
   // exercise both the sorting and the splitting into words.
   Con::evaluate("new TSShapeConstructor(Cons) { baseShape = \"shapes/base.dts\";"
                 " sequence0 = \"shapes/walk.dsq stride\"; sequence1 = \"shapes/walk.dsq\tidle\";"
                 " sequence2 = \"shapes/walk.dsq wave\";"
                 " animTrigger = \"stride 0.6 far\"; animTrigger = \"idle 0.1 blink\";"
                 " animTrigger = \"stride 0.2 near one two\"; animTrigger = \"  stride\t.5  mid\";"
                 " animTrigger = \"nosuch 0.5 lost\"; animTrigger = \"stride 0.3\"; };");
   TSShapeConstructor* c = find("Cons");
   ASSERT_NE(c, nullptr);
   // All six lines are stored, including the one for an unknown sequence and the one without a
   // trigger name. Those two are only passed over when slots are made, so four slots come out of
   // six lines.
   EXPECT_EQ(c->getTriggerLineCount(), 6);
   EXPECT_STREQ(c->getTriggerLine(0), "  stride\t.5  mid"); // blanks sort first
   TSShape* shape = c->getShape();
   ASSERT_NE(shape, nullptr);
   EXPECT_TRUE(shape->sequencesConstructed);
   // "wave" is the base shape's own sequence: that line loads nothing.
   ASSERT_EQ(shape->sequences.size(), 3u);
   EXPECT_EQ(shape->findSequence("stride"), 1);
   EXPECT_EQ(shape->findSequence("IDLE"), 2);
   EXPECT_EQ(shape->findSequence("cycle"), 1); // the first one wins the file's own name

   struct Slot {
      const char* trigger;
      float position;
      std::int32_t sequence;
   };
   // "idle" sorts before "stride", so its line comes first; stride's lines follow by position.
   const Slot slots[] = {{"blink", 0.1f, 2}, {"near", 0.2f, 1}, {"mid", 0.5f, 1}, {"far", 0.6f, 1}};
   // The slot number is at once the index into triggers and the state bit, so the order of the
   // table above is checked for all three.
   for (std::int32_t k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(shape->findTriggerSlot(TSShape::hashTriggerName(slots[k].trigger), 0), k);
      EXPECT_FLOAT_EQ(shape->triggers[std::size_t(k)].position, slots[k].position);
      EXPECT_EQ(shape->triggers[std::size_t(k)].stateBit, std::uint32_t(k));
   }
   EXPECT_EQ(shape->findTriggerSlot(TSShape::hashTriggerName("lost"), 0), -1);
   const TSShape::Sequence& stride = shape->sequences[1];
   // Slot 0 belongs to "idle", so stride's range starts at 1 and covers slots 1 to 3. The range
   // must be contiguous, as a sequence stores only its first slot and a count.
   EXPECT_EQ(stride.firstTrigger, 1);
   EXPECT_EQ(stride.numTriggers, 3);
   // The file's sequence was copied from the fixture's, which stays without MakePath at index 0,
   // so it is the constructor that sets the flag on "stride".
   EXPECT_TRUE(stride.flags & TSShape::Sequence::MakePath);
   EXPECT_FALSE(shape->sequences[0].flags & TSShape::Sequence::MakePath);
   EXPECT_STREQ(shape->getTriggerArgument(1, 0), "one");
   EXPECT_STREQ(shape->getTriggerArgument(1, 1), "two");
   EXPECT_EQ(shape->getTriggerArgument(3, 0), nullptr);

   // A thread on "stride" passing 0.2 and 0.5 fires "near" and "mid"; "far" stays clear.
   TSShapeInstance inst(shape, false);
   TSAnimThread* t = inst.addThread();
   // The thread starts at 0.1, so moving it to 0.55 crosses 0.2 and 0.5 but stops short of 0.6.
   inst.setSequence(t, 1, 0.1f);
   inst.setPos(t, 0.55f);
   const char* a1 = "x";
   const char* a2 = "x";
   EXPECT_TRUE(inst.testNamedTrigger("NEAR", true, &a1, &a2));
   EXPECT_STREQ(a1, "one");
   EXPECT_STREQ(a2, "two");
   EXPECT_TRUE(inst.testNamedTrigger("mid", true, &a1, &a2));
   EXPECT_EQ(a1, nullptr); // fired with three tokens: no arguments
   EXPECT_FALSE(inst.testNamedTrigger("far", true));
   // The earlier test of "NEAR" passed true and so cleared the state; a trigger that fired is
   // reported once.
   EXPECT_FALSE(inst.testNamedTrigger("near", true));

   // A second constructor for the prepared shape changes nothing.
   Con::evaluate("new TSShapeConstructor(Again) { baseShape = \"shapes/base.dts\";"
                 " sequence0 = \"shapes/walk.dsq again\"; animTrigger = \"again 0.5 again\"; };");
   EXPECT_EQ(shape->sequences.size(), 3u);
   EXPECT_EQ(shape->findTriggerSlot(TSShape::hashTriggerName("again"), 0), -1);
}

TEST_F(ShapeConstructorTest, LimitsNamelessLinesAndFieldReads)
{
   TestSupport::ConsoleCapture capture;
   // The loop offers 255 lines, "t0" to "t254", and the limit is 254, so just the last is refused.
   // "many.dsq" already brings 16 names, which leaves no room for the alias "extra", and the
   // second sequence line has no alias at all.
   Con::evaluate("%c = new TSShapeConstructor(Limits) { baseShape = \"shapes/other.dts\";"
                 " sequence0 = \"shapes/many.dsq extra\"; sequence1 = \"shapes/walk.dsq\"; };"
                 "for (%i = 0; %i < 255; %i++) %c.animTrigger = \"wave 0.5 t\" @ %i;"
                 "$readBack = %c.animTrigger;");
   TSShapeConstructor* c = find("Limits");
   ASSERT_NE(c, nullptr);
   EXPECT_EQ(c->getTriggerLineCount(), 254);
   EXPECT_EQ(Con::getVariable("$readBack"), std::string());
   bool refusedLine = false, refusedName = false, nameless = false;
   for (const std::string& line : capture.texts()) {
      refusedLine |= line.find("refused \"wave 0.5 t254\"") != std::string::npos;
      refusedName |= line.find("refused \"extra\"") != std::string::npos;
      nameless |= line.find("\"shapes/walk.dsq\" of shapes/other.dts has no name") != std::string::npos;
   }
   EXPECT_TRUE(refusedLine);
   EXPECT_TRUE(refusedName);
   EXPECT_TRUE(nameless);
   TSShape* shape = c->getShape();
   ASSERT_NE(shape, nullptr);
   // A refused or missing alias does not stop the import: "wave", the 16-name sequence and the
   // plain "cycle" are all there, the last two under the names from their files.
   ASSERT_EQ(shape->sequences.size(), 3u);
   EXPECT_EQ(shape->sequences[1].nameIndices.size(), 16u);
   EXPECT_EQ(shape->sequences[2].nameIndices.size(), 1u);
   EXPECT_EQ(shape->findSequence("extra"), -1);
}

TEST_F(ShapeConstructorTest, PackAndUnpackCarryTheLines)
{
   Con::evaluate("new TSShapeConstructor(Sent) { baseShape = \"shapes/base.dts\";"
                 " sequence0 = \"shapes/walk.dsq stride\"; sequence1 = \"shapes/walk.dsq idle\";"
                 " animTrigger = \"stride 0.5 step\"; animTrigger = \"idle 0.1 blink a b\"; };");
   TSShapeConstructor* sent = find("Sent");
   ASSERT_NE(sent, nullptr);
   std::vector<std::uint8_t> buffer(4096);
   // Writer and reader are separate streams over the same memory, each starting at the first bit,
   // so nothing has to be rewound between packing and unpacking.
   BitStream out(buffer.data(), std::uint32_t(buffer.size()));
   sent->packData(&out);
   BitStream in(buffer.data(), std::uint32_t(buffer.size()));
   TSShapeConstructor received;
   received.unpackData(&in);
   EXPECT_STREQ(received.mBaseShape, "shapes/base.dts");
   EXPECT_STREQ(received.mSequence[0], "shapes/walk.dsq stride");
   EXPECT_STREQ(received.mSequence[1], "shapes/walk.dsq idle");
   EXPECT_EQ(received.mSequence[2], nullptr);
   ASSERT_EQ(received.getTriggerLineCount(), 2);
   // The lines arrive in sorted order, "idle" before "stride", though the script gave them the
   // other way round.
   EXPECT_STREQ(received.getTriggerLine(0), "idle 0.1 blink a b");
   EXPECT_STREQ(received.getTriggerLine(1), "stride 0.5 step");
}

} // namespace
