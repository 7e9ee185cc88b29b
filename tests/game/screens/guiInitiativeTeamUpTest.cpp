// The initiative and team-up buttons on real timer banks: the fill following a timer with its
// animated drops, the state callbacks, the other controls' activity and progress with clampPCT,
// a missing timer, dependencies holding a timer at its maximum, deleted banks and listed
// controls, the slid drawing; the team-up button's activity over its banks and the expired text.
#include "hudFixture.h"

#include "combat/initiative/initiativeTimerBank.h"
#include "combat/inventory/inventory.h"
#include "game/screens/guiInitiativeButtonCtrl.h"
#include "game/screens/guiTeamUpButtonCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"

namespace {

using namespace screenstest;

class GuiInitiativeTeamUpTest : public HudTest {
protected:
   void SetUp() override
   {
      startHud();
      eval("function findGUIDatablock(%id) { return %id.menu; }"
           "new ArcAttack(Sweep) { menu = 13; };"
           "new TeamUpSpecialAttack(Duo) { menu = 15; };"
           "new SimSet(InitiativeTimerGroup);"
           "$log = \"\";"
           "function GuiInitiativeButtonCtrl::onStateChange(%this, %full)"
           "  { $log = $log @ %this.getName() @ \":\" @ %full @ \" \"; }");
   }
   // A character with an inventory of those objects and its active bank.
   InitiativeTimerBank* bankFor(const std::string& name, const std::string& objects)
   {
      character(name.c_str(), 100, 100);
      std::string script = "new Inventory(" + name + "Kit);";
      for (const char* o : {"Sweep", "Duo"})
         if (objects.find(o) != std::string::npos)
            script += name + "Kit.addObject(" + o + ");";
      script += "new InitiativeTimerBank(" + name + "Bank); InitiativeTimerGroup.add(" + name + "Bank);" + name +
                "Bank.attachToInventory(" + name + "Kit, " + name + "); " + name + "Bank.activate();";
      eval(script);
      return named<InitiativeTimerBank>((name + "Bank").c_str());
   }
   static std::string takeLog()
   {
      const std::string out = text("return $log;");
      eval("$log = \"\";");
      return out;
   }
};

TEST_F(GuiInitiativeTeamUpTest, FillFollowsTheTimerDropsAnimateAndTheOthersShowIt)
{
   InitiativeTimerBank* bank = bankFor("Pat", "");
   const std::int32_t h = bank->createButtonTimer(4.0f, 1);
   show("new GuiInitiativeButtonCtrl(Init) { profile = FillProfile; position = \"100 100\"; extent = \"100 40\"; };"
        "new GuiBitmapCtrl(Gauge) {}; new GuiControl(Plain) {};");
   eval("Init.setActive(1); Init.setTimer(PatBank, " + std::to_string(h) +
        "); Init.addOtherControl(Gauge); Init.addOtherControl(Plain);");
   auto* init = named<GuiInitiativeButtonCtrl>("Init");
   auto* gauge = named<GuiBitmapCtrl>("Gauge");
   EXPECT_EQ(text("return Init.getHandle();"), std::to_string(h));
   struct Step {
      float fraction; // set on the timer before the step (negative: unchanged)
      float dt;
      float fill;
      bool othersActive;
      float progress;
      const char* log;
   };
   for (const Step s : {Step{1.0f, 0.1f, 0.0f, false, 0.0f, ""},
                        {0.5f, 0.1f, 0.5f, false, 0.5f, ""},
                        {0.0f, 0.1f, 1.0f, true, 1.0f, "Init:1 "},
                        {1.0f, 0.5f, 0.75f, false, 0.75f, "Init:0 "}, // put back: the drop is animated
                        {-1, 0.5f, 0.375f, false, 0.375f, ""},
                        {-1, 1.0f, 0.0f, false, 0.0f, ""}}) {
      if (s.fraction >= 0.0f)
         bank->setTimerFraction(h, s.fraction);
      init->advanceTime(s.dt);
      EXPECT_NEAR(init->getFill(), s.fill, 1e-5f) << s.fill;
      EXPECT_EQ(gauge->isActive(), s.othersActive) << s.fill;
      EXPECT_EQ(named("Plain")->isActive(), s.othersActive) << s.fill;
      EXPECT_NEAR(gauge->getSpinPosition(), s.progress, 1e-5f) << s.fill;
      EXPECT_EQ(takeLog(), s.log) << s.fill;
   }

   // clampPCT 0.9: charging between it and full shows 0.9; below it the fill; full shows 1.
   eval("Init.clampPCT = 0.9;");
   for (const auto& [fraction, progress] : {std::pair{0.5f, 0.5f}, {0.05f, 0.9f}, {0.0f, 1.0f}}) {
      bank->setTimerFraction(h, fraction);
      init->advanceTime(0.1f);
      EXPECT_NEAR(gauge->getSpinPosition(), progress, 1e-5f) << fraction;
   }
   takeLog();

   // A handle no timer has reads as run out: full.
   eval("Init.setTimer(PatBank, 99999); Init.addOtherControl(Gauge);");
   init->advanceTime(0.1f);
   EXPECT_EQ(init->getFill(), 1.0f);
   // A negative handle or a name that is no bank changes nothing.
   eval("Init.setTimer(PatBank, -3); Init.setTimer(Gauge, 5);");
   EXPECT_EQ(text("return Init.getHandle();"), "99999");

   // Bank switched off, or the button inactive: the others go inactive with no progress.
   eval("PatBank.deactivate();");
   init->advanceTime(0.1f);
   EXPECT_FALSE(gauge->isActive());
   EXPECT_EQ(gauge->getSpinPosition(), 0.0f);
   EXPECT_EQ(init->getFill(), 1.0f) << "the fill holds";
   eval("PatBank.activate(); Init.setActive(0);");
   init->advanceTime(0.1f);
   EXPECT_FALSE(gauge->isActive());
   eval("Init.setActive(1);");
   init->advanceTime(0.1f);
   EXPECT_TRUE(gauge->isActive());

   // Deleted listed controls are skipped; a deleted bank reads as none.
   eval("Gauge.delete(); Plain.delete();");
   init->advanceTime(0.1f);
   eval("PatBank.delete();");
   EXPECT_EQ(init->getTimerBank(), nullptr);
   init->advanceTime(0.1f);
   render(init);
   EXPECT_TRUE(draws().empty());
}

TEST_F(GuiInitiativeTeamUpTest, DependencyNotFullHoldsTheTimerAtItsMaximum)
{
   InitiativeTimerBank* first = bankFor("Pat", "");
   InitiativeTimerBank* second = bankFor("Kim", "");
   const std::int32_t a = first->createButtonTimer(2.0f, 1), b = second->createButtonTimer(2.0f, 1);
   show("new GuiInitiativeButtonCtrl(Lead) {}; new GuiInitiativeButtonCtrl(Follow) {};"
        "new GuiInitiativeButtonCtrl(Unbound) {};");
   eval("Lead.setActive(1); Follow.setActive(1); Unbound.setActive(1);"
        "Lead.setTimer(PatBank, " + std::to_string(a) + "); Follow.setTimer(KimBank, " + std::to_string(b) + ");"
        "Follow.addDependancyControl(Unbound); Follow.addDependancyControl(Lead);");
   auto* lead = named<GuiInitiativeButtonCtrl>("Lead");
   auto* follow = named<GuiInitiativeButtonCtrl>("Follow");
   first->setTimerFraction(a, 0.5f);
   second->setTimerFraction(b, 0.0f);
   for (int frame = 0; frame < 3; ++frame) {
      lead->advanceTime(0.1f);
      follow->advanceTime(0.1f);
      EXPECT_FLOAT_EQ(second->getTimerFraction(b), 1.0f) << frame;
      EXPECT_EQ(follow->getFill(), 0.0f) << frame;
   }
   // The lead full: the follower runs on its own timer.
   first->setTimerFraction(a, 0.0f);
   second->setTimerFraction(b, 0.0f);
   lead->advanceTime(0.1f);
   follow->advanceTime(0.1f);
   EXPECT_EQ(follow->getFill(), 1.0f);
   EXPECT_EQ(takeLog(), "Lead:1 Follow:1 ");
   // A deleted dependency is skipped; a cleared list holds nothing.
   eval("Lead.delete();");
   follow->advanceTime(0.1f);
   EXPECT_EQ(follow->getFill(), 1.0f);
   eval("Follow.clearDependancyControls(); Follow.clearTimer();");
   EXPECT_EQ(text("return Follow.getHandle();"), "0");

   // A callback that deletes its button ends the step there.
   eval("Screen.delete();");
   show("new GuiInitiativeButtonCtrl(Doomed) {}; new GuiBitmapCtrl(DoomedGauge) {};");
   eval("Doomed.setActive(1); Doomed.setTimer(KimBank, " + std::to_string(b) + "); Doomed.addOtherControl(DoomedGauge);"
        "function Doomed::onStateChange(%this, %full) { %this.delete(); }");
   SimObjectPtr<GuiInitiativeButtonCtrl> doomed = named<GuiInitiativeButtonCtrl>("Doomed");
   second->setTimerFraction(b, 0.0f);
   doomed->advanceTime(0.1f);
   EXPECT_TRUE(doomed.isNull());
   EXPECT_EQ(named<GuiBitmapCtrl>("DoomedGauge")->getSpinPosition(), 0.0f) << "not fed after the deletion";
}

TEST_F(GuiInitiativeTeamUpTest, ButtonSlidesItsContentInWithTheFill)
{
   InitiativeTimerBank* bank = bankFor("Pat", "");
   const std::int32_t h = bank->createButtonTimer(2.0f, 1);
   show("new GuiInitiativeButtonCtrl(Init) { profile = FillProfile; position = \"100 100\"; extent = \"100 40\"; };"
        "new GuiInitiativeButtonCtrl(Up) { profile = FillProfile; position = \"300 100\"; extent = \"100 40\";"
        "  reverseOffset = 1; };");
   auto* init = named<GuiInitiativeButtonCtrl>("Init");
   auto* up = named<GuiInitiativeButtonCtrl>("Up");
   render(init);
   EXPECT_TRUE(draws().empty()) << "no bank";
   eval("Init.setTimer(PatBank, " + std::to_string(h) + "); Up.setTimer(PatBank, " + std::to_string(h) + ");");
   render(init);
   EXPECT_TRUE(draws().empty()) << "inactive";
   eval("Init.setActive(1); Up.setActive(1);");
   bank->setTimerFraction(h, 0.75f);
   init->advanceTime(0.1f);
   up->advanceTime(0.1f);
   render(init);
   ASSERT_FALSE(draws().empty());
   EXPECT_FLOAT_EQ(draws()[0].vertices[0].x, 100 - 75);
   EXPECT_FLOAT_EQ(draws()[0].vertices[0].y, 100);
   render(up);
   ASSERT_FALSE(draws().empty());
   EXPECT_FLOAT_EQ(draws()[0].vertices[0].x, 300);
   EXPECT_FLOAT_EQ(draws()[0].vertices[0].y, 100 + 30);
}

TEST_F(GuiInitiativeTeamUpTest, TeamUpIsActiveWithBanksOfWhichFewerThanTwoRunATeamUp)
{
   InitiativeTimerBank* pat = bankFor("Pat", "Duo Sweep");
   InitiativeTimerBank* kim = bankFor("Kim", "Duo Sweep");
   InitiativeTimerBank* ada = bankFor("Ada", "Sweep");
   show("new GuiTeamUpButtonCtrl(TeamUp) { position = \"10 10\"; extent = \"50 50\"; };");
   auto* teamUp = named<GuiTeamUpButtonCtrl>("TeamUp");
   const std::int32_t patDuo = pat->findTimerOfType(InitiativeTimerType::TeamUp);
   const std::int32_t kimDuo = kim->findTimerOfType(InitiativeTimerType::TeamUp);
   ASSERT_GE(patDuo, 0);
   ASSERT_GT(pat->getTeamUpFraction(), 0.0f);
   struct Case {
      const char* what;
      const char* script;
      bool active;
   };
   for (const Case& c : {Case{"no bank", "", false},
                         {"one bank running a team-up", "TeamUp.addTimer(PatBank);", true},
                         {"two running", "TeamUp.addTimer(KimBank);", false},
                         {"a bank without a team-up", "TeamUp.addTimer(AdaBank);", false},
                         {"not a bank", "TeamUp.addTimer(TeamUp);", false}}) {
      eval(c.script);
      render(teamUp);
      EXPECT_EQ(teamUp->isActive(), c.active) << c.what;
   }
   kim->setTimerFraction(kimDuo, 0.0f);
   render(teamUp);
   EXPECT_TRUE(teamUp->isActive()) << "one of the two has run out";
   pat->setTimerFraction(patDuo, 0.0f);
   render(teamUp);
   EXPECT_TRUE(teamUp->isActive());

   // The expired text names the banks with a ready special attack, in slot order.
   EXPECT_EQ(text("return TeamUp.getExpiredBankString();"), "");
   ada->setTimerFraction(ada->findTimerOfType(InitiativeTimerType::SpecialAttack), 0.0f);
   pat->setTimerFraction(pat->findTimerOfType(InitiativeTimerType::SpecialAttack), 0.0f);
   EXPECT_EQ(text("return TeamUp.getExpiredBankString();"), std::to_string(pat->getId()) + " " +
                                                                std::to_string(ada->getId()) + " ");
   // A deleted bank leaves its slot; a fourth and a fifth bank: only four slots.
   eval("KimBank.delete(); TeamUp.addTimer(PatBank); TeamUp.addTimer(AdaBank); TeamUp.addTimer(AdaBank);");
   EXPECT_EQ(text("return TeamUp.getExpiredBankString();"),
             std::to_string(pat->getId()) + " " + std::to_string(pat->getId()) + " " + std::to_string(ada->getId()) +
                 " " + std::to_string(ada->getId()) + " ");
   eval("TeamUp.clearTimers();");
   render(teamUp);
   EXPECT_FALSE(teamUp->isActive());
   EXPECT_EQ(text("return TeamUp.getExpiredBankString();"), "");

   // Long ids: the text stops at 29 characters, cutting the one that does not fit.
   character("Long", 100, 100);
   eval("new Inventory(LongKit); LongKit.addObject(Sweep);");
   for (SimObjectId id = 123456789; id < 123456793; ++id) {
      auto* bank = new InitiativeTimerBank;
      ASSERT_TRUE(bank->registerObjectWithId(id));
      Sim::getRootGroup()->addObject(bank);
      bank->attachToInventory(named<Inventory>("LongKit"), named<Player>("Long"), nullptr);
      bank->setTimerFraction(-1, 0.0f);
      teamUp->addTimer(bank);
   }
   EXPECT_EQ(text("return TeamUp.getExpiredBankString();"), "123456789 123456790 123456791");
}

} // namespace
