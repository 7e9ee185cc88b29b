// The script face of Inventory and InventoryProxy: one shared iteration cursor.
#include "combat/inventory/inventory.h"

#include "combat/initiative/initiativeTimerBank.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "platformSDL/platformStrings.h"

#include <cstdlib>
#include <cstring>

namespace {

std::int32_t intArg(const char* text)
{
   // Text that does not begin with a number gives 0.
   return std::int32_t(std::strtol(text, nullptr, 10));
}

InitiativeTimerBank* findTimerBank(const char* text)
{
   // An object of another class gives null, so callers test for a missing bank and a wrong one in
   // one go.
   return dynamic_cast<InitiativeTimerBank*>(Sim::findObjectByPath(text));
}

template <class Match>
std::int32_t countOfFirst(Inventory* inventory, Match&& match)
{
   // The walk is a local one, so a quantity query made inside a script's getFirst/getNext loop
   // does not move the shared cursor. Counts are not summed: with matches holding 2 and 5, the
   // answer is 2.
   InventoryIterator walk;
   for (walk.start(inventory); !walk.atEnd(); walk.advance())
      if (match(*walk.current()))
         return walk.current()->getCount();
   return -1;
}

} // namespace

ConsoleMethod(Inventory, addObject, bool, 3, 5, "(object, [topOfChain = true], [count = 1]) - false when refused.")
{
   const bool top = argc > 3 ? stringToBool(argv[3]) : true;
   const std::int32_t count = argc > 4 ? intArg(argv[4]) : 1;
   return object->addObject(argv[2], top, count);
}

ConsoleMethod(Inventory, decrementObjectCount, void, 3, 3, "(object) - takes one from its proxy's count.")
{
   object->decrementObjectCount(Sim::findObjectByPath(argv[2]));
}

ConsoleMethod(Inventory, linkToParentInventory, void, 3, 3, "(inventory) - searches and walks go on into it.")
{
   // An argument that is no inventory leaves the present link as it was, so this method cannot
   // unlink. A refused cycle is not reported to the caller, only on the console.
   if (auto* parent = dynamic_cast<Inventory*>(Sim::findObjectByPath(argv[2])))
      object->linkToParent(parent);
}

ConsoleMethod(Inventory, getFirst, std::int32_t, 2, 2, "() - starts the shared walk; the first menu id, 0 when none.")
{
   // Restarting here drops any walk still under way, even one begun on another inventory, so two
   // script loops cannot be nested.
   InventoryIterator& walk = InventoryIterator::shared();
   walk.start(object);
   const InventoryProxy* proxy = walk.current();
   return proxy ? proxy->getMenuId() : 0;
}

ConsoleMethod(Inventory, getNext, std::int32_t, 2, 2, "() - advances the shared walk; its menu id, 0 at the end.")
{
   InventoryIterator& walk = InventoryIterator::shared();
   // The step follows the inventory getFirst was called on, whichever object this method is called
   // on.
   walk.advance();
   const InventoryProxy* proxy = walk.current();
   if (!proxy)
      return 0;
   // A proxy without a menu id returns the same 0 as the end of the walk; only reachedEnd tells
   // the two apart.
   if (proxy->getMenuId() <= 0)
      Con::printWarning("Proxy without menu ID...");
   return proxy->getMenuId();
}

ConsoleMethod(Inventory, reachedEnd, bool, 2, 2, "() - whether the shared walk has no current proxy.")
{
   return InventoryIterator::shared().atEnd();
}

ConsoleMethod(Inventory, getCurrentTimerHandle, std::int32_t, 3, 3,
              "(timerBank) - the current proxy's timer handle in the bank; -1 when none.")
{
   const InitiativeTimerBank* bank = findTimerBank(argv[2]);
   return bank ? bank->handleForProxy(InventoryIterator::shared().current()) : -1;
}

ConsoleMethod(Inventory, getCurrentItemCount, std::int32_t, 3, 3,
              "(timerBank) - the current proxy's count; -1 when the argument is no bank or nothing is current.")
{
   const InventoryProxy* proxy = InventoryIterator::shared().current();
   // The bank only gates the answer; the count itself comes from the proxy.
   return findTimerBank(argv[2]) && proxy ? proxy->getCount() : -1;
}

ConsoleMethod(Inventory, getCurrentItemID, std::int32_t, 2, 2, "() - the current proxy's object id; -1 when none.")
{
   const InventoryProxy* proxy = InventoryIterator::shared().current();
   // A proxy whose wrapped object is gone also answers -1, so -1 alone does not prove that the
   // walk has ended.
   return proxy ? proxy->getObjectId() : -1;
}

ConsoleMethod(Inventory, isEmpty, bool, 2, 2, "() - whether this inventory and its ancestors hold nothing.")
{
   return object->isChainEmpty();
}

ConsoleMethod(Inventory, clearAttacks, void, 2, 2, "() - detaches the chain's attacks but team-up attacks.")
{
   object->clearAttacks();
}

ConsoleMethod(Inventory, clear, void, 2, 2, "() - detaches every proxy of this inventory.")
{
   object->clear();
}

ConsoleMethod(Inventory, findBasicAttack, std::int32_t, 2, 2, "() - the menu id of the chain's first attack; 0 when none.")
{
   InventoryIterator walk;
   for (walk.start(object); !walk.atEnd(); walk.advance())
      if (walk.current()->isAttack())
         return walk.current()->getMenuId();
   return 0;
}

ConsoleMethod(Inventory, getItemQuantityByButtonDatablockId, std::int32_t, 3, 3,
              "(menuId) - the count of the chain's first proxy with that menu id; -1 when none.")
{
   const std::int32_t id = intArg(argv[2]);
   return countOfFirst(object, [id](const InventoryProxy& p) { return p.getMenuId() == id; });
}

ConsoleMethod(Inventory, getItemQuantityByItemDatablockId, std::int32_t, 3, 3,
              "(itemId) - the count of the chain's first proxy wrapping that id; -1 when none.")
{
   const std::int32_t id = intArg(argv[2]);
   // This compares the id stored by setItemId, which is kept apart from getObjectId and is 0 until
   // set.
   return countOfFirst(object, [id](const InventoryProxy& p) { return p.getItemId() == id; });
}

ConsoleMethod(InventoryProxy, getMenuId, std::int32_t, 2, 2, "() - the id of the button data block that stands for it.")
{
   return object->getMenuId();
}
