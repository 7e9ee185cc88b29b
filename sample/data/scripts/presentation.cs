// The sample's short story, run by the presentation manager: "-story" opens with two splash
// cards (a key or click skips them), the main menu's "Play" starts at the level. The level
// intro holds black, fades in and glides "levelIntroCam" to the party; then Ruvi and Bram walk
// to two markers, the conversation camera looks at them and a line of dialogue slides in. A
// click anywhere brings the camera back, and a cell transition takes the party to the fight's
// area. Every function the manager calls says so on the console ("story: NAME").

new GuiControlProfile(StoryClickProfile : GuiDefaultProfile)
{
   modal = true;
   opaque = false;
};
new GuiControlProfile(StorySplashProfile : GuiDefaultProfile)
{
   modal = true;
   canKeyFocus = true;
};
new GuiPanelTemplate(StoryBorderProfile)
{
   bitmap = "ui/story/border";
   edgeSize = "0 0";
   cornerSize = "0 0";
};
// The played view's key map that the level intro pushes; the sample's own keys lie below it.
if (!isObject(moveMap))
{
   new ActionMap(moveMap);
   moveMap.allowPass(true);
}

// The two splash screens: each card fades in over a dark field, waits and fades out.
new GuiBitmapCtrl(QXSplashScreenGui)
{
   bitmap = "ui/story/black";
   position = "0 0";
   extent = "1280 800";
   new GuiFadeinBitmapCtrl(QXSplashScreenFadeIn)
   {
      profile = StorySplashProfile;
      bitmap = "ui/menu/title_card";
      position = "0 0";
      extent = "1280 800";
      fadeinTime = 800;
      waitTime = 2500;
      fadeoutTime = 600;
   };
};
new GuiBitmapCtrl(ZVSplashScreenGui)
{
   bitmap = "ui/story/black";
   position = "0 0";
   extent = "1280 800";
   visible = false;
   new GuiFadeinBitmapCtrl(ZVSplashScreenFadeIn)
   {
      profile = StorySplashProfile;
      bitmap = "ui/story/second_card";
      position = "0 0";
      extent = "1280 800";
      fadeinTime = 600;
      waitTime = 1500;
      fadeoutTime = 600;
   };
};

// The view the presentations drive: the played screen rides on "PlayGuiSlider" while the
// story runs; the screenshot, the border, the fade, the dialogue and the click catcher lie
// over it.
new GuiControl(PlayGuiBase)
{
   position = "0 0";
   extent = "1280 800";
   new GuiSlideInCtrl(PlayGuiSlider)
   {
      position = "0 0";
      extent = "1280 800";
   };
   new GuiSlideInCtrl(ScreenShotGuiSlider)
   {
      position = "0 0";
      extent = "1280 800";
      visible = false;
      new GuiBitmapCtrl(ScreenShotGui)
      {
         position = "0 0";
         extent = "1280 800";
         visible = false;
      };
   };
   new GuiSlideInCtrl(FlashSlideInMovieGuiSlider)
   {
      position = "0 0";
      extent = "1280 800";
      visible = false;
      new GuiFlash(FlashSlideInScreen)
      {
         position = "0 0";
         extent = "1280 800";
      };
   };
   new GuiPanelCtrl(RegularBorderGui)
   {
      profile = StoryBorderProfile;
      position = "0 0";
      extent = "1280 800";
      visible = false;
   };
   new GuiSlideInCtrl(StoryDialogue)
   {
      profile = SamplePanelProfile;
      slideInFrom = "Bottom";
      position = "240 650";
      extent = "800 90";
      visible = false;
      new GuiTextCtrl(StoryDialogueText)
      {
         position = "24 28";
         extent = "752 32";
         text = "Bram: The mire is restless tonight, Ruvi. Stay close.";
      };
   };
   new GuiButtonBaseCtrl(StoryClickCatcher)
   {
      profile = StoryClickProfile;
      position = "0 0";
      extent = "1280 800";
      visible = false;
      command = "sampleStoryClick();";
   };
   new GuiFadeoutBitmapCtrl(FullScreenFadeoutBitmap)
   {
      bitmap = "ui/story/black";
      position = "0 0";
      extent = "1280 800";
      waitTime = 800;
      fadeoutTime = 1200;
      visible = false;
   };
};

// The world's side: the glide path, its camera, the intro's start and end, the conversation's
// markers and the follow camera the conversation returns to.
datablock CameraData(StoryCameraData) {};
datablock FollowCameraData(StoryFollowCameraData) {};
new Path(levelStartInterpolationPath)
{
   isLooping = false;
};
levelStartInterpolationPath.add(new Marker(levelStartInterpolationPath_m0) { seqNum = 0; smoothingType = "Linear"; });
levelStartInterpolationPath.add(new Marker(levelStartInterpolationPath_m1) { seqNum = 1; smoothingType = "Linear"; });
new Camera(levelIntroCam) { dataBlock = StoryCameraData; };
// High behind the party at first, then where the leader's eye looks from.
new Marker(StoryIntroMarker) { position = "0.5 -12 6"; rotation = "1 0 0 20"; };
new Camera(StoryRegularCam) { dataBlock = StoryCameraData; position = "0.2 -9.5 4"; rotation = "1 0 0 17.7"; };
new Marker(StoryTalkRuvi) { position = "-1.2 -2 0"; rotation = "0 0 1 90"; };
new Marker(StoryTalkBram) { position = "1.2 -2 0"; rotation = "0 0 1 -90"; };
new Marker(StoryTalkCam) { position = "0 -7 2.5"; rotation = "1 0 0 12"; };
new FollowCamera(StoryFollowCam) { dataBlock = StoryFollowCameraData; position = "0 -9.5 4"; rotation = "1 0 0 17.7"; };

