// The options screen's "Apply": it echoes "options: apply" and shows "Settings applied" in a
// label that fades out over two seconds and then hides.

new GuiControlProfile(OptionsAppliedProfile : MainMenuTitleProfile)
{
   justify = "center";
};

%apply = new GuiButtonCtrl(OptionsApply)
{
   profile = OptionsThemeProfile;
   position = "540 560";
   extent = "200 44";
   text = "Apply";
};
OptionsGui.add(%apply);
%applied = new GuiTextFadeCtrl(OptionsApplied)
{
   profile = OptionsAppliedProfile;
   position = "440 616";
   extent = "400 32";
   text = "Settings applied";
   visible = false;
};
OptionsGui.add(%applied);

function OptionsApply::onClick(%this)
{
   echo("options: apply");
   OptionsApplied.setFadeTime(2);
}
