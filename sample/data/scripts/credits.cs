// The sample's credits: a tall column of lines in a scroll control with the generated skin
// (ui/credits/scroll); every scroll echoes "credits: scrolledTo X Y". "Back" returns to the
// main menu.

new GuiControlProfile(CreditsScrollProfile : GuiDefaultProfile)
{
   bitmap = "ui/credits/scroll";
   opaque = true;
   fillColor = "20 24 34 255";
   border = 1;
   borderThickness = 1;
   borderColor = "150 120 70 255";
   canKeyFocus = true;
   modal = true;
};
new GuiControlProfile(CreditsMarkerAProfile : GuiDefaultProfile)
{
   opaque = true;
   fillColor = "170 60 50 255";
};
new GuiControlProfile(CreditsMarkerBProfile : GuiDefaultProfile)
{
   opaque = true;
   fillColor = "60 90 170 255";
};

new GuiControl(CreditsGui)
{
   profile = MainMenuBackProfile;
   position = "0 0";
   extent = "1280 800";
   new GuiTextCtrl(CreditsTitle)
   {
      profile = MainMenuTitleProfile;
      position = "340 70";
      extent = "600 32";
      text = "Credits";
   };
   new GuiScrollCtrl(CreditsScroll)
   {
      profile = CreditsScrollProfile;
      position = "340 120";
      extent = "600 520";
      hScrollBar = "alwaysOff";
      vScrollBar = "alwaysOn";
      new GuiControl(CreditsColumn)
      {
         profile = MainMenuCaptionProfile;
         position = "1 1";
         extent = "580 1600";
      };
   };
   new GuiButtonCtrl(CreditsBack)
   {
      profile = OptionsThemeProfile;
      position = "540 680";
      extent = "200 44";
      text = "Back";
   };
};

// Forty lines, 40 apart, each with a marker whose colour alternates.
$creditsLine[0] = "Mirewatch";
$creditsLine[1] = "the engine port and its sample";
$creditsLine[2] = "scripts and shapes";
$creditsLine[3] = "the GUI framework";
$creditsLine[4] = "buttons and bitmaps";
$creditsLine[5] = "layout containers";
$creditsLine[6] = "the pan strip";
$creditsLine[7] = "the nine-slice panel";
$creditsLine[8] = "the scroll control";
$creditsLine[9] = "and you, for reading";
for (%i = 0; %i < 40; %i++)
{
   %line = new GuiControl()
   {
      profile = (%i % 2 == 0) ? CreditsMarkerAProfile : CreditsMarkerBProfile;
      position = 10 SPC (%i * 40);
      extent = "24 24";
   };
   CreditsColumn.add(%line);
   %text = new GuiTextCtrl()
   {
      profile = MainMenuCaptionProfile;
      position = 50 SPC (%i * 40 - 4);
      extent = "500 32";
      text = $creditsLine[%i % 10];
   };
   CreditsColumn.add(%text);
}

function CreditsScroll::scrolledTo(%this, %x, %y)
{
   echo("credits: scrolledTo " @ %x SPC %y);
}

function CreditsBack::onClick(%this)
{
   echo("credits: Back");
   mainMenuShow();
}
