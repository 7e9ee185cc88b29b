// Script functions of the pause switch and the container search, through the real console.
#include "console/console.h"
#include "game/engineSeams.h"
#include "game/processList.h"
#include "math/mBox.h"

#include <gtest/gtest.h>

namespace {

class ProcessListFunctionsTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      Con::init();
      Engine::services().findInServerContainer = [this](std::uint32_t mask, const Box3F& box,
                                                        std::vector<std::uint32_t>& ids) {
         searchedMask = mask;
         searchedBox = box;
         ids = hits;
      };
   }
   void TearDown() override
   {
      Engine::resetServices();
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
};

} // namespace

TEST_F(ProcessListFunctionsTest, PauseTakesTheKeepFlag)
{
   call({"ProcessListPause"});
   EXPECT_TRUE(areProcessListsPaused());
   EXPECT_FALSE(isSimTimeKeptWhilePaused());
   // Pausing again while paused still updates the keep flag, and one resume clears both.
   call({"ProcessListPause", "true"});
   EXPECT_TRUE(isSimTimeKeptWhilePaused());
   call({"ProcessListResume"});
   EXPECT_FALSE(areProcessListsPaused());
   EXPECT_FALSE(isSimTimeKeptWhilePaused());
}

TEST_F(ProcessListFunctionsTest, ContainerSearchWalksItsHits)
{
   hits = {4100, 4200};
   // Centre (1, 2, 3) with half sizes 2, 1 and 0.5. The -2 counts by its magnitude, so x runs from
   // 1 - 2 = -1 to 3.
   EXPECT_EQ(call({"containerFindFirst", "16384", "1 2 3", "-2", "1", "0.5"}), "4100");
   EXPECT_EQ(searchedMask, 16384u);
   EXPECT_EQ(searchedBox.minExtents, Point3F(-1, 1, 2.5f));
   EXPECT_EQ(searchedBox.maxExtents, Point3F(3, 3, 3.5f));
   EXPECT_EQ(call({"containerFindNext"}), "4200");
   EXPECT_EQ(call({"containerFindNext"}), "");

   // Missing centre numbers count as 0; a search without hits gives "".
   hits.clear();
   // The centre "5" is read as (5, 0, 0).
   EXPECT_EQ(call({"containerFindFirst", "1", "5", "1", "1", "1"}), "");
   EXPECT_EQ(searchedBox.minExtents, Point3F(4, -1, -1));
   EXPECT_EQ(searchedBox.maxExtents, Point3F(6, 1, 1));
   EXPECT_EQ(call({"containerFindNext"}), "");
}
