// The game view's cursor test on injected cursor, matrices, buttons and ray hits: the frame's
// gates, the casts and their masks, the five branches, the clicks, the dump, callbacks that
// delete, and the script methods.
#include "game/view/gameTSCtrl.h"
#include "../../audio/audioFixtures.h"
#include "audio/fmodEventManager.h"
#include "audio/recordingOutput.h"
#include "combat/cover/combatStatePropInstance.h"
#include "combat/director/combatDirector.h"
#include "combat/director/directorCombatRules.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/world/contextDatablock.h"
#include "game/world/contextSlots.h"
#include "game/screens/guiPresentationManager.h"
#include "game/view/gameViewSeams.h"
#include "game/player/player.h"
#include "game/shapeBase/shapeBase.h"
#include "gui/core/guiTypes.h"
#include "physics/physicsWorld.h"
#include "support/consoleCapture.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A scene object, or a character, that offers the contexts the test gives it.
template <class Base>
class Holder : public Base {
public:
   // The template puts the same slots on a plain shape and on a Player, since the view treats the
   // two differently. The slots are given the object they belong to.
   Holder() : mSlots(this) {}
   ContextSlots* getContexts() override { return &mSlots; }
   // The transform is set again to itself after the box changes, so the bounds in the world follow
   // the new box.
   void setBox(const Box3F& box)
   {
      this->mObjBox = box;
      this->setWorldTransform(this->getTransform());
   }
   // Writes the member directly, so a test can make a character dead without going through damage.
   void setHitPoints(std::int32_t value) { this->mHitPoints = value; }
   ContextSlots mSlots;
};
using ContextHolder = Holder<ShapeBase>;
using CharacterHolder = Holder<Player>;

// Cursor, buttons and the world as the test sets them; each cast is answered by mask.
class FakeInput : public GameViewInput {
public:
   Point2F getCursorPos() override { return Point2F(10.0f, 20.0f); }
   // Null means that no control lies over the view; a pointer to a control is what makes the view
   // treat the cursor as taken.
   GuiControl* getMouseControl() override { return mouseControl; }
   bool isLeftButtonDown() override { return leftDown; }
   // The view asks twice, with screen z 0 for the near end of the ray and another z for the far
   // end. The result stands for whether a frame has been rendered, since without one there are no
   // matrices to work with.
   bool unproject(const GameTSCtrl&, const Point3F& screen, Point3F* world) override
   {
      *world = screen.z == 0.0f ? nearPoint : farPoint;
      return rendered;
   }
   bool castRay(const Point3F&, const Point3F&, std::uint32_t mask, CursorHit& hit) override
   {
      // Recorded before the lookup, so casts that hit nothing are counted too.
      casts.push_back(mask);
      // The mask must match an entry exactly. A cast with an unexpected mask therefore misses, and
      // an entry with a null object counts as a miss as well; hit is left alone in both cases.
      const auto found = hits.find(mask);
      if (found == hits.end() || !found->second.object)
         return false;
      hit = found->second;
      return true;
   }
   SceneObject* getControlObject() override { return controlObject; }

   GuiControl* mouseControl = nullptr;
   bool leftDown = false;
   bool rendered = true;
   Point3F nearPoint{0.0f, 0.0f, 10.0f};
   Point3F farPoint{0.0f, 100.0f, -10.0f};
   std::map<std::uint32_t, CursorHit> hits;
   std::vector<std::uint32_t> casts;
   SceneObject* controlObject = nullptr;
};


