// The shape viewer's console functions through the real console: loading with the script
// beside the shape, play flags, the camera's orbit centre and distance, sequence reloading
// through a generated constructor, zooming with Alt held, and the dialog's thread and sequence
// lists.
#include "ts/shapeFixtures.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/archiveMgr.h"
#include "core/archiveWriter.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "gui/core/guiTypes.h"
#include "platformSDL/platformFolders.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/controls/guiTextListCtrl.h"
#include "tools/shapeViewer.h"
#include "tools/showTSCtrl.h"
#include "tools/showTSShape.h"
#include "ts/tsShapeInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytes(const std::string& text)
{
   return {text.begin(), text.end()};
}

// Makes a sequence file from the fixture shape's first sequence. Names and nodes are copied along
// because the sequence refers to them by index. The new name is added to the file's own name list,
// after the copy, so the earlier indices still hold.
std::vector<std::uint8_t> sequenceFile()
{
   auto s = ShapeFixtures::makeShape();
   TSShape file;
   file.names = s->names;
   file.nodes = s->nodes;
   TSShape::Sequence seq = s->sequences[0];
   seq.nameIndices = {file.addName("cycle")};
   file.sequences.push_back(seq);
   return file.write(TSShape::kCurrentVersion, true);
}

// Gives each test a new console and simulation, an archive in memory with a shape, its script and
// a sequence file, and a viewer in its initial state. The tests then work through console commands
// and look at the viewer's state directly.
class ShapeViewerTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      Con::init();
      Sim::init();
      ArchiveWriter w;
      // A failed ASSERT here keeps the test body from running, but TearDown still runs.
      ASSERT_TRUE(w.add("shapes/thing.dts", ShapeFixtures::makeShape()->write(), ArchiveFormat::Deflate));
      // The script adds one on each run and an unset variable counts as 0, so its value is the
      // number of times it ran.
      ASSERT_TRUE(w.add("shapes/thing.cs", bytes("$thingScript = $thingScript + 1;\n"), ArchiveFormat::Deflate));
      ASSERT_TRUE(w.add("shapes/walk.dsq", sequenceFile(), ArchiveFormat::Deflate));
      ASSERT_TRUE(ArchiveMgr::getShared()->mountImage("viewer.qxa", w.build()));
      EngineResourceReaders readers;
      readers.createShape = &TSShape::createResource;
      readers.readShape = &TSShape::loadResource;
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
      // The state is replaced before the viewer is initialised; the other way round, the new
      // object would overwrite what the initialisation had set.
      ShapeViewer::get() = ShapeViewer();
      initShapeViewer();
   }
   // The shape is deleted by command while the simulation still exists, and resources are released
   // before the archives. Resetting the viewer last keeps pointers to dead objects out of the next
   // test.
   void TearDown() override
   {
      Con::evaluate("showDeleteShape();");
      Sim::shutdown();
      ResourceMgr::releaseShared();
      ArchiveMgr::releaseShared();
      ShapeViewer::get() = ShapeViewer();
   }
   // Asked for anew at each use, because a load replaces the shape. It is null when there is none,
   // so playFlags needs a loaded shape.
   static ShowTSShape* current() { return ShapeViewer::get().currentShape; }
   static std::vector<int> playFlags()
   {
      std::vector<int> out;
      for (std::int32_t i = 0; i < current()->getThreadCount(); ++i)
         out.push_back(current()->getPlay(i));
      return out;
   }
};

