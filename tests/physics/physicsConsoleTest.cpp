// The physics debug console functions, called through the real console.
#include "physicsFixture.h"

#include "physics/odeGeomShape.h"
#include "physics/odeMeshShape.h"
#include "support/consoleCall.h"
#include "support/programRunner.h"

#include <cstdint>

using TestSupport::callScript;

namespace {

// Prints just the low 32 bits of the address, as eight lowercase digits with leading zeros, to
// match the dump's format on a 64-bit build too. A pointer 0x7f12a4567890 becomes "0xa4567890" and
// null becomes "0x00000000".
std::string hex32(const void* p)
{
   // "0x", eight digits and the terminator take 11 characters, so nothing is cut.
   char text[16];
   std::snprintf(text, sizeof text, "0x%08x", unsigned(std::uintptr_t(p) & 0xffffffffu));
   return text;
}

// Stands in the order the dump prints its sections. The tests index into it and search with it in
// that order, so an entry must not be moved on its own.
const char* const kHeaders[] = {
    "= Colliders ======================================================",
    "= Hard Collidees =================================================",
    "= Soft Collidees =================================================",
    "= Contexts =======================================================",
    "= Ignored =======================================================",
};

} // namespace

// Fills four of the five spaces with one geometry each and compares the whole output, so an extra,
// missing or reordered line fails too.
TEST_F(PhysicsWorldTest, TheDumpPrintsEverySpaceAndGeometry)
{
   // Category 0x2 with an empty mask belongs in the Hard Collidees.
   TestOwner crate(0x2, 0);
   crate.name = "crate";
   crate.place({1, 2, 3});
   OdeGeomShape crateShape;
   crateShape.create(&crate, OdeGeomShape::Box);

   // Category 0x20000 goes to the Contexts, and the ghost flag turns the printed type from server
   // to client.
   TestOwner farAway(0x20000, 0);
   farAway.ghost = true;
   farAway.id = 4100;
   farAway.place({20000, 0, 0});
   OdeGeomShape farShape;
   farShape.create(&farAway, OdeGeomShape::Sphere);

   // Geometries of other classes, owned by nobody.
   const dGeomID plane = dCreatePlane(nullptr, 0, 0, 1, 0);
   // The dump has no name for a cylinder, which makes it print the fallback type text.
   const dGeomID cylinder = dCreateCylinder(nullptr, 1, 1);
   // The plane's empty category sends it to the Ignored space, the cylinder's 0x100 to the Soft
   // Collidees.
   dGeomSetCategoryBits(plane, 0);
   dGeomSetCategoryBits(cylinder, 0x100);
   // The bits must be set before the space is assigned, since the space is chosen from them. The
   // cleared collide bits keep both geometries out of the Colliders.
   for (dGeomID g : {plane, cylinder}) {
      dGeomSetCollideBits(g, 0);
      Physics::assignCollisionSpace(g);
   }

   // Drops whatever was logged while the world and shapes were made, as the comparison below takes
   // in every captured line.
   console.clear();
   EXPECT_EQ(callScript({"todeDumpCollisionSpace"}), "");
   // With no Colliders, the first header is followed at once by the second. An unowned geometry
   // leaves out the four owner lines, and the plane has no position line.
   const std::vector<std::string> expected = {
       "ODE collision space dump:",
       kHeaders[0],
       kHeaders[1],
       "  0) id: " + hex32(crateShape.getGeom()),
       "     type: Box",
       "     sceneobject: " + hex32(static_cast<PhysicsOwner*>(&crate)),
       "       name: crate",
       "       className: TestOwner",
       "       id: 4099",
       "       type: server",
       "     category bits: 0x00000002",
       "     collide bits: 0x00000000",
       "     pos: [ 1.0000, 2.0000 3.0000 ]",
       kHeaders[2],
       "  0) id: " + hex32(cylinder),
       "     type: <no case in switch>",
       "     sceneobject: 0x00000000",
       "     category bits: 0x00000100",
       "     collide bits: 0x00000000",
       "     pos: [ 0.0000, 0.0000 0.0000 ]",
       kHeaders[3],
       "  0) id: " + hex32(farShape.getGeom()),
       "     type: Sphere",
       "     sceneobject: " + hex32(static_cast<PhysicsOwner*>(&farAway)),
       "       name: owner",
       "       className: TestOwner",
       "       id: 4100",
       "       type: client",
       "     category bits: 0x00020000",
       "     collide bits: 0x00000000",
       "     pos: [ 20000.0000, 0.0000 0.0000 ]",
       kHeaders[4],
       "  0) id: " + hex32(plane),
       "     type: Plane",
       "     sceneobject: 0x00000000",
       "     category bits: 0x00000000",
       "     collide bits: 0x00000000",
   };
   EXPECT_EQ(console.texts(), expected);
   // Only the far position is an error line.
   EXPECT_EQ(console.texts(Con::Error), std::vector<std::string>{"     pos: [ 20000.0000, 0.0000 0.0000 ]"});
   // No shape object holds these two, so the test destroys them itself while the world still
   // exists.
   dGeomDestroy(plane);
   dGeomDestroy(cylinder);
}

