// The camera view's script functions and the sound emitter in the real program: cleaned
// player names, the control object's readouts without a connection, the emitter's class,
// boxes and name namespace, a trigger by an object that is not the control player, and a
// screenshot file that cannot be made.
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(CameraViewProgram, NamesReadoutsEmitterAndFailedScreenShot)
{
   ProgramOptions options;
   options.script = R"(setLogMode(6);
function onExit() {}
echo("name=[" @ strToPlayerName("  __Bob,, the  Great.") @ "]");
echo("long=[" @ strToPlayerName("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN") @ "]");
echo("blank=[" @ strToPlayerName(" _ _ ") @ "]");
echo("runs=[" @ strToPlayerName("a_ _b`c'd") @ "]");
echo("altitude=" @ getControlObjectAltitude());
echo("speed=" @ getControlObjectSpeed());

new FMODEmitter(SwampSound) {
   position = "10 0 0";
   scale = "2 3 4";
   FMOD_Event = "korub_ep2/none/such_event";
};
function SwampSound::where(%this) { return "by the swamp"; }
echo("class=" @ SwampSound.getClassName());
echo("event=" @ SwampSound.FMOD_Event);
echo("objectBox=" @ SwampSound.getObjectBox());
echo("worldBox=" @ SwampSound.getWorldBox());
echo("namespace=" @ SwampSound.where());
echo("marker=" @ (SwampSound.getType() & $TypeMasks::MarkerObjectType));
new SimObject(Stranger);
new FMODEmitter(Other);
SwampSound.onTrigger(0, Other, 1);
SwampSound.onTrigger(0, Other, 0);
SwampSound.onTrigger(0, Stranger, 1);
SwampSound.onTrigger(0, NoSuchObject, 1);
echo("triggers done");

screenShot("main.cs.dso/shot.png", "PNG");
echo("shot done");
quit();
)";
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   for (const char* line :
        {"name=[Bob the Great]", "long=[abcdefghijklmnop]", "blank=[]", "runs=[a_bcd]", "altitude=0", "speed=0",
         "class=FMODEmitter", "event=korub_ep2/none/such_event", "objectBox=-2 -3 -4 2 3 4",
         "worldBox=6 -9 -16 14 9 16", "namespace=by the swamp", "marker=64", "triggers done",
         "Failed to open file 'main.cs.dso/shot.png'.", "shot done"})
      EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.consoleLog;
   // No trigger reached the event manager, which would have complained about the event.
   EXPECT_EQ(run.find("couldn't find event"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
}
