// The load screen ("LoadGui", from the main menu's "Load"): the saved games in a list box
// inside a scroll control, each with its date as a comment and a swatch in its chapter's
// colour (from a table here until saved games are listed). A double click or "Load" echoes
// "load: " and the name, then opens the 3-D view; "Back" returns to the menu.

new GuiControlProfile(LoadListProfile : GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 20;
   fontColor = "230 230 210 255";
   fillColor = "90 70 40 255";
   textOffset = "4 0";
   soundButtonDown = "korub_ep2/permanent/Global/ui_click";
   modal = true;
};

new GuiControl(LoadGui)
{
   profile = MainMenuBackProfile;
   position = "0 0";
   extent = "1280 800";
   new GuiTextCtrl(LoadTitle)
   {
      profile = MainMenuTitleProfile;
      position = "340 70";
      extent = "600 32";
      text = "Load";
   };
   new GuiScrollCtrl(LoadScroll)
   {
      profile = CreditsScrollProfile;
      position = "340 120";
      extent = "600 420";
      hScrollBar = "alwaysOff";
      vScrollBar = "alwaysOn";
      new GuiListBoxCtrl(LoadList)
      {
         profile = LoadListProfile;
         position = "1 1";
         extent = "580 100";
         AllowMultipleSelections = false;
      };
   };
   new GuiButtonCtrl(LoadGo)
   {
      profile = OptionsThemeProfile;
      position = "440 580";
      extent = "180 44";
      text = "Load";
   };
   new GuiButtonCtrl(LoadBack)
   {
      profile = OptionsThemeProfile;
      position = "660 580";
      extent = "180 44";
      text = "Back";
   };
};

// The saved games: name, date and chapter.
$loadName[0] = "Marsh edge"; $loadDate[0] = "2026-11-02"; $loadChapter[0] = 1;
$loadName[1] = "The old mill"; $loadDate[1] = "2026-11-05"; $loadChapter[1] = 1;
$loadName[2] = "Lantern road"; $loadDate[2] = "2026-11-09"; $loadChapter[2] = 2;
$loadName[3] = "Reed crossing"; $loadDate[3] = "2026-11-12"; $loadChapter[3] = 2;
$loadName[4] = "The drowned chapel"; $loadDate[4] = "2026-11-20"; $loadChapter[4] = 3;
$loadName[5] = "Heron watch"; $loadDate[5] = "2026-12-01"; $loadChapter[5] = 3;
$loadName[6] = "Fen lights"; $loadDate[6] = "2026-12-08"; $loadChapter[6] = 4;
$loadName[7] = "The last causeway"; $loadDate[7] = "2026-12-19"; $loadChapter[7] = 4;
$loadGameCount = 8;
$loadChapterColour[1] = "0.3 0.7 0.3";
$loadChapterColour[2] = "0.9 0.7 0.2";
$loadChapterColour[3] = "0.3 0.5 0.9";
$loadChapterColour[4] = "0.8 0.3 0.3";

function loadShow()
{
   LoadList.clearItems();
   for (%i = 0; %i < $loadGameCount; %i++)
   {
      LoadList.addItem($loadName[%i], $loadChapterColour[$loadChapter[%i]]);
      // The row runs past the list's right edge by its inset and swatch: the spaces keep the
      // right-aligned date inside.
      LoadList.setItemComment(%i, $loadDate[%i] @ "    ");
   }
   LoadList.setCurSel(0);
   Canvas.setContent(LoadGui);
   echo("load: shown");
}

function loadChosen()
{
   %i = LoadList.getSelectedItem();
   if (%i < 0)
      return;
   echo("load: " @ LoadList.getItemText(%i));
   $mainMenuPlayed = true;
   sampleStartLevel();
}

function LoadList::onDoubleClick(%this) { loadChosen(); }
function LoadGo::onClick(%this) { loadChosen(); }

function LoadBack::onClick(%this)
{
   echo("load: Back");
   mainMenuShow();
}
