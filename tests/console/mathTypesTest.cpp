// The math value types and the data-block reference types through the console's typed-data path.

#include "consoleFixture.h"
#include "simFixture.h"

#include "console/mathTypes.h"
#include "console/sim/dataBlockTypes.h"
#include "math/mMath.h"

#include <cstring>

namespace {

// One row of the table that MathTypeSet runs: the type to set, the texts handed to it, and what
// must read back. A single text carries all components, as in "3 -4", while several texts carry
// one component each, as in "7", "8".
struct MathCase {
   const char* label;
   // Held by address, so the id is read when the test body runs and not when the table is built.
   std::int32_t* type;
   std::vector<const char*> argv;
   const char* expected; // read back after the set; the start value is all zero / identity
   bool refused = false; // the set prints the type's message and keeps the value
};

std::ostream& operator<<(std::ostream& os, const MathCase& c)
{
   return os << c.label;
}

class MathTypeSet : public ConsoleTest, public ::testing::WithParamInterface<MathCase> {};

TEST_P(MathTypeSet, TextsInTextOut)
{
   const MathCase& c = GetParam();
   ConsoleBaseType* type = ConsoleBaseType::getType(*c.type);
   ASSERT_NE(type, nullptr);
   EXPECT_FALSE(type->isDatablockType());
   // Raw bytes that serve as the value of whichever type the case names. The size is that of
   // MatrixF, whose sixteen floats are more than the other types in the table need.
   alignas(16) unsigned char storage[sizeof(MatrixF)];
   // A matrix set through one of these types changes only its position or its rotation, so the
   // part left alone has to be valid beforehand. All-zero bytes would not hold a rotation.
   if (*c.type == TypeMatrixPosition || *c.type == TypeMatrixRotation) {
      MatrixF m; // identity
      m.setPosition(Point3F(1, 2, 3));
      std::memcpy(storage, &m, sizeof m);
   }
   else {
      std::memset(storage, 0, sizeof storage);
   }
   // Kept as a std::string, so the comparison after the set does not rely on the returned pointer
   // still holding this text.
   const std::string before = Con::getTypedData(*c.type, storage, 0);
   Con::setTypedData(*c.type, storage, 0, int(c.argv.size()), const_cast<const char**>(c.argv.data()));
   // Taken before the second read, so the lines checked below do not include output of that read.
   const auto lines = ConsoleCapture::get().take();
   // A refused case ignores its expected text and compares with the value from before the set. The
   // line count is asserted first because lines[0] must exist.
   if (c.refused) {
      EXPECT_EQ(Con::getTypedData(*c.type, storage, 0), before);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].text.find("must be set as"), std::string::npos);
   }
   else {
      EXPECT_STREQ(Con::getTypedData(*c.type, storage, 0), c.expected);
      EXPECT_TRUE(lines.empty());
   }
}

// The labels become test names, so they must be unique and use only characters that GoogleTest
// accepts in names. The refused rows pass more than one text, but not one per component: three for
// a Point2I, two for a RectF.
INSTANTIATE_TEST_SUITE_P(
    Values, MathTypeSet,
    ::testing::Values(MathCase{"point2IText", &TypePoint2I, {"3 -4"}, "3 -4"},
                      MathCase{"point2IArgs", &TypePoint2I, {"7", "8"}, "7 8"},
                      MathCase{"point2IThreeArgsRefused", &TypePoint2I, {"1", "2", "3"}, "", true},
                      MathCase{"point2F", &TypePoint2F, {"0.5 1.25"}, "0.5 1.25"},
                      MathCase{"point3FShortTextZeroes", &TypePoint3F, {"1.5"}, "1.5 0 0"},
                      MathCase{"point3FArgs", &TypePoint3F, {"1", "2", "3"}, "1 2 3"},
                      MathCase{"point4F", &TypePoint4F, {"1 2 3 4"}, "1 2 3 4"},
                      MathCase{"rectI", &TypeRectI, {"10 20 300 400"}, "10 20 300 400"},
                      MathCase{"rectF", &TypeRectF, {"0.5", "1", "2", "3"}, "0.5 1 2 3"},
                      MathCase{"rectFTwoArgsRefused", &TypeRectF, {"1", "2"}, "", true},
                      MathCase{"box", &TypeBox3F, {"-1 -2 -3 1 2 3"}, "-1 -2 -3 1 2 3"},
                      MathCase{"planeDFirst", &TypePlaneF, {"-5 0 0 1"}, "-5 0 0 1"},
                      MathCase{"matrixPositionKeepsRotation", &TypeMatrixPosition, {"4 5 6"}, "4 5 6"},
                      MathCase{"matrixRotationDegrees", &TypeMatrixRotation, {"0 0 1 90"}, "0 0 1 90"},
                      MathCase{"matrixRotationRefused", &TypeMatrixRotation, {"0", "0"}, "", true}),
    [](const auto& info) { return std::string(info.param.label); });

