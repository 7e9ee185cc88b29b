// Static shapes, the physics test object and the scripted camera in the real program: the
// registration errors, the scale line, the camera methods, and test objects dropped onto the
// sample floor from a camera that is the local connection's control object.
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <string>

// Runs scripts in the real program, with the sample data copied in, and reads the outcome from the
// console log. The first test covers calls that answer at once: refused shapes, the scale message
// and the camera's modes. The second needs simulated time: it connects a client, drops test
// objects and counts where they lie some seconds later.
TEST(StaticShapeProgram, RegistrationScaleAndCameraMethods)
{
   // The look-at step traces as follows: with the target at the origin, distance 5 and height 2
   // put the camera at (0, 5, 2). It faces -y and stays level instead of tilting down to the
   // target.
   ProgramOptions options;
   options.copies = {{MW_BINARY_DIR "/game/data", "data"}};
   options.script = R"(setLogMode(6);
function onExit() {}
mountArchive("data/sample", false);
echo("noName=" @ isObject(new TSStatic() {}));
echo("noShape=" @ isObject(new TSStatic() { shapeName = "shapes/none.dts"; }));
new TSStatic(Floor) { shapeName = "shapes/floor.dts"; };
Floor.setScale("1 2 3");
echo("scale=" @ Floor.getScale());
echo("hit=" @ getWord(containerRayCast("1 1 10", "1 1 -10", -1), 0));

datablock CameraData(Cams) {};
new Camera(Cam) { dataBlock = Cams; };
echo("start=" @ Cam.getPosition() @ " ended=" @ Cam.reachedEndOfPath());
new SimObject(Plain);
Cam.setLookAtPlayer(Plain, 5, 2);
new Camera(Target) { dataBlock = Cams; position = "0 0 0"; };
Cam.setLookAtPlayer(Target, 5, 2);
%f = Cam.getFacingDirection();
%level = getWord(%f, 0) < 0.0001 && getWord(%f, 0) > -0.0001 && getWord(%f, 2) < 0.0001 && getWord(%f, 2) > -0.0001;
echo("look=" @ Cam.getPosition() @ " facing y=" @ getWord(%f, 1) @ " level=" @ %level);
Cam.setFollowMode(424242, "x");
echo("following ended=" @ Cam.reachedEndOfPath());
Cam.setStationaryMode();
Cam.setFacingDirection("1 0 0");
Cam.forceAcquiredOnLoad();

$before = RootGroup.getCount();
spawnOdeTestObjs();
echo("spawned without control=" @ (RootGroup.getCount() - $before));
quit();
)";
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   for (const char* line :
        {"TSStatic::onAdd: no shape name!", "noName=0", "TSStatic::onAdd: unable to load shape: shapes/none.dts",
         "noShape=0", "Floor had scale changed, ode collision shape doesn't support scale change.", "scale=1 2 3",
         "hit=0", "start=0 0 100 ended=1", "Cannot find non-existing object.", "look=0 5 2 facing y=-1 level=1",
         "following ended=0", "spawned without control=0"})
      EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
}

// The order in the script matters: the camera becomes the control object before the spawn, because
// without one nothing is spawned, as the test above shows. The count runs 4000 ms later and then
// quits the program.
TEST(StaticShapeProgram, TestObjectsComeToRestOnTheSampleFloor)
{
   ProgramOptions options;
   options.copies = {{MW_BINARY_DIR "/game/data", "data"}};
   options.script = R"(setLogMode(6);
function onExit() {}
mountArchive("data/sample", false);
new TSStatic(Floor) { shapeName = "shapes/floor.dts"; };
datablock CameraData(Cams) {};
new Camera(Eye) { dataBlock = Cams; position = "0 0 5"; };
function count()
{
   %n = 0; %resting = 0; %through = 0; %off = 0;
   for (%i = 0; %i < RootGroup.getCount(); %i++)
   {
      %obj = RootGroup.getObject(%i);
      if (%obj.getClassName() !$= "ODETestObj")
         continue;
      %n++;
      %p = %obj.getPosition();
      // The floor spans -10..10; a random kick may throw a capsule over its edge.
      %x = getWord(%p, 0);
      %y = getWord(%p, 1);
      if (%x > 10 || %x < -10 || %y > 10 || %y < -10)
         %off++;
      else if (getWord(%p, 2) < -0.1)
         %through++;
      else if (getWord(%p, 2) < 6)
         %resting++;
   }
   echo("objects=" @ %n @ " resting=" @ %resting @ " through=" @ %through @ " off=" @ %off);
   quit();
}
function GameConnection::onConnectionAccepted(%this)
{
   %this.setControlObject(Eye);
   spawnOdeTestObjs();
   schedule(4000, 0, "count");
}
allowConnections(true);
$client = new GameConnection();
$client.connectLocal();
)";
   // The limit has to cover the program's start and the four seconds of falling.
   options.timeoutSeconds = 60.0;
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   const std::size_t at = run.find("objects=");
   ASSERT_NE(at, std::string::npos) << run.consoleLog;
   int objects = 0, resting = 0, through = 0, off = 0;
   // Four converted fields prove that the whole line was read. Otherwise the zeros set above could
   // pass for results.
   ASSERT_EQ(std::sscanf(run.consoleLog.c_str() + at, "objects=%d resting=%d through=%d off=%d", &objects, &resting,
                         &through, &off),
             4);
   EXPECT_GE(objects, 10);
   EXPECT_LE(objects, 15);
   EXPECT_EQ(through, 0) << "none fell through the floor";
   // The script puts an object at a height of 6 or more into none of its groups, so one that still
   // hangs there makes the sum too small.
   EXPECT_EQ(resting + off, objects) << "the rest lie on the floor, none still falls";
   // Objects thrown over the edge count as off, so without this lower bound a run that lost them
   // all would pass. Of 11 objects at least 5 must lie on the floor.
   EXPECT_GE(resting, objects / 2) << run.consoleLog;
}
