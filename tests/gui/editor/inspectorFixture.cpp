/*
 * Registers the fixture's console classes and the pointer type for the data-block field, then
 * publishes InspectTarget's members as script fields. Registration order and the group brackets
 * around it decide which group each field belongs to.
 */
#include "inspectorFixture.h"

IMPLEMENT_CONOBJECT(InspectBlock);
IMPLEMENT_CONOBJECT(InspectBlockBig);
IMPLEMENT_CONOBJECT(InspectTarget);
ConsoleDataBlockType(TypeInspectBlockPtr, InspectBlock)

namespace {
// Pairs each stored number with its label, so a kind of 1 goes with "Large".
const EnumTable::Value kKinds[] = {{0, "Small"}, {1, "Large"}, {2, "Huge"}};
const EnumTable kKindTable(kKinds);
} // namespace

void InspectTarget::initPersistFields()
{
   // Runs first, so inherited fields are registered ahead of the ones below.
   Parent::initPersistFields();
   addField("plain", TypeString, FieldOf(InspectTarget, plain));
   addDeprecatedField("old");
   addGroup("Look");
   addEnumField("kind", FieldOf(InspectTarget, kind), kKindTable);
   addField("shown", TypeBool, FieldOf(InspectTarget, shown));
   addField("art", TypeFilename, FieldOf(InspectTarget, art));
   addField("tint", TypeColorI, FieldOf(InspectTarget, tint));
   addField("glow", TypeColorF, FieldOf(InspectTarget, glow));
   addField("style", TypeGuiProfile, FieldOf(InspectTarget, style));
   addField("slots", TypeS32, FieldOf(InspectTarget, slots));
   addField("block", TypeInspectBlockPtr, FieldOf(InspectTarget, block));
   endGroup("Look");
   addGroup("Context");
   addField("Contexts", TypeContextDatablockPtr, FieldOf(InspectTarget, contexts));
   endGroup("Context");
   addGroup("look");
   addField("extra", TypeS32, FieldOf(InspectTarget, extra));
   endGroup("look");
}
