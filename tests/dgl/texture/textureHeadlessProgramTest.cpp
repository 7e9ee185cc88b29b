// Textures loaded before any display device exists, in the real program without a display:
// a sprite data block naming an archived texture, the sample's textured floor and tree and its
// characters, and their ghosts over a local connection. They load and work; nothing is
// uploaded until a device starts.
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextureHeadlessProgram, ObjectsWithTexturesLoadAndGhostWithoutADevice)
{
   ProgramOptions options;
   options.copies = {{MW_BINARY_DIR "/game/data", "data"}};
   options.script = R"(setLogMode(6);
function onExit() { echo("exiting"); }
mountArchive("data/sample", false);
datablock SpriteParticleDataBlock(Sparks) { textureName[0] = "swamp/glow"; };
echo("particle=" @ isObject(Sparks));
exec("scripts/world.cs");
echo("world=" @ isObject(Ruvi) @ isObject(SampleFloor) @ isObject(SampleTree));
function GameConnection::onConnect(%this, %who) { %this.setControlObject(Ruvi); %this.activateGhosting(); }
function GameConnection::onConnectionAccepted(%this) { check(); }
function check()
{
   if (isObject(ServerConnection.getControlObject())) { echo("ghosted"); quit(); return; }
   if (getRealTime() - $start > 15000) { echo("gave up"); quit(); return; }
   schedule(20, 0, "check");
}
allowConnections(true);
new GameConnection(ServerConnection);
$start = getRealTime();
ServerConnection.connectLocal();
)";
   options.timeoutSeconds = 40;
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.consoleLog << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   for (const char* line : {"particle=1", "world=111", "ghosted", "exiting"})
      EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.consoleLog;
}