// The callbacks of the view are replaced by script functions that add their name and arguments to
// $log. A test aims the ray, runs a frame and compares the text, which shows both which callbacks
// came and in what order.
class GameViewTest : public ::testing::Test {
protected:
   // Order matters: the console and the simulation come up before the data blocks, those before
   // the objects that use them, and the view last, with its input set before it is awakened.
   void SetUp() override
   {
      Con::init();
      Sim::init();
      Physics::initPhysicsWorld();
      run("datablock ShapeBaseData(Plain) { characterType = \"hero\"; };"
          "datablock PlayerData(Walker) { boundingBox = \"1 1 2\"; };");
      auto rules = std::make_unique<DirectorCombatRules>();
      // The plain pointer is taken before the unique_ptr is moved away. install hands back the
      // rules that were active, which TearDown puts back.
      mRules = rules.get();
      mPreviousRules = CombatRules::install(std::move(rules));
      mDirector = new CombatDirector;
      ASSERT_TRUE(mDirector->registerObjectWithName("Director"));
      // The presentation manager is shared between tests, so it is reset at both ends.
      getPresentationManager().reset();
      mHero = character("Hero", {0.0f, 0.0f, 0.0f});
      // The function reads mHero when it is called, so the view sees the current value. The hero
      // is the control player here and the control object below.
      GameViewSeams::setControlPlayerSource([this] { return mHero; });
      mInput.controlObject = mHero;
      mView = new GameTSCtrl;
      ASSERT_TRUE(mView->registerObjectWithName("View"));
      mView->setInput(&mInput);
      mView->awaken();
      ASSERT_TRUE(mView->isAwake());
      // Each function takes six arguments, more than some callbacks pass. trim removes the spaces
      // left by the missing ones, so disableContext is logged as "disableContext;" and a click as
      // its name, id and two coordinates.
      for (const char* callback :
           {"onMouseOverPlayer", "onMouseLeftPlayer", "onMouseOverProp", "onMouseLeftProp", "clientClickedMoveTo",
            "enableContext", "disableContext", "onPlayerClicked", "onPropClicked", "setContextCursor"})
         run(std::string("function GameTSCtrl::") + callback +
             "(%this, %a, %b, %c, %d, %e, %f) { $log = $log @ trim(\"" + callback +
             "\" SPC %a SPC %b SPC %c SPC %d SPC %e SPC %f) @ \";\"; }");
      for (const char* callback : {"setGroundCursor", "setAttackCursor", "setDefaultCursor"})
         run(std::string("function GameTSCtrl::") + callback + "(%this) { $log = $log @ \"" + callback + ";\"; }");
      // Each test starts with an empty log.
      Con::setVariable("log", "");
   }
   void TearDown() override
   {
      // The source captured this fixture, so it must go before the fixture does.
      GameViewSeams::setControlPlayerSource(nullptr);
      getPresentationManager().reset();
      // Script variables are set by name in the tests; a leftover would stop the frames of the
      // next test at its gate.
      for (const char* name :
           {"$ShowingCarlsFirstSpecialAttack", "$ShowingBramsFirstSpecialAttack", "$ShowingOrrinsFirstSpecialAttack"})
         Con::setVariable(name, "");
      // The earlier rules return to their place, which also frees the ones installed in SetUp.
      CombatRules::install(std::move(mPreviousRules));
      Sim::shutdown();
      Physics::shutdownPhysicsWorld();
   }

   // For scripts run for their effect; eval is the variant that returns the result.
   static void run(const std::string& text) { Con::evaluate(text.c_str(), false, "test"); }
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str(), false, "test"); }
   // Reads and clears in one step, so a comparison covers the callbacks since the last call. Tests
   // also use it to drop lines they don't care about.
   static std::string takeLog()
   {
      // Copied into a string before the variable is overwritten on the next line.
      std::string log = Con::getVariable("log");
      Con::setVariable("log", "");
      return log;
   }

   // Common to both holder kinds: data block by name, position, registration, then the contexts.
   // The name may be null for an unnamed object.
   template <class T = ContextHolder>
   static T* made(const char* dataBlock, const char* name, const Point3F& at, std::uint32_t contexts)
   {
      auto* object = new T;
      object->writeField(StringTable::insert("dataBlock"), nullptr, dataBlock);
      object->setWorldTransform(MatrixF::fromTranslation(at));
      EXPECT_TRUE(object->registerObjectWithName(name));
      // In the root group it goes before the data blocks; objects outside every group are
      // swept after them, with their data block already gone.
      Sim::getRootGroup()->addObject(object);
      // These contexts have an empty direction, so they make the object a candidate without
      // starting the transition border.
      for (std::uint32_t i = 0; i < contexts; ++i)
         object->mSlots.add(context(""));
      return object;
   }
   // A real cover prop: the view asks its class.
   static SceneObject* coverProp(const char* name, const Point3F& at)
   {
      auto* prop = new CombatStatePropInstance;
      prop->setWorldTransform(MatrixF::fromTranslation(at));
      EXPECT_TRUE(prop->registerObjectWithName(name));
      Sim::getRootGroup()->addObject(prop);
      return prop;
   }
   static ContextHolder* holder(const char* name, const Point3F& at, std::uint32_t contexts = 0)
   {
      return made<ContextHolder>("Plain", name, at, contexts);
   }
   // A real character: the view asks the Player itself.
   static CharacterHolder* character(const char* name, const Point3F& at, std::uint32_t contexts = 0)
   {
      return made<CharacterHolder>("Walker", name, at, contexts);
   }
   static ContextDatablock* context(const char* direction)
   {
      auto* block = new ContextDatablock;
      // The direction is what decides, for slot 0, whether hovering starts the border.
      block->mDirection = StringTable::insert(direction);
      EXPECT_TRUE(block->registerObject());
      return block;
   }
   // Callbacks receive object ids, so expected logs are built from them.
   static std::string id(SimObject* object) { return std::to_string(object->getId()); }

   // The next frame finds object (category bits) for the world cast; nothing else is hit.
   void aimAt(SceneObject* object, std::uint32_t category, const Point3F& point = {0.0f, 5.0f, 0.0f})
   {
      // Earlier answers are removed, so an object aimed at before can't be found again through
      // another mask.
      mInput.hits.clear();
      // The mask depends on whether a fight is on at this moment, so combatActive has to be set
      // before aiming. Changing it later leaves an answer under a mask the view no longer casts
      // with.
      const std::uint32_t mask = mDirector->combatActive ? GameTSCtrl::kCombatMask : GameTSCtrl::kWorldMask;
      mInput.hits[mask] = CursorHit{object, category, point};
   }
   void frame()
   {
      // The list of casts then covers this frame alone.
      mInput.casts.clear();
      mView->advanceTime(0.016f);
   }

   FakeInput mInput;
   DirectorCombatRules* mRules = nullptr;
   std::unique_ptr<CombatRules> mPreviousRules;
   CombatDirector* mDirector = nullptr;
   CharacterHolder* mHero = nullptr;
   GameTSCtrl* mView = nullptr;
   TestSupport::ConsoleCapture mConsole;
};

