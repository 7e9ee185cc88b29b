/*
 * Exercises simulation objects and their containers: the sets built at start-up, group and set
 * membership, lookup by name, id and path, dynamic fields, references that clear on deletion, data
 * block ids and iterators. Most tests run on the SimTest fixture, which starts a new simulation
 * each time, so ids and the root group's contents are predictable. Console messages are part of
 * the checked behaviour: lines() returns and empties the captured output, so a bare call discards
 * what came before the next step. The two dictionary tests need no simulation and use
 * DynamicFieldDictionary directly.
 */
#include "simFixture.h"

#include "console/sim/simFieldDictionary.h"

#include <string>
#include <tuple>
#include <vector>

namespace {

// One expected member of the root group. The order of the table matters: row i must be the root's
// member i and have the id DynamicObjectIdFirst + i.
struct NamedSet {
   const char* name;
   bool isGroup;
   // Compared for groups only; the value in a plain set's row is not checked.
   bool allowAnonymous;
};
const NamedSet kNamedSets[] = {
   {"ActiveActionMapSet", false, true},   {"GhostAlwaysSet", false, true},
   {"LightSet", false, true},             {"WayPointSet", false, true},
   {"fxReplicatorSet", false, true},      {"fxFoliageSet", false, true},
   {"ActionMapGroup", true, false},       {"ClientGroup", true, false},
   {"GuiGroup", true, true},              {"ScriptClassGroup", true, false},
   {"GuiDataGroup", true, false},         {"TCPGroup", true, false},
   {"ClientConnectionGroup", true, false}, {"ChunkFileGroup", true, false},
   {"DataBlockGroup", true, false},       {"sgMissionLightingFilterSet", false, true},
};

} // namespace

// Counts the group-member notices it receives.
class SimGroupNoticeCounter : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(SimGroupNoticeCounter);
   int added = 0;
   // Also called when a present member is added again, which the re-add test relies on.
   void onGroupMemberAdded(SimObject*) override { ++added; }
};
IMPLEMENT_CONOBJECT(SimGroupNoticeCounter);
using Counter = SimGroupNoticeCounter;

TEST_F(SimTest, InitBuildsTheNamedSetsAndGroupsUnderRootGroup)
{
   SimGroup* root = Sim::getRootGroup();
   ASSERT_NE(root, nullptr);
   // The root has the largest 32-bit id, outside the ascending run, so the first set below it gets
   // DynamicObjectIdFirst.
   EXPECT_EQ(root->getId(), 0xFFFFFFFFu);
   EXPECT_STREQ(root->getName(), "RootGroup");
   EXPECT_FALSE(root->getAllowDuplicates());
   EXPECT_FALSE(root->getAllowAnonymous());
   // Scripts see the id as a signed number, so 0xFFFFFFFF comes back as "-1".
   EXPECT_EQ(callFunction({"findObject", "RootGroup"}), "-1");

   // Has to be fatal: the loop uses the root's size to index kNamedSets and would run past the
   // table if the root had more members.
   ASSERT_EQ(root->size(), std::size(kNamedSets));
   for (std::uint32_t i = 0; i < root->size(); ++i) {
      SCOPED_TRACE(kNamedSets[i].name);
      SimObject* member = root->at(i);
      EXPECT_STREQ(member->getName(), kNamedSets[i].name);
      EXPECT_EQ(member->getId(), DynamicObjectIdFirst + i);
      EXPECT_EQ(member->getGroup(), root);
      SimGroup* group = dynamic_cast<SimGroup*>(member);
      // A SimGroup is also a SimSet, so only this cast tells the two kinds apart; the set cast
      // below must succeed for both.
      EXPECT_EQ(group != nullptr, kNamedSets[i].isGroup);
      EXPECT_NE(dynamic_cast<SimSet*>(member), nullptr);
      if (group) {
         EXPECT_FALSE(group->getAllowDuplicates());
         EXPECT_EQ(group->getAllowAnonymous(), kNamedSets[i].allowAnonymous);
      }
   }
   EXPECT_NE(dynamic_cast<SimDataBlockGroup*>(Sim::getDataBlockGroup()), nullptr);
   EXPECT_EQ(Sim::findObjectByPath("/DataBlockGroup"), Sim::getDataBlockGroup());
   EXPECT_TRUE(lines().empty()) << "init prints nothing";
}

