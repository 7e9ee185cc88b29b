// Inventories through the real console: proxies by the exact class of the object, counts and
// their callback, parent chains and the shared walk, clearAttacks and clear, the chain searches,
// deleting an inventory, and the faults guarded: unnamed objects, links that would close a
// cycle, proxies deleted elsewhere.
#include "combat/gameState/gameStateFixture.h"

#include "combat/inventory/inventory.h"

using namespace GameStateFixtures;

namespace {

// Two inventories, Left and Right, under one parent, Party. Changes of a count are collected as
// text, so a test can tell a change with a callback from one without.
class Inventories : public GameStateTest {
protected:
   void SetUp() override
   {
      GameStateTest::SetUp();
      run("function findGUIDatablock(%id) { return %id.menu; }"
          "function InventoryProxy::onInventoryItemCountChange(%this, %menu, %count)"
          "  { $log = $log @ %this.getName() @ \"(\" @ %menu @ \",\" @ %count @ \");\"; }"
          "new Attack(Slash) { menu = 11; initiativePoints = 7; };"
          "new SingleTargetAttack(Jab) { menu = 12; };"
          "new ArcAttack(Sweep) { menu = 13; };"
          "new PartyAttack(Rally) { menu = 14; };"
          "datablock PlayerData(Helper) { menu = 15; };"
          "function Helper::getInitiativePoints(%this) { return 42; }"
          "datablock CrapPlayerData(Hero) { menu = 16; };"
          "datablock CombatItemData(Rock) { menu = 18; };"
          "new ScriptObject(Lint) { menu = 17; };"
          "new Inventory(Party); new Inventory(Left); new Inventory(Right);"
          "Left.linkToParentInventory(Party); Right.linkToParentInventory(Party);");
      Con::setVariable("log", "");
      lines();
   }
   // Reading also empties the log, so each check sees only what happened since the one before.
   static std::string log()
   {
      std::string text = Con::getVariable("log");
      Con::setVariable("log", "");
      return text;
   }
   // Answers null when no object of that name and type exists, which is how the tests below show
   // that a proxy was deleted.
   template <class T>
   static T* find(const char* name)
   {
      T* found = nullptr;
      Sim::findObject(name, found);
      return found;
   }
};

TEST_F(Inventories, ProxiesFollowTheExactClassAndAnswerTheirKind)
{
   struct Case {
      const char* object;
      const char* proxyClass;
      const char* kinds; // item, attack, special, team-up, character
      std::int32_t points;
   };
   // The points are the object's own: Slash's 7 and Helper's 42. The others have none and answer
   // -1, which is not the same as 0 points.
   const Case cases[] = {{"Slash", "AttackInventoryProxy", "01000", 7},
                         {"Jab", "AttackInventoryProxy", "01000", -1},
                         {"Sweep", "SpecialAttackInventoryProxy", "01100", -1},
                         {"Rally", "SpecialAttackInventoryProxy", "01100", -1},
                         {"Helper", "CharacterInventoryProxy", "00001", 42},
                         {"Rock", "ItemInventoryProxy", "10000", -1}};
   for (const Case& c : cases) {
      EXPECT_EQ(eval(std::string("return Left.addObject(") + c.object + ");"), "1") << c.object;
      auto* proxy = find<InventoryProxy>((std::string(c.object) + "Proxy").c_str());
      ASSERT_NE(proxy, nullptr) << c.object;
      EXPECT_STREQ(proxy->getClassName(), c.proxyClass);
      // Adding a bool to '0' gives the digit 0 or 1. Sweep reads 01100, an attack that is also a
      // special attack.
      const std::string kinds = {char('0' + proxy->isItem()), char('0' + proxy->isAttack()),
                                 char('0' + proxy->isSpecialAttack()), char('0' + proxy->isTeamUpAttack()),
                                 char('0' + proxy->isCharacter())};
      EXPECT_EQ(kinds, c.kinds) << c.object;
      EXPECT_EQ(proxy->getInitiativePoints(), c.points) << c.object;
      EXPECT_EQ(proxy->getObjectId(), std::int32_t(Sim::findObjectByPath(c.object)->getId()));
      EXPECT_EQ(eval(std::string("return ") + c.object + "Proxy.getMenuId();"), eval(std::string("return ") + c.object + ".menu;"));
      // The default puts it at the top of the chain.
      EXPECT_EQ(std::count(find<Inventory>("Party")->getProxies().begin(), find<Inventory>("Party")->getProxies().end(), proxy), 1);
   }
   // Derived classes are not matched.
   EXPECT_EQ(eval("return Left.addObject(Hero);"), "0");
   EXPECT_TRUE(printed("Can't add item of class CrapPlayerData to inventory"));
   EXPECT_EQ(eval("return Left.addObject(Lint);"), "0");
   EXPECT_TRUE(printed("Can't add item of class ScriptObject to inventory"));
   // A name that finds no object also answers 0, but without a message, unlike the unsupported
   // classes above.
   EXPECT_EQ(eval("return Left.addObject(NoSuchThing);"), "0");
   EXPECT_TRUE(lines().empty());
   // A plain proxy has no kind of its own: it holds no object, answers -1 for the id and refuses
   // to bind one.
   InventoryProxy base;
   EXPECT_EQ(base.getObjectId(), -1);
   EXPECT_FALSE(base.bindObject(find<SimObject>("Slash")));
}

TEST_F(Inventories, CountsStopAtNinetyNineAndRaiseTheCallback)
{
   EXPECT_EQ(eval("return Left.addObject(Slash);"), "1");
   EXPECT_EQ(eval("return Right.addObject(Slash);"), "1");
   // Both children pass the object up to Party, so they share one proxy, and the second add raises
   // its count instead of making another. That is why Left and Right both answer 2.
   EXPECT_EQ(find<Inventory>("Party")->getProxies().size(), 1u);
   EXPECT_EQ(eval("return Left.getItemQuantityByItemDatablockId(Slash.getId()) SPC "
                  "Right.getItemQuantityByItemDatablockId(Slash.getId()) SPC Right.getItemQuantityByButtonDatablockId(11) SPC "
                  "Right.getItemQuantityByButtonDatablockId(99);"),
             "2 2 2 -1");
   EXPECT_EQ(log(), "SlashProxy(11,1);SlashProxy(11,2);");

   struct Step {
      const char* call;
      const char* answer;
      std::int32_t count;
      const char* logged;
   };
   // The limit applies to the sum: 100 is refused at once, and so is 1 more on top of 99. The
   // refused first add has still made the proxy, which exists with a count of 0. Adding -100 to 99
   // is accepted and gives -1. The next decrement brings that to 0 without a callback, while going
   // from 1 to 0 raises one, and at 0 a decrement does nothing.
   const Step steps[] = {{"Left.addObject(Jab, true, 100)", "0", 0, ""},
                         {"Left.addObject(Jab, true, 99)", "1", 99, "JabProxy(12,99);"},
                         {"Left.addObject(Jab, true, 1)", "0", 99, ""},
                         {"Left.addObject(Jab, true, -100)", "1", -1, "JabProxy(12,-1);"},
                         {"Left.decrementObjectCount(Jab)", "", 0, ""},
                         {"Left.addObject(Jab, true, 1)", "1", 1, "JabProxy(12,1);"},
                         {"Left.decrementObjectCount(Jab)", "", 0, "JabProxy(12,0);"},
                         {"Left.decrementObjectCount(Jab)", "", 0, ""}};
   for (const Step& s : steps) {
      EXPECT_EQ(eval(std::string("return ") + s.call + ";"), s.answer) << s.call;
      EXPECT_EQ(find<InventoryProxy>("JabProxy")->getCount(), s.count) << s.call;
      EXPECT_EQ(log(), s.logged) << s.call;
   }
}

TEST_F(Inventories, TheSharedWalkCoversTheChain)
{
   run("Party.addObject(Slash); Party.addObject(Sweep); new Inventory(Child); Child.linkToParentInventory(Party);");
   // Child has never had proxies of its own, so its walk goes straight on to Party's.
   EXPECT_EQ(eval("return Child.getFirst() SPC Child.getNext() SPC Child.getNext() SPC Child.reachedEnd();"), "11 13 0 1");
   // Own proxies first, then the parent's.
   run("Left.addObject(Jab, false); Left.addObject(Helper, false);");
   EXPECT_EQ(eval("%a = Left.getFirst(); %b = Left.getNext(); %c = Left.getNext(); %d = Left.getNext();"
                  "return %a SPC %b SPC %c SPC %d SPC Left.getNext() SPC Left.reachedEnd();"),
             "12 15 11 13 0 1");
   EXPECT_EQ(eval("Left.getFirst(); return Left.getCurrentItemID();"), eval("return Jab.getId();"));
   // Party is an inventory and not a timer bank, so both calls answer -1 although the walk stands
   // on Jab.
   EXPECT_EQ(eval("return Left.getCurrentItemCount(Party) SPC Left.getCurrentTimerHandle(Party);"), "-1 -1");
   // A child whose proxies were all removed ends the walk at once.
   run("Left.clear();");
   EXPECT_EQ(eval("return Left.getFirst() SPC Left.reachedEnd() SPC Left.getCurrentItemID();"), "0 1 -1");
   // Being empty is judged over the whole chain. Left's own list has nothing in it, but Slash and
   // Sweep in Party still make the answer 0.
   EXPECT_EQ(eval("return Left.isEmpty() SPC Party.isEmpty() SPC Right.isEmpty();"), "0 0 0");
   EXPECT_TRUE(find<InventoryProxy>("JabProxy") != nullptr) << "clear detaches without deleting";
   // A proxy without a menu id warns and still answers.
   run("new Attack(Plain); Party.addObject(Plain);");
   lines();
   // The third proxy, Plain, answers 0 as the end of a walk does. A caller therefore has to ask
   // reachedEnd and cannot stop at the first 0.
   EXPECT_EQ(eval("Child.getFirst(); Child.getNext(); return Child.getNext();"), "0");
   EXPECT_TRUE(printed("Proxy without menu ID..."));
}

TEST_F(Inventories, ClearAttacksKeepsTeamUpsItemsAndCharacters)
{
   run("new TeamUpSpecialAttack(Together) { menu = 20; };"
       "Left.addObject(Slash); Left.addObject(Sweep); Left.addObject(Together); Left.addObject(Rock);"
       "Left.addObject(Helper);");
   EXPECT_STREQ(find<InventoryProxy>("TogetherProxy")->getClassName(), "TeamUpAttackInventoryProxy");
   EXPECT_EQ(eval("return Party.findBasicAttack() SPC Left.findBasicAttack();"), "11 11");
   // Called on Left, but the proxies were put in Party, so the clearing has to reach up the chain
   // to find them.
   run("Left.clearAttacks();");
   std::string party;
   InventoryIterator walk;
   for (walk.start(find<Inventory>("Party")); !walk.atEnd(); walk.advance())
      party += walk.current()->getBuiltName() + " ";
   // What stays keeps the order in which it was added.
   EXPECT_EQ(party, "TogetherProxy RockProxy HelperProxy ");
   // With Slash and Sweep gone, the team-up is the first attack the search meets, so it counts as
   // an attack here even though clearAttacks spares it.
   EXPECT_EQ(eval("return Right.findBasicAttack();"), "20");
   EXPECT_NE(find<InventoryProxy>("SweepProxy"), nullptr) << "detached, not deleted";
}

TEST_F(Inventories, FindBasicAttackTakesASpecialAttackMetFirst)
{
   run("Party.addObject(Rally); Party.addObject(Slash);");
   // The search takes the first attack in walk order, so Rally's menu 14 comes before Slash's 11.
   // It starts at Left, which holds nothing itself, and finds both in Party.
   EXPECT_EQ(eval("return Left.findBasicAttack();"), "14");
}

TEST_F(Inventories, DeletingAnInventoryDeletesItsOwnProxies)
{
   // Sets up three cases: Jab and Sweep were in Left but are detached by the clear, Slash belongs
   // to Party, and Rally is the one proxy Left still holds when it is deleted.
   run("Left.addObject(Jab, false); Party.addObject(Slash); Left.addObject(Sweep, false); Left.clear();"
       "Left.addObject(Rally, false);");
   run("Left.delete();");
   EXPECT_EQ(find<InventoryProxy>("RallyProxy"), nullptr);
   EXPECT_NE(find<InventoryProxy>("JabProxy"), nullptr) << "detached proxies stay";
   EXPECT_NE(find<InventoryProxy>("SlashProxy"), nullptr);
   // A proxy deleted elsewhere leaves its list; a deleted parent ends the chain.
   run("SlashProxy.delete();");
   EXPECT_EQ(eval("return Party.isEmpty();"), "1");
   // Slash needs a new proxy, since the old one was just deleted. Deleting Party must then reset
   // the link in Right, or its next walk would follow a pointer to a deleted inventory.
   run("Party.addObject(Slash); Party.delete();");
   EXPECT_EQ(find<Inventory>("Right")->getParent(), nullptr);
   EXPECT_EQ(eval("return Right.isEmpty() SPC Right.getFirst();"), "1 0");
}

TEST_F(Inventories, FaultsAreRefusedWithAConsoleError)
{
   // A proxy is named after its object with "Proxy" added, so an object without a name cannot have
   // one.
   EXPECT_EQ(eval("%a = new Attack() { menu = 30; }; return Left.addObject(%a);"), "0");
   EXPECT_TRUE(printed("has no name"));
   // Left already has Party as its parent. The opposite link would make a walk up the chain go
   // round for ever, so it is refused and Party keeps no parent.
   run("Party.linkToParentInventory(Left);");
   EXPECT_TRUE(printed("would close a cycle"));
   EXPECT_EQ(find<Inventory>("Party")->getParent(), nullptr);
   run("Party.linkToParentInventory(Party);");
   EXPECT_TRUE(printed("would close a cycle"));
   // Long names grow.
   const std::string name(300, 'a');
   run("new Attack(" + name + ") { menu = 31; }; Left.addObject(" + name + ");");
   EXPECT_NE(find<InventoryProxy>((name + "Proxy").c_str()), nullptr);
}

} // namespace