// Follows one load through all it should leave behind, then lets a second load fail.
TEST_F(ShapeViewerTest, LoadRunsTheScriptBesideTheShapeAndPlacesItBeforeTheCamera)
{
   Con::evaluate("showShapeLoad(\"shapes/thing.dts\");");
   ASSERT_NE(current(), nullptr);
   // Exactly 1: the script ran, and it ran once.
   EXPECT_EQ(Con::getIntVariable("$thingScript"), 1);
   // The compiled script lands in the run's temporary user folder, not the player's.
   const char* userData = std::getenv("XDG_DATA_HOME");
   // A null pointer must stop the test here, since the next line hands it to a string search.
   ASSERT_NE(userData, nullptr);
   EXPECT_EQ(std::string(Platform::getUserDataDirectory()).rfind(userData, 0), 0u) << Platform::getUserDataDirectory();
   EXPECT_TRUE(std::filesystem::exists(std::string(Platform::getUserDataDirectory()) + "/shapes/thing.cs.dso"));
   EXPECT_EQ(ShapeViewer::get().loadedShape, current());
   const Point3F at = current()->getTransform().getPosition();
   // Only y moves: the camera stands at (10, 10, 10), and 20 units forward make y 30.
   EXPECT_FLOAT_EQ(at.x, 10.0f);
   EXPECT_FLOAT_EQ(at.y, 30.0f); // 20 units along the camera's forward axis
   EXPECT_FLOAT_EQ(at.z, 10.0f);
   EXPECT_EQ(current()->getThreadCount(), 1);
   EXPECT_NE(Sim::findObjectByPath("showSet"), nullptr);

   // A shape that does not load leaves no shape.
   Con::evaluate("showShapeLoad(\"shapes/none.dts\");");
   // The failed load also removes the shape that was there before; the viewer does not fall back
   // to it.
   EXPECT_EQ(current(), nullptr);
   EXPECT_EQ(ShapeViewer::get().loadedShape, nullptr);
   Con::evaluate("showPlay(); showNewThread(); showSetCamera(\"t\");"); // nothing to act on
}

// Without an index, play and stop act on all threads; with one, on that thread alone. An index
// outside the list must do nothing, and -1 is not another way to say all.
TEST_F(ShapeViewerTest, PlayFlagsByThreadAndOutOfRangeIndices)
{
   Con::evaluate("showShapeLoad(\"shapes/thing.dts\"); showNewThread(); showNewThread();");
   ASSERT_NE(current(), nullptr);
   // The load makes one thread and each command one more, and new threads play at once.
   EXPECT_EQ(playFlags(), (std::vector<int>{1, 1, 1}));
   Con::evaluate("showStop();");
   EXPECT_EQ(playFlags(), (std::vector<int>{0, 0, 0}));
   Con::evaluate("showPlay(5); showPlay(-1);");
   EXPECT_EQ(playFlags(), (std::vector<int>{0, 0, 0}));
   Con::evaluate("showPlay(1);");
   EXPECT_EQ(playFlags(), (std::vector<int>{0, 1, 0}));
   Con::evaluate("showPlay();");
   EXPECT_EQ(playFlags(), (std::vector<int>{1, 1, 1}));
   // With three threads, index 3 is the first one out of range, and 7 is ignored too. Deleting
   // thread 0 moves the others down, so the scale 0.5 given to thread 2 is found on thread 1.
   Con::evaluate("showSetScale(2, 0.5); showSetScale(3, 9); showDeleteThread(7); showDeleteThread(0);");
   EXPECT_EQ(current()->getThreadCount(), 2);
   EXPECT_FLOAT_EQ(current()->getThreadScale(1), 0.5f);

   // A stopped thread moves only by showSetPos; a playing one with time.
   Con::evaluate("showStop(0); showSetPos(0, 0.5);");
   advanceShapeViewer(300);
   TSShapeInstance* inst = current()->getInstance();
   EXPECT_FLOAT_EQ(inst->getPos(current()->getThread(0)), 0.5f);
   // 300 ms at scale 0.5 advance the thread by 0.15 s, and over the sequence's 1.5 s that is
   // position 0.1. Positions are fractions of the sequence, not seconds.
   EXPECT_NEAR(inst->getPos(current()->getThread(1)), 0.3f * 0.5f / 1.5f, 1e-5f);
}