TEST_F(SimTest, GroupNameRules)
{
   SimGroup* strict = make<SimGroup>("Strict");
   strict->setAllowDuplicates(false);
   strict->setAllowAnonymous(false);
   SimObject* first = make("Thing");
   // Lets the test see the deletion of first without touching the freed object.
   SimObjectPtr<SimObject> watch = first;
   strict->addObject(first);
   lines();

   // Two objects may share a name globally. The clash arises only when the second joins a group
   // that forbids duplicates.
   SimObject* second = make("Thing");
   strict->addObject(second);
   EXPECT_EQ(lines(), std::vector<std::string>{"SimObject 'Thing' already exists in SimGroup 'Strict'"});
   EXPECT_TRUE(watch.isNull()) << "the older member is deleted";
   EXPECT_EQ(strict->size(), 1u);
   EXPECT_EQ(strict->findObject(StringTable::insert("Thing")), second);

   SimObject* anonymous = make();
   strict->addObject(anonymous);
   EXPECT_EQ(lines(), std::vector<std::string>{"Adding anonymous object (" + std::string(anonymous->getIdString()) +
                                               ") to SimGroup 'Strict'"});
   EXPECT_TRUE(strict->isMember(anonymous)) << "still added";

   // Root group names the group in the message.
   SimObject* loose = make();
   Sim::getRootGroup()->addObject(loose);
   EXPECT_EQ(lines(), std::vector<std::string>{"Adding anonymous object (" + std::string(loose->getIdString()) +
                                               ") to SimGroup 'RootGroup'"});

   call(strict, {"allowDuplicateObjects", "1"});
   EXPECT_EQ(lines(), std::vector<std::string>{"Changing name permissions on non-empty group 'Strict'"});
   EXPECT_TRUE(strict->getAllowDuplicates()) << "changed anyway";

   SimGroup* self = make<SimGroup>();
   // The add is refused with a message, so the group never becomes its own owner.
   self->addObject(self);
   EXPECT_EQ(lines(), std::vector<std::string>{"SimGroup::addObject - (" + std::string(self->getIdString()) +
                                               ") can't add self!"});
   // Takes second and anonymous with it, as both are still members; loose and self have to be
   // deleted separately.
   strict->deleteObject();
   self->deleteObject();
   loose->deleteObject();
}

TEST_F(SimTest, AddingASetToOneItContainsIsRefused)
{
   // Groups that own each other recursed without end at their deletion.
   Con::evaluate("new SimGroup(Outer) { new SimGroup(Middle) { new SimGroup(Inner); }; };", false);
   lines();
   // The refusal message identifies objects by id, so the ids are fetched as text beforehand.
   const std::string outer = std::to_string(Sim::findObjectByName(StringTable::insert("Outer"))->getId());
   const std::string inner = std::to_string(Sim::findObjectByName(StringTable::insert("Inner"))->getId());
   Con::evaluate("Inner.add(Outer);", false);
   EXPECT_EQ(lines(), std::vector<std::string>{"SimGroup::addObject - (" + inner + ") can't add (" + outer +
                                               "): it contains this set."});
   // The refused add must change nothing: Inner stays empty (0) and Middle still belongs to Outer
   // (1).
   EXPECT_EQ(std::string(Con::evaluate("return Inner.getCount() SPC (Middle.getGroup() == Outer.getId());", false)), "0 1");

   // Plain sets follow the same rule, through members that are sets of any kind.
   Con::evaluate("new SimSet(SetA); new SimSet(SetB); SetA.add(SetB); SetB.add(Middle);", false);
   lines();
   // SetA holds SetB, which holds Middle, which holds Inner. Each of these adds would close that
   // chain into a loop, the second one across all four levels.
   for (const char* add : {"SetB.add(SetA);", "Inner.add(SetA);", "Middle.add(SetB);"}) {
      Con::evaluate(add, false);
      const std::vector<std::string> got = lines();
      ASSERT_EQ(got.size(), 1u) << add;
      EXPECT_NE(got[0].find("it contains this set."), std::string::npos) << add;
   }
   // SetB still holds just Middle, and Inner nothing.
   EXPECT_EQ(std::string(Con::evaluate("return SetB.getCount() SPC Inner.getCount();", false)), "1 0");
   // Not a loop: a set shared by two others.
   Con::evaluate("new SimSet(SetC); SetC.add(SetB); SetA.add(Inner);", false);
   // SetB is now in SetA and SetC, and Inner is reached from SetA both directly and through
   // Middle. Sharing like this never leads back to the start, so it is accepted silently.
   EXPECT_TRUE(lines().empty());
   EXPECT_EQ(std::string(Con::evaluate("return SetC.getCount() SPC SetA.getCount();", false)), "1 2");
}

