// Generation-checked references to Sim objects: they resolve while the object is registered
// and are null, never stale, once it is gone or its id serves another object.
#include "console/sim/simBase.h"
#include "simFixture.h"

#include <gtest/gtest.h>

namespace {

class SimObjectRefTest : public SimTest {};

TEST_F(SimObjectRefTest, ResolvesWhileRegisteredAndIsNullOnceGone)
{
   SimObject* obj = make();
   const SimObjectRef ref(obj);
   EXPECT_FALSE(ref.isEmpty());
   EXPECT_EQ(ref.resolve(), obj);
   EXPECT_EQ(ref.resolveAs<SimSet>(), nullptr); // not a set
   const SimObjectId id = obj->getId();
   obj->deleteObject();
   EXPECT_EQ(ref.resolve(), nullptr);
   EXPECT_EQ(ref.getId(), id);

   // An object registered later under the same id is another object.
   auto* other = new SimObject;
   ASSERT_TRUE(other->registerObjectWithId(id));
   EXPECT_EQ(ref.resolve(), nullptr);
   EXPECT_EQ(SimObjectRef(other).resolve(), other);
   other->deleteObject();
}

TEST_F(SimObjectRefTest, UnregisteredOrNullObjectsGiveEmptyReferences)
{
   SimObject loose; // never registered
   EXPECT_TRUE(SimObjectRef(&loose).isEmpty());
   EXPECT_TRUE(SimObjectRef(nullptr).isEmpty());
   EXPECT_EQ(SimObjectRef().resolve(), nullptr);

   SimObject* obj = make();
   const SimObjectRef before(obj);
   obj->unregisterObject();
   EXPECT_EQ(before.resolve(), nullptr);
   // Registered again: a new registration, so the old reference stays null.
   ASSERT_TRUE(obj->registerObject());
   EXPECT_EQ(before.resolve(), nullptr);
   EXPECT_EQ(SimObjectRef(obj).resolve(), obj);
   obj->deleteObject();
}

} // namespace
