// The character's script face for its animation: the states, the variant indices, the
// deprecated action-thread calls, the editor preview and the props the triggers mount.
#include "console/console.h"
#include "services/scriptNumbers.h"
#include "game/player/player.h"
#include "game/player/playerData.h"
#include "platformSDL/platformStrings.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cstdlib>
#include <cstring>

namespace {

// Every integer argument in these methods is parsed here. No range is applied: setters receive the
// number as parsed, and getActionName checks its own bounds.
std::int32_t intOf(const char* text)
{
   return ScriptNumbers::textToInt32(text);
}

// An object without a declared name gives an empty string, so the %s in the deprecation messages
// never receives a null pointer.
const char* nameOf(const SimObject* object)
{
   return object->getDeclaredName() ? object->getDeclaredName() : "";
}

} // namespace

ConsoleMethod(Player, getState, const char*, 2, 2, "() - the animation state's name.")
{
   // The lookup may yield null for a state that has no name; script then gets an empty string.
   const char* name = Player::getAnimStateName(object->getAnimState());
   return name ? name : "";
}

ConsoleMethod(Player, isActuallyIdle, bool, 2, 2, "() - idle and no animation blending.")
{
   return object->isActuallyIdle();
}

ConsoleMethod(Player, refreshAnimation, void, 2, 2, "() - plays the state's action again.")
{
   object->refreshAnimation();
}

// Stamps out one script method per fixed state, each taking no arguments. States that need an
// argument or a choice of their own, such as special attack, victory or death, are written out by
// hand below.
#define PLAYER_STATE_SETTER(method, state)                                                                             \
   ConsoleMethod(Player, method, void, 2, 2, "() - sets the animation state.")                                         \
   {                                                                                                                   \
      object->setAnimState(state);                                                                                     \
   }

PLAYER_STATE_SETTER(setIdleState, Player::IdleState)
PLAYER_STATE_SETTER(setAttackState, Player::CombatAttackState)
PLAYER_STATE_SETTER(setPowerupState, Player::CombatPowerupState)
PLAYER_STATE_SETTER(setAnticipationState, Player::CombatAnticipateState)
PLAYER_STATE_SETTER(setBlockState, Player::CombatBlockState)
PLAYER_STATE_SETTER(setThrowState, Player::CombatThrowState)
PLAYER_STATE_SETTER(setRecoverState, Player::RecoverState)
PLAYER_STATE_SETTER(setHitState, Player::CombatHitState)
PLAYER_STATE_SETTER(setTalkState, Player::TalkState)

#undef PLAYER_STATE_SETTER

ConsoleMethod(Player, setSpecialAttackState, void, 3, 3, "(n) - plays special attack n (1..5).")
{
   object->setSpecialAttackState(intOf(argv[2]));
}

ConsoleMethod(Player, setTeamUpAttackState, void, 3, 3, "(partner) - All, BramOrrin, CrapOrrin or another.")
{
   object->setTeamUpAttackState(argv[2]);
}

ConsoleMethod(Player, setVictoryState, void, 2, 2, "() - plays a random victory.")
{
   object->setVictoryState();
}

ConsoleMethod(Player, setDeathState, void, 2, 3, "([atEnd]) - dies; with atEnd the corpse pose at once.")
{
   // argc counts the method name and the object too, so the first script argument is argv[2] and
   // exists only from argc 3 on. The count is tested first, which keeps argv[2] unread when atEnd
   // is omitted; the flag is then false.
   object->setDeathState(argc > 2 && stringToBool(argv[2]));
}

ConsoleMethod(Player, setChangeableAnimState, void, 3, 5, "(index, [reverse], [position]) - a manual animation.")
{
   // An omitted position is passed as -1, which keeps it distinct from an explicit 0. A call with
   // index and reverse alone has argc 4 and passes -1; text that is not a number is read by atof
   // as 0, not as -1.
   const float position = argc > 4 ? float(std::atof(argv[4])) : -1.0f;
   object->setChangeableAnimState(intOf(argv[2]), argc > 3 && stringToBool(argv[3]), position);
}

ConsoleMethod(Player, getChangeableAnimIndex, std::int32_t, 2, 2, "() - the manual animation's index.")
{
   return object->mChangeableAnimIndex;
}

ConsoleMethod(Player, setIdleAnimationIndex, void, 3, 3, "(0..3) - the idle variant.")
{
   object->setIdleAnimationIndex(intOf(argv[2]));
}

ConsoleMethod(Player, setCombatAnimationIndex, void, 3, 3, "(0..3) - the combat variant (server player's).")
{
   object->setCombatAnimationIndex(intOf(argv[2]));
}

ConsoleMethod(Player, getCombatAnimationIndex, std::int32_t, 2, 2, "() - the combat variant (server player's).")
{
   // The value is read from the server player, not from the object the call was made on. If no
   // server player is found the result is 0, which script cannot tell from variant 0.
   const Player* server = object->findServerPlayer();
   return server ? server->mCombatAnimationIndex : 0;
}