TEST_F(SimTest, GroupsWithDuplicatesFindTheLatestAndNotifyOnReAdd)
{
   SimGroup* group = make<SimGroup>();
   Counter* a = make<Counter>("Dup");
   Counter* b = make<Counter>("Dup");
   group->addObject(a);
   group->addObject(b);
   EXPECT_EQ(group->size(), 2u);
   EXPECT_EQ(group->findObject(StringTable::insert("Dup")), b);
   // Earlier adds may already have raised notices, so only the difference is checked.
   const int before = a->added;
   group->addObject(a); // already a member: nothing moves, everyone is told
   EXPECT_EQ(group->size(), 2u);
   EXPECT_EQ(group->at(0), a);
   EXPECT_EQ(a->added, before + 1);
   EXPECT_TRUE(lines().empty());

   // Another group takes a member away from its former one.
   SimGroup* other = make<SimGroup>();
   other->addObject(a);
   EXPECT_FALSE(group->isMember(a));
   EXPECT_EQ(a->getGroup(), other);
   // a has moved to the other group, so only b is still a member and is deleted here.
   group->deleteObject();
   EXPECT_EQ(Sim::findObjectByName(StringTable::insert("Dup")), a) << "b died with its group";
   other->deleteObject();
   EXPECT_EQ(Sim::findObjectByName(StringTable::insert("Dup")), nullptr);
}

TEST_F(SimTest, DeletingAGroupDeletesMembersHighestIdFirst)
{
   // A local class cannot use its function's automatic variables, so the list is static. It then
   // outlives the test body and must be cleared for a repeated run.
   static std::vector<SimObjectId> order;
   order.clear();
   struct Noted : SimObject {
      void onRemove() override
      {
         order.push_back(getId());
         SimObject::onRemove();
      }
   };
   SimGroup* group = make<SimGroup>();
   Noted* a = make<Noted>();
   Noted* b = make<Noted>();
   Noted* c = make<Noted>();
   // Added as b, c, a so that neither insertion order nor its reverse (a, c, b) matches the
   // expected c, b, a. Only sorting by id gives that.
   group->addObject(b);
   group->addObject(c);
   group->addObject(a);
   const std::vector<SimObjectId> expected{c->getId(), b->getId(), a->getId()};
   group->deleteObject();
   EXPECT_EQ(order, expected);
}

