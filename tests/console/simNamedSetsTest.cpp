// The named sets and groups made at start-up are references: a script may delete any of them,
// and what depended on one then finds none instead of freed memory.

#include "interpFixture.h"

#include "console/sim/scriptObjects.h"
#include "sim/actionMap.h"

#include <functional>

namespace {

// Pairs a set's script name with a way to fetch it. The getter is a function and not a stored
// pointer because the test calls it again after the deletion and needs the current answer.
struct NamedSetCase {
   const char* name;
   std::function<SimSet*()> get;
};

const NamedSetCase kNamedSets[] = {
    {"RootGroup", [] { return Sim::getRootGroup(); }},
    {"ActiveActionMapSet", [] { return Sim::getActiveActionMapSet(); }},
    {"GhostAlwaysSet", [] { return Sim::getGhostAlwaysSet(); }},
    {"LightSet", [] { return Sim::getLightSet(); }},
    {"WayPointSet", [] { return Sim::getWayPointSet(); }},
    {"fxReplicatorSet", [] { return Sim::getfxReplicatorSet(); }},
    {"fxFoliageSet", [] { return Sim::getfxFoliageSet(); }},
    {"ActionMapGroup", [] { return Sim::getActionMapGroup(); }},
    {"ClientGroup", [] { return Sim::getClientGroup(); }},
    {"GuiGroup", [] { return Sim::getGuiGroup(); }},
    {"ScriptClassGroup", [] { return Sim::getScriptClassGroup(); }},
    {"GuiDataGroup", [] { return Sim::getGuiDataGroup(); }},
    {"TCPGroup", [] { return Sim::getTCPGroup(); }},
    {"ClientConnectionGroup", [] { return Sim::getClientConnectionGroup(); }},
    {"ChunkFileGroup", [] { return Sim::getChunkFileGroup(); }},
    {"DataBlockGroup", [] { return Sim::getDataBlockGroup(); }},
    {"sgMissionLightingFilterSet", [] { return Sim::getsgMissionLightingFilterSet(); }},
};

class NamedSetDeleted : public InterpTest, public ::testing::WithParamInterface<NamedSetCase> {};

TEST_P(NamedSetDeleted, IsNoLongerHandedOut)
{
   // Each row runs as a separate test with its own fixture, so one deletion is not seen by the
   // next case.
   const NamedSetCase& c = GetParam();
   ASSERT_NE(c.get(), nullptr);
   eval(std::string(c.name) + ".delete();");
   EXPECT_EQ(c.get(), nullptr);
   EXPECT_EQ(eval(std::string("return isObject(") + c.name + ");"), "0");
   // Sim shutdown afterwards (TearDown) must not touch it either.
}

// Naming the cases after the sets makes a failure show which set it concerns.
INSTANTIATE_TEST_SUITE_P(StartUp, NamedSetDeleted, ::testing::ValuesIn(kNamedSets),
                         [](const auto& info) { return std::string(info.param.name); });

class NamedSetsInUse : public InterpTest {};

TEST_F(NamedSetsInUse, ScriptClassWithoutItsGroupFailsToRegister)
{
   // Registered while the group still exists, so it is a member and is deleted together with the
   // group.
   EXPECT_NE(eval("return new ScriptClass(SC1);"), "0");
   eval("ScriptClassGroup.delete();");
   // Drops earlier output, so the message found below must come from SC3.
   lines();
   // The failing onAdd makes registration fail, so %c does not name a live object.
   EXPECT_EQ(eval("%c = new ScriptClass(SC3) { libraryName = \"Lib\"; }; return isObject(%c);"), "0");
   EXPECT_TRUE(has(lines(), "ScriptClass::onAdd - No ScriptClassGroup found!"));
   EXPECT_EQ(eval("return isObject(SC1);"), "0"); // went with its library
}

TEST_F(NamedSetsInUse, ObjectsStillRegisterWithoutTheRootGroup)
{
   eval("RootGroup.delete();");
   EXPECT_EQ(eval("new ScriptObject(AfterRoot); return isObject(AfterRoot);"), "1");
   // Reference 0 is normally accepted, but without a root group nothing is posted and the returned
   // id is 0.
   EXPECT_EQ(eval("return schedule(10, 0, echo, \"never\");"), "0");
}

TEST_F(NamedSetsInUse, ActionMapsWithoutTheirSetsStillWork)
{
   eval("ActiveActionMapSet.delete(); ActionMapGroup.delete();");
   // Pushing and popping must cope with both sets gone, and the map must end up inactive but
   // alive.
   EXPECT_EQ(eval("%m = new ActionMap(LateMap); %m.push(); %m.pop(); return isObject(LateMap);"), "1");
   EXPECT_EQ(eval("return LateMap.isActive();"), "0");
}

} // namespace
