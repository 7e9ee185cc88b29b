/*
 * Ties a usable object to a count and tells script of accepted count changes. Binding stores the
 * object and asks script for the menu id, which later goes out with each count callback, so
 * binding has to come before counting. Attacks copy their initiative points once at binding, while
 * characters ask their data block again on each call.
 */
#include "combat/inventory/inventoryProxy.h"

#include "combat/attack/attack.h"
#include "console/console.h"

#include <cstdlib>
#include <string>

IMPLEMENT_CONOBJECT(InventoryProxy);
IMPLEMENT_CONOBJECT(AttackInventoryProxy);
IMPLEMENT_CONOBJECT(SpecialAttackInventoryProxy);
IMPLEMENT_CONOBJECT(TeamUpAttackInventoryProxy);
IMPLEMENT_CONOBJECT(ItemInventoryProxy);
IMPLEMENT_CONOBJECT(CharacterInventoryProxy);

std::int32_t InventoryProxy::wrappedId() const
{
   const SimObject* object = mObject.get();
   return object ? std::int32_t(object->getId()) : -1;
}

bool InventoryProxy::bindWrapped(SimObject* object)
{
   if (!object)
      return false;
   mObject = object;
   mMenuId = std::int32_t(std::strtol(Con::callFunction("findGUIDatablock", {object->getIdString()}), nullptr, 10));
   return true;
}

void InventoryProxy::countChanged()
{
   const std::string menu = std::to_string(mMenuId);
   const std::string count = std::to_string(mCount);
   Con::callMethod(this, "onInventoryItemCountChange", {menu.c_str(), count.c_str()});
}

bool InventoryProxy::addCount(std::int32_t n)
{
   // The sum is widened to 64 bits so that a huge n cannot overflow past the check. From 98,
   // adding 1 gives 99 and passes; adding 2 is refused.
   if (std::int64_t(mCount) + n > mMaxCount)
      return false;
   mCount += n;
   countChanged();
   return true;
}

bool InventoryProxy::takeCount(std::int32_t n)
{
   mCount -= n;
   if (mCount < 0) {
      mCount = 0;
      return false;
   }
   countChanged();
   return true;
}

bool AttackInventoryProxy::bindObject(SimObject* object)
{
   if (!bindWrapped(object))
      return false;
   if (const auto* attack = dynamic_cast<const Attack*>(object); attack && attack->initiativePoints > 0)
      mInitiativePoints = attack->initiativePoints;
   return true;
}

std::int32_t CharacterInventoryProxy::getInitiativePoints()
{
   // Once the data block is gone the last answer stands, or -1 if there was none.
   if (SimObject* data = mObject.get())
      mInitiativePoints = std::int32_t(std::strtol(Con::callMethod(data, "getInitiativePoints"), nullptr, 10));
   return mInitiativePoints;
}