// Checks the state right after creation and awakening, before a frame has run.
TEST_F(GameViewTest, StartsAsTheGameNeedsIt)
{
   EXPECT_TRUE(mView->isRightMousePassThru());
   EXPECT_TRUE(mView->getAllowContextPopup());
   EXPECT_EQ(mView->getCursorKind(), GameTSCtrl::DefaultCursor);
   EXPECT_TRUE(mView->isTickProcessing());
   // The popup switch is a script field too, and reads as 1 for true.
   EXPECT_EQ(eval("return View.allowContextPopup;"), "1");
}

TEST_F(GameViewTest, GatesStopTheFrameBeforeAnyRay)
{
   // An object is offered first, so that the gates can be seen to leave it in place.
   ContextHolder* chest = holder("Chest", {0.0f, 5.0f, 0.0f}, 1);
   aimAt(chest, GameTSCtrl::kGameObjectBit);
   frame();
   ASSERT_EQ(mView->getContextObject(), chest);
   takeLog();

   GuiControl hud;
   // Some gates put the cursor back to the default and others do nothing at all, which is why the
   // expected log differs per case.
   struct Case {
      const char* what;
      std::function<void()> set;
      std::function<void()> undo;
      const char* log;
   };
   const std::vector<Case> cases = {
       {"a control on top", [&] { mInput.mouseControl = &hud; }, [&] { mInput.mouseControl = nullptr; },
        "setDefaultCursor;"},
       {"no control player", [&] { GameViewSeams::setControlPlayerSource(nullptr); },
        [&] { GameViewSeams::setControlPlayerSource([this] { return mHero; }); }, ""},
       {"attacking out of combat", [&] { mHero->setAnimState(Player::CombatAttackState); },
        [&] { mHero->setAnimState(Player::IdleState); }, "setDefaultCursor;"},
       {"a special attack shown", [] { Con::setVariable("$ShowingBramsFirstSpecialAttack", "1"); },
        [] { Con::setVariable("$ShowingBramsFirstSpecialAttack", ""); }, "setDefaultCursor;"},
       {"clicking disabled", [] { getPresentationManager().setClickingDisabled(true); },
        [] { getPresentationManager().setClickingDisabled(false); }, "setDefaultCursor;"},
       {"the view asleep", [&] { mView->sleep(); }, [&] { mView->awaken(); }, ""},
   };
   for (const Case& c : cases) {
      mInput.hits.clear(); // were a ray cast, the context object would go
      // The condition is set, one frame is run, and undo restores the view before the next case,
      // so one gate is tested at a time.
      c.set();
      frame();
      EXPECT_TRUE(mInput.casts.empty()) << c.what;
      EXPECT_EQ(takeLog(), c.log) << c.what;
      EXPECT_EQ(mView->getContextObject(), chest) << c.what;
      c.undo();
   }
   // With all gates open again the ray is cast, hits nothing, and the object kept so far is
   // dropped. This shows that it stayed before because no ray was cast.
   frame();
   EXPECT_EQ(mInput.casts, std::vector<std::uint32_t>{GameTSCtrl::kWorldMask});
   EXPECT_EQ(mView->getContextObject(), nullptr);
}

TEST_F(GameViewTest, NoRayBeforeARenderOrForADegenerateRay)
{
   const float nan = std::numeric_limits<float>::quiet_NaN();
   struct Case {
      bool rendered;
      Point3F nearPoint;
      Point3F farPoint;
   };
   // In turn: no frame rendered yet, a ray of zero length, a far end with a NaN, and a near end at
   // infinity. Each must end the frame before a cast.
   for (const Case& c : {Case{false, {0, 0, 10}, {0, 100, -10}}, Case{true, {1, 2, 3}, {1, 2, 3}},
                         Case{true, {0, 0, 10}, {nan, 100, -10}}, Case{true, {0, 0, INFINITY}, {0, 100, -10}}}) {
      mInput.rendered = c.rendered;
      mInput.nearPoint = c.nearPoint;
      mInput.farPoint = c.farPoint;
      frame();
      EXPECT_TRUE(mInput.casts.empty());
      // Not even the default cursor is requested, unlike several of the gates above.
      EXPECT_EQ(takeLog(), "");
   }
}

