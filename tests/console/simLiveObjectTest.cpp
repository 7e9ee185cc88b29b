#include "console/sim/simObjectTypes.h"
#include "simFixture.h"

#include <algorithm>
#include <random>

namespace {

using SimLiveObjects = SimTest;

// Many objects, deleted in a shuffled order: every answer stays right while the register
// grows and closes the gaps the deletions leave.
TEST_F(SimLiveObjects, EveryObjectIsLiveUntilItIsDeleted)
{
   std::vector<SimObject*> objects;
   for (int i = 0; i < 5000; ++i)
      objects.push_back(new SimObject);
   std::vector<std::size_t> order(objects.size());
   for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = i;
   std::shuffle(order.begin(), order.end(), std::mt19937(7));
   std::vector<bool> alive(objects.size(), true);
   for (std::size_t n = 0; n < order.size(); ++n) {
      delete objects[order[n]];
      alive[order[n]] = false;
      if (n % 500 != 0)
         continue;
      for (std::size_t i = 0; i < objects.size(); ++i) {
         if (alive[i]) {
            ASSERT_TRUE(Sim::isLiveObject(objects[i])) << i << " after " << n;
         }
      }
   }
   SimObject* fresh = new SimObject;
   EXPECT_TRUE(Sim::isLiveObject(fresh));
   delete fresh;
   EXPECT_FALSE(Sim::isLiveObject(nullptr));
}

} // namespace
