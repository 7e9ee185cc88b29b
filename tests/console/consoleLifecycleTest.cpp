// A second start of the console and the simulation after a shutdown: shutdown leaves nothing
// behind that the next start (or the program's exit) could trip over.
#include "interpFixture.h"

#include "console/bind/simConsoleEvents.h"
#include "console/script/codeBlock.h"

namespace {

int gLiveCounted = 0;

class LifecycleCounted : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(LifecycleCounted);
   LifecycleCounted() { ++gLiveCounted; }
   ~LifecycleCounted() override { --gLiveCounted; }
};
IMPLEMENT_CONOBJECT(LifecycleCounted);

class ConsoleLifecycle : public InterpTest {};

TEST_F(ConsoleLifecycle, ShutdownDropsEverythingAndTheNextStartIsFresh)
{
   gLiveCounted = 0;
   const SimObjectId firstId = Sim::getNextObjectId();
   Con::evaluate("function lifecycleProbe() { return \"old\"; }", false, "lifecycle/probe.cs");
   ASSERT_NE(CodeBlock::findByName("lifecycle/probe.cs"), nullptr);
   Con::setVariable("$Lifecycle::left", "x");
   // One object in the root group, one outside every group, and a call queued on each.
   eval("$Lifecycle::inRoot = new LifecycleCounted(LifecycleInRoot);"
        "$Lifecycle::inRoot.schedule(10, \"delete\");");
   auto* loose = new LifecycleCounted;
   ASSERT_TRUE(loose->registerObjectWithName("LifecycleLoose"));
   Sim::postEvent(loose, std::make_unique<SimConsoleEvent>(1, std::vector<const char*>{"lifecycleProbe"}.data(), false), 5);
   ASSERT_EQ(gLiveCounted, 2);

   Sim::shutdown();
   Con::shutdown();
   EXPECT_EQ(gLiveCounted, 0);
   EXPECT_FALSE(Sim::isInitialized());
   EXPECT_FALSE(Con::isActive());
   // The script function held the only reference on its code block.
   EXPECT_EQ(CodeBlock::findByName("lifecycle/probe.cs"), nullptr);

   SetUp(); // Con::init and Sim::init again, as the fixture does
   EXPECT_TRUE(Con::isMainThread());
   EXPECT_EQ(Sim::getNextObjectId(), firstId);
   EXPECT_EQ(Sim::findObjectByName(StringTable::insert("LifecycleLoose")), nullptr);
   EXPECT_EQ(var("$Lifecycle::left"), "");
   EXPECT_EQ(var("$Con::prompt"), "% "); // the console's own variables are back
   EXPECT_EQ(eval("return isFunction(lifecycleProbe) @ strlen(\"abc\");"), "03");
   Sim::advanceTime(20); // nothing queued before the shutdown runs
   EXPECT_TRUE(lines().empty());
   EXPECT_EQ(eval("function lifecycleProbe() { return \"new\"; } return lifecycleProbe();"), "new");
}

} // namespace
