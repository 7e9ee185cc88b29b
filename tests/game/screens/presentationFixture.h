/*
 * Sets up, for each test, a small world in which the presentation manager can run its sequences
 * from start to idle. SetUp builds it in dependency order: screens, physics, paths, script stubs,
 * controls, players, cameras, and last the manager's reset and binding. A test then starts a
 * sequence through script or mgr(), steps it with frame() or runStates(), and compares states,
 * controls and the calls gathered in $log. The manager comes from a global accessor and may carry
 * state from one test to the next, so both SetUp and TearDown reset it.
 */
#pragma once
// The presentation manager on a fixture GUI that holds every object it binds, with a party of
// characters, markers, the glide path and its camera in a physics world. Every script function
// the manager calls appends its name (and arguments) to $log; frames step the effect clock,
// the canvas and the tick lists by a set dt.
#include "screensFixture.h"

#include "combat/party/party.h"
#include "game/camera/camera.h"
#include "game/core/processList.h"
#include "game/player/player.h"
#include "game/screens/guiPresentationManager.h"
#include "physics/physicsWorld.h"
#include "sim/marker.h"
#include "sim/pathManager.h"
#include "sim/tickable.h"

#include <string>
#include <vector>

namespace presentationtest {

using namespace screenstest;

// Each name gets the same stub in SetUp, which returns nothing. A function whose answer the
// manager uses needs its own definition there, as isPauseMenuActive has.
inline const char* const kLoggedFunctions[] = {"ClearPopups",
                                               "SplashScreensDone",
                                               "DoneCellTransition",
                                               "DoneLevelIntro",
                                               "setNormalGameplayCamera",
                                               "HACK_ProtectPauseMenuFromGuiPresentationManager",
                                               "StartedYourHoodIntroMovie",
                                               "YourHoodIntro_DeleteMainMenu",
                                               "TestForNarratorCommentsOnLevelReEntry",
                                               "TestToTurnOnTutorial",
                                               "lockPlayerParty",
                                               "unlockPlayerParty",
                                               "enableInGameItemsActionMap",
                                               "resetJoystickInput",
                                               "ShowAdventureItemPopup",
                                               "StopLoadingGuiFlash",
                                               "FadeTextInML",
                                               "xbContextPopupWorldClear"};

class PresentationTest : public ScreensTest {
protected:
   void SetUp() override
   {
      startScreens();
      Physics::initPhysicsWorld();
      // A path manager that already exists is used as it is. mOwnPathManager records that this
      // fixture made one, so that TearDown destroys no other.
      if (!PathManager::get()) {
         PathManager::create();
         mOwnPathManager = true;
      }
      // The stub joins its name and five parameters with spaces, and trim drops the spaces that
      // unused parameters leave at the end. A call without arguments logs "DoneLevelIntro;", one
      // with an argument logs "ShowAdventureItemPopup Trinket;".
      for (const char* f : kLoggedFunctions)
         eval(std::string("function ") + f + "(%a, %b, %c, %d, %e) { $log = $log @ trim(\"" + f +
              "\" SPC %a SPC %b SPC %c SPC %d SPC %e) @ \";\"; }");
      // Script answers the manager asks for.
      eval("function isPauseMenuActive() { return $pauseMenu; }"
           "function isAgencyScreenUp() { return $agency; }"
           "function testAndSetForFirstTimeReceivingItem(%item) { $log = $log @ \"firstTime \" @ %item @ \";\";"
           "  return $firstTime; }"
           "new ScriptObject(moveMap) {};"
           "function moveMap::push(%this) { $log = $log @ \"moveMap.push;\"; }"
           "new ScriptObject(PlayGUI) {};"
           "function PlayGUI::enableMainGUI() { $log = $log @ \"enableMainGUI;\"; }"
           "datablock PlayerData(Walker) { boundingBox = \"1 1 2\"; };"
           "datablock CameraData(GlideCam) {};"
           "datablock ShapeBaseData(Trinket) { iconBitmap = \"ui/card\"; displayStringID = 0; };");
      // The manager finds these controls by name, so the names must match exactly. Controls that a
      // sequence is to show start hidden, and the fade and splat times set how many frames a
      // sequence lasts; lengthening them can exceed the frame limits in the tests.
      show("new GuiSlideInCtrl(PlayGuiSlider) { extent = \"1280 800\"; slideInFrom = \"Left\"; };"
           "new GuiSlideInCtrl(ScreenShotGuiSlider) { extent = \"1280 800\"; visible = false;"
           "  new GuiBitmapCtrl(ScreenShotGui) { extent = \"1280 800\"; visible = false; }; };"
           "new GuiSlideInCtrl(FlashSlideInMovieGuiSlider) { extent = \"1280 800\";"
           "  new GuiFlash(FlashSlideInScreen) { extent = \"1280 800\"; }; };"
           "new GuiFlash(FEFlash) { extent = \"1280 800\"; };"
           "new GuiPanelCtrl(RegularBorderGui) { extent = \"1280 800\"; visible = false; };"
           "new GuiPanelCtrl(CombatBorderGui) { extent = \"1280 800\"; visible = false; };"
           "new GuiFadeoutBitmapCtrl(FullScreenFadeoutBitmap) { bitmap = \"ui/card\"; extent = \"64 64\";"
           "  waitTime = 0; fadeoutTime = 400; visible = false; };"
           "new GuiMLTextCtrl(LevelIntroText) { extent = \"400 40\"; visible = false; };"
           "new GuiFadeinAlphaBitmapCtrl(LevelIntroSplash) { bitmap = \"ui/card\"; waitTime = 0; fadeinTime = 500;"
           "  visible = false; };"
           "new GuiBitmapCtrl(InGameItemPresentationBar) { position = \"100 600\"; extent = \"400 80\"; visible = "
           "false; };"
           "new GuiBitmapCtrl(InGameItemPresentationBmpBackground) { position = \"120 610\"; extent = \"60 60\";"
           "  visible = false; };"
           "new GuiBitmapCtrl(InGameItemPresentationBmp) { extent = \"60 60\"; };"
           "new GuiBitmapCtrl(InGameItemPresentationMaxBmp) { extent = \"20 20\"; };"
           "new GuiMLTextCtrl(InGameItemPresentationText) { extent = \"200 20\"; visible = false; };"
           "new GuiMLTextCtrl(InGameItemPresentationTooltipText) { extent = \"200 20\"; visible = false; };"
           "new GuiSplatCtrl(InGameItemPresentationSplat) { extent = \"60 60\"; timeToSplat = 0.2; };"
           "new GuiControl(InGameItemPresentationClick) { extent = \"1280 800\"; visible = false; };"
           "new GuiMLTextCtrl(InGameItemPresentationClickToContinue) { extent = \"200 20\"; };");
      // The view base is the content's own name in the game.
      eval("Screen.setName(PlayGuiBase);");
      // The four stand at x = -2, 0, 2 and 4, so their boxes, one unit wide, do not overlap. Tests
      // also use these places to tell that a character has not moved.
      mRuvi = makePlayer("Ruvi", {0, 0, 0});
      mBram = makePlayer("Bram", {2, 0, 0});
      mOrrin = makePlayer("Orrin", {-2, 0, 0});
      mFourth = makePlayer("Fourth", {4, 0, 0});
      eval("new Party(PlayerParty) {};");
      // This is the order in which the cell transition test expects them: Ruvi on the target
      // point, then Bram, Orrin and Fourth at formation offsets 1, 2 and 3.
      party()->addMember(mRuvi);
      party()->addMember(mBram);
      party()->addMember(mOrrin);
      party()->addMember(mFourth);
      // The two path markers get no positions here: a glide or the test itself supplies them. The
      // path must not loop, because the intro tests wait for the camera to reach its end.
      eval("new Path(levelStartInterpolationPath) { isLooping = false; };"
           "levelStartInterpolationPath.add(new Marker(levelStartInterpolationPath_m0) { seqNum = 0;"
           "  smoothingType = \"Linear\"; });"
           "levelStartInterpolationPath.add(new Marker(levelStartInterpolationPath_m1) { seqNum = 1;"
           "  smoothingType = \"Linear\"; });"
           "new Camera(levelIntroCam) { dataBlock = GlideCam; };"
           "new Marker(IntroMarker) { position = \"10 -20 5\"; };"
           "new Camera(IntroEnd) { dataBlock = GlideCam; position = \"1 2 3\"; };");
      // Binding comes after all the objects above exist, since it looks them up by name. The log
      // is emptied before and the console after, so a test sees nothing that the set-up caused and
      // can compare complete lists of calls and messages.
      Con::setVariable("log", "");
      mgr().reset();
      mgr().setPausedByPauseMenu(false);
      mgr().bindLevelObjects();
      mConsole.clear();
   }
   void TearDown() override
   {
      // The manager is reset while its controls and players still exist. The path manager and the
      // physics world go after the base tear-down, the reverse of the order in SetUp.
      mgr().reset();
      // Script variables are global and would carry over into the next test. $log is not in the
      // list because SetUp empties it.
      for (const char* v : {"pauseMenu", "agency", "firstTime", "dialogEditor"})
         Con::setVariable(v, "");
      ScreensTest::TearDown();
      if (mOwnPathManager)
         PathManager::destroy();
      Physics::shutdownPhysicsWorld();
   }