ConsoleMethod(Player, setAttackAnimationIndex, void, 3, 3, "(0..4) - the attack variant.")
{
   object->setAttackAnimationIndex(intOf(argv[2]));
}

ConsoleMethod(Player, setBlockAnimationIndex, void, 3, 3, "(0..3) - the block variant.")
{
   object->setBlockAnimationIndex(intOf(argv[2]));
}

ConsoleMethod(Player, setRunAnimationIndex, void, 3, 3, "(0..3) - the run variant.")
{
   object->setRunAnimationIndex(intOf(argv[2]));
}

ConsoleMethod(Player, setActionThread, bool, 3, 5, "(action, ...) - deprecated.")
{
   // Starts no animation: the call only prints the message and returns false, so a script that
   // tests the result sees a failure. Arguments after the action name are accepted to keep old
   // calls valid, and ignored.
   Con::printError("%s->setActionThread( %s ) is deprecated, use setState to drive player animations.", nameOf(object),
                   argv[2]);
   return false;
}

ConsoleMethod(Player, setClientActionThread, bool, 3, 6, "(action, ...) - deprecated.")
{
   // Same behaviour as setActionThread, with room for one more ignored argument.
   Con::printError("%s->setClientActionThread( %s ) is deprecated, use setState to drive player animations.",
                   nameOf(object), argv[2]);
   return false;
}

ConsoleMethod(Player, setActionThreadFromEditor, void, 3, 3, "(action name) - previews an action in the editor.")
{
   // Outside mission editing the call does nothing, so a stray call during play can't override the
   // state-driven animation.
   if (!Con::getBoolVariable("editingMission"))
      return;
   // The action plays on the client player, and it is that player's data block that is searched,
   // since the index passed to setActionThread has to belong to the same list.
   Player* client = object->findClientPlayer();
   const PlayerData* data = client ? client->getPlayerData() : nullptr;
   if (!data)
      return;
   // Both limits are needed: actionCount ends the filled part, and kActionCount holds the index
   // down even if the count is larger. The name must match exactly, including case. The loop
   // doesn't stop at a match, so a name listed twice starts both actions in index order.
   for (std::int32_t i = 0; i < data->actionCount && i < PlayerData::kActionCount; ++i) {
      const char* name = data->actionList[std::size_t(i)].name;
      if (name && std::strcmp(name, argv[2]) == 0)
         client->setActionThread(i, true, -1.0f, false);
   }
}

ConsoleMethod(Player, getActionCount, std::int32_t, 2, 2, "() - the data block's action count.")
{
   // Without a data block the count is 0, so a script loop over the actions simply runs no times.
   return object->getPlayerData() ? object->getPlayerData()->actionCount : 0;
}

ConsoleMethod(Player, getActionName, const char*, 3, 3, "(index) - an action's name.")
{
   const PlayerData* data = object->getPlayerData();
   const std::int32_t index = intOf(argv[2]);
   // The data block is tested before its count is read. With an actionCount of 10, indices 0 to 9
   // pass, while -1 and 10 give an empty string.
   if (!data || index < 0 || index >= data->actionCount || index >= PlayerData::kActionCount)
      return "";
   // A slot without a name also gives an empty string, the same answer as an index out of range.
   const char* name = data->actionList[std::size_t(index)].name;
   return name ? name : "";
}

ConsoleMethod(Player, setLockdownNode, void, 3, 3, "(node) - the node the lock triggers hold still.")
{
   const ShapeBaseInstance* instance = object->getShapeInstance();
   // The name is resolved to an index now, against the current shape. The index means nothing in
   // another shape, so the method has to be called again if the shape changes. Without a shape the
   // node is -1.
   object->mLockdownNode = instance && instance->getShape() ? instance->getShape()->findNode(argv[2]) : -1;
}

ConsoleMethod(Player, setCurrentMountPropName, void, 3, 3, "(image) - the image mountPropOn mounts.")
{
   // The argument text belongs to the console and lasts only for the call. The string table keeps
   // its own copy, so the stored pointer stays valid. The dirty mark comes after the assignment,
   // when the new name is in place.
   object->mCurrentMountPropName = StringTable::insert(argv[2]);
   object->markCombatStateDirty();
}

ConsoleMethod(Player, setAltCurrentMountPropName, void, 3, 3, "(image) - the image altMountPropOn mounts.")
{
   // Interned for the same reason as the main prop name; the two names are stored independently.
   object->mAltCurrentMountPropName = StringTable::insert(argv[2]);
   object->markCombatStateDirty();
}

ConsoleMethod(Player, StartTriggerSpew, void, 2, 2, "() - traces the animation triggers.")
{
   // Tracing is turned on for this object and for its client player, as each may have its own
   // shape instance. Either may be missing, and if both are the same player the flag is just set
   // twice.
   for (Player* player : {object, object->findClientPlayer()})
      if (TSShapeInstance* instance = player ? player->getTSShapeInstance() : nullptr)
         instance->setTriggerDebug(true);
}