PresentationManager_UponLevelEntryInitObjects();

//------------------------------------------------------------------------------ the story

function sampleStoryStart()
{
   $sampleStoryRunning = true;
   Canvas.setContent(QXSplashScreenGui);
   QXSplashScreenFadeIn.setFirstResponder();
   DoingSplashScreens();
}

// A key or click on a card ends both splash screens.
function sampleStorySplashClick()
{
   echo("title click");
   SkipSplashScreens();
}
function QXSplashScreenFadeIn::click(%this) { sampleStorySplashClick(); }
function ZVSplashScreenFadeIn::click(%this) { sampleStorySplashClick(); }

// The loading movie has ended (flash.cs): the played screen moves onto the slider and the
// level intro starts.
function sampleStoryLevelLoaded()
{
   PlayGuiSlider.add(SampleScreen);
   SampleScreen.resize(0, 0, 1280, 800);
   PlayGuiSlider.slideIn(0);
   ServerConnection.Camera = StoryFollowCam.getId();
   echo("story: BeginLevelIntro");
   PresentationManager_BeginLevelIntro(StoryIntroMarker, StoryRegularCam);
}

function sampleStoryClick()
{
   StoryClickCatcher.setVisible(false);
   StoryDialogue.slideOut(300);
   echo("story: click");
   $sampleStoryReturning = true;
   ConversationDoneRestoreCamera();
}

function StoryDialogue::onDoneSlide(%this, %in)
{
   if (!%in)
      return;
   echo("story: dialogue shown");
   StoryClickCatcher.setVisible(true);
}

// The main menu's key leaves the story: the manager lets go of what it switched on and the
// played screen views through the leader's eye again.
function sampleStoryAbandon()
{
   $sampleStoryRunning = false;
   $sampleStoryReturning = false;
   PresentationManager_Reset();
   StoryClickCatcher.setVisible(false);
   StoryDialogue.setVisible(false);
   FullScreenFadeoutBitmap.setVisible(false);
   Canvas.cursorOn();
   if (isObject(ServerConnection) && isObject(ServerConnection.getControlObject()))
      ServerConnection.setCameraObject(ServerConnection.getControlObject());
   echo("story: left");
}

function sampleStoryCellTransition()
{
   TriggerCellTransition("4 -2 0 0 0 1 0", "right", "");
}

//------------------------------------------------------------------------------ what the manager calls

function SplashScreensDone()
{
   echo("story: SplashScreensDone");
   Canvas.cursorOn();
   sampleStartLevel();
}

// The manager switches the cursor (and with it the leader's walking) back on just after this
// call: the conversation starts on the next frame.
function DoneLevelIntro()
{
   echo("story: DoneLevelIntro");
   if (!$sampleStoryRunning)
      return;
   schedule(50, 0, "sampleStoryConversation");
}

function sampleStoryConversation()
{
   if (!$sampleStoryRunning)
      return;
   MoveCharactersIntoDialogPosition(Ruvi, StoryTalkRuvi, Bram, StoryTalkBram);
   SetConversationCamera(StoryTalkCam);
   StoryDialogue.slideIn(500);
}

// The view looks through the leader's eye again.
function setNormalGameplayCamera()
{
   echo("story: setNormalGameplayCamera");
   if (isObject(ServerConnection) && isObject(ServerConnection.getControlObject()))
      ServerConnection.setCameraObject(ServerConnection.getControlObject());
   if ($sampleStoryReturning)
   {
      $sampleStoryReturning = false;
      schedule(100, 0, "sampleStoryCellTransition");
   }
}

function DoneCellTransition()
{
   echo("story: DoneCellTransition");
   if (!$sampleStoryRunning)
      return;
   $sampleStoryRunning = false;
   Canvas.setContent(SampleScreen);
   echo("story: done");
}

function ClearPopups() { echo("story: ClearPopups"); }
function isPauseMenuActive() { return 0; }
function isAgencyScreenUp() { return 0; }
function testAndSetForFirstTimeReceivingItem(%item) { echo("story: testAndSetForFirstTimeReceivingItem " @ %item); return 0; }
function ShowAdventureItemPopup(%item) { echo("story: ShowAdventureItemPopup " @ %item); }
function HACK_ProtectPauseMenuFromGuiPresentationManager() { echo("story: HACK_ProtectPauseMenuFromGuiPresentationManager"); }
function StartedYourHoodIntroMovie() { echo("story: StartedYourHoodIntroMovie"); }
function YourHoodIntro_DeleteMainMenu() { echo("story: YourHoodIntro_DeleteMainMenu"); }
function TestForNarratorCommentsOnLevelReEntry() { echo("story: TestForNarratorCommentsOnLevelReEntry"); }
function TestToTurnOnTutorial() { echo("story: TestToTurnOnTutorial"); }
function lockPlayerParty() { echo("story: lockPlayerParty"); }
function unlockPlayerParty() { echo("story: unlockPlayerParty"); }
function enableInGameItemsActionMap() { echo("story: enableInGameItemsActionMap"); }
function resetJoystickInput() { echo("story: resetJoystickInput"); }

if ($sampleStory)
   sampleStoryStart();