TEST_F(SimTest, SetsDropDeletedMembersAndReorder)
{
   SimSet* set = make<SimSet>();
   SimObject* a = make("A");
   SimObject* b = make("B");
   SimObject* c = make("C");
   for (SimObject* o : {a, b, c})
      set->addObject(o);
   set->addObject(a);
   EXPECT_EQ(set->size(), 3u) << "no duplicate entries";

   // c is placed before a, which held index 0, so c becomes the first member.
   EXPECT_TRUE(set->reorderObject(c, a));
   EXPECT_EQ(set->at(0), c);
   call(set, {"pushToBack", "C"});
   EXPECT_EQ(set->last(), c);
   call(set, {"bringToFront", "B"});
   EXPECT_EQ(set->first(), b);

   // With three members the valid indices are 0 to 2; -1 and 3 are the nearest ones outside. Both
   // give "-1" and a message.
   EXPECT_EQ(call(set, {"getObject", "-1"}), "-1");
   EXPECT_EQ(call(set, {"getObject", "3"}), "-1");
   EXPECT_EQ(lines(), (std::vector<std::string>{"Set::getObject index out of range.", "Set::getObject index out of range."}));
   EXPECT_EQ(call(set, {"getObjectByName", "Nobody"}), "-1");
   // The root group exists but is not in this set. The result is the same "-1" as for an unknown
   // name, and only the message tells the two apart.
   EXPECT_EQ(call(set, {"getObjectByName", "RootGroup"}), "-1");
   EXPECT_EQ(lines(), (std::vector<std::string>{"SimSet::getObjectByName: Nobody is not an object.",
                                                "SimSet::getObjectByName: RootGroup is not a member of " +
                                                   std::string(set->getIdString()) + "."}));

   // Deleting a member directly takes it out of the set, so no dead entry is left for the calls
   // that follow.
   b->deleteObject();
   EXPECT_EQ(set->size(), 2u);
   EXPECT_EQ(call(set, {"getCount"}), "2");
   // Deletes the members but not the set, which is still used and deleted afterwards.
   call(set, {"clearAndDelete"});
   EXPECT_EQ(set->size(), 0u);
   EXPECT_EQ(Sim::findObjectByName(StringTable::insert("A")), nullptr);
   set->deleteObject();
}

using PathCase = std::tuple<const char*, const char*>; // text, name of the object found ("" none)
// Runs one path text per test against the same tree: Outer under the root, Inner in Outer, Leaf in
// Inner.
class SimPathTest : public SimTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SimPathTest, FindObjectByPath)
{
   SimGroup* outer = make<SimGroup>("Outer");
   // Paths with a leading slash start at the root group, so Outer must be a member of it.
   Sim::getRootGroup()->addObject(outer);
   SimSet* inner = make<SimSet>("Inner");
   outer->addObject(inner);
   SimObject* leaf = make("Leaf");
   inner->addObject(leaf);
   // The sixteen start-up sets take the first ids, which makes Outer the next one. The path texts
   // spell this id out as 4115, so a change in the number of start-up sets has to be carried over
   // to them.
   ASSERT_EQ(outer->getId(), DynamicObjectIdFirst + 16);

   const auto& [text, expected] = GetParam();
   SimObject* found = Sim::findObjectByPath(text);
   // An empty expected name means that nothing may be found.
   if (!*expected) {
      EXPECT_EQ(found, nullptr);
   }
   else {
      ASSERT_NE(found, nullptr) << text;
   }
   // Names are interned without regard to case; another test may have interned "outer" first.
   if (found) {
      EXPECT_STRCASEEQ(found->getName(), expected);
   }
   // Outer is a group and deletes Inner. Leaf is held only by a plain set, which does not own it,
   // so it is deleted by hand.
   outer->deleteObject();
   leaf->deleteObject();
}

// Leading digits are taken as an id, so "4115abc" still finds Outer. "/Inner" fails because Inner
// is not directly below the root. The twenty-digit number fits no id and finds nothing, while
// 4294967295 is 0xFFFFFFFF, the root's id.
INSTANTIATE_TEST_SUITE_P(Texts, SimPathTest,
                         ::testing::Values(PathCase{"Outer", "Outer"}, PathCase{"outer", "Outer"},
                                           PathCase{"Outer/Inner/Leaf", "Leaf"}, PathCase{"4115/Inner", "Inner"},
                                           PathCase{"4115abc", "Outer"}, PathCase{"/Outer/Inner", "Inner"},
                                           PathCase{"/Inner", ""}, PathCase{"Outer/Nope", ""},
                                           PathCase{"NeverSeenName", ""}, PathCase{"", ""},
                                           PathCase{"99999999999999999999", ""},
                                           PathCase{"4294967295", "RootGroup"}));