// The first cast uses 0x302FF. If it hits something that is neither ground nor a game object, a
// second cast looks further with 0x30000, and an object with bit 0x10000 leads to one with 0x20000
// alone, so things behind it can still be picked.
TEST_F(GameViewTest, CastsMasksAndOrderDependOnWhatTheFirstRayHits)
{
   // The wall has no contexts, the other two have one each. Their order along the ray is wall,
   // screen, chest.
   ContextHolder* wall = holder("Wall", {0, 4, 0});
   ContextHolder* chest = holder("Chest", {0, 6, 0}, 1);
   ContextHolder* screen = holder("Screen", {0, 5, 0}, 1);
   using V = std::vector<std::uint32_t>;
   // The answers are keyed by the mask of each cast, so a case can say what lies behind the first
   // hit.
   struct Case {
      const char* what;
      std::map<std::uint32_t, CursorHit> hits;
      bool combat;
      V casts;
      std::string log;
      SceneObject* context;
   };
   // The masks are written as numbers and not as the view's constants, so a change of a constant
   // shows up here. Terrain has 0x200 among its bits and ends the search at once, while the wall
   // with 0x01 alone does not. For the character, 0x20800 cut to 0x302FF leaves 0x20000. In a
   // fight there is one cast, with 0x4800, and no second look.
   const std::vector<Case> cases = {
       {"sky", {}, false, V{0x302FF}, "setDefaultCursor;", nullptr},
       {"terrain", {{0x302FF, {wall, 0x201, {0, 4, 0}}}}, false, V{0x302FF}, "setGroundCursor;", nullptr},
       {"a wall before a chest",
        {{0x302FF, {wall, 0x01, {0, 4, 0}}}, {0x30000, {chest, 0x20000, {0, 6, 0}}}},
        false,
        V{0x302FF, 0x30000},
        "setContextCursor " + id(chest) + ";",
        chest},
       {"a wall with nothing behind",
        {{0x302FF, {wall, 0x01, {0, 4, 0}}}},
        false,
        V{0x302FF, 0x30000},
        "setDefaultCursor;",
        nullptr},
       {"a yielding object before a chest",
        {{0x302FF, {screen, 0x10000, {0, 5, 0}}}, {0x20000, {chest, 0x20000, {0, 6, 0}}}},
        false,
        V{0x302FF, 0x20000},
        "setContextCursor " + id(chest) + ";",
        chest},
       {"a wall, a yielding object and a chest",
        {{0x302FF, {wall, 0x01, {0, 4, 0}}},
         {0x30000, {screen, 0x10000, {0, 5, 0}}},
         {0x20000, {chest, 0x20000, {0, 6, 0}}}},
        false,
        V{0x302FF, 0x30000, 0x20000},
        "setContextCursor " + id(chest) + ";",
        chest},
       // Cut to the cast's mask: outside a fight a character is only a game object.
       {"a character outside a fight",
        {{0x302FF, {chest, 0x20800, {0, 6, 0}}}},
        false,
        V{0x302FF},
        "setContextCursor " + id(chest) + ";",
        chest},
       {"a wall in a fight", {{0x4800, {wall, 0x01, {0, 4, 0}}}}, true, V{0x4800}, "setDefaultCursor;", nullptr},
   };
   for (const Case& c : cases) {
      // The cases run on one view and build on each other: the wall with nothing behind follows a
      // case that offered the chest, so its null result shows that the chest was dropped.
      mDirector->combatActive = c.combat;
      mInput.hits = c.hits;
      frame();
      EXPECT_EQ(mInput.casts, c.casts) << c.what;
      EXPECT_EQ(takeLog(), c.log) << c.what;
      EXPECT_EQ(mView->getContextObject(), c.context) << c.what;
   }
}

// Covers the distance limit and then the objects that can't be offered although they are near
// enough.
TEST_F(GameViewTest, ContextObjectsAreOfferedWithinReachWhenTheyCanBe)
{
   // Distance is taken from the control object at the origin. 12.9 units is within reach and
   // exactly 13 is not, so the limit is exclusive.
   CharacterHolder* near = character("Near", {0, 12.9f, 0}, 1);
   CharacterHolder* far = character("Far", {0, 13, 0}, 1);
   // Three reasons for a refusal: no contexts, hidden, and no hit points left.
   ContextHolder* bare = holder("Bare", {0, 5, 0});
   ContextHolder* hidden = holder("Hidden", {0, 5, 0}, 1);
   hidden->applyHidden(true);
   CharacterHolder* dead = character("Dead", {0, 5, 0}, 1);
   dead->setHitPoints(0);
   struct Case {
      SceneObject* object;
      Point3F point;
      std::string log;
      SceneObject* context; // what stays offered after the frame
   };
   // The order of the cases matters. Near is offered, Far being out of reach drops it, and Near is
   // offered again so that the three refusals have an earlier object to keep.
   const std::vector<Case> cases = {
       {near, {0, 12.9f, 0}, "setContextCursor " + id(near) + ";", near},
       {far, {0, 13, 0}, "setDefaultCursor;", nullptr},
       {near, {0, 12.9f, 0}, "setContextCursor " + id(near) + ";", near},
       // Refused candidates keep the earlier object.
       {bare, {0, 5, 0}, "setDefaultCursor;", near},
       {hidden, {0, 5, 0}, "setDefaultCursor;", near},
       {dead, {0, 5, 0}, "setDefaultCursor;", near},
   };
   for (const Case& c : cases) {
      // The hit point is given separately from the object.
      aimAt(c.object, GameTSCtrl::kGameObjectBit, c.point);
      frame();
      EXPECT_EQ(takeLog(), c.log) << c.object->getName();
      EXPECT_EQ(mView->getContextObject(), c.context) << c.object->getName();
   }
   // Without a control object nothing is in reach.
   mInput.controlObject = nullptr;
   // The same aim that succeeded above, so the missing control object is the one difference. The
   // earlier object is dropped as well, not kept as after a refusal.
   aimAt(near, GameTSCtrl::kGameObjectBit, {0, 12.9f, 0});
   frame();
   EXPECT_EQ(takeLog(), "setDefaultCursor;");
   EXPECT_EQ(mView->getContextObject(), nullptr);
}

