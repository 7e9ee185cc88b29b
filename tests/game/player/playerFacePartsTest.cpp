// What a data block names of a character's face: the hair pivot node.
#include "playerFixture.h"

#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

using namespace PlayerFixtures;

namespace {

TEST_F(PlayerTest, TheHairPivotCallsBack)
{
   run("datablock PlayerData(Faced : Walker) { hairPivot = \"eye\"; rightFacePart[0] = \"noseR\";"
       "   rightFacePart[3] = \"mouthR\"; leftFacePart[1] = \"noseL\"; };"
       "datablock PlayerData(Bald : Walker) { hairPivot = \"noSuchNode\"; };");
   Player* faced = makePlayer("Faced");
   TSShapeInstance* instance = faced->getShapeInstance()->getTSInstance();
   ASSERT_NE(instance, nullptr);
   // The expected index is looked up by the name the data block gives, so the test does not depend
   // on node order.
   const std::int32_t eye = instance->getShape()->findNode("eye");
   EXPECT_EQ(faced->getHairPivotNode(), eye);
   // Only this bit is tested; the node may carry other handling flags.
   EXPECT_TRUE(instance->getNodeHandling(eye) & TSShapeInstance::NodeCallback);

   Player* bald = makePlayer("Bald");
   // A pivot name that the shape lacks gives -1.
   EXPECT_EQ(bald->getHairPivotNode(), -1);
}

} // namespace
