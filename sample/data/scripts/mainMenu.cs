// The sample's main menu ("MainMenuGui", the first screen: its buttons in a one-column grid
// inside a framed panel, the party's portraits on a ring, a strip of chapter cards), its
// options screen ("OptionsGui"), its load screen ("LoadGui") and its credits ("CreditsGui"). The ring fills while the local game connects; "Play" is inactive until it is
// full, then shows the 3-D view ("SampleScreen", screen.cs), where "M" comes back here and
// "Continue" returns to the view. Images are drawn by mwguiart (ui/menu, ui/options).

new GuiControlProfile(MainMenuBackProfile : GuiDefaultProfile)
{
   opaque = true;
   fillColor = "25 30 45 255";
   modal = true;
};
new GuiControlProfile(MainMenuTitleProfile : GuiDefaultProfile)
{
   fontSize = 20;
   fontColor = "240 210 120 255";
};
new GuiControlProfile(MainMenuButtonProfile : GuiDefaultProfile)
{
   modal = true;
   canKeyFocus = true;
   justify = "center";
   fontColor = "230 230 210 255";
   fontColorHL = "255 240 160 255";
   fontColorSEL = "255 220 90 255";
   fontColorNA = "150 150 150 255";
   soundButtonDown = "korub_ep2/permanent/Global/ui_click";
   soundButtonOver = "korub_ep2/permanent/Global/ui_hover";
};
new GuiControlProfile(MainMenuCaptionProfile : MainMenuButtonProfile)
{
   modal = false;
};
// A template of another class copies no profile fields from its parent: they are given here.
new GuiButtonExTemplate(MainMenuContinueProfile)
{
   modal = true;
   canKeyFocus = true;
   fontType = "DejaVu Sans";
   fontSize = 20;
   soundButtonDown = "korub_ep2/permanent/Global/ui_click";
   soundButtonOver = "korub_ep2/permanent/Global/ui_hover";
   bitmap = "ui/menu/continue";
   hoverOffset = "0 0 12";
   activeOffset = "0 2 6";
   background = "0 0 256 64";
   enabled = "0 64 256 64";
   hoverHighlight = "0 128 256 64";
   activeHighlight = "0 192 256 64";
   selectedHighlight = "0 256 256 64";
   disabled = "0 320 256 64";
};

// The frame around the menu's buttons: a nine-slice image shared through a template.
new GuiPanelTemplate(MainMenuFrameProfile)
{
   bitmap = "ui/menu/frame";
   edgeSize = "16 16";
   cornerSize = "16 16";
};
new GuiControlProfile(MainMenuChaptersProfile : MainMenuButtonProfile)
{
};

new GuiControl(MainMenuGui)
{
   profile = MainMenuBackProfile;
   position = "0 0";
   extent = "1280 800";
   new GuiTextCtrl(MainMenuTitle)
   {
      profile = MainMenuTitleProfile;
      position = "40 30";
      extent = "400 32";
      text = "Mirewatch";
   };
   // The ring around the emblem fills while the game connects.
   new GuiCircleBitmapCtrl(MainMenuRing)
   {
      bitmap = "ui/menu/ring";
      position = "540 40";
      extent = "200 200";
      numSegmentsInCircle = 64;
      arcPCT = 0;
   };
   new GuiBitmapCtrl(MainMenuEmblem)
   {
      bitmap = "ui/menu/emblem";
      position = "580 80";
      extent = "120 120";
      autoRotate = true;
      rotationRate = 30;
   };
   new GuiAnimatedBitmapCtrl(MainMenuLantern)
   {
      bitmap = "ui/menu/lantern";
      position = "1080 60";
      extent = "96 144";
      xFrames = 4;
      yFrames = 2;
      frameRate = 6;
   };
   // The buttons stand in a one-column grid inside the framed panel.
   new GuiPanelCtrl(MainMenuFrame)
   {
      profile = MainMenuFrameProfile;
      position = "468 278";
      extent = "344 420";
      new GuiGridCtrl(MainMenuGrid)
      {
         position = "16 16";
         extent = "312 388";
         gridSize = "1 -1";
         cellSize = "300 56";
         cellPadding = "6 6";
         cellSpacing = "0 12";
         backgroundColor = "0 0 0 0";
         cellBackgroundColor = "60 50 40 255";
         new GuiBitmapButtonTextCtrl(MainMenuPlay)
         {
            profile = MainMenuButtonProfile;
            bitmap = "ui/menu/button";
            text = "Play";
         };
         new GuiButtonExCtrl(MainMenuContinue)
         {
            profile = MainMenuContinueProfile;
            text = "Continue";
            new GuiTextCtrl(MainMenuContinueCaption)
            {
               profile = MainMenuCaptionProfile;
               position = "0 0";
               extent = "300 56";
               text = "Continue";
            };
         };
         new GuiBitmapButtonTextCtrl(MainMenuOptions)
         {
            profile = MainMenuButtonProfile;
            bitmap = "ui/menu/button";
            text = "Options";
         };
         new GuiBitmapButtonTextCtrl(MainMenuCredits)
         {
            profile = MainMenuButtonProfile;
            bitmap = "ui/menu/button";
            text = "Credits";
         };
         new GuiBitmapButtonTextCtrl(MainMenuQuit)
         {
            profile = MainMenuButtonProfile;
            bitmap = "ui/menu/button";
            text = "Quit";
         };
      };
   };
   new GuiBitmapButtonTextCtrl(MainMenuSettings)
   {
      profile = MainMenuButtonProfile;
      bitmap = "ui/menu/button";
      position = "40 712";
      extent = "220 56";
      text = "Settings";
   };
   new GuiBitmapButtonTextCtrl(MainMenuLoad)
   {
      profile = MainMenuButtonProfile;
      bitmap = "ui/menu/button";
      position = "1020 712";
      extent = "220 56";
      text = "Load";
   };
   // The party's portraits on a ring around the emblem (the array's centre is the emblem's; it
   // covers the ring, since children are clipped to it).
   new GuiRadialArrayCtrl(MainMenuPortraits)
   {
      position = "500 0";
      extent = "280 280";
      angle = 120;
      scale = 118;
      new GuiBitmapButtonCtrl(MainMenuPortraitBram)
      {
         profile = MainMenuButtonProfile;
         bitmap = "ui/menu/portrait_bram";
         extent = "44 44";
         text = "Bram";
      };
      new GuiBitmapButtonCtrl(MainMenuPortraitOrrin)
      {
         profile = MainMenuButtonProfile;
         bitmap = "ui/menu/portrait_orrin";
         extent = "44 44";
         text = "Orrin";
      };
      new GuiBitmapButtonCtrl(MainMenuPortraitRuvi)
      {
         profile = MainMenuButtonProfile;
         bitmap = "ui/menu/portrait_ruvi";
         extent = "44 44";
         text = "Ruvi";
      };
   };
   // The chapters: cards in a horizontal strip with arrows that grey at the ends.
   new GuiPanCtrl(MainMenuChapters)
   {
      profile = MainMenuChaptersProfile;
      position = "300 712";
      extent = "680 80";
      border = "40 8";
      scrollDirection = "Horizontal";
      scrollSpeed = "60 0";
      dynamicButtonState = true;
      buttonSize = "40 24";
      backgroundColor = "18 22 32 255";
      buttonImage = "ui/menu/arrow_n";
      buttonHoverImage = "ui/menu/arrow_h";
      buttonActiveImage = "ui/menu/arrow_d";
      buttonDisabledImage = "ui/menu/arrow_i";
      new GuiControl(MainMenuChapterCards)
      {
         profile = MainMenuCaptionProfile;
         position = "40 8";
         extent = "1360 64";
      };
   };
};

