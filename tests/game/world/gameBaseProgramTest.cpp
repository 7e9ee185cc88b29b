// Game objects in the real program: the context methods and their messages, the "Contexts"
// and "polyhedron" fields, where zones and triggers land among the collision spaces, and the
// default trigger handlers that a data block's own methods replace.
#include "support/programRunner.h"

#include <gtest/gtest.h>

// Runs one long script in the real program and judges it by its exit code and console log. The
// script echoes labelled results while it works through the zone's polyhedron and context slots,
// the trigger handlers and the namespaces, and it dumps the collision spaces just before it quits.
// The checks then look for the expected lines, count one handler's output and compare text
// positions in the dump. Later script steps build on the state that earlier ones left, above all
// in the zone's slots.
TEST(GameBaseProgram, ContextsPolyhedraSpacesAndTriggerHandlers)
{
   // Some steps need a trace. Eleven numbers are too few for a polyhedron, so the old one is kept;
   // of fourteen, the first twelve count. Four contexts fill the zone and Push is one too many.
   // Removing Talk leaves a hole instead of closing up: the count is 3, slot 0 reads -1 and Look
   // stays in slot 1. Push then goes into slot 0, and the field write replaces Look with Talk.
   ProgramOptions options;
   options.script =
       "setLogMode(6);\n"
       "function onExit() {}\n"
       "datablock GameBaseData(PlainData) {};\n"
       "datablock ContextDatablock(Talk) { Direction = \"MAP\"; Command = \"talk\"; };\n"
       "datablock ContextDatablock(Look) {};\n"
       "datablock ContextDatablock(Take) {};\n"
       "datablock ContextDatablock(Open) {};\n"
       "datablock ContextDatablock(Push) {};\n"
       "datablock TriggerData(PlainTrigger) {};\n"
       "datablock TriggerData(OwnTrigger) {};\n"
       "function OwnTrigger::onEnterTrigger(%this, %trigger, %obj) { echo(\"own enter \" @ %trigger.getName()); }\n"
       "%made = new ContextZone(Zone) { dataBlock = PlainData; polyhedron = \"0 0 0 4 0 0 0 6 0 0 0 2\"; };\n"
       "echo(\"zone=\" @ isObject(%made));\n"
       "echo(\"objectBox=\" @ Zone.getObjectBox());\n"
       "echo(\"polyhedron=\" @ Zone.polyhedron);\n"
       "Zone.polyhedron = \"1 2 3 4 5 6 7 8 9 10 11\";\n"
       "echo(\"kept=\" @ Zone.polyhedron);\n"
       "Zone.polyhedron = \"1 2 3 1 0 0 0 1 0 0 0 1 99 98\";\n"
       "echo(\"extra=\" @ Zone.polyhedron);\n"
       "echo(\"plain zone=\" @ (new ContextZone(Plain) { dataBlock = PlainData; }).getObjectBox());\n"
       "echo(\"no data block=\" @ isObject(new ContextZone()));\n"
       // Context slots through the script methods.
       "Zone.addContext(Talk); Zone.addContext(Look); Zone.addContext(Take); Zone.addContext(Open);\n"
       "Zone.addContext(Push);\n"
       "echo(\"max=\" @ Zone.getMaxContexts());\n"
       "Zone.removeContext(Talk.getId());\n"
       "echo(\"after remove=\" @ Zone.getNumContexts() @ \" \" @ Zone.getContext(0) @ \" \" @ "
       "(Zone.getContext(1) == Look.getId()));\n"
       "Zone.removeContext(Talk.getId());\n"
       "Zone.setContext(4, Talk);\n"
       "echo(\"minus one=\" @ Zone.getContext(-1));\n"
       "Zone.addContext(PlainData);\n"
       "Zone.setContext(0, PlainData);\n"
       "Zone.setContext(0, Push);\n"
       "echo(\"set=\" @ (Zone.getContext(0) == Push.getId()));\n"
       "echo(\"setDataBlock=\" @ Zone.setDataBlock(\"Nope\"));\n"
       "echo(\"getDataBlock=\" @ (Zone.getDataBlock() == PlainData.getId()));\n"
       // The field: by name, refused for what is not a context.
       "Zone.Contexts[1] = \"Talk\";\n"
       "echo(\"field=\" @ Zone.Contexts[1]);\n"
       "Zone.Contexts[2] = \"PlainData\";\n"
       "echo(\"refused=[\" @ Zone.Contexts[2] @ \"]\");\n"
       // Triggers and their handlers: every member of the trigger's group is told.
       "new SimGroup(Room) {\n"
       "   new Trigger(Door) { dataBlock = PlainTrigger; polyhedron = \"0 0 0 1 0 0 0 1 0 0 0 1\"; };\n"
       "   new ScriptObject(Listener) {};\n"
       "};\n"
       "new Trigger(Gate) { dataBlock = OwnTrigger; };\n"
       "echo(\"trigger without TriggerData=\" @ isObject(new Trigger() { dataBlock = PlainData; }));\n"
       "function Listener::onTrigger(%this, %trigger, %obj, %in) { echo(\"onTrigger \" @ %trigger.getName() @ \" \" "
       "@ %obj.getName() @ \" \" @ %in); }\n"
       "function Listener::onTriggerTick(%this, %trigger) { echo(\"onTriggerTick \" @ %trigger.getName()); }\n"
       "PlainTrigger.onEnterTrigger(Door, Zone);\n"
       "PlainTrigger.onLeaveTrigger(Door, Zone);\n"
       "PlainTrigger.onTickTrigger(Door);\n"
       "PlainTrigger.onEnterTrigger(Door, NoSuchObject);\n"
       "OwnTrigger.onEnterTrigger(Door, Zone);\n"
       "echo(\"inside=\" @ Door.getNumObjects() @ \" \" @ Door.getObject(0) @ \" \" @ Door.getObject(-1));\n"
       // Namespaces: a data block's className sits between its class and its name; a named
       // game object's name sits below its class.
       "datablock GameBaseData(Crate) { className = \"Box\"; };\n"
       "function Box::describe(%this) { return \"box \" @ %this.getName(); }\n"
       "echo(\"className=\" @ Crate.describe() @ \" \" @ PlainData.className);\n"
       "function Zone::describe(%this) { return \"zone \" @ %this.getId(); }\n"
       "echo(\"named=\" @ (Zone.describe() $= (\"zone \" @ Zone.getId())));\n"
       "todeDumpCollisionSpace();\n"
       "echo(\"done\");\n"
       "quit();\n";
   // The script ends with quit(), so a run that hangs shows up as a timeout. That is checked first
   // and ends the test, as the log would be incomplete.
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   // Each line is looked up on its own, so this proves that it was printed, but neither when nor
   // how often. Where the number matters, it is counted separately below.
   for (const char* line :
        {"zone=1", "objectBox=0 0 0 4 6 2",
         "polyhedron=0.0000000 0.0000000 0.0000000 4.0000000 0.0000000 0.0000000 0.0000000 6.0000000 0.0000000 "
         "0.0000000 0.0000000 2.0000000",
         "Bad polyhedron!",
         "kept=0.0000000 0.0000000 0.0000000 4.0000000 0.0000000 0.0000000 0.0000000 6.0000000 0.0000000 0.0000000 "
         "0.0000000 2.0000000",
         "extra=1.0000000 2.0000000 3.0000000 1.0000000 0.0000000 0.0000000 0.0000000 1.0000000 0.0000000 0.0000000 "
         "0.0000000 1.0000000",
         "plain zone=-0.5 -0.5 -0.5 0.5 0.5 0.5", "no data block=0", "Too many contexts added!", "max=4",
         "after remove=3 -1 1", "Do not have object!", "No such context!", "minus one=-1",
         "Object: 0 is not a ContextDatablock", "set=1", "Could not find data block \"Nope\"", "setDataBlock=0",
         "getDataBlock=1", "field=Talk", "Object 'PlainData' is not a member of the 'ContextDatablock' data block class",
         "refused=[]", "trigger without TriggerData=0", "onTrigger Door Zone 1", "onTrigger Door Zone 0",
         "onTriggerTick Door", "own enter Door", "inside=0 -1 -1", "className=box Crate GameBaseData",
         "named=1", "done"})
      EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.consoleLog;
   // The own handler replaced the default one: the group heard of two entries only.
   std::size_t entries = 0;
   // Listener prints this line when the default handler passes an entry on to the trigger's group.
   // Of the three entry calls only PlainTrigger's with Door and Zone gets that far: the one with
   // NoSuchObject has no object, and OwnTrigger runs its own function. Searching from at + 1 steps
   // past the last match.
   for (std::size_t at = run.find("onTrigger Door Zone 1"); at != std::string::npos;
        at = run.consoleLog.find("onTrigger Door Zone 1", at + 1))
      ++entries;
   EXPECT_EQ(entries, 1u) << run.consoleLog;
   // Zones among the Contexts, triggers among the Soft Collidees.
   const std::size_t soft = run.find("= Soft Collidees");
   // The dump prints its headings in the order Soft Collidees, Contexts, Ignored, so an object
   // belongs to the space whose heading is the last one before it. Text offsets are therefore
   // enough to tell the space.
   const std::size_t contexts = run.find("= Contexts");
   const std::size_t ignored = run.find("= Ignored");
   ASSERT_NE(soft, std::string::npos);
   ASSERT_NE(ignored, std::string::npos);
   // Each search starts at the heading of the expected space, so earlier mentions of the class in
   // the log do not count.
   const std::size_t zone = run.consoleLog.find("className: ContextZone", contexts);
   const std::size_t trigger = run.consoleLog.find("className: Trigger", soft);
   // A failed search returns npos, the largest value. A missing zone then fails zone < ignored,
   // and a missing Contexts heading fails zone > contexts, so neither needs an assertion of its
   // own.
   EXPECT_TRUE(zone > contexts && zone < ignored) << run.consoleLog;
   EXPECT_TRUE(trigger > soft && trigger < contexts) << run.consoleLog;
   // A call with the wrong number of arguments would only leave a message and let the script run
   // on, so the whole log is searched for it.
   EXPECT_EQ(run.find("wrong number of arguments"), std::string::npos) << run.consoleLog;
}