   static GuiPresentationManager& mgr() { return getPresentationManager(); }
   static Party* party() { return named<Party>("PlayerParty"); }
   static Player* makePlayer(const char* name, const Point3F& at)
   {
      // The datablock is set before registration so that the player is registered with its Walker
      // data. The returned pointer is for use in the test; the object itself stays in the root
      // group.
      auto* player = new Player;
      player->writeField(StringTable::insert("dataBlock"), nullptr, "Walker");
      EXPECT_TRUE(player->registerObjectWithName(name));
      Sim::getRootGroup()->addObject(player);
      player->setWorldTransform(MatrixF::fromTranslation(at));
      return player;
   }
   // One frame of dt seconds: the clocks move on, the canvas draws (the fades take their
   // flags there) and the tick lists advance, the manager among them.
   void frame(float dt)
   {
      // Rounded to the nearest millisecond, because a product that lands just under a whole number
      // would lose one when converted: 0.15 gives 150, not 149.
      mNowMs += std::uint32_t(dt * 1000.0f + 0.5f);
      at(mNowMs);
      if (gCanvas)
         gCanvas->renderFrame(false, false);
      // The manager steps before the camera moves below, so it sees the camera's arrival one frame
      // later.
      ITickable::advanceTime(std::uint32_t(dt * 1000.0f + 0.5f));
      // The glide camera moves as its process list would move it.
      if (auto* camera = named<Camera>("levelIntroCam"))
         camera->advanceAlongPath(dt);
   }
   // Frames until the state leaves `state` (at most limit); the states passed through, in order.
   std::vector<std::uint32_t> runStates(float dt, int limit = 400)
   {
      // The loop ends at idle (state 0) or at the limit, and reaching the limit is no failure in
      // itself, so callers check that the last entry is 0. The list starts with the state at the
      // call and grows when a frame ends in a different one.
      std::vector<std::uint32_t> seen{mgr().getState()};
      for (int i = 0; i < limit && mgr().getState() != 0; ++i) {
         frame(dt);
         if (mgr().getState() != seen.back())
            seen.push_back(mgr().getState());
      }
      return seen;
   }
   // Reading also empties the log, so each check covers just the calls made since the one before
   // it.
   static std::string takeLog()
   {
      std::string log = Con::getVariable("log");
      Con::setVariable("log", "");
      return log;
   }

   Player* mRuvi = nullptr;
   Player* mBram = nullptr;
   Player* mOrrin = nullptr;
   Player* mFourth = nullptr;
   std::uint32_t mNowMs = 0;
   bool mOwnPathManager = false;
};

} // namespace presentationtest
