// The sample's options screen: check boxes bound to preferences (one three-state), a radio
// group whose choice a state bitmap shows, and "Back" to the main menu. Each change echoes
// "options: " with the control's name and value.

new GuiControlProfile(OptionsCheckProfile : MainMenuButtonProfile)
{
   bitmap = "ui/options/checkbox";
   justify = "left";
};
// The themed push button: nine pieces per state from ui/options/theme.
new GuiControlProfile(OptionsThemeProfile : MainMenuButtonProfile)
{
   bitmap = "ui/options/theme";
};

new GuiControl(OptionsGui)
{
   profile = MainMenuBackProfile;
   position = "0 0";
   extent = "1280 800";
   new GuiTextCtrl(OptionsTitle)
   {
      profile = MainMenuTitleProfile;
      position = "440 120";
      extent = "400 32";
      text = "Options";
   };
   new GuiCheckBoxCtrl(OptionsMusic)
   {
      profile = OptionsCheckProfile;
      position = "440 200";
      extent = "400 30";
      text = "Music";
      variable = "$pref::Audio::musicOn";
   };
   new GuiCheckBoxCtrl(OptionsSubtitles)
   {
      profile = OptionsCheckProfile;
      position = "440 250";
      extent = "400 30";
      text = "Subtitles";
      variable = "$pref::Gui::subtitles";
   };
   new GuiCheckBoxCtrl(OptionsHints)
   {
      profile = OptionsCheckProfile;
      position = "440 300";
      extent = "400 30";
      text = "Hints (on, off, unset)";
      variable = "$pref::Gui::hints";
      useInactiveState = true;
   };
   new GuiButtonCtrl(OptionsBannerRed)
   {
      profile = OptionsThemeProfile;
      position = "440 380";
      extent = "140 40";
      text = "Red";
      buttonType = "RadioButton";
      groupNum = 1;
   };
   new GuiButtonCtrl(OptionsBannerGreen)
   {
      profile = OptionsThemeProfile;
      position = "590 380";
      extent = "140 40";
      text = "Green";
      buttonType = "RadioButton";
      groupNum = 1;
   };
   new GuiButtonCtrl(OptionsBannerBlue)
   {
      profile = OptionsThemeProfile;
      position = "740 380";
      extent = "140 40";
      text = "Blue";
      buttonType = "RadioButton";
      groupNum = 1;
   };
   new GuiStateBitmapCtrl(OptionsBanner)
   {
      bitmap = "ui/options/choice";
      numStates = 3;
      state = 0;
      position = "900 368";
      extent = "64 64";
   };
   new GuiButtonCtrl(OptionsBack)
   {
      profile = OptionsThemeProfile;
      position = "540 500";
      extent = "200 44";
      text = "Back";
   };
};

function optionsChanged(%control)
{
   echo("options: " @ %control.getName() @ " " @ %control.getValue());
}

function OptionsMusic::onClick(%this) { optionsChanged(%this); }
function OptionsSubtitles::onClick(%this) { optionsChanged(%this); }
function OptionsHints::onClick(%this) { optionsChanged(%this); }

function optionsChooseBanner(%control, %state)
{
   $pref::Gui::banner = %state;
   OptionsBanner.state = %state;
   echo("options: " @ %control.getName() @ " " @ %state);
}
function OptionsBannerRed::onClick(%this) { optionsChooseBanner(%this, 0); }
function OptionsBannerGreen::onClick(%this) { optionsChooseBanner(%this, 1); }
function OptionsBannerBlue::onClick(%this) { optionsChooseBanner(%this, 2); }

function OptionsGui::onWake(%this)
{
   if ($pref::Gui::banner $= "")
      $pref::Gui::banner = 0;
   OptionsBanner.state = $pref::Gui::banner;
}

function OptionsBack::onClick(%this)
{
   echo("options: Back");
   mainMenuShow();
}
