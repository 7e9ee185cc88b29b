// The scene objects' script surface in the real program: placement methods, boxes, the
// radius search, paths after the mission load and the collision dump while editing.
#include "support/programRunner.h"

#include <gtest/gtest.h>

// One program run executes the whole script, so later steps build on the state left by earlier
// ones. The x of 6000 is expected back as 0, which puts %a at 0 2 3. Turning towards %b at 10 2 3
// is then a quarter turn, about 1.5708, with forward vector 1 0 0. With %b straight overhead no
// horizontal direction is left, and the expected rotation is zero.
TEST(SceneProgram, PlacementBoxesSearchesPathsAndDump)
{
   // The order of the script matters. %m2 is deleted after the search has started but before its
   // first result is read, so the search has to pass over an object that went away. The path id is
   // read on both sides of pathOnMissionLoadDone() to show the change from -1 to 0.
   ProgramOptions options;
   options.script =
       "setLogMode(6);\n"
       "function onExit() {}\n"
       "$editingMission = 1;\n"
       "%a = new Marker(Alpha);\n"
       "%a.setPosition(\"5 6\");\n"
       "echo(\"setPosition=\" @ %a.getPosition());\n"
       "%a.setTransform(\"6000 2 3\");\n"
       "echo(\"setTransform=\" @ %a.getPosition());\n"
       "%b = new Marker();\n"
       "%b.setPosition(\"10 2 3\");\n"
       "%a.orientTowardsObjectNoZ(%b);\n"
       "%z = %a.getZRotation();\n"
       "echo(\"zrot=\" @ (%z > 1.5707 && %z < 1.5709));\n"
       "echo(\"forward=\" @ %a.getForwardVector());\n"
       "%b.setPosition(\"0 2 40\");\n"
       "%a.orientTowardsObjectNoZ(%b);\n"
       "echo(\"above=\" @ %a.getTransform());\n"
       "%a.orientTowardsObjectNoZ(\"NoSuchObject\");\n"
       "%a.setScale(\"2 2 2\");\n"
       "echo(\"scale=\" @ %a.getScale());\n"
       "echo(\"objectBox=\" @ %a.getObjectBox());\n"
       "echo(\"worldBox=\" @ %a.getWorldBox());\n"
       "echo(\"centre=\" @ %a.getWorldBoxCenter());\n"
       // Radius search: markers at 1, 2 and 3 from (100 100 0); the one at 2 is deleted.
       "%m1 = new Marker(); %m1.setPosition(\"103 100 0\");\n"
       "%m2 = new Marker(); %m2.setPosition(\"100 102 0\");\n"
       "%m3 = new Marker(); %m3.setPosition(\"101 100 0\");\n"
       "initContainerRadiusSearch(\"100 100 0\", 5, $TypeMasks::MarkerObjectType);\n"
       "%m2.delete();\n"
       "while ((%hit = containerSearchNext()) != 0)\n"
       "   echo(\"found \" @ (%hit == %m1 ? \"m1\" : (%hit == %m3 ? \"m3\" : %hit)) @ \" at \" @ "
       "containerSearchCurrDist());\n"
       "echo(\"after last=\" @ containerSearchCurrDist());\n"
       "echo(\"ray=\" @ containerRayCast(\"90 100 0\", \"110 100 0\", $TypeMasks::MarkerObjectType));\n"
       // Paths: three markers added as seqNum 3, 1, 2.
       "new SimGroup(MissionGroup) {\n"
       "   new Path(Route) {\n"
       "      new Marker(K3) { seqNum = 3; position = \"3 0 0\"; };\n"
       "      new Marker(K1) { seqNum = 1; position = \"1 0 0\"; };\n"
       "      new Marker(K2) { seqNum = 2; position = \"2 0 0\"; };\n"
       "   };\n"
       "};\n"
       "echo(\"pathId before=\" @ Route.getPathId());\n"
       "pathOnMissionLoadDone();\n"
       "echo(\"pathId after=\" @ Route.getPathId());\n"
       "%order = \"\";\n"
       "for (%i = 0; %i < Route.getCount(); %i++) %order = %order @ Route.getObject(%i).seqNum;\n"
       "echo(\"order=\" @ %order);\n"
       "echo(\"looping=\" @ Route.isLooping);\n"
       "echo(\"colour=\" @ K1.Colour);\n"
       "todeDumpCollisionSpace();\n"
       "cleanupCameraPaths();\n"
       "echo(\"done\");\n"
       "quit();\n";
   const ProgramRun run = runProgram(options);
   // Stops the test here, since a run cut short has no full log to compare. The checks below carry
   // on after a failure, so one run reports every missing line.
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   // The object box stays unscaled at 0.25 each way; scale 2 makes that 0.5 around 0 2 3, hence y
   // from 1.5 to 2.5 in the world box. Each line is looked up on its own, so the order of the two
   // found lines is not checked.
   for (const char* line : {"setPosition=5 6 0", "setTransform=0 2 3", "zrot=1", "forward=1 0 0",
                            "above=0 2 3 0 0 1 0", "scale=2 2 2", "objectBox=-0.25 -0.25 -0.25 0.25 0.25 0.25",
                            "worldBox=-0.5 1.5 2.5 0.5 2.5 3.5", "centre=0 2 3", "found m3 at 1", "found m1 at 3",
                            "after last=0", "ray=0", "pathId before=-1", "pathId after=0", "order=123",
                            "looping=1", "colour=1 0 0 1", "ODE collision space dump:", "       className: Marker",
                            "     category bits: 0x00040000", "     type: Box", "done"})
      EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.consoleLog;
   // These two also cover calls that echo nothing, such as orientTowardsObjectNoZ with a name no
   // object has.
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("wrong number of arguments"), std::string::npos) << run.consoleLog;
}