TEST_F(GameViewTest, OnlySlotZeroLeadingElsewhereArmsTheCellTransitionEveryFrame)
{
   // The four cases are a direction that arms, the word map in mixed case, an empty direction, and
   // a direction that is in slot 1 while slot 0 is empty.
   struct Case {
      const char* slot0; // null: empty
      bool slot1;
      bool arms; // the hover border starts
   };
   // MaP doesn't arm, so the comparison with map ignores case. The last case shows that a
   // direction in slot 1 doesn't count.
   for (const Case c : {Case{"north", false, true}, Case{"MaP", false, false}, Case{"", false, false}, Case{nullptr, true, false}}) {
      // A new unnamed object each time, so contexts from the previous case can't fill the slots.
      ContextHolder* door = holder(nullptr, {0, 5, 0});
      if (c.slot0)
         door->mSlots.add(context(c.slot0));
      // Filled by slot number and id, which leaves slot 0 empty; add is used above for the first
      // slot.
      if (c.slot1)
         door->mSlots.set(1, context("north")->getId());
      // Puts the state back to 0, so a border started by the previous case isn't mistaken for this
      // one.
      getPresentationManager().reset();
      aimAt(door, GameTSCtrl::kGameObjectBit);
      // Two frames on the same object: the cursor callback comes in both, even though nothing
      // changed.
      frame();
      frame();
      EXPECT_EQ(takeLog(), "setContextCursor " + id(door) + ";setContextCursor " + id(door) + ";");
      EXPECT_EQ(getPresentationManager().getState(), c.arms ? 1u : 0u) << (c.slot0 ? c.slot0 : "empty");
      door->deleteObject();
   }
}

TEST_F(GameViewTest, InAFightTheCursorFollowsEnemiesAndProps)
{
   // Set before aiming, so aimAt answers the cast made in a fight.
   mDirector->combatActive = true;
   mDirector->enemyBeingTargeted = true;
   CharacterHolder* first = character("First", {0, 5, 0});
   CharacterHolder* second = character("Second", {0, 6, 0});
   SceneObject* prop = coverProp("Prop", {0, 7, 0});
   // 0x800 marks a character and 0x4000 a prop; together they make the 0x4800 that a fight casts
   // with.
   aimAt(first, 0x800);
   frame();
   frame(); // resting on the same enemy raises no callback but the cursor
   EXPECT_EQ(takeLog(), "onMouseOverPlayer " + id(first) + ";setAttackCursor;setAttackCursor;");
   aimAt(second, 0x800);
   frame();
   // Going from one enemy to the next, the old one is left before the new one is entered.
   EXPECT_EQ(takeLog(), "onMouseLeftPlayer " + id(first) + ";onMouseOverPlayer " + id(second) + ";setAttackCursor;");
   aimAt(prop, 0x4000);
   frame();
   // Going from an enemy to a prop, the order is the other way round: the prop is entered and the
   // cursor set, and then the enemy is left. Scripts that handle both callbacks can see the two
   // overlap.
   EXPECT_EQ(takeLog(), "onMouseOverProp " + id(prop) + ";setAttackCursor;onMouseLeftPlayer " + id(second) + ";");
   EXPECT_EQ(eval("return View.getSelectedProp();"), id(prop));
   aimAt(nullptr, 0);
   // Cleared together with the empty aim, so the cursor returns to the default and the prop is
   // left.
   mDirector->enemyBeingTargeted = false;
   frame();
   EXPECT_EQ(takeLog(), "setDefaultCursor;onMouseLeftProp " + id(prop) + ";");
   EXPECT_EQ(mView->getSelectedProp(), nullptr);
}