TEST_F(PhysicsWorldTest, TheDumpNamesMeshShapesAsSimpleSpaces)
{
   MemoryMeshSource source;
   source.addCollisionObject(makeFloorMesh(1, 0));
   TestOwner owner(0x2, 0);
   OdeMeshShape mesh;
   mesh.build(&owner, &source, false, true);
   console.clear();
   callScript({"todeDumpCollisionSpace"});
   const auto texts = console.texts();
   // Indexes from the header: [1] is the id line, [2] the type, [3] to [7] the owner, [8] and [9]
   // the bits, and [10] the header of the next section.
   const auto hard = std::find(texts.begin(), texts.end(), kHeaders[1]);
   ASSERT_NE(hard, texts.end());
   // Reading hard[10] needs at least eleven lines from the header to the end.
   ASSERT_GT(texts.end() - hard, 10);
   EXPECT_EQ(hard[2], "     type: SimpleSpace");
   // The line shows 0x1 although the owner's category is 0x2.
   EXPECT_EQ(hard[8], "     category bits: 0x00000001");
   // A space prints no position.
   EXPECT_EQ(hard[10], kHeaders[2]);
}

// Flips twice, which also leaves the switch as the test found it.
TEST_F(PhysicsWorldTest, TheCollisionRenderSwitchFlips)
{
   const bool before = Physics::isCollisionRenderEnabled();
   EXPECT_EQ(callScript({"todeToggleCollisionRender"}), "");
   EXPECT_NE(Physics::isCollisionRenderEnabled(), before);
   callScript({"todeToggleCollisionRender"});
   EXPECT_EQ(Physics::isCollisionRenderEnabled(), before);
}

TEST_F(PhysicsWorldTest, CfmAndErpAreSetFromScriptUnlessODECannotUseThem)
{
   const dWorldID world = Physics::getPhysicsWorld();
   // Sets values that none of the refused calls below contain, so that a call that changed either
   // setting would show.
   callScript({"todeSet_CFM_ERP", "0.001", "0.5"});
   EXPECT_DOUBLE_EQ(dWorldGetCFM(world), 0.001);
   EXPECT_DOUBLE_EQ(dWorldGetERP(world), 0.5);
   struct Case {
      const char* cfm;
      const char* erp;
   };
   // Pairs one usable number with one unusable one. A refusal must leave both settings alone: for
   // "0.1" and "2" the CFM stays 0.001 even though 0.1 alone would do.
   for (const Case& c : {Case{"-1", "0.2"}, Case{"0.1", "2"}, Case{"nan", "0.2"}, Case{"0.1", "inf"}}) {
      SCOPED_TRACE(std::string(c.cfm) + " " + c.erp);
      console.clear();
      callScript({"todeSet_CFM_ERP", c.cfm, c.erp});
      EXPECT_DOUBLE_EQ(dWorldGetCFM(world), 0.001);
      EXPECT_DOUBLE_EQ(dWorldGetERP(world), 0.5);
      EXPECT_EQ(console.texts(Con::Error).size(), 1u);
   }
   console.clear();
   // One argument short: the given 0.1 must not be applied before the count is checked.
   callScript({"todeSet_CFM_ERP", "0.1"});
   EXPECT_TRUE(console.contains("wrong number of arguments"));
   EXPECT_DOUBLE_EQ(dWorldGetCFM(world), 0.001);
}

TEST(PhysicsProgram, TheDumpRunsInTheRealProgram)
{
   ProgramOptions options;
   // The script has to end with quit, or the program would run on until the timeout.
   options.script = "setLogMode(6);\n"
                    "todeDumpCollisionSpace();\n"
                    "quit();\n";
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   // Each search starts where the previous text was found, so a header printed out of order fails
   // like a missing one. What stands between the headers is left open.
   std::size_t at = run.find("ODE collision space dump:");
   ASSERT_NE(at, std::string::npos) << run.consoleLog;
   for (const char* header : kHeaders) {
      const std::size_t next = run.consoleLog.find(header, at);
      ASSERT_NE(next, std::string::npos) << header << "\n" << run.consoleLog;
      at = next;
   }
}
