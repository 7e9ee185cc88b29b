// What scripts see of a state prop instance through the real console: the order of "prop" and
// "stateName", the state callbacks, the trigger hand-off, the silent update and the methods
// with their messages.
#include "statePropFixture.h"

#include "game/stateProp/statePropInstance.h"

using namespace propstest;

namespace {

// Tests run script text through eval, then check the string it returns, the C++ object found by
// its name, or the captured console lines. Before each test ClockProp is built with state "a" in
// slot 0, playing the sequence "run", and state "b" in slot 1 without a sequence.
class PropInstanceScript : public PropTest {
protected:
   void SetUp() override
   {
      PropTest::SetUp();
      // The shape goes in ahead of the data blocks because ClockProp names it, and the two states
      // are declared ahead of the prop because its slots refer to them by name.
      installClockShape();
      eval(std::string("datablock StatePropState(ClockA) { name = \"a\"; sequenceName = \"run\"; };"
                       "datablock StatePropState(ClockB) { name = \"b\"; };"
                       "datablock StateProp(ClockProp) { shapeName = \"") +
           kClockShape + "\"; states[0] = ClockA; states[1] = ClockB; };");
      // A fatal failure in SetUp keeps the test body from running, so the tests can use ClockProp
      // without checking it again.
      ASSERT_NE(named<StateProp>("ClockProp"), nullptr);
      // Lines printed while setting up are discarded here, so a test sees just what its own script
      // prints.
      ConsoleCapture::get().take();
   }
   static std::vector<CapturedLine> captured() { return ConsoleCapture::get().take(); }
};

// Both instances get the same two fields in opposite order. Assigning a prop forgets the current
// state, so Second loses the "a" it was given first, while First looks "a" up in a prop it already
// has.
TEST_F(PropInstanceScript, PropThenStateNameGivesAStateAndTheReverseNone)
{
   eval("new StatePropInstance(First) { prop = ClockProp; stateName = \"a\"; };"
        "new StatePropInstance(Second) { stateName = \"a\"; prop = ClockProp; };");
   auto* first = named<StatePropInstance>("First");
   auto* second = named<StatePropInstance>("Second");
   ASSERT_NE(first, nullptr);
   ASSERT_NE(second, nullptr);
   ASSERT_NE(first->getState(), nullptr);
   EXPECT_STREQ(first->getState()->name, "a");
   EXPECT_EQ(second->getState(), nullptr);
   EXPECT_EQ(eval("return First.stateName;"), "a");
   EXPECT_EQ(eval("return Second.stateName;"), "");
   // The state is named "b", so a hit for "B" shows that the lookup ignores case.
   EXPECT_EQ(eval("return First.hasState(\"B\");"), "1");
   EXPECT_EQ(eval("return First.hasState(\"c\");"), "0");

   // A name that is not found does more than warn: the instance drops the state "a" it had and is
   // left with none.
   eval("First.stateName = \"nope\";");
   EXPECT_TRUE(hasLine(captured(), Con::Warning, "Failed to find state: nope in prop: ClockProp"));
   EXPECT_EQ(first->getState(), nullptr);
}

// $adopted is cleared before Saver is created, so a report for the "a" written inside the new
// block would show up as "a;". The expected "b;" means that just the write to the finished object
// calls back, and calls once.
TEST_F(PropInstanceScript, ASavedStateIsReportedToTheInstance)
{
   eval("ClockProp.saveState = true;"
        "function Saver::onAdoptNewState(%this, %state) { $adopted = $adopted @ %state.name @ \";\"; }"
        "$adopted = \"\";"
        "new StatePropInstance(Saver) { prop = ClockProp; stateName = \"a\"; };"
        "Saver.stateName = \"b\";");
   EXPECT_EQ(eval("return $adopted;"), "b;");
}

TEST_F(PropInstanceScript, ScriptThatDeletesOrEmptiesItsInstanceEndsThePass)
{
   // Events, then the state adoption callback, that delete the instance or take its prop: the
   // pass used to carry on with freed memory or a null event.
   eval("function Prop1::selfDelete(%this) { %this.delete(); }"
        "function Prop1::dropProp(%this) { %this.prop = \"\"; }"
        "function Prop1::toB(%this) { %this.stateName = \"b\"; }");
   // Ev0 and Ev1 are both due at time 0 of state "a", so one pass meets them together. Ev0 runs
   // the method under test and changes what the pass is walking over before Ev1 has its turn: the
   // object is gone, its prop is gone, or its state is already "b".
   for (const char* method : {"selfDelete", "dropProp", "toB"}) {
      SCOPED_TRACE(method);
      eval(std::string("datablock StatePropScriptEvent(Ev0) { stateName = \"a\"; triggerTime = 0; funcName = \"") +
           method + "\"; };"
                    "datablock StatePropScriptEvent(Ev1) { stateName = \"a\"; triggerTime = 0; funcName = \"toB\"; };"
                    "datablock StateProp(EventProp) { shapeName = \"" +
           kClockShape + "\"; states[0] = ClockA; states[1] = ClockB; events[0] = Ev0; events[1] = Ev1; };"
                         "new StatePropInstance(Prop1) { prop = EventProp; stateName = \"a\"; };");
      auto* prop = named<StatePropInstance>("Prop1");
      ASSERT_NE(prop, nullptr);
      // This pointer becomes null when the object is deleted, which the raw pointer cannot show.
      // After the selfDelete round only watch may be used.
      SimObjectPtr<StatePropInstance> watch(prop);
      prop->advanceTime(0.05f);
      if (std::string(method) == "selfDelete") {
         EXPECT_TRUE(watch.isNull());
         // Prop1 no longer exists, so the rest of the round is skipped. The data blocks stay
         // behind and the next round declares them again under the same names.
         continue;
      }
      ASSERT_FALSE(watch.isNull());
      if (std::string(method) == "dropProp") {
         EXPECT_EQ(prop->getProp(), nullptr);
      } else {
         ASSERT_NE(prop->getState(), nullptr);
         EXPECT_STREQ(prop->getState()->name, "b");
      }
      // A second pass runs over what the first one left: an instance without a prop, or one in
      // state "b" whose events belong to "a".
      prop->advanceTime(0.05f);
      // The instance goes first, so its data blocks are no longer in use when they are deleted.
      eval("Prop1.delete(); EventProp.delete(); Ev0.delete(); Ev1.delete();");
   }

   // The adoption callback deleting the instance during a script write of stateName.
   eval("ClockProp.saveState = true;"
        "function Saver2::onAdoptNewState(%this, %state) { %this.delete(); }"
        "new StatePropInstance(Saver2) { prop = ClockProp; };");
   // Saver2 is created without a stateName, so the callback has not run yet and the object is
   // still there to be watched.
   SimObjectPtr<StatePropInstance> saver(named<StatePropInstance>("Saver2"));
   ASSERT_FALSE(saver.isNull());
   eval("Saver2.stateName = \"b\";");
   EXPECT_TRUE(saver.isNull());
}

// Each round builds the full set of blocks, deletes one of them while the instance uses it, and
// expects a single warning and an empty slot. The set is rebuilt because every round destroys a
// part of it.
TEST_F(PropInstanceScript, DataBlocksDeletedInUseLeaveTheirSlotsEmpty)
{
   // Each deletion used to leave the instance (or the prop) with a pointer to freed memory.
   struct Case {
      const char* deleted;
      const char* warning;
   };
   for (const Case c : {Case{"UsedProp", "its prop"}, Case{"UsedA", "its state"}, Case{"UsedEvent", "its event"},
                        Case{"UsedTalk", "its context"}}) {
      SCOPED_TRACE(c.deleted);
      // UsedEvent is due at 5000 ms and the instance is advanced by 0.2 s in all, so the event
      // occupies its slot without ever firing.
      eval(std::string("datablock StatePropState(UsedA) { name = \"a\"; sequenceName = \"run\"; };"
                       "datablock StatePropState(UsedB) { name = \"b\"; };"
                       "datablock StatePropScriptEvent(UsedEvent) { stateName = \"a\"; triggerTime = 5000; "
                       "funcName = \"never\"; };"
                       "datablock ContextDatablock(UsedTalk) {};"
                       "datablock StateProp(UsedProp) { shapeName = \"") +
           kClockShape +
           "\"; states[0] = UsedA; states[1] = UsedB; events[0] = UsedEvent; };"
           "new StatePropInstance(User) { prop = UsedProp; stateName = \"a\"; };"
           "User.addContext(UsedTalk);");
      auto* user = named<StatePropInstance>("User");
      ASSERT_NE(user, nullptr);
      ASSERT_NE(user->getState(), nullptr);
      // Output from the declarations is dropped, so the count below covers the deletion alone.
      captured();
      eval(std::string(c.deleted) + ".delete();");
      // Lines are counted instead of searched for, because a repeated warning has to fail too.
      // UsedA, for example, is held both by the prop's slot 0 and by the instance as its current
      // state, yet "its state" may appear once.
      int warnings = 0;
      for (const CapturedLine& l : captured())
         warnings += l.level == Con::Warning && l.text.find(c.warning) != std::string::npos;
      EXPECT_EQ(warnings, 1);
      // Every use afterwards answers as if the slot were empty.
      user->advanceTime(0.1f);
      // Both writes search the prop's states by name, so they pass through whichever slot was just
      // emptied: no prop at all for UsedProp, no "a" to find for UsedA.
      eval("User.stateName = \"b\"; User.stateName = \"a\";");
      user->advanceTime(0.1f);
      const std::string context = eval("return User.getContext(0);");
      if (std::string(c.deleted) == "UsedTalk") {
         EXPECT_EQ(context, "-1");
      }
      if (std::string(c.deleted) == "UsedProp") {
         EXPECT_EQ(user->getProp(), nullptr);
         EXPECT_EQ(eval("return User.prop;"), "");
      }
      if (std::string(c.deleted) == "UsedEvent") {
         EXPECT_EQ(user->getSlot(0).event, nullptr);
      }
      // The slot reads as empty when UsedA itself was deleted, and the isObject test covers the
      // round in which the prop is gone. Deleting the event or the context must leave states[0]
      // naming UsedA.
      EXPECT_EQ(eval("return isObject(UsedProp) ? UsedProp.states[0] : \"\";"),
                std::string(c.deleted) == "UsedA" ? "" : std::string(c.deleted) == "UsedProp" ? "" : "UsedA");
      eval("User.delete();");
      // One of these is already gone in each round, hence the isObject guard. The names have to be
      // free before the next round declares them again.
      for (const char* name : {"UsedProp", "UsedA", "UsedB", "UsedEvent", "UsedTalk"})
         eval(std::string("if (isObject(") + name + ")) " + name + ".delete();");
      captured();
   }
}

TEST_F(PropInstanceScript, AParticleEventWhoseEmitterIsDeletedEmitsNothing)
{
   eval("new NewParticleEmitterDataBlock(GoneSpray);"
        "datablock StatePropParticleEvent(Puff) { stateName = \"a\"; triggerTime = 0; emitter = GoneSpray; };"
        "datablock StateProp(PuffProp) { shapeName = \"" +
        std::string(kClockShape) +
        "\"; states[0] = ClockA; events[0] = Puff; };"
        "new StatePropInstance(Puffer) { prop = PuffProp; stateName = \"a\"; };");
   auto* puffer = named<StatePropInstance>("Puffer");
   ASSERT_NE(puffer, nullptr);
   // Checked up front so that the empty field further down can be put down to the deletion and not
   // to a reference that was never set.
   ASSERT_EQ(eval("return Puff.emitter;"), "GoneSpray");
   captured();
   eval("GoneSpray.delete();");
   EXPECT_TRUE(hasLine(captured(), Con::Warning, "its emitter"));
   EXPECT_EQ(eval("return Puff.emitter;"), "");
   // Its trigger comes and goes with nothing made from the deleted data block.
   puffer->advanceTime(0.1f);
   // The event is due at time 0 and 0.1 s have passed, so its turn has come; the slot still holds
   // no emitter.
   EXPECT_EQ(puffer->getSlot(0).emitter, nullptr);
}

TEST_F(PropInstanceScript, OnTriggerReachesThePropWithThreeArguments)
{
   // The handler belongs to the data block's name, ClockProp, and receives the instance as its
   // first argument after %this.
   eval("function ClockProp::onTrigger(%this, %prop, %trigger, %value) { $got = %prop SPC %trigger SPC %value; }"
        "datablock TriggerData(Watch) {};"
        "new Trigger(Gate) { dataBlock = Watch; polyhedron = \"0 0 0 2 0 0 0 2 0 0 0 2\"; };"
        "new StatePropInstance(Lever) { prop = ClockProp; };"
        "new StatePropInstance(Bare) {};"
        "$got = \"\";");
   ASSERT_NE(named<SimObject>("Gate"), nullptr);
   // The hand-off needs a trigger that can be found and an instance that has a prop. With either
   // missing, $got stays empty.
   eval("Lever.onTrigger(\"NoSuchGate\", 0, 3);");
   EXPECT_EQ(eval("return $got;"), "");
   eval("Bare.onTrigger(Gate, 0, 3);");
   EXPECT_EQ(eval("return $got;"), "");
   // The middle argument does not reach the handler, and "7.9" arrives as the integer 7.
   eval("Lever.onTrigger(Gate, \"ignored\", \"7.9\");");
   EXPECT_EQ(eval("return $got;"), eval("return Lever.getId() SPC Gate.getId() SPC 7;"));
}

TEST_F(PropInstanceScript, TheContextMethodsAndTheirMessages)
{
   eval("datablock ContextDatablock(Talk) {}; datablock ContextDatablock(Look) {};"
        "new StatePropInstance(Sign) { prop = ClockProp; };");
   struct Case {
      const char* script;
      const char* result;
      const char* message; // a line it prints, or empty
   };
   // The rows share one Sign and run in order, so moving one changes the counts after it. Talk
   // takes slot 0 and Look slot 2, giving 2; removing Talk leaves 1. Of the four adds that follow,
   // three fill slots 0, 1 and 3 and the fourth is refused, giving 4. The same context may
   // therefore sit in several slots.
   const Case cases[] = {
       {"return Sign.getMaxContexts();", "4", ""},
       {"return Sign.getNumContexts();", "0", ""},
       {"return Sign.getContext(4);", "-1", "No such context!"},
       {"return Sign.getContext(0);", "-1", ""},
       {"Sign.addContext(ClockA);", "", "is not a ContextDatablock"},
       {"Sign.addContext(Talk); return Sign.getContext(0) == Talk.getId();", "1", ""},
       {"Sign.setContext(2, Look); return Sign.getContext(2) == Look.getId();", "1", ""},
       {"Sign.setContext(4, Look);", "", "No such context!"},
       {"return Sign.getNumContexts();", "2", ""},
       {"Sign.removeContext(Talk.getId()); return Sign.getNumContexts();", "1", ""},
       {"Sign.removeContext(Talk.getId());", "", "Do not have object!"},
       {"Sign.addContext(Talk); Sign.addContext(Talk); Sign.addContext(Talk); Sign.addContext(Talk);", "",
        "Too many contexts added!"},
       {"return Sign.getNumContexts();", "4", ""},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.script);
      // A script without a return statement evaluates to the empty string, which is why those rows
      // expect "".
      EXPECT_EQ(eval(c.script), c.result);
      const std::vector<CapturedLine> lines = captured();
      // The message may come as an error or as a warning. Rows with an empty message do not check
      // that nothing was printed.
      if (c.message[0]) {
         EXPECT_TRUE(hasLine(lines, Con::Error, c.message) || hasLine(lines, Con::Warning, c.message));
      }
   }
}

