#pragma once
// Inventory: the proxies of what a combatant can use in a fight (attacks, items, support
// characters), in insertion order, and a link to a parent inventory; every search and walk
// covers the inventory and then its ancestors, so a shared parent serves all linked to it.
// InventoryIterator walks such a chain; script shares one, native walkers own theirs.
//
// Lifetimes: an inventory owns the proxies of its list and deletes them with itself; clear
// and clearAttacks detach proxies without deleting them; a proxy deleted elsewhere leaves the
// list. The parent link clears itself when the parent goes. Main thread only.

#include "combat/inventory/inventoryProxy.h"
#include "console/sim/simBase.h"

#include <cstdint>
#include <vector>

class Inventory : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(Inventory);
   void onRemove() override;
   void onWatchedObjectDeleted(SimObject* object) override;

   // Adds count of object (found by name or id): finds or makes its proxy and adds to its
   // count. False, with a console error, for an unnamed object or a class no proxy wraps.
   bool addObject(const char* objectText, bool topOfChain = true, std::int32_t count = 1);
   // Takes 1 from the first proxy of the chain wrapping object.
   void decrementObjectCount(const SimObject* object);
   // False (a console error, nothing changed) when the link would close a cycle.
   bool linkToParent(Inventory* parent);
   Inventory* getParent() const { return mParent.get(); }
   // Detaches every proxy of this inventory's own list.
   void clear();
   // Detaches every attack or special attack of the chain that is no team-up attack.
   void clearAttacks();
   // Whether this inventory and every ancestor hold no proxy.
   bool isChainEmpty() const;

   const std::vector<InventoryProxy*>& getProxies() const { return mProxies; }
   bool hasEverHeldProxies() const { return mEverHeld; }

private:
   void attach(InventoryProxy* proxy);
   void detach(InventoryProxy* proxy);
   InventoryProxy* findByBuiltName(const std::string& name);

   std::vector<InventoryProxy*> mProxies;
   SimObjectPtr<Inventory> mParent;
   bool mEverHeld = false;
};

class InventoryIterator : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(InventoryIterator);

   // Starts at inventory; only while an inventory never held a proxy does the start move up.
   void start(Inventory* inventory);
   // The current proxy; null at the end.
   InventoryProxy* current() const;
   // Moves one proxy on, up through the parents past empty lists; nothing at the end.
   void advance();
   bool atEnd() const { return current() == nullptr; }

   // The one cursor script methods share.
   static InventoryIterator& shared();

private:
   SimObjectPtr<Inventory> mInventory;
   std::size_t mPosition = 0;
};
