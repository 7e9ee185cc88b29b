// The options screen's name box and pop-ups: "OptionsName" (at most 16 characters, never "<"
// or ">", kept in $pref::Player::name; Return echoes "options: name " and the text), a
// "Difficulty" pop-up and a "Resolution" pop-up near the bottom, which opens upwards. A choice
// echoes "options: " with its id and text.

new GuiControlProfile(OptionsEditProfile : GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 20;
   opaque = true;
   fillColor = "15 18 28 255";
   fillColorHL = "90 110 170 255";
   border = 1;
   borderColor = "150 120 70 255";
   fontColor = "230 230 210 255";
   fontColorHL = "255 255 255 255";
   cursorColor = "255 220 90 255";
   textOffset = "6 0";
   canKeyFocus = true;
   modal = true;
};
// The pop-ups and their lists: the scroll control of a long list takes the credits' skin.
new GuiControlProfile(OptionsPopUpProfile : GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 20;
   bitmap = "ui/credits/scroll";
   opaque = true;
   border = 1;
   borderColorHL = "150 120 70 255";
   fillColor = "60 30 20 255";
   fillColorHL = "200 150 60 255";
   fillColorNA = "60 50 40 255";
   fontColor = "230 230 210 255";
   fontColorHL = "255 240 160 255";
   fontColorSEL = "255 220 90 255";
   canKeyFocus = true;
   modal = true;
   soundButtonDown = "korub_ep2/permanent/Global/ui_click";
};

%entry = new GuiControl(OptionsEntry)
{
   profile = MainMenuCaptionProfile;
   position = "40 190";
   extent = "380 600";
   new GuiTextCtrl(OptionsNameLabel)
   {
      profile = MainMenuCaptionProfile;
      position = "0 10";
      extent = "120 30";
      text = "Name";
   };
   new GuiTextEditCtrl(OptionsName)
   {
      profile = OptionsEditProfile;
      position = "120 10";
      extent = "240 32";
      maxLength = 16;
      ignoreCharacters = "<>";
      variable = "$pref::Player::name";
   };
   new GuiTextCtrl(OptionsDifficultyLabel)
   {
      profile = MainMenuCaptionProfile;
      position = "0 70";
      extent = "120 30";
      text = "Difficulty";
   };
   new GuiPopUpMenuCtrl(OptionsDifficulty)
   {
      profile = OptionsPopUpProfile;
      position = "120 70";
      extent = "240 32";
   };
   new GuiTextCtrl(OptionsResolutionLabel)
   {
      profile = MainMenuCaptionProfile;
      position = "0 530";
      extent = "120 30";
      text = "Resolution";
   };
   new GuiPopUpMenuCtrl(OptionsResolution)
   {
      profile = OptionsPopUpProfile;
      position = "120 530";
      extent = "240 32";
   };
};
OptionsGui.add(%entry);

$optionsEntryReady = false;
OptionsDifficulty.add("Easy", 1);
OptionsDifficulty.add("Normal", 2);
OptionsDifficulty.add("Hard", 3);
OptionsDifficulty.setSelected(2);
OptionsResolution.add("800 x 600", 1);
OptionsResolution.add("1024 x 768", 2);
OptionsResolution.add("1280 x 800", 3);
OptionsResolution.add("1920 x 1080", 4);
OptionsResolution.setSelected(3);
// The choices made before the screen shows echo nothing.
$optionsEntryReady = true;

function optionsChosen(%id, %text)
{
   if ($optionsEntryReady)
      echo("options: " @ %id @ " " @ %text);
}
function OptionsDifficulty::onSelect(%this, %id, %text) { optionsChosen(%id, %text); }
function OptionsResolution::onSelect(%this, %id, %text) { optionsChosen(%id, %text); }

function OptionsName::onReturn(%this)
{
   echo("options: name " @ %this.getText());
}
