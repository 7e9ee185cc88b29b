/*
 * Keeps the proxies that stand for the objects an inventory holds, and lets inventories form a
 * chain through their parents. addObject looks for a proxy along the chain, makes one by the
 * object's class if needed, and leaves the counting to it. The searches run on InventoryIterator,
 * which goes through one inventory's list and then its parents' lists. An inventory watches its
 * proxies, so one deleted elsewhere drops out of the list; removing the inventory deletes the
 * proxies left in it. linkToParent refuses cycles, since the upward loops here end only at an
 * inventory without a parent.
 */
#include "combat/inventory/inventory.h"

#include "console/console.h"

#include <algorithm>
#include <cstring>
#include <string>

IMPLEMENT_CONOBJECT(Inventory);
IMPLEMENT_CONOBJECT(InventoryIterator);

namespace {

// The proxy kinds by the exact class name of the object they wrap, in the order asked.
struct Factory {
   // Must end with null, which is how knows finds the end of the list.
   const char* const* classNames;
   InventoryProxy* (*make)();
};
const char* const kAttackClasses[] = {"Attack", "SingleTargetAttack", nullptr};
const char* const kSpecialClasses[] = {"ArcAttack", "AreaAttack", "PartyAttack", "SpecialSingleTargetAttack", nullptr};
const char* const kTeamUpClasses[] = {"TeamUpSpecialAttack", nullptr};
const char* const kItemClasses[] = {"CombatItemData", nullptr};
const char* const kCharacterClasses[] = {"PlayerData", nullptr};
// Names are compared whole, so a derived class is not found through its base: "ArcAttack" fails
// the first entry, matches the second and gives a SpecialAttackInventoryProxy.
const Factory kFactories[] = {
    {kAttackClasses, [] { return static_cast<InventoryProxy*>(new AttackInventoryProxy); }},
    {kSpecialClasses, [] { return static_cast<InventoryProxy*>(new SpecialAttackInventoryProxy); }},
    {kTeamUpClasses, [] { return static_cast<InventoryProxy*>(new TeamUpAttackInventoryProxy); }},
    {kItemClasses, [] { return static_cast<InventoryProxy*>(new ItemInventoryProxy); }},
    {kCharacterClasses, [] { return static_cast<InventoryProxy*>(new CharacterInventoryProxy); }},
};

bool knows(const Factory& factory, const char* className)
{
   for (const char* const* name = factory.classNames; *name; ++name)
      if (std::strcmp(*name, className) == 0)
         return true;
   return false;
}

// A registered proxy for the class, or null when no factory makes one.
InventoryProxy* makeProxy(const char* className)
{
   for (const Factory& factory : kFactories) {
      if (!knows(factory, className))
         continue;
      InventoryProxy* proxy = factory.make();
      if (proxy->registerObject()) {
         Sim::getRootGroup()->addObject(proxy);
         return proxy;
      }
      Con::printError("Could not register inventory proxy object");
      // Registration failed, so the proxy is freed with plain delete rather than deleteObject.
      delete proxy;
   }
   return nullptr;
}

} // namespace

// --- inventory --------------------------------------------------------------------------------

void Inventory::onRemove()
{
   // The list is moved aside and each watch ended first, so that deleting a proxy cannot change
   // the list being walked.
   const std::vector<InventoryProxy*> own = std::move(mProxies);
   mProxies.clear();
   for (InventoryProxy* proxy : own) {
      stopWatchingForDeletion(proxy);
      proxy->deleteObject();
   }
   Parent::onRemove();
}

void Inventory::onWatchedObjectDeleted(SimObject* object)
{
   mProxies.erase(std::remove(mProxies.begin(), mProxies.end(), object), mProxies.end());
   Parent::onWatchedObjectDeleted(object);
}

// The watch keeps dangling pointers out of mProxies, so whatever is put in the list needs one;
// detach and clear end it.
void Inventory::attach(InventoryProxy* proxy)
{
   mProxies.push_back(proxy);
   mEverHeld = true;
   watchForDeletion(proxy);
}

// Only the list entry goes; the proxy object lives on. A proxy not held here is ignored, which
// clearAttacks relies on.
void Inventory::detach(InventoryProxy* proxy)
{
   const auto at = std::find(mProxies.begin(), mProxies.end(), proxy);
   if (at == mProxies.end())
      return;
   mProxies.erase(at);
   stopWatchingForDeletion(proxy);
}

InventoryProxy* Inventory::findByBuiltName(const std::string& name)
{
   InventoryIterator walk;
   for (walk.start(this); !walk.atEnd(); walk.advance())
      if (walk.current()->getBuiltName() == name)
         return walk.current();
   return nullptr;
}

