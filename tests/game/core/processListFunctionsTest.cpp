// Script functions of the pause switch and the container search, through the real console.
#include "console/console.h"
#include "game/core/processList.h"
#include "math/mBox.h"
#include "services/subsystemGuard.h"

#include <gtest/gtest.h>

namespace {

// Calls the console functions as a script would, passing words to Con::executeArgv, and compares
// the returned strings and the pause state. The container search ends in FakeScene, which is tied
// to the running fixture: a test fills hits, the search copies them out and leaves its mask and
// box in the fixture for the checks.
class ProcessListFunctionsTest;

// A server container that answers the fixture's hits and remembers the search.
class FakeScene : public NullSceneSystem {
public:
   explicit FakeScene(ProcessListFunctionsTest& test) : mTest(test) {}
   void findInServerContainer(std::uint32_t mask, const Box3F& box, std::vector<std::uint32_t>& ids) override;

private:
   ProcessListFunctionsTest& mTest;
};

class ProcessListFunctionsTest : public ::testing::Test {
protected:
   friend class FakeScene;
   void SetUp() override { Con::init(); }
   void TearDown() override
   {
      // The pause state lives outside the fixture, so it would carry over into the next test.
      resumeProcessLists();
      Con::shutdown();
   }
   static std::string call(std::initializer_list<const char*> args)
   {
      std::vector<const char*> argv(args);
      return Con::executeArgv(int(argv.size()), argv.data());
   }
   std::vector<std::uint32_t> hits;
   std::uint32_t searchedMask = 0;
   Box3F searchedBox;
   // Declared after the fields the fake reads and writes, so it is destroyed before them.
   SubsystemGuard<SceneSystem> mScene{std::make_unique<FakeScene>(*this)};
};

void FakeScene::findInServerContainer(std::uint32_t mask, const Box3F& box, std::vector<std::uint32_t>& ids)
{
   mTest.searchedMask = mask;
   mTest.searchedBox = box;
   ids = mTest.hits;
}

} // namespace

TEST_F(ProcessListFunctionsTest, PauseTakesTheKeepFlag)
{
   call({"ProcessListPause"});
   EXPECT_TRUE(areProcessListsPaused());
   EXPECT_FALSE(isSimTimeKeptWhilePaused());
   call({"ProcessListPause", "true"});
   EXPECT_TRUE(isSimTimeKeptWhilePaused());
   call({"ProcessListResume"});
   EXPECT_FALSE(areProcessListsPaused());
   EXPECT_FALSE(isSimTimeKeptWhilePaused());
}

TEST_F(ProcessListFunctionsTest, ContainerSearchWalksItsHits)
{
   hits = {4100, 4200};
   EXPECT_EQ(call({"containerFindFirst", "16384", "1 2 3", "-2", "1", "0.5"}), "4100");
   EXPECT_EQ(searchedMask, 16384u);
   // Centre 1 2 3 with half sizes 2, 1 and 0.5 gives x -1 to 3, y 1 to 3, z 2.5 to 3.5. The -2
   // must lose its sign, or minimum and maximum would swap in x.
   EXPECT_EQ(searchedBox.minExtents, Point3F(-1, 1, 2.5f));
   EXPECT_EQ(searchedBox.maxExtents, Point3F(3, 3, 3.5f));
   EXPECT_EQ(call({"containerFindNext"}), "4200");
   EXPECT_EQ(call({"containerFindNext"}), "");

   // Missing centre numbers count as 0; a search without hits gives "".
   hits.clear();
   EXPECT_EQ(call({"containerFindFirst", "1", "5", "1", "1", "1"}), "");
   EXPECT_EQ(searchedBox.minExtents, Point3F(4, -1, -1));
   EXPECT_EQ(searchedBox.maxExtents, Point3F(6, 1, 1));
   EXPECT_EQ(call({"containerFindNext"}), "");
}