TEST_F(PropInstanceScript, DumpShapeSequencesListsTheShapeOrSaysItHasNone)
{
   eval("new StatePropInstance(Shown) { prop = ClockProp; }; new StatePropInstance(Bare) {};");
   // Without a prop there is no shape to list, and this is told as a normal line, not as a
   // warning.
   eval("Bare.dumpShapeSequences();");
   EXPECT_TRUE(hasLine(captured(), Con::Normal, "StatePropInstance has no shape instance."));
   eval("Shown.dumpShapeSequences();");
   const std::vector<CapturedLine> lines = captured();
   EXPECT_TRUE(hasLine(lines, Con::Normal, "Sequences:"));
   // Each line gives the index, the name and, in brackets, the number of key frames.
   EXPECT_TRUE(hasLine(lines, Con::Normal, "  0: run (10)"));
   EXPECT_TRUE(hasLine(lines, Con::Normal, "  1: spin (10)"));
}

TEST_F(PropInstanceScript, TheSilentUpdateMarksOnlyAGhost)
{
   eval("new StatePropInstance(Alone) { prop = ClockProp; stateName = \"a\"; };");
   auto* alone = named<StatePropInstance>("Alone");
   // No client is connected yet, so the state changes but there is no ghost to mark, and the
   // server object does not mark itself.
   eval("Alone.SetNewStateAndForceSilentUpdate(\"b\");");
   EXPECT_STREQ(alone->getState()->name, "b");
   EXPECT_FALSE(alone->isSilentOnce());

   connect();
   pump(4);
   auto* ghost = ghostOf<StatePropInstance>(alone);
   ASSERT_NE(ghost, nullptr);
   eval("Alone.SetNewStateAndForceSilentUpdate(\"a\");");
   // Nothing has been pumped since the call, so the mark reached the ghost directly and not in a
   // packet. The state itself travels with the pump below.
   EXPECT_TRUE(ghost->isSilentOnce());
   EXPECT_FALSE(alone->isSilentOnce());
   pump(2);
   EXPECT_STREQ(ghost->getState()->name, "a");
}

} // namespace