bool Inventory::addObject(const char* objectText, bool topOfChain, std::int32_t count)
{
   SimObject* object = Sim::findObjectByPath(objectText);
   if (!object)
      return false;
   // The name is required because it forms the proxy's key: an object Slash gets SlashProxy, and
   // adding Slash again looks for that proxy to pass it the count.
   const char* objectName = object->getName();
   if (!objectName || !*objectName) {
      Con::printError("Inventory::addObject - object %s has no name; only named objects can be added.",
                      object->getIdString());
      return false;
   }
   const std::string proxyName = std::string(objectName) + "Proxy";
   InventoryProxy* proxy = findByBuiltName(proxyName);
   if (!proxy) {
      proxy = makeProxy(object->getClassName());
      if (!proxy) {
         Con::printError("Can't add item of class %s to inventory", object->getClassName());
         return false;
      }
      proxy->assignName(proxyName.c_str());
      proxy->setBuiltName(proxyName);
      proxy->bindObject(object);
      proxy->setItemId(std::int32_t(object->getId()));
      // With topOfChain the proxy goes to the inventory that has no parent, otherwise to this one.
      Inventory* holder = this;
      while (topOfChain && holder->getParent())
         holder = holder->getParent();
      const bool held = std::any_of(holder->mProxies.begin(), holder->mProxies.end(),
                                    [&](const InventoryProxy* p) { return p->getBuiltName() == proxyName; });
      if (!held)
         holder->attach(proxy);
   }
   return proxy->addCount(count);
}

void Inventory::decrementObjectCount(const SimObject* object)
{
   if (!object)
      return;
   InventoryIterator walk;
   // Only the first match gives up one, and this inventory's own list is searched before its
   // parents'.
   for (walk.start(this); !walk.atEnd(); walk.advance())
      if (walk.current()->getObjectId() == std::int32_t(object->getId())) {
         walk.current()->takeCount(1);
         return;
      }
}

bool Inventory::linkToParent(Inventory* parent)
{
   // The walk begins at the parent itself, so linking an inventory to itself is refused too. A
   // null parent skips the loop and unlinks.
   for (const Inventory* up = parent; up; up = up->getParent())
      if (up == this) {
         Con::printError("Inventory::linkToParentInventory - %s is already below %s; the link would close a "
                         "cycle.",
                         parent->getIdString(), getIdString());
         return false;
      }
   mParent = parent;
   return true;
}

void Inventory::clear()
{
   for (InventoryProxy* proxy : mProxies)
      stopWatchingForDeletion(proxy);
   mProxies.clear();
}

void Inventory::clearAttacks()
{
   // Detaching shifts the positions the iterator counts by, so the walk starts afresh after each
   // removal, and the outer loop ends once a full walk finds nothing to remove.
   bool removed = true;
   while (removed) {
      removed = false;
      InventoryIterator walk;
      for (walk.start(this); !walk.atEnd(); walk.advance()) {
         InventoryProxy* proxy = walk.current();
         if ((proxy->isSpecialAttack() || proxy->isAttack()) && !proxy->isTeamUpAttack()) {
            // The proxy may come from a parent's list, so each inventory up the chain is told to
            // let it go.
            for (Inventory* holder = this; holder; holder = holder->getParent())
               holder->detach(proxy);
            removed = true;
            break;
         }
      }
   }
}

bool Inventory::isChainEmpty() const
{
   for (const Inventory* at = this; at; at = at->getParent())
      if (!at->mProxies.empty())
         return false;
   return true;
}

// --- iterator ---------------------------------------------------------------------------------

void InventoryIterator::start(Inventory* inventory)
{
   // Inventories that never held a proxy are passed over, but the topmost is taken even then, and
   // current gives null there.
   while (inventory && !inventory->hasEverHeldProxies() && inventory->getParent())
      inventory = inventory->getParent();
   mInventory = inventory;
   mPosition = 0;
}

InventoryProxy* InventoryIterator::current() const
{
   const Inventory* inventory = mInventory.get();
   if (!inventory || mPosition >= inventory->getProxies().size())
      return nullptr;
   return inventory->getProxies()[mPosition];
}

// With two proxies here, none in the parent and one in the grandparent, the positions go 0, 1,
// then 0 in the grandparent. When no list above holds any, the walk rests on the topmost
// inventory, where current gives null.
void InventoryIterator::advance()
{
   if (!current())
      return;
   ++mPosition;
   Inventory* inventory = mInventory.get();
   if (mPosition < inventory->getProxies().size())
      return;
   while (inventory->getParent()) {
      inventory = inventory->getParent();
      mInventory = inventory;
      mPosition = 0;
      if (!inventory->getProxies().empty())
         return;
   }
}

// One position serves all callers, so starting a walk here moves any other walk that uses it.
InventoryIterator& InventoryIterator::shared()
{
   // Never destroyed: script may walk until the process ends.
   static InventoryIterator* const iterator = new InventoryIterator;
   return *iterator;
}
