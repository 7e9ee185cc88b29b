// What scripts see of the state-prop data blocks through the real console: defaults, the
// preloads and their messages, the three reference types, the prop's own namespace and the
// state lookup by name.
#include "statePropFixture.h"

#include "console/consoleTypes.h"

using namespace propstest;

namespace {

// Blocks are declared through the console and then inspected as C++ objects with named<>, so these
// checks cover the script fields as well as the native members behind them.
class PropScript : public PropTest {
protected:
   // Some tests call this and ignore the result: it empties the capture, so messages from earlier
   // steps can't satisfy the next check.
   static std::vector<CapturedLine> captured() { return ConsoleCapture::get().take(); }
   // Declares a data block in script; true when it exists afterwards (its preload passed).
   static bool declare(const std::string& text, const char* name)
   {
      // The result of the script is not looked at; success is judged by the name lookup that
      // follows. A name must therefore be unused before the call, or an older object of that name
      // would make a failed declaration look like a success.
      eval(text);
      return Sim::findObjectByName(StringTable::insert(name)) != nullptr;
   }
};

TEST_F(PropScript, DefaultsReadBack)
{
   // Plain new is used rather than datablock because several of these blocks, such as a StateProp
   // without states, would fail their preload and be dropped before their defaults could be read.
   eval("new StateProp(FreshProp); new StatePropState(FreshState); new StatePropParticleLightEvent(FreshLight);"
        "new StatePropBillboardQuadEvent(FreshQuad); new StatePropMotionTrailEvent(FreshTrail);"
        "new StatePropCameraShakeEvent(FreshShake); new StatePropEvent(FreshPlain);");
   // Values are compared as console text, so formatting counts as well as value: 0.25 must read
   // back as exactly "0.25", and a color as four numbers separated by spaces.
   const std::pair<const char*, const char*> fields[] = {
       {"FreshProp.shapeName", ""},
       {"FreshProp.states[15]", ""},
       {"FreshProp.collisionDecalColor", "0 0 0 1"},
       {"FreshProp.substantialImpactThreshold", "2"},
       {"FreshProp.bouncyness", "1"},
       {"FreshProp.mountScale", "1 1 1"},
       {"FreshProp.hasRigidBody", "0"},
       {"FreshState.firstFrame", "-1"},
       {"FreshState.lifeTime", "-1"},
       {"FreshState.timeScale", "1"},
       {"FreshState.collideWithActors", "1"},
       {"FreshState.collideWithBounds", "1"},
       {"FreshState.loop", "0"},
       {"FreshLight.triggerFrame", "-1"},
       {"FreshLight.triggerTime", "-1"},
       {"FreshLight.type", "Point"},
       {"FreshLight.mask", "Environment,Actors,Props"},
       {"FreshLight.noiseFreq", "8"},
       {"FreshLight.noiseScale", "0.25"},
       {"FreshLight.lightScale", "20"},
       {"FreshLight.offset", "0 0 0"},
       {"FreshQuad.color", "0 0 0 255"},
       {"FreshQuad.scaleX", "1"},
       {"FreshTrail.color", "255 255 255 255"},
       {"FreshTrail.lifetime", "1"},
       {"FreshShake.duration", "1"},
       {"FreshShake.frequency", "10"},
       {"FreshShake.amplitude", "5"},
       {"FreshShake.falloff", "10"},
   };
   // Each entry becomes a small script, for example "return FreshProp.shapeName;", and a failure
   // is labelled with the expression.
   for (const auto& [expr, value] : fields)
      EXPECT_EQ(eval(std::string("return ") + expr + ";"), value) << expr;

   // The kind is a number per class. The plain StatePropEvent reports 255, well clear of the 0 to
   // 7 used by the specific events.
   const std::pair<const char*, std::uint32_t> kinds[] = {
       {"StatePropAudioEvent", 0},         {"StatePropParticleEvent", 1},    {"StatePropParticleLightEvent", 2},
       {"StatePropCameraShakeEvent", 3},   {"StatePropAttackEvent", 4},      {"StatePropScriptEvent", 5},
       {"StatePropBillboardQuadEvent", 6}, {"StatePropMotionTrailEvent", 7}, {"StatePropEvent", 255},
   };
   for (const auto& [className, kind] : kinds) {
      // The object name is put together from the class, so StatePropAudioEvent gives
      // KindStatePropAudioEvent, and the typed lookup below uses the same name.
      eval(std::string("new ") + className + "(Kind" + className + ");");
      auto* e = named<StatePropEvent>((std::string("Kind") + className).c_str());
      // Stops the test here if the class could not be created, since the next line dereferences
      // the pointer.
      ASSERT_NE(e, nullptr) << className;
      EXPECT_EQ(e->getKind(), kind) << className;
   }
   // Both fields take names in script and hold numbers natively: Spot is stored as 1, and the
   // single name Props becomes 24576, which is 0x6000, a mask with two bits set.
   eval("FreshLight.type = \"Spot\"; FreshLight.mask = \"Props\";");
   EXPECT_EQ(named<StatePropParticleLightEvent>("FreshLight")->type, 1);
   EXPECT_EQ(named<StatePropParticleLightEvent>("FreshLight")->mask, 24576);
}

TEST_F(PropScript, APropWithItsOnlyStateInTheLastSlotPassesPreload)
{
   // The state has to exist before the prop refers to it by name, hence the assertion.
   ASSERT_TRUE(declare("datablock StatePropState(LastOpen) { name = \"open\"; };", "LastOpen"));
   // Slots 0 to 14 stay empty. A preload that gave up at the first empty slot would report that no
   // states are defined, so this passes just when the whole array is searched.
   EXPECT_TRUE(declare("datablock StateProp(LastSlot) { states[15] = LastOpen; };", "LastSlot"));
   auto* prop = named<StateProp>("LastSlot");
   ASSERT_NE(prop, nullptr);
   EXPECT_EQ(prop->states[15], named<StatePropState>("LastOpen"));
   // Script reads the reference back as the name of the block, while the native field above holds
   // the pointer.
   EXPECT_EQ(eval("return LastSlot.states[15];"), "LastOpen");
}

TEST_F(PropScript, EachFailedPreloadIsReportedAndTheBlockDropped)
{
   // The emitter that WithSpray refers to further down. It must be declared first so that the name
   // can be resolved.
   declare("datablock NewParticleEmitterDataBlock(Spray) {};", "Spray");
   // The table is used twice: the failing cases fill in message, the passing ones leave it empty
   // and it isn't read for them.
   struct Case {
      const char* script;
      const char* name;
      const char* message;
   };
   // The event cases leave out one requirement at a time, so the message points at that field:
   // Stateless has a trigger time but no state name, Untimed has a state name but no trigger,
   // NoSpray has both and lacks its emitter. NoShape has no states either, but it is the shape
   // message that is looked for.
   const Case cases[] = {
       {"datablock StateProp(Empty) {};", "Empty", "StateProp:Empty: No states defined."},
       {"datablock StatePropState(Nameless) {};", "Nameless",
        "StatePropState:Nameless: Field stateName must be defined."},
       {"datablock StatePropAudioEvent(Stateless) { triggerTime = 0; };", "Stateless",
        "StatePropEvent:Stateless: Field stateName must be defined."},
       {"datablock StatePropScriptEvent(Untimed) { stateName = \"open\"; };", "Untimed",
        "StatePropEvent:Untimed: Field triggerFrame or triggerTime must be defined."},
       {"datablock StatePropParticleEvent(NoSpray) { stateName = \"open\"; triggerFrame = 3; };", "NoSpray",
        "StatePropParticleEvent:NoSpray: Field emitter must be defined."},
       {"datablock StatePropParticleLightEvent(NoLight) { stateName = \"open\"; triggerTime = 1; };", "NoLight",
        "StatePropParticleEvent:NoLight: Field emitter must be defined."},
       {"datablock StateProp(NoShape) { shapeName = \"art/none/such.dts\"; };", "NoShape",
        "StateProp:NoShape: Failed to load shape: art/none/such.dts."},
   };
   for (const Case& c : cases) {
      // Clears what the previous case printed, so the message found below belongs to this
      // declaration.
      captured();
      EXPECT_FALSE(declare(c.script, c.name)) << c.name;
      EXPECT_TRUE(hasLine(captured(), Con::ConsoleLogLevel::Error, c.message)) << c.message;
   }
   const Case passing[] = {
       {"datablock StatePropParticleEvent(WithSpray) { stateName = \"open\"; triggerFrame = 3; emitter = Spray; };",
        "WithSpray", ""},
       // Passes, but never fires: firing needs a time of 0 or more.
       {"datablock StatePropAudioEvent(Negative) { stateName = \"open\"; triggerTime = -5; };", "Negative", ""},
   };
   // WithSpray is NoSpray plus an emitter, which shows that the missing emitter was the cause of
   // that failure.
   for (const Case& c : passing)
      EXPECT_TRUE(declare(c.script, c.name)) << c.name;
}

TEST_F(PropScript, ReferenceFieldsTakeOneObjectOfTheirClass)
{
   // Declared from the bottom up: the state and the event must exist before Door can name them in
   // its slots.
   declare("datablock StatePropState(Open) { name = \"open\"; };", "Open");
   declare("datablock StatePropAudioEvent(Clank) { stateName = \"open\"; triggerTime = 0; };", "Clank");
   declare("datablock StateProp(Door) { states[0] = Open; events[0] = Clank; };", "Door");
   // Drops the output of the declarations, leaving just the lines of the assignment that follows.
   captured();
   // An event offered to a state field. The refusal is logged at Normal level, not Error, and the
   // slot stays empty, which the read below shows as an empty string.
   eval("Door.states[1] = Clank;");
   EXPECT_TRUE(hasLine(captured(), Con::ConsoleLogLevel::Normal,
                       "Object 'Clank' is not a member of the 'StatePropState' data block class"));
   EXPECT_EQ(eval("return Door.states[1];"), "");
   // A name that belongs to no object is refused with the same message as an object of the wrong
   // class.
   eval("Door.events[1] = \"Nothing\";");
   EXPECT_TRUE(hasLine(captured(), Con::ConsoleLogLevel::Normal,
                       "Object 'Nothing' is not a member of the 'StatePropEvent' data block class"));
   eval("Door.events[2] = Clank.getId();");
   EXPECT_EQ(eval("return Door.events[2];"), "Clank") << "by id, read back by name";
   // The empty string clears the reference, so script needs no special value for "none".
   eval("Door.events[2] = \"\";");
   EXPECT_EQ(eval("return Door.events[2];"), "");

   // An unnamed block reads back as its id.
   eval("$anon = new StatePropState() { name = \"shut\"; }; Door.states[3] = $anon;");
   // The id is assigned at run time, so both sides are read from the console instead of comparing
   // with a fixed number.
   EXPECT_EQ(eval("return Door.states[3];"), eval("return $anon.getId();"));

   auto* door = named<StateProp>("Door");
   // From here on the console type is used directly, because the argument count that setData
   // receives is what the last check is about.
   ConsoleBaseType* type = ConsoleBaseType::getType(TypeStatePropStatePtr);
   ASSERT_NE(type, nullptr);
   EXPECT_TRUE(type->isDatablockType());
   EXPECT_STREQ(type->getTypeClassName(), "StatePropState");
   EXPECT_STREQ(ConsoleBaseType::getType(TypeStatePropPtr)->getTypeClassName(), "StateProp");
   EXPECT_STREQ(ConsoleBaseType::getType(TypeStatePropEventPtr)->getTypeClassName(), "StatePropEvent");
   const char* two[] = {"Open", "Open"};
   // The count of 2 is what matters: a pointer field takes one value, so the call logs its message
   // and leaves the slot as it was.
   type->setData(&door->states[0], 2, two, nullptr, 0);
   EXPECT_TRUE(hasLine(captured(), Con::ConsoleLogLevel::Normal, "Cannot set multiple args to a single pointer."));
   EXPECT_EQ(door->states[0], named<StatePropState>("Open")) << "unchanged";
}

TEST_F(PropScript, FindStateIgnoresCaseAndSkipsNamelessStates)
{
   // Built by hand because a StatePropState without a name fails its preload when declared as a
   // datablock.
   auto* nameless = new StatePropState; // slot 0: a state whose name was taken away
   ASSERT_TRUE(nameless->assignDataBlockId());
   ASSERT_TRUE(adopt(nameless));
   declare("datablock StatePropState(Lower) { name = \"open\"; };", "Lower");
   declare("datablock StatePropState(Upper) { name = \"OPEN\"; };", "Upper");
   declare("datablock StateProp(Chest) { states[4] = Lower; states[9] = Upper; };", "Chest");
   auto* chest = named<StateProp>("Chest");
   ASSERT_NE(chest, nullptr);
   // Put in after the declaration, straight into the native array, so the search meets a state
   // without a name before it reaches slot 4.
   chest->states[0] = nameless;
   // Both names match when case is ignored. Slot 4 wins although slot 9 holds the exact spelling,
   // so slot order decides and not the closest match.
   EXPECT_EQ(chest->findState("OPEN"), named<StatePropState>("Lower")) << "the first in slot order";
   EXPECT_EQ(chest->findState("Open"), named<StatePropState>("Lower"));
   EXPECT_EQ(chest->findState("closed"), nullptr);
   // An empty name must not match the nameless state in slot 0.
   EXPECT_EQ(chest->findState(""), nullptr);
   EXPECT_EQ(chest->findState(nullptr), nullptr);

   // The description falls back step by step: the name if there is one, otherwise the id, and a
   // question mark for a null pointer.
   EXPECT_EQ(describeDataBlock(chest), "Chest");
   EXPECT_EQ(describeDataBlock(nameless), std::to_string(nameless->getId()));
   EXPECT_EQ(describeDataBlock(nullptr), "?");
}

TEST_F(PropScript, ANamedPropFindsMethodsWrittenForItsNameWithTheClassBehind)
{
   declare("datablock StatePropState(Lid) { name = \"open\"; };", "Lid");
   declare("datablock StateProp(Crate) { states[0] = Lid; };", "Crate");
   // greet exists in both namespaces and base in the class alone, so the first call shows that the
   // prop's own name is searched first and the second that the search goes on to the class.
   eval("function StateProp::greet(%this) { return \"class\"; }"
        "function StateProp::base(%this) { return \"base\"; }"
        "function Crate::greet(%this) { return \"own\"; }");
   EXPECT_EQ(eval("return Crate.greet();"), "own");
   EXPECT_EQ(eval("return Crate.base();"), "base");
}

} // namespace