TEST_F(ShapeViewerTest, SetCameraOnTheShapeOrTheOrigin)
{
   Con::evaluate("showShapeLoad(\"shapes/thing.dts\");");
   ShapeViewer& v = ShapeViewer::get();
   // A value that no command would set by itself, so it shows whether the distance was touched:
   // "0" and "yes" leave it at 7, while "True" replaces it with the 20 units between camera and
   // shape.
   v.orbitDistance = 7.0f;
   Con::evaluate("showSetCamera(\"0\");");
   EXPECT_FLOAT_EQ(v.orbitCentre.len(), 0.0f);
   EXPECT_FLOAT_EQ(v.orbitDistance, 7.0f);
   Con::evaluate("showSetCamera(\"yes\");");
   EXPECT_FLOAT_EQ(v.orbitDistance, 7.0f);
   Con::evaluate("showSetCamera(\"True\");");
   EXPECT_FLOAT_EQ(v.orbitCentre.y, current()->getFocusPoint().y);
   EXPECT_FLOAT_EQ(v.minDistance, 0.3f); // radius 3 / 10
   EXPECT_NEAR(v.orbitDistance, 20.0f, 1e-4f);
}

// Passes twenty names where fourteen are taken. The sequences are found as name0 to name13, by
// their place in the list, and the shape's former ones are gone, so the count is exactly 14.
TEST_F(ShapeViewerTest, SequenceLoadTakesTheFirstFourteenWords)
{
   Con::evaluate("showShapeLoad(\"shapes/thing.dts\");");
   std::string words;
   for (int i = 0; i < 20; ++i)
      words += (i ? " " : "") + std::string("shapes/walk.dsq");
   Con::evaluate(("showSequenceLoad(\"" + words + "\");").c_str());
   const TSShape* shape = current()->getInstance()->getShape();
   EXPECT_EQ(shape->sequences.size(), 14u);
   EXPECT_EQ(shape->findSequence("name0"), 0);
   EXPECT_EQ(shape->findSequence("name13"), 13);
   EXPECT_EQ(shape->findSequence("name14"), -1);
   EXPECT_EQ(shape->findSequence("wave"), -1);
   // Loading sequences leaves the shape without threads, so a script has to call showNewThread
   // before anything plays.
   EXPECT_EQ(current()->getThreadCount(), 0);
}

TEST_F(ShapeViewerTest, ThreadAndSequenceListsFollowTheShapeAndChooseTheSequence)
{
   // The commands find these controls by name, so the names must stay as they are. The lists start
   // 10 high, too low for two rows, to show that they are resized. Threads are added after the
   // sequence load because that load removes them.
   Con::evaluate("new GuiControlProfile(GuiDefaultProfile);"
                 "new GuiTextListCtrl(threadList) { extent = \"80 10\"; };"
                 "new GuiTextListCtrl(sequenceList) { extent = \"120 10\"; };"
                 "new GuiTextCtrl(showScaleValue) { profile = GuiDefaultProfile; };"
                 "showShapeLoad(\"shapes/thing.dts\");"
                 "showSequenceLoad(\"shapes/walk.dsq shapes/walk.dsq\"); showNewThread(); showNewThread();");
   // Gives null both for an unknown name and for an object of another type, so the checks below
   // cover either case.
   auto list = [](const char* name) {
      return dynamic_cast<GuiTextListCtrl*>(Sim::findObjectByName(StringTable::insert(name)));
   };
   GuiTextListCtrl* threads = list("threadList");
   GuiTextListCtrl* sequences = list("sequenceList");
   ASSERT_NE(threads, nullptr);
   ASSERT_EQ(current()->getThreadCount(), 2);
   // Writes the rows as id:text joined by commas. Both sequences carry the name cycle from the
   // file, so the ids alone tell them apart.
   auto rows = [](GuiTextListCtrl* l) {
      std::string out;
      for (std::int32_t i = 0; i < l->getRowCount(); ++i)
         out += (i ? "," : "") + std::to_string(l->getEntry(i)->id) + ":" + l->getEntry(i)->text;
      return out;
   };
   EXPECT_EQ(rows(threads), "0:0,1:1");
   EXPECT_EQ(rows(sequences), "0:cycle,1:cycle");
   EXPECT_EQ(threads->getSelectedRow(), 0);
   EXPECT_EQ(sequences->getSelectedRow(), 0);
   EXPECT_EQ(threads->getCellSize().y, 16);
   // Two rows of 16 make 32.
   EXPECT_EQ(threads->getExtent().y, 32);

   // Thread 1 chooses sequence 1; the scale line shows the selected thread's scale.
   Con::evaluate("showSetScale(1, 0.25); threadList.setSelectedRow(1); sequenceList.setSelectedRow(1); showSelectSequence();");
   TSShapeInstance* inst = current()->getInstance();
   EXPECT_EQ(inst->getSequence(current()->getThread(1)), 1);
   EXPECT_EQ(inst->getSequence(current()->getThread(0)), 0);
   EXPECT_EQ(sequences->getSelectedRow(), 1);
   EXPECT_EQ(std::string(Con::evaluate("return showScaleValue.getText();")), "time = 0.25");
   Con::evaluate("threadList.setSelectedRow(0); showUpdateThreadControl();");
   // The sequence row follows the thread: thread 0 still plays sequence 0, so selecting it moves
   // the row back from 1.
   EXPECT_EQ(sequences->getSelectedRow(), 0);

   // A thread fewer rebuilds the thread rows; a changed sequence list keeps its matching top.
   Con::evaluate("showDeleteThread(1);");
   EXPECT_EQ(rows(threads), "0:0");
   // Replaces the second row with a wrong one while the first still matches, so the update has to
   // repair the list from that point on.
   sequences->removeEntryByIndex(1);
   sequences->addEntry(5, "stale");
   Con::evaluate("showUpdateThreadControl();");
   EXPECT_EQ(rows(sequences), "0:cycle,1:cycle");

   // Without a shape both lists empty.
   Con::evaluate("showDeleteShape(); showUpdateThreadControl();");
   EXPECT_EQ(threads->getRowCount(), 0);
   EXPECT_EQ(sequences->getRowCount(), 0);
}

