// The sample's credits: one markup text ("CreditsText": bold headings on bands, tab-aligned
// roles and names) in a scroll control with the generated skin (ui/credits/scroll); every
// scroll echoes "credits: scrolledTo X Y". "Back" returns to the main menu.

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
// The credits' markup: headings are bold on a band of fillColorHL.
new GuiControlProfile(CreditsTextProfile : GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 20;
   fontColor = "230 230 210 255";
   fillColorHL = "170 60 50 255";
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
      new GuiMLTextCtrl(CreditsText)
      {
         profile = CreditsTextProfile;
         position = "1 1";
         extent = "580 100";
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

// Headings and tab-aligned roles and names, repeated so that the text scrolls.
function creditsHeading(%text)
{
   return "<div:1><just:center><sb>" @ %text @ "<spop><just:left>\n";
}
function creditsName(%role, %name)
{
   return "<tab:60,300>\t" @ %role @ "\t" @ %name @ "\n";
}
$creditsText = "";
for (%i = 0; %i < 4; %i++)
{
   $creditsText = $creditsText @ creditsHeading("Mirewatch") @
      creditsName("the engine port", "the sample's crew") @
      creditsName("scripts and shapes", "the marsh folk") @
      creditsName("the GUI framework", "the lantern bearers") @
      creditsName("buttons and bitmaps", "Bram") @
      creditsName("layout containers", "Orrin") @
      creditsName("the scroll control", "Ruvi") @
      creditsName("markup text", "the scribes") @
      creditsName("and you", "for reading") @ "\n";
}
CreditsText.setText($creditsText);

function CreditsScroll::scrolledTo(%this, %x, %y)
{
   echo("credits: scrolledTo " @ %x SPC %y);
}

function CreditsBack::onClick(%this)
{
   echo("credits: Back");
   mainMenuShow();
}