// While the button stays down, each frame over ground sends a new destination, so the character
// follows the cursor.
TEST_F(GameViewTest, HeldButtonOverGroundDragsTheDestinationUntilSuspended)
{
   ContextHolder* ground = holder("Ground", {0, 0, 0});
   mInput.leftDown = true;
   // Coordinates are sent with two decimals: -0.126 arrives as -0.13.
   aimAt(ground, 0x200, {1.0f, 2.5f, -0.126f});
   frame();
   aimAt(ground, 0x200, {1.5f, 3.0f, 0.0f});
   frame();
   EXPECT_EQ(takeLog(),
             "setGroundCursor;clientClickedMoveTo 1.00 2.50 -0.13;setGroundCursor;clientClickedMoveTo 1.50 3.00 0.00;");
   // The suspension lasts until the button is let go. The button is still held here, so the next
   // frame sets the cursor and sends nothing.
   run("View.suspendMoveToClick();");
   frame();
   EXPECT_EQ(takeLog(), "setGroundCursor;");
   // A frame with the button up ends the suspension; the press after it sends a destination again.
   mInput.leftDown = false;
   frame();
   mInput.leftDown = true;
   frame();
   EXPECT_EQ(takeLog(), "setGroundCursor;setGroundCursor;clientClickedMoveTo 1.50 3.00 0.00;");
   // A huge point stays within the bounded text.
   aimAt(ground, 0x200, {3e38f, -3e38f, 3e38f});
   frame();
   // Such a number has 39 digits before the decimal point, three times over. The start of the text
   // is enough to show that the callback came through.
   EXPECT_NE(takeLog().find("clientClickedMoveTo 3000000"), std::string::npos);
}

TEST_F(GameViewTest, AClickShorterThanAFrameSendsOneDestination)
{
   // leftDown stays false in this test, so a destination can come from the press event alone.
   ContextHolder* ground = holder("Ground", {0, 0, 0});
   aimAt(ground, 0x200, {4.0f, 6.0f, 0.0f});
   GuiEvent event;
   // Pressed and released between two frames: the button is up when the frame looks.
   mView->onMouseDown(event);
   frame();
   EXPECT_EQ(takeLog(), "setGroundCursor;clientClickedMoveTo 4.00 6.00 0.00;");
   frame();
   EXPECT_EQ(takeLog(), "setGroundCursor;") << "one click, one destination";
   // While suspended, the short click sends nothing, and the next one walks again.
   run("View.suspendMoveToClick();");
   // The press is dropped and not saved for later: two frames pass without a destination. As the
   // button is up in them, the suspension is over by the next press.
   mView->onMouseDown(event);
   frame();
   frame();
   EXPECT_EQ(takeLog(), "setGroundCursor;setGroundCursor;");
   mView->onMouseDown(event);
   frame();
   EXPECT_EQ(takeLog(), "setGroundCursor;clientClickedMoveTo 4.00 6.00 0.00;");
}

TEST_F(GameViewTest, ReleaseRaisesEachClickThatApplies)
{
   ContextHolder* chest = holder("Chest", {2, 5, 1}, 1);
   // The popup below is placed at 2 5 1.5: the chest's x and y, with a height equal to the upper
   // bound of this box and not 1 + 1.5 = 2.5.
   chest->setBox(Box3F(Point3F(-1, -1, 0), Point3F(1, 1, 1.5f)));
   CharacterHolder* enemy = character("Enemy", {0, 6, 0});
   coverProp("Prop", {0, 7, 0});
   aimAt(chest, GameTSCtrl::kGameObjectBit);
   frame();
   // Selected by script because the ray is resting on the chest. The view then has an object to
   // offer and a selected character at the same time, and one release reports both.
   run("View.setSelectedPlayer(Enemy);");
   takeLog();
   GuiEvent up;
   // The mouse position reaches script in whole units: 40.9 becomes 40 and 30.2 becomes 30.
   up.mousePoint = Point2F(40.9f, 30.2f);
   // The conversion cuts toward zero, so -3.7 gives -3 and not -4. NaN gives 0 and a value beyond
   // the range gives the largest integer, since a plain cast of either would be undefined in C++.
   EXPECT_EQ(GameTSCtrl::wholeGuiUnit(-3.7f), -3);
   EXPECT_EQ(GameTSCtrl::wholeGuiUnit(std::nanf("")), 0);
   EXPECT_EQ(GameTSCtrl::wholeGuiUnit(1e20f), INT32_MAX);
   mView->onMouseUp(up);
   EXPECT_EQ(takeLog(), "enableContext 2 5 1.5 40 30 " + id(chest) + ";onPlayerClicked " + id(enemy) + " 40 30;");
   // The object with the open popup is remembered apart from the one under the cursor, so it can
   // be closed later when the two differ.
   EXPECT_EQ(mView->getPopupContextObject(), chest);

   // Popups off: default cursors, no popup, the character click still comes.
   run("View.disableCharacterInteraction();");
   EXPECT_TRUE(getPresentationManager().isClickingDisabled());
   // Set to another kind first, so the change back to the default is visible in the log.
   mView->setCursorKind(GameTSCtrl::GroundCursor);
   mView->onMouseUp(up);
   EXPECT_EQ(takeLog(), "setDefaultCursor;onPlayerClicked " + id(enemy) + " 40 30;");
   run("View.enableCharacterInteraction();");
   EXPECT_FALSE(getPresentationManager().isClickingDisabled());

   // The keyboard click opens the popup at 0 0 and never reports the character.
   run("View.altContextClick();");
   EXPECT_EQ(takeLog(), "enableContext 2 5 1.5 0 0 " + id(chest) + ";");
   // While the hero ignores movement, the keyboard click does nothing, although the chest is still
   // offered.
   mHero->mIgnoreMovement = true;
   run("View.altContextClick();");
   EXPECT_EQ(takeLog(), "");
}