TEST_F(SimTest, NameFunctions)
{
   SimObject* older = make("Twin");
   SimObject* newer = make("Twin");
   EXPECT_EQ(callFunction({"findObject", "Twin"}), newer->getIdString());
   // The name goes back to the older object once the newer one is gone.
   newer->deleteObject();
   EXPECT_EQ(callFunction({"findObject", "Twin"}), older->getIdString());
   // The two lookups report an unknown name differently: nameToID gives "-1" and findObject "0".
   EXPECT_EQ(callFunction({"nameToID", "NoSuchThingAnywhere"}), "-1");
   EXPECT_EQ(callFunction({"findObject", "NoSuchThingAnywhere"}), "0");
   EXPECT_EQ(callFunction({"isObject", "0"}), "0");
   EXPECT_EQ(callFunction({"isObject", ""}), "0");
   EXPECT_EQ(callFunction({"isObject", "Twin"}), "1");

   // An empty text removes the name altogether: getName returns null and lookup by the old name
   // fails.
   call(older, {"setName", ""});
   EXPECT_EQ(older->getName(), nullptr);
   EXPECT_EQ(callFunction({"findObject", "Twin"}), "0");
   older->deleteObject();
}

TEST_F(SimTest, DynamicFields)
{
   SimObject* o = make();
   StringTableEntry color = StringTable::insert("color");
   o->writeField(color, nullptr, "red");
   // The index is joined to the name, so this is stored as "slot2" and can be read either by that
   // name or as "slot" with index "2".
   o->writeField(StringTable::insert("slot"), "2", "x");
   EXPECT_STREQ(o->readField(StringTable::insert("COLOR")), "red");
   EXPECT_STREQ(o->readField(StringTable::insert("slot2")), "x");
   EXPECT_STREQ(o->readField(StringTable::insert("slot"), "2"), "x");
   EXPECT_EQ(call(o, {"getDynamicFieldCount"}), "2");
   const std::string entry = call(o, {"getDynamicField", "0"});
   // Either field may come first, so both answers are accepted.
   EXPECT_TRUE(entry == "color\tred" || entry == "slot2\tx") << entry;
   EXPECT_EQ(call(o, {"getDynamicField", "5"}), "");
   EXPECT_EQ(lines(), std::vector<std::string>{"Invalid dynamic field index passed to SimObject::getDynamicField!"});

   const std::uint32_t changes = o->getFieldDictionary()->getChangeCount();
   o->writeField(color, nullptr, "blue");
   EXPECT_EQ(o->getFieldDictionary()->getChangeCount(), changes) << "a value change is not counted";
   // Storing an empty text removes a dynamic field, which takes the count from 2 to 1.
   o->writeField(color, nullptr, "");
   EXPECT_EQ(o->getDynamicFieldCount(), 1u);

   // Hiding is reachable both through methods and as the field "hidden". Below, the field "locked"
   // sets what isLocked returns.
   call(o, {"setHidden", "1"});
   EXPECT_EQ(call(o, {"isHidden"}), "1");
   EXPECT_STREQ(o->readField(StringTable::insert("hidden")), "true");
   o->writeField(StringTable::insert("locked"), nullptr, "1");
   EXPECT_TRUE(o->isLocked());

   SimObject* copy = make();
   call(copy, {"assignFieldsFrom", o->getIdString()});
   EXPECT_STREQ(copy->readField(StringTable::insert("slot2")), "x");
   o->deleteObject();
   copy->deleteObject();
}

