// The script face of Attack.
#include "combat/attack/attack.h"

#include "combat/attack/attackDebugRenderer.h"
#include "combat/party/party.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/player/player.h"
#include "platformSDL/platformStrings.h"

#include <cstdio>
#include <cstdlib>

namespace {

// An unknown path and an object of another class both come out as null, so the methods below pass
// null on and leave it to Attack.
template <class T>
T* objectArg(const char* text)
{
   return dynamic_cast<T*>(Sim::findObjectByPath(text));
}

// Text that does not start with a number gives 0, and trailing text is dropped: "12abc" reads as
// 12.
std::int32_t intArg(const char* text)
{
   return std::int32_t(std::strtol(text, nullptr, 10));
}

} // namespace

// The argument limits count the method name and the object too, so 5 to 7 means three to five
// script arguments, the first of them in argv[2].
ConsoleMethod(Attack, attackTrigger, void, 5, 7, "(attacker, targetParty, useOpponent, [propGroup], [debugRenderer])")
{
   object->attackTrigger(objectArg<Player>(argv[2]), objectArg<Party>(argv[3]), stringToBool(argv[4]),
                         argc > 5 ? objectArg<SimGroup>(argv[5]) : nullptr,
                         argc > 6 ? objectArg<AttackDebugRenderer>(argv[6]) : nullptr);
}

ConsoleMethod(Attack, setTargetPosition, void, 3, 3, "(characterOrProp) - aims at it.")
{
   SimObject* found = Sim::findObjectByPath(argv[2]);
   // Whatever is not a character goes to selectProp, including null when nothing was found.
   if (auto* character = dynamic_cast<Player*>(found))
      object->selectTarget(character);
   else
      object->selectProp(found);
}

ConsoleMethod(Attack, setTargetPositionWithPosition, void, 3, 3, "(\"x y z\") - aims at the point.")
{
   // Components that cannot be read keep their 0, so "1 2" aims at (1, 2, 0).
   Point3F point(0, 0, 0);
   std::sscanf(argv[2], "%g %g %g", &point.x, &point.y, &point.z);
   object->aimAtPoint(point);
}

ConsoleMethod(Attack, calculateDamage, std::int32_t, 7, 9,
              "(combat, percent, magic, unused, targetsArePlayers, [addend], [targetFactor])")
{
   // argv[5] is accepted but not read, which is why the flag comes from argv[6]. Left out, both
   // the addend and the factor are 1.
   const float addend = argc > 7 ? std::strtof(argv[7], nullptr) : 1.0f;
   const float factor = argc > 8 ? std::strtof(argv[8], nullptr) : 1.0f;
   return object->calculateDamage(intArg(argv[2]), intArg(argv[3]), intArg(argv[4]), stringToBool(argv[6]), addend,
                                  factor);
}

ConsoleMethod(Attack, applyDamage, void, 2, 2, "() - the targets take their pending damage.")
{
   object->applyDamage();
}

ConsoleMethod(Attack, isDamageApplied, bool, 2, 2, "()")
{
   return object->damageApplied;
}

ConsoleMethod(Attack, modifyDamage, void, 3, 3, "(factor) - scales the targets' pending damage.")
{
   // Text that is not a number parses as 0 and is passed on as that factor.
   object->modifyDamage(std::strtof(argv[2], nullptr));
}

ConsoleMethod(Attack, getDamageModifier, float, 2, 2, "() - the last modifyDamage factor.")
{
   return object->damageScale;
}

ConsoleMethod(Attack, checkForAIBlock, void, 3, 3, "(character) - its AI block roll.")
{
   object->checkForAIBlock(objectArg<Player>(argv[2]));
}

ConsoleMethod(Attack, attemptBlock, std::int32_t, 4, 4, "(targetIndex, final) - the block result.")
{
   // The index goes on as given, negative values included; no range test happens here.
   return object->attemptBlock(intArg(argv[2]), stringToBool(argv[3]));
}

ConsoleMethod(Attack, setBlockStateCounterattack, void, 2, 2, "()")
{
   // This setter and the three after it write the state directly, with no other effect on the
   // attack.
   object->blockState = Attack::Counterattack;
}

ConsoleMethod(Attack, setBlockStateBlockable, void, 2, 2, "()")
{
   object->blockState = Attack::Blockable;
}

ConsoleMethod(Attack, setBlockStatePartiallyBlockable, void, 2, 2, "()")
{
   object->blockState = Attack::PartiallyBlockable;
}

ConsoleMethod(Attack, setBlockStateUnblockable, void, 2, 2, "()")
{
   object->blockState = Attack::Unblockable;
}

ConsoleMethod(Attack, getNumTargets, std::int32_t, 2, 2, "()")
{
   return std::int32_t(object->getTargetCount());
}

ConsoleMethod(Attack, getNumProps, std::int32_t, 2, 2, "() - the propName entries set.")
{
   return object->getNumProps();
}

ConsoleMethod(Attack, getAttackingPlayer, std::int32_t, 2, 2, "() - the attacker's id, 0 when none.")
{
   const Player* attacker = object->getAttacker();
   // Script gets ids rather than pointers, with 0 standing for no object.
   return attacker ? std::int32_t(attacker->getId()) : 0;
}

ConsoleMethod(Attack, getTargetedPlayer, std::int32_t, 3, 3, "(index) - a character target's id, 0 when none.")
{
   const std::int32_t index = intArg(argv[2]);
   // Negative indices are refused before the cast, because -1 would turn into 4294967295.
   const Player* target = index >= 0 ? object->getTarget(std::uint32_t(index)) : nullptr;
   return target ? std::int32_t(target->getId()) : 0;
}