TEST_F(GameViewTest, OpeningAPopupPlaysTheClickSound)
{
   // The click event on a recording output, in a category of its own.
   TestSupport::TempFolder sounds{"mw_view_click"};
   // A small sound project as text: the known categories, then one event. master is left out of
   // the added lines.
   std::string project = "fev 1\nproject korub_ep2\n";
   for (const char* c : FMODEventManager::kCategoryNames)
      if (std::string(c) != "master")
         project += std::string("category ") + c + "\n";
   // Four playbacks are allowed, so the second click can sound while the first is still active.
   project += std::string("event ") + GameTSCtrl::kClickEvent + " sound=click.wav category=pause_menu playbacks=4\n";
   AudioTest::writeText(sounds.path() / "korub_ep2.fev", project);
   AudioTest::writeWav(sounds.path() / "click.wav", AudioTest::makeSound(0.5f, 0.5f));
   bindAudioSwitches();
   // The media path and the output factory are set before init, which reads the project and
   // creates the output.
   gFMODEventManager.setMediaPath(sounds.str());
   gFMODEventManager.setOutputFactory([] { return std::make_unique<Audio::RecordingOutput>(); });
   gFMODEventManager.init(false, false, 0, "", false);
   ASSERT_TRUE(gFMODEventManager.isRunning());
   // The click event is the one event put into pause_menu, so the active instances in that
   // category are the clicks now playing.
   const auto clicksPlaying = [] {
      Audio::EventSystem* system = gFMODEventManager.getSystem();
      std::uint32_t n = 0;
      for (const Audio::EventInfo& info : system->eventsInCategory(system->category("pause_menu")))
         n += info.instancesActive;
      return n;
   };

   // A release without a popup to open is silent; one that opens it, or the keyboard click, plays.
   GuiEvent up;
   // Nothing has been aimed at yet, so the release finds no object and starts no sound.
   mView->onMouseUp(up);
   EXPECT_EQ(clicksPlaying(), 0u);
   aimAt(holder("Chest", {0, 5, 0}, 1), GameTSCtrl::kGameObjectBit);
   frame();
   mView->onMouseUp(up);
   EXPECT_EQ(clicksPlaying(), 1u);
   // The first click hasn't ended, as the sound system isn't advanced in between, so the count
   // goes up to 2.
   mView->altContextClick();
   EXPECT_EQ(clicksPlaying(), 2u);

   // The manager is shared, so it is shut down and then given back its usual output and path for
   // later tests.
   gFMODEventManager.shutdown();
   gFMODEventManager.setOutputFactory(nullptr);
   gFMODEventManager.setMediaPath(FMODEventManager::kMediaPath);
}

TEST_F(GameViewTest, MovingOffTheOpenPopupsObjectClosesIt)
{
   ContextHolder* chest = holder("Chest", {0, 5, 0}, 1);
   // The popup is set by script and the frame then offers the same chest. As long as the two
   // agree, a move closes nothing.
   run("View.setPopupContext(Chest);");
   aimAt(chest, GameTSCtrl::kGameObjectBit);
   frame();
   takeLog();
   GuiEvent move;
   mView->onMouseMove(move);
   EXPECT_EQ(takeLog(), "");
   // The frame drops the offered object, but the popup stays until a mouse move compares the two.
   aimAt(nullptr, 0);
   frame();
   takeLog();
   GuiControl dialog; // no pass-through: the move is the dialog's
   mInput.mouseControl = &dialog;
   mView->onMouseMove(move);
   EXPECT_EQ(takeLog(), "");
   mInput.mouseControl = nullptr;
   // The first move closes the popup and forgets its object, so the second has nothing to close
   // and the log holds one callback.
   mView->onMouseMove(move);
   mView->onMouseMove(move);
   EXPECT_EQ(takeLog(), "disableContext;");
   EXPECT_EQ(mView->getPopupContextObject(), nullptr);
}

TEST_F(GameViewTest, RightPressOffersTheObjectOutsideAFight)
{
   holder("Chest", {0, 5, 0}, 1);
   // Defined for the class ShapeBase, so the chest finds it through its class; the name in the log
   // tells which object was asked.
   run("function ShapeBase::onRightClicked(%this) { $log = $log @ \"right \" @ %this.getName() @ \";\"; }");
   aimAt(dynamic_cast<SceneObject*>(Sim::findObjectByName(StringTable::insert("Chest"))), GameTSCtrl::kGameObjectBit);
   frame();
   takeLog();
   mView->setAllowContextPopup(false); // popups off does not stop it
   GuiEvent down;
   mView->onRightMouseDown(down);
   EXPECT_EQ(takeLog(), "right Chest;");
   // The chest is still the offered object, so the fight alone is what stops the right click.
   mDirector->combatActive = true;
   mView->onRightMouseDown(down);
   EXPECT_EQ(takeLog(), "");
}