// Fields keep their places in the order they were added through removals anywhere (a use
// site's hint then finds each at its place), and every field stays found with a stale hint.
TEST(DynamicFieldDictionaryTest, PlacesFollowRemovalsAnywhere)
{
   struct Case {
      int fields;
      // Each index refers to the list as the earlier removals left it, so {4, 4, 4} on nine fields
      // removes place4, place5 and place6.
      std::vector<int> removed; // in this order
   };
   const Case cases[] = {{1, {0}},       {3, {1}},          {6, {0}},          {6, {4}},    {6, {5}},
                         {9, {4, 4, 4}}, {9, {8, 0, 3}},    {12, {2, 6, 9, 0}}, {7, {6, 5}}, {5, {4, 3, 2, 1, 0}},
                         // Enough fields for the lookup table to grow, twice.
                         {40, {39, 0}},  {200, {0, 150, 37}}};
   for (const Case& c : cases) {
      DynamicFieldDictionary dict;
      std::vector<StringTableEntry> names;
      for (int i = 0; i < c.fields; ++i) {
         names.push_back(StringTable::insert(("place" + std::to_string(i)).c_str()));
         dict.setNumber(names.back(), i);
      }
      for (int at : c.removed) {
         // Storing "" removes the field. names is shortened in step, so it stays the expected
         // order.
         dict.setValue(names[std::size_t(at)], "");
         names.erase(names.begin() + at);
      }
      ASSERT_EQ(dict.count(), names.size());
      for (std::uint32_t p = 0; p < names.size(); ++p) {
         std::uint32_t hint = p;
         const DynamicFieldDictionary::Entry* e = dict.findAt(names[p], hint);
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->position, p);
         // The mirrored place serves as a wrong hint: with five fields, place 0 is looked up with
         // hint 4. In an odd count the middle field gets its true place.
         std::uint32_t stale = std::uint32_t(names.size() - 1 - p);
         EXPECT_EQ(dict.findAt(names[p], stale), e);
         // findAt takes the hint by reference and writes the place it found into it.
         EXPECT_EQ(stale, p) << "a miss corrects the hint";
      }
      // Fields added after the removals take the places at the end.
      const StringTableEntry late = StringTable::insert("placeLate");
      dict.setNumber(late, 99);
      // names does not include the late field, so its size is the first place after the survivors.
      std::uint32_t hint = std::uint32_t(names.size());
      ASSERT_NE(dict.findAt(late, hint), nullptr);
      EXPECT_EQ(dict.findAt(late, hint)->number(), 99);
   }
}

// A field's text, once made from its number, follows every later store however it is made
// (through a use site's hint, as the field touched last, by name), for dictionaries whose
// fields stay in place and ones that grow and shrink around them.
TEST(DynamicFieldDictionaryTest, TextsFollowNumberStoresEverywhere)
{
   for (int fields : {1, 4, 5, 9}) {
      SCOPED_TRACE(fields);
      DynamicFieldDictionary dict;
      std::vector<StringTableEntry> names;
      for (int i = 0; i < fields; ++i) {
         names.push_back(StringTable::insert(("text" + std::to_string(i)).c_str()));
         // Odd fields start as text and even ones as numbers, so both kinds of entry go through
         // the later stores.
         if (i % 2)
            dict.setValue(names.back(), "word", true);
         else
            dict.setNumber(names.back(), i + 0.5, true);
      }
      for (StringTableEntry name : names)
         ASSERT_NE(dict.getValue(name), nullptr); // every text made now
      std::vector<std::string> expected;
      for (int i = 0; i < fields; ++i) {
         std::uint32_t hint = std::uint32_t(i);
         if (i % 2) {
            // A text turns into a number by name, then is stored through the hint.
            dict.setNumber(names[std::size_t(i)], 7, true);
            // Field 1 goes from "word" to 7 and then to 10.25, so a text kept from either earlier
            // value would show.
            ASSERT_TRUE(dict.setNumberAt(names[std::size_t(i)], i * 10.25, hint));
         } else {
            // The lookup makes this the field touched last, which setRecentNumber depends on;
            // nothing may touch another field between the two calls. Field 2 ends at -2.25.
            ASSERT_NE(dict.find(names[std::size_t(i)]), nullptr);
            ASSERT_TRUE(dict.setRecentNumber(names[std::size_t(i)], -i - 0.25));
         }
         char buf[32];
         // The expected text comes from the script's own number formatting, so a mismatch points
         // to an outdated text and not to a difference in rounding.
         Script::formatNumber(i % 2 ? i * 10.25 : -i - 0.25, buf);
         expected.push_back(buf);
      }
      // More fields (the places move when they outgrow the first few) and one removed.
      for (int i = 0; i < 6; ++i)
         dict.setValue(StringTable::insert(("later" + std::to_string(i)).c_str()), "x");
      // Removing the first field moves the others down one place, which is why field i is expected
      // at i - 1 below.
      dict.setValue(names[0], "");
      for (int i = 1; i < fields; ++i) {
         const DynamicFieldDictionary::Entry* e = dict.find(names[std::size_t(i)]);
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->text(), expected[std::size_t(i)]) << names[std::size_t(i)];
         EXPECT_TRUE(e->hasNumber());
         EXPECT_EQ(e->position, std::uint32_t(i - 1));
         char buf[32];
         EXPECT_EQ(e->value().view(buf), expected[std::size_t(i)]);
      }
      // One field was removed and six were added: starting from four, nine remain.
      EXPECT_EQ(dict.count(), std::uint32_t(fields - 1 + 6));
      for (const DynamicFieldDictionary::Entry* e : dict.entries())
         EXPECT_STREQ(dict.getValue(e->slotName), e->text().c_str());
   }
}