// Checks the members themselves, because a round trip would also pass if reading and writing
// shared the same wrong order. From "-5 0 0 1", d takes -5 and z takes the last 1.
TEST(MathTypes, PlaneTextPutsTheOffsetFirst)
{
   PlaneF plane;
   const char* argv[] = {"-5 0 0 1"};
   Con::setTypedData(TypePlaneF, &plane, 0, 1, argv);
   EXPECT_EQ(plane.d, -5.0f);
   EXPECT_EQ(plane.z, 1.0f);
}

// Both sets act on the same matrix: the rotation must leave position 1 2 3 in place, then the new
// position must leave the 90 degree turn in place.
TEST(MathTypes, MatrixRotationKeepsPositionAndPositionKeepsRotation)
{
   MatrixF m;
   m.setPosition(Point3F(1, 2, 3));
   const char* rot[] = {"0 0 1 90"};
   Con::setTypedData(TypeMatrixRotation, &m, 0, 1, rot);
   EXPECT_EQ(m.getPosition(), Point3F(1, 2, 3));
   const char* pos[] = {"7 8 9"};
   Con::setTypedData(TypeMatrixPosition, &m, 0, 1, pos);
   EXPECT_STREQ(Con::getTypedData(TypeMatrixRotation, &m, 0), "0 0 1 90");
}

// A subclass, so the test shows that a SimDataBlock reference also accepts objects of derived
// classes.
class LampData : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   DECLARE_CONOBJECT(LampData);
};
IMPLEMENT_CONOBJECT(LampData);

using DataBlockTypes = SimTest;

TEST_F(DataBlockTypes, ReferenceFindsDataBlocksOfItsClassOnly)
{
   ConsoleBaseType* type = ConsoleBaseType::getType(TypeSimDataBlockPtr);
   ASSERT_NE(type, nullptr);
   EXPECT_TRUE(type->isDatablockType());
   EXPECT_STREQ(type->getTypeClassName(), "SimDataBlock");

   LampData* lamp = new LampData;
   ASSERT_TRUE(lamp->registerObjectWithName("BrightLamp"));
   SimObject* notABlock = make<SimObject>("NotABlock");

   SimDataBlock* ref = nullptr;
   const char* byName[] = {"BrightLamp"};
   Con::setTypedData(TypeSimDataBlockPtr, &ref, 0, 1, byName);
   EXPECT_EQ(ref, lamp);
   EXPECT_STREQ(Con::getTypedData(TypeSimDataBlockPtr, &ref, 0), "BrightLamp");

   // Drops earlier output, so the exact comparison below sees only the message of the failed set.
   lines();
   // This object exists but is not a data block. Unlike a refused math value, the failed set does
   // not keep the old reference: ref goes from lamp to null.
   const char* wrong[] = {"NotABlock"};
   Con::setTypedData(TypeSimDataBlockPtr, &ref, 0, 1, wrong);
   EXPECT_EQ(ref, nullptr);
   EXPECT_EQ(lines(),
             std::vector<std::string>{"Object 'NotABlock' is not a member of the 'SimDataBlock' data block class"});

   // An empty name means no reference, so it gives null without a message, and null reads back as
   // empty text.
   const char* empty[] = {""};
   Con::setTypedData(TypeSimDataBlockPtr, &ref, 0, 1, empty);
   EXPECT_EQ(ref, nullptr);
   EXPECT_TRUE(lines().empty());
   EXPECT_STREQ(Con::getTypedData(TypeSimDataBlockPtr, &ref, 0), "");
   lamp->deleteObject();
   notABlock->deleteObject();
}

} // namespace