// 0..1: how far the local game has come; full once the leader's ghost is the control object.
$mainMenuFill = 0;
function mainMenuConnectTick()
{
   if (isObject(ServerConnection) && isObject(ServerConnection.getControlObject()))
      $mainMenuFill = 1;
   else if ($mainMenuFill < 0.9)
      $mainMenuFill += 0.05;
   // The fill a HUD pushes through setProgress (arcPCT = 1 - f), written from script.
   MainMenuRing.arcPCT = $mainMenuFill;
   MainMenuPlay.setActive($mainMenuFill >= 1);
   if ($mainMenuFill >= 1)
   {
      echo("mainmenu: ready");
      return;
   }
   schedule(50, 0, "mainMenuConnectTick");
}

function mainMenuShow()
{
   Canvas.setContent(MainMenuGui);
   MainMenuContinue.setActive($mainMenuPlayed);
   MainMenuPlay.setActive($mainMenuFill >= 1);
   echo("mainmenu: shown");
}

function mainMenuClicked(%button)
{
   echo("mainmenu: " @ %button.getText());
}

function MainMenuPlay::onClick(%this)
{
   mainMenuClicked(%this);
   // The first Play runs the short story (presentation.cs).
   if (!$mainMenuPlayed)
      $sampleStoryRunning = true;
   $mainMenuPlayed = true;
   sampleStartLevel();
}

function MainMenuContinue::onClick(%this)
{
   mainMenuClicked(%this);
   Canvas.setContent(SampleScreen);
}

function MainMenuOptions::onClick(%this)
{
   mainMenuClicked(%this);
   Canvas.setContent(OptionsGui);
}

function MainMenuCredits::onClick(%this)
{
   mainMenuClicked(%this);
   Canvas.setContent(CreditsGui);
}

function mainMenuPortrait(%button)
{
   echo("mainmenu: portrait " @ %button.getText());
}
function MainMenuPortraitBram::onClick(%this) { mainMenuPortrait(%this); }
function MainMenuPortraitOrrin::onClick(%this) { mainMenuPortrait(%this); }
function MainMenuPortraitRuvi::onClick(%this) { mainMenuPortrait(%this); }

// Eight chapter cards, alternating pictures, each with its title.
for (%i = 0; %i < 8; %i++)
{
   %card = new GuiBitmapCtrl()
   {
      bitmap = (%i % 2 == 0) ? "ui/menu/card_a" : "ui/menu/card_b";
      position = (%i * 170) SPC 0;
      extent = "170 64";
      new GuiTextCtrl()
      {
         profile = MainMenuCaptionProfile;
         position = "0 8";
         extent = "170 32";
         text = "Chapter " @ (%i + 1);
      };
   };
   MainMenuChapterCards.add(%card);
}

function MainMenuQuit::onClick(%this)
{
   mainMenuClicked(%this);
   quit();
}

// "M" in the 3-D view: back to the menu.
function sampleMenuKey(%down)
{
   if (!%down)
      return;
   // The story's view carries the played one (presentation.cs); the menu ends the story.
   %content = Canvas.getContent();
   if (isObject(PlayGuiBase) && %content == PlayGuiBase.getId())
   {
      sampleStoryAbandon();
      mainMenuShow();
   }
   else if (%content == SampleScreen.getId())
      mainMenuShow();
}

exec("scripts/options.cs");
exec("scripts/credits.cs");
exec("scripts/help.cs");
exec("scripts/optionsApply.cs");
exec("scripts/settings.cs");
exec("scripts/optionsEntry.cs");
exec("scripts/loadGame.cs");

function MainMenuLoad::onClick(%this)
{
   mainMenuClicked(%this);
   loadShow();
}

function MainMenuSettings::onClick(%this)
{
   mainMenuClicked(%this);
   settingsShow();
}
