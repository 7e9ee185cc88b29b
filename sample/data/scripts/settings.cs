// The sample's settings screen ("SettingsGui", from the main menu's "Settings"): a music slider
// (Shift snaps it to its ticks), an effects level that clicks at its own volume on release, a
// text-size rocker, a lantern colour page (strip, shade box, swatch), an "Aspect" pop-up that
// reshapes a preview frame whose letterbox keeps 1.6 and shows bars, and "Back". Each change echoes "settings: " with what changed.

new GuiControlProfile(SettingsSliderProfile : MainMenuButtonProfile)
{
   fontColor = "230 230 210 255";
};
new GuiControlProfile(SettingsLevelProfile : MainMenuButtonProfile)
{
   fillColor = "40 45 60 255";
   fillColorHL = "90 200 120 255";
   soundButtonOver = "";
};
new GuiControlProfile(SettingsRockerProfile : MainMenuButtonProfile)
{
   canHaveFocus = true;
};
// The aspect pop-up and its list.
new GuiControlProfile(SettingsPopUpProfile : GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 20;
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
new GuiControlProfile(SettingsPickerProfile : GuiDefaultProfile)
{
   modal = true;
};
new GuiControlProfile(SettingsBarsProfile : GuiDefaultProfile)
{
   opaque = true;
   fillColor = "0 0 0 255";
};
new GuiControlProfile(SettingsPictureProfile : GuiDefaultProfile)
{
   opaque = true;
   fillColor = "200 120 60 255";
};

new GuiControl(SettingsGui)
{
   profile = MainMenuBackProfile;
   position = "0 0";
   extent = "1280 800";
   new GuiTextCtrl(SettingsTitle)
   {
      profile = MainMenuTitleProfile;
      position = "200 60";
      extent = "400 32";
      text = "Settings";
   };
   new GuiTextCtrl(SettingsMusicLabel)
   {
      profile = MainMenuCaptionProfile;
      position = "200 130";
      extent = "200 40";
      text = "Music";
   };
   new GuiSliderCtrl(SettingsMusic)
   {
      profile = SettingsSliderProfile;
      position = "400 130";
      extent = "400 40";
      range = "0 1";
      ticks = 10;
      value = 1;
      command = "settingsMusicChanged($ThisControl);";
   };
   new GuiTextCtrl(SettingsEffectsLabel)
   {
      profile = MainMenuCaptionProfile;
      position = "200 200";
      extent = "200 30";
      text = "Effects";
   };
   new GuiLevelCtrl(SettingsEffects)
   {
      profile = SettingsLevelProfile;
      position = "400 200";
      extent = "400 30";
      range = "0 1";
      value = 0.8;
      command = "settingsEffectsChanged($ThisControl);";
   };
   new GuiRockerCtrl(SettingsTextSize)
   {
      profile = SettingsRockerProfile;
      position = "400 260";
      extent = "400 56";
      bitmap = "ui/menu/button_n";
      arrowbitmap = "ui/menu/arrow_n";
      arrowHighlight = "ui/menu/arrow_h";
      arrowDepressed = "ui/menu/arrow_d";
      arrowLeftPad = "8 12";
      arrowRightPad = "352 12";
      arrowextent = "40 32";
      text = "Text size: Medium";
      arrowLeftCommand = "settingsTextSize(-1);";
      arrowRightCommand = "settingsTextSize(1);";
      CanHaveFocus = true;
   };
   new GuiPopUpMenuCtrl(SettingsAspect)
   {
      profile = SettingsPopUpProfile;
      position = "400 340";
      extent = "400 40";
   };
   // The lantern's colour: a hue strip, a shade box in the strip's hue, and a swatch (a flat
   // picker) showing the last colour picked from either.
   new GuiTextCtrl(SettingsLanternLabel)
   {
      profile = MainMenuCaptionProfile;
      position = "200 420";
      extent = "200 30";
      text = "Lantern";
   };
   new GuiColorPickerCtrl(SettingsLanternStrip)
   {
      profile = SettingsPickerProfile;
      position = "400 420";
      extent = "400 30";
      DisplayMode = "HorizColor";
      ActionOnMove = true;
   };
   new GuiColorPickerCtrl(SettingsLanternBox)
   {
      profile = SettingsPickerProfile;
      position = "400 460";
      extent = "200 100";
      DisplayMode = "BlendColor";
      BaseColor = "1 0.6 0.2 1";
   };
   new GuiColorPickerCtrl(SettingsLanternSwatch)
   {
      position = "620 460";
      extent = "80 100";
      DisplayMode = "Pallet";
      BaseColor = "1 0.6 0.2 1";
      active = false;
   };
   // The preview: its frame takes the chosen shape, the picture inside keeps 1.6 and the
   // frame's black shows as bars.
   new GuiControl(SettingsPreview)
   {
      profile = SettingsBarsProfile;
      position = "860 130";
      extent = "320 200";
      new GuiLetterboxCtrl(SettingsPicture)
      {
         profile = SettingsPictureProfile;
         position = "0 0";
         extent = "320 200";
         horizSizing = "width";
         vertSizing = "height";
         mode = "either";
         aspect = 1.6;
      };
   };
   new GuiBitmapButtonTextCtrl(SettingsBack)
   {
      profile = MainMenuButtonProfile;
      bitmap = "ui/menu/button";
      position = "490 640";
      extent = "300 56";
      text = "Back";
   };
};

function settingsMusicChanged(%slider)
{
   %value = %slider.getValue();
   FMODMusicVolumeAdjust(%value);
   echo("settings: music " @ %value);
}

function settingsEffectsChanged(%level)
{
   $pref::Audio::effectsVolume = %level.getValue();
}

function SettingsEffects::onMouseDown(%this)
{
}

function SettingsEffects::onMouseDragged(%this)
{
}

// Called by a picker once it has read the colour under its selector.
function setColorInfo(%red, %green, %blue, %alpha)
{
   %colour = %red SPC %green SPC %blue SPC %alpha;
   SettingsLanternSwatch.BaseColor = %colour;
   echo("settings: colour " @ %colour);
}

// A hue picked on the strip becomes the shade box's base colour.
function SettingsLanternStrip::onAction(%this)
{
   SettingsLanternBox.BaseColor = SettingsLanternStrip.getValue();
}

$settingsTextSizeName[0] = "Small";
$settingsTextSizeName[1] = "Medium";
$settingsTextSizeName[2] = "Large";
$settingsTextSize = 1;
function settingsTextSize(%step)
{
   $settingsTextSize = ($settingsTextSize + %step + 3) % 3;
   %name = $settingsTextSizeName[$settingsTextSize];
   SettingsTextSize.text = "Text size: " @ %name;
   echo("settings: text size " @ %name);
}

// Name, frame width and height of each preview shape.
$settingsAspectName[0] = "16:10";
$settingsAspectW[0] = 320;
$settingsAspectH[0] = 200;
$settingsAspectName[1] = "4:3";
$settingsAspectW[1] = 320;
$settingsAspectH[1] = 240;
$settingsAspectName[2] = "16:9";
$settingsAspectW[2] = 360;
$settingsAspectH[2] = 202;
for (%i = 0; %i < 3; %i++)
   SettingsAspect.add($settingsAspectName[%i], %i);
SettingsAspect.setSelected(0);
function SettingsAspect::onSelect(%this, %id, %text)
{
   // The id arrives as text; the arrays are indexed by the number.
   settingsAspect(%id + 0);
}
function settingsAspect(%i)
{
   $settingsAspect = %i;
   %name = $settingsAspectName[%i];
   SettingsPreview.resize(860, 130, $settingsAspectW[%i], $settingsAspectH[%i]);
   echo("settings: aspect " @ %name @ " picture " @ SettingsPicture.getPosition() @ " " @ SettingsPicture.getExtent());
}

function settingsShow()
{
   Canvas.setContent(SettingsGui);
   echo("settings: shown");
}

function SettingsBack::onClick(%this)
{
   echo("settings: Back");
   mainMenuShow();
}