// Calls the control's wheel handlers directly, with no window, and lets advanceShapeViewer apply
// the movement.
TEST_F(ShapeViewerTest, WheelWithAltZoomsButNeverPastTheMinimum)
{
   Con::evaluate("showShapeLoad(\"shapes/thing.dts\");");
   ShapeViewer& v = ShapeViewer::get();
   v.orbitDistance = 10.0f;
   v.minDistance = 1.0f;
   ShowTSCtrl view;
   GuiEvent event;
   view.onMouseWheelUp(event); // without Alt the wheel is not the viewer's
   advanceShapeViewer(16);
   EXPECT_FLOAT_EQ(v.orbitDistance, 10.0f);
   event.modifier = 0x10;
   EXPECT_TRUE(view.onMouseWheelUp(event));
   advanceShapeViewer(16); // step 0.4 x forward 5
   // One notch moves 0.4 x 5 = 2 units, from 10 to 8.
   EXPECT_NEAR(v.orbitDistance, 8.0f, 1e-4f);
   // At 2 units a notch, four would already take 8 below the minimum of 1; twenty show that the
   // distance stays there.
   for (int i = 0; i < 20; ++i) {
      view.onMouseWheelUp(event);
      advanceShapeViewer(1000);
   }
   EXPECT_FLOAT_EQ(v.orbitDistance, 1.0f);
   EXPECT_TRUE(view.onMouseWheelDown(event));
   advanceShapeViewer(16);
   // Reaching the minimum does not lock the zoom: the other direction still works.
   EXPECT_GT(v.orbitDistance, 1.0f);
}

TEST_F(ShapeViewerTest, BackgroundTableRunsFromBlackToWhite)
{
   const ShapeViewer& v = ShapeViewer::get();
   EXPECT_FLOAT_EQ(v.colours[0].len(), 0.0f);
   EXPECT_FLOAT_EQ(v.colours[255].x, 1.0f);
   EXPECT_FLOAT_EQ(v.colours[255].z, 1.0f);
   // The ends are fixed and were checked above, so the loop covers 1 to 254. Components there may
   // pass 1 but must stay below 2.
   for (std::size_t i = 1; i < 255; ++i)
      for (float c : {v.colours[i].x, v.colours[i].y, v.colours[i].z})
         ASSERT_TRUE(c >= 0.0f && c < 2.0f) << i;
   // A copy and not a reference, since the next call fills the same table again and would change
   // both sides of the comparison.
   const Point3F first = v.colours[1];
   initShapeViewer();
   EXPECT_FLOAT_EQ(v.colours[1].x, first.x); // seeded the same every time
}

} // namespace