TEST_F(SimTest, ReferencesClearOnDelete)
{
   SimObject* target = make();
   SimObject* registered = target;
   SimObject* plain = target;
   // Registers the address of the variable, so the object can set it to null when it is deleted.
   // The variable has to stay valid until then.
   target->registerPointer(&registered);
   SimObjectPtr<SimObject> smart = target;
   SimObjectPtr<SimObject> copied = smart;
   std::vector<SimObjectPtr<SimObject>> many(5, smart); // copies re-register at their new places

   struct Watcher : SimObject {
      SimObject* seen = nullptr;
      void onWatchedObjectDeleted(SimObject* o) override { seen = o; }
   };
   Watcher* watcher = make<Watcher>();
   watcher->watchForDeletion(target);

   target->deleteObject();
   EXPECT_EQ(registered, nullptr);
   // Only the pointer value is tested; the object behind it is gone.
   EXPECT_NE(plain, nullptr) << "an unregistered reference keeps its value";
   EXPECT_TRUE(smart.isNull());
   EXPECT_TRUE(copied.isNull());
   for (const auto& p : many) {
      EXPECT_TRUE(p.isNull());
   }
   // The watcher is handed the address of the deleted object. It is good for comparing, not for
   // use.
   EXPECT_EQ(watcher->seen, target);
   watcher->deleteObject();
}

TEST_F(SimTest, AWatcherToldOfADeletionMayDeleteOtherObjectsThatNameIt)
{
   // The first watcher deletes the holders, each of which watches the target and holds a
   // reference to it: their entries must leave the target's list with them (they were read
   // from a copy of the list after they were freed).
   struct Holder : SimObject {
      SimObjectPtr<SimObject> held;
      int told = 0;
      void onWatchedObjectDeleted(SimObject*) override { ++told; }
   };
   struct Clearer : SimObject {
      // Ids and not pointers: an object that is already gone is simply not found and gets skipped.
      std::vector<SimObjectId> victims;
      void onWatchedObjectDeleted(SimObject*) override
      {
         for (SimObjectId id : victims)
            if (SimObject* o = Sim::findObjectById(id))
               o->deleteObject();
      }
   };
   SimObject* target = make();
   Clearer* clearer = make<Clearer>();
   clearer->watchForDeletion(target);
   Holder* survivor = make<Holder>();
   for (int i = 0; i < 3; ++i) {
      Holder* h = make<Holder>();
      h->held = target;
      h->watchForDeletion(target);
      clearer->victims.push_back(h->getId());
   }
   // Attached after the victims, so its entries lie behind the ones removed during the
   // notification. It must still be cleared and be told exactly once.
   survivor->held = target;
   survivor->watchForDeletion(target);
   const std::vector<SimObjectId> victims = clearer->victims;
   target->deleteObject();
   for (SimObjectId id : victims)
      EXPECT_EQ(Sim::findObjectById(id), nullptr);
   EXPECT_TRUE(survivor->held.isNull());
   EXPECT_EQ(survivor->told, 1);
   clearer->deleteObject();
   survivor->deleteObject();
}