TEST_F(GameViewTest, DumpWaitsForAHitAndPrintsOnce)
{
   ContextHolder* chest = holder("Chest", {0, 5, 0}, 1);
   // The request stays pending: the frame after it hits nothing and prints nothing, and the answer
   // comes with the first hit.
   run("dumpCursorIntersectionInfo(1, 2);");
   frame();
   EXPECT_FALSE(mConsole.contains("Intersected object"));
   // The category is printed in full, eight hex digits, as are the ray's two ends and the hit
   // point with four decimals.
   aimAt(chest, 0x20001, {0.5f, 5.0f, 0.25f});
   frame();
   // A second frame with the same hit must not print again, which the count of 1 below checks.
   frame();
   std::vector<std::string> dumps;
   for (const std::string& line : mConsole.texts())
      if (line.find("Intersected object") != std::string::npos)
         dumps.push_back(line);
   ASSERT_EQ(dumps.size(), 1u);
   char address[16];
   // The address is printed as its lower 32 bits in eight digits, so the expected text is cut the
   // same way on a 64-bit build.
   std::snprintf(address, sizeof address, "0x%08x", unsigned(std::uintptr_t(chest) & 0xFFFFFFFFu));
   EXPECT_EQ(dumps[0], std::string("Intersected object 0: ") + address +
                           " (ShapeBase::Chest)\n  mask: 0x00020001\n"
                           "  ray: (0.0000, 0.0000, 10.0000) -> (0.0000, 100.0000, -10.0000)\n"
                           "  pos: (0.5000, 5.0000, 0.2500)");
}

TEST_F(GameViewTest, CallbacksThatDeleteEndThePass)
{
   // A fight is needed because entering an enemy raises the callback that does the deleting.
   mDirector->combatActive = true;
   CharacterHolder* enemy = character("Enemy", {0, 5, 0});
   struct Case {
      const char* script;
      bool viewGoes;
   };
   // The case that deletes the view comes last, since no frame can be run on it afterwards.
   for (const Case c : {Case{"function GameTSCtrl::onMouseOverPlayer(%this, %id) { %id.delete(); }", false},
                        Case{"function GameTSCtrl::onMouseOverPlayer(%this, %id) { %this.delete(); }", true}}) {
      // Defining the function again replaces the previous version, so one callback is active per
      // case.
      run(c.script);
      // The first case deletes the enemy, so a new one is made for the second. The pointer is
      // replaced too, as the old one no longer points to an object.
      if (!Sim::findObjectByName(StringTable::insert("Enemy")))
         enemy = character("Enemy", {0, 5, 0});
      aimAt(enemy, 0x800);
      frame();
      EXPECT_EQ(Sim::findObjectByName(StringTable::insert("View")) == nullptr, c.viewGoes);
      // mView is touched just when the view still exists; after the second case the pointer is
      // stale.
      if (!c.viewGoes) {
         EXPECT_EQ(mView->getSelectedPlayer(), nullptr);
      }
   }
}

TEST_F(GameViewTest, ScriptMethodsTakeOnlyObjectsOfTheirClass)
{
   CharacterHolder* enemy = character("Enemy", {0, 5, 0});
   // A ShapeBase but not a Player, so it is an existing object of the wrong class.
   holder("Crate", {0, 5, 0});
   struct Case {
      const char* script;
      std::string result;
      std::string log;
   };
   // The cases share one view, and their order matters: the selection made in the third is still
   // there for the later ones until it is cleared. Selecting Enemy again raises the callback
   // again, clearing with Crate changes nothing, and a click by script is reported at 0 0.
   const std::vector<Case> cases = {
       {"View.setSelectedPlayer(Crate); return View.getSelectedPlayer();", "0", ""},
       {"View.setSelectedPlayer(NoSuchThing); return View.getSelectedPlayer();", "0", ""},
       {"View.setSelectedPlayer(Enemy); return View.getSelectedPlayer();", id(enemy),
        "onMouseOverPlayer " + id(enemy) + ";"},
       {"View.setSelectedPlayer(Enemy); return View.getSelectedPlayer();", id(enemy),
        "onMouseOverPlayer " + id(enemy) + ";"},
       {"View.clearSelectedPlayer(Crate); return View.getSelectedPlayer();", id(enemy), ""},
       {"View.clickSelectedPlayer();", "", "onPlayerClicked " + id(enemy) + " 0 0;"},
       {"View.clearSelectedPlayer(Enemy); return View.getSelectedPlayer();", "0",
        "onMouseLeftPlayer " + id(enemy) + ";"},
       {"return View.getSelectedProp();", "0", ""},
       {"View.setPopupContext(NoSuchThing); View.toggleCurrentContextSceneObjectForward();"
        "View.toggleCurrentContextSceneObjectBackward();",
        "", ""},
   };
   // The result and the log are checked together, so a call that is refused must also stay silent.
   for (const Case& c : cases) {
      EXPECT_EQ(eval(c.script), c.result) << c.script;
      EXPECT_EQ(takeLog(), c.log) << c.script;
   }
   // The unknown name in the last case left no popup object, which is also why both toggles had
   // nothing to act on.
   EXPECT_EQ(mView->getPopupContextObject(), nullptr);
   enemy->deleteObject();
   EXPECT_EQ(mView->getSelectedPlayer(), nullptr);
}

} // namespace
