#pragma once
// InventoryProxy: what an inventory holds for one attack, combat item or character data block:
// a count (at most 99), initiative points and the menu id of the button that stands for it.
// The kinds answer what combat asks of them (is it an item, an attack, a special or team-up
// attack, a character). Made only by an Inventory; main thread only.

#include "console/sim/simBase.h"

#include <cstdint>
#include <string>

class InventoryProxy : public SimObject {
   typedef SimObject Parent;

public:
   static constexpr std::int32_t kMaxCount = 99;

   DECLARE_CONOBJECT(InventoryProxy);

   virtual bool isItem() const { return false; }
   virtual bool isAttack() const { return false; }
   virtual bool isSpecialAttack() const { return false; }
   virtual bool isTeamUpAttack() const { return false; }
   virtual bool isCharacter() const { return false; }
   // The wrapped object's id; -1 for the base proxy.
   virtual std::int32_t getObjectId() const { return -1; }
   // The proxy's own initiative points; -1 when it has none.
   virtual std::int32_t getInitiativePoints() { return mInitiativePoints; }
   // Wraps object (the kinds): keeps it and asks "findGUIDatablock" for the menu id. False
   // for the base.
   virtual bool bindObject(SimObject*) { return false; }

   // Adding n: false (nothing changed) when the count would pass the maximum.
   bool addCount(std::int32_t n);
   // Taking n: false, the count held at 0 and no callback, when it would fall below 0.
   bool takeCount(std::int32_t n);

   std::int32_t getCount() const { return mCount; }
   std::int32_t getMenuId() const { return mMenuId; }
   std::int32_t getItemId() const { return mItemId; }
   void setItemId(std::int32_t id) { mItemId = id; }
   // The name the inventory built (object name plus "Proxy"), kept as written.
   const std::string& getBuiltName() const { return mBuiltName; }
   void setBuiltName(std::string name) { mBuiltName = std::move(name); }

protected:
   void countChanged();
   // What the kinds share: the wrapped object's id (-1 once it is gone) and the binding.
   std::int32_t wrappedId() const;
   bool bindWrapped(SimObject* object);

   SimObjectPtr<SimObject> mObject;
   std::int32_t mInitiativePoints = -1;
   std::int32_t mCount = 0;
   std::int32_t mMaxCount = kMaxCount;
   std::int32_t mMenuId = 0;
   std::int32_t mItemId = 0;
   std::string mBuiltName;
};

class AttackInventoryProxy : public InventoryProxy {
   typedef InventoryProxy Parent;

public:
   DECLARE_CONOBJECT(AttackInventoryProxy);
   bool isAttack() const override { return true; }
   std::int32_t getObjectId() const override { return wrappedId(); }
   // Also takes the attack's initiative points when they are above 0.
   bool bindObject(SimObject* object) override;
};

class SpecialAttackInventoryProxy : public AttackInventoryProxy {
   typedef AttackInventoryProxy Parent;

public:
   DECLARE_CONOBJECT(SpecialAttackInventoryProxy);
   bool isSpecialAttack() const override { return true; }
};

class TeamUpAttackInventoryProxy : public AttackInventoryProxy {
   typedef AttackInventoryProxy Parent;

public:
   DECLARE_CONOBJECT(TeamUpAttackInventoryProxy);
   bool isTeamUpAttack() const override { return true; }
};

class ItemInventoryProxy : public InventoryProxy {
   typedef InventoryProxy Parent;

public:
   DECLARE_CONOBJECT(ItemInventoryProxy);
   bool isItem() const override { return true; }
   std::int32_t getObjectId() const override { return wrappedId(); }
   bool bindObject(SimObject* object) override { return bindWrapped(object); }
};

class CharacterInventoryProxy : public InventoryProxy {
   typedef InventoryProxy Parent;

public:
   DECLARE_CONOBJECT(CharacterInventoryProxy);
   bool isCharacter() const override { return true; }
   std::int32_t getObjectId() const override { return wrappedId(); }
   bool bindObject(SimObject* object) override { return bindWrapped(object); }
   // The answer of "getInitiativePoints" on the wrapped data block, kept and returned.
   std::int32_t getInitiativePoints() override;
};