TEST_F(SimTest, DataBlockIds)
{
   SimDataBlock* inRange = new SimDataBlock;
   // The last id of the range still places the block in DataBlockGroup; one higher, as used below,
   // leaves it without a group.
   ASSERT_TRUE(inRange->registerObjectWithId(DataBlockObjectIdLast));
   EXPECT_EQ(inRange->getGroup(), Sim::getDataBlockGroup());
   SimDataBlock* outside = new SimDataBlock;
   ASSERT_TRUE(outside->registerObjectWithId(DataBlockObjectIdLast + 1));
   EXPECT_EQ(outside->getGroup(), nullptr);
   outside->deleteObject();

   SimDataBlock* first = new SimDataBlock;
   // The id is assigned first and registration then keeps it. It is still the first of the range,
   // so registering inRange under a fixed id did not move the counter.
   ASSERT_TRUE(first->assignDataBlockId());
   EXPECT_EQ(first->getId(), DataBlockObjectIdFirst);
   ASSERT_TRUE(first->registerObject());

   // Use up the range: the next one is refused instead of taking an ordinary id.
   std::vector<SimDataBlock*> filler;
   // The fillers only take ids and are never registered, so they are deleted directly further
   // down.
   while (SimDataBlock::getNextDataBlockId() <= DataBlockObjectIdLast) {
      auto* d = new SimDataBlock;
      ASSERT_TRUE(d->assignDataBlockId());
      filler.push_back(d);
   }
   lines();
   SimDataBlock* tooMany = new SimDataBlock;
   EXPECT_FALSE(tooMany->assignDataBlockId());
   // A refused assignment leaves the id at 0, the value of an object without an id.
   EXPECT_EQ(tooMany->getId(), 0u);
   ASSERT_EQ(lines().size(), 1u);
   delete tooMany;
   for (SimDataBlock* d : filler)
      delete d;

   // Deletes inRange and first, the registered blocks still in the group, and sets the id counter
   // back to the start of the range.
   callFunction({"deleteDataBlocks"});
   EXPECT_TRUE(Sim::getDataBlockGroup()->empty());
   EXPECT_EQ(SimDataBlock::getNextDataBlockId(), DataBlockObjectIdFirst);
}

TEST_F(SimTest, IteratorsWalkDepthFirst)
{
   SimGroup* top = make<SimGroup>();
   SimSet* set = make<SimSet>();
   SimGroup* group = make<SimGroup>();
   SimObject* inSet = make();
   SimObject* inGroup = make();
   top->addObject(set);
   top->addObject(group);
   set->addObject(inSet);
   group->addObject(inGroup);

   std::vector<SimObject*> all;
   for (SimSetIterator it(top); it; ++it)
      all.push_back(*it);
   // A container comes before its members, and its whole content before its next sibling.
   EXPECT_EQ(all, (std::vector<SimObject*>{set, inSet, group, inGroup}));
   std::vector<SimObject*> groupsOnly;
   for (SimGroupIterator it(top); it; ++it)
      groupsOnly.push_back(*it);
   // The group iterator reports the plain set as a member but does not enter it, so inSet is
   // missing.
   EXPECT_EQ(groupsOnly, (std::vector<SimObject*>{set, group, inGroup}));

   EXPECT_TRUE(inGroup->isChildOfGroup(top));
   EXPECT_FALSE(inSet->isChildOfGroup(top)) << "sets own nothing";
   // inSet belongs to no group, so top would not delete it.
   inSet->deleteObject();
   top->deleteObject();
}

// Far more objects than the id table's first buckets: each is found by its id, and a removed
// one is not.
TEST_F(SimTest, ManyObjectsAreFoundByTheirIds)
{
   std::vector<SimObject*> made;
   for (int i = 0; i < 20000; ++i) {
      auto* o = new SimObject;
      ASSERT_TRUE(o->registerObject());
      made.push_back(o);
   }
   for (SimObject* o : made)
      ASSERT_EQ(Sim::findObjectById(o->getId()), o);
   // The id is saved first, because the object cannot be asked for it after its deletion.
   const SimObjectId gone = made[777]->getId();
   made[777]->deleteObject();
   EXPECT_EQ(Sim::findObjectById(gone), nullptr);
   for (std::size_t i = 0; i < made.size(); ++i)
      if (i != 777)
         made[i]->deleteObject();
}
