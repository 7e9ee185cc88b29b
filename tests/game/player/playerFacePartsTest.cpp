// What a data block names of a character's face: the hair pivot node and the face meshes.
#include "playerFixture.h"

#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

using namespace PlayerFixtures;

namespace {

TEST_F(PlayerTest, TheHairPivotCallsBackAndFaceMeshesKeepTheirPlaces)
{
   run("datablock PlayerData(Faced : Walker) { hairPivot = \"eye\"; rightFacePart[0] = \"noseR\";"
       "   rightFacePart[3] = \"mouthR\"; leftFacePart[1] = \"noseL\"; };"
       "datablock PlayerData(Bald : Walker) { hairPivot = \"noSuchNode\"; };");
   Player* faced = makePlayer("Faced");
   TSShapeInstance* instance = faced->getShapeInstance()->getTSInstance();
   ASSERT_NE(instance, nullptr);
   const std::int32_t eye = instance->getShape()->findNode("eye");
   EXPECT_EQ(faced->mHairPivotNode, eye);
   EXPECT_EQ(instance->getNodeHandling(eye), std::uint32_t(TSShapeInstance::NodeCallback));
   // Names the shape lacks still take their place, as none.
   EXPECT_EQ(faced->mRightFaceMeshCount, 2);
   EXPECT_EQ(faced->mLeftFaceMeshCount, 1);
   EXPECT_EQ(faced->mRightFaceMeshes[0], -1);

   Player* bald = makePlayer("Bald");
   EXPECT_EQ(bald->mHairPivotNode, -1);
   EXPECT_EQ(bald->mRightFaceMeshCount + bald->mLeftFaceMeshCount, 0);
}

} // namespace
