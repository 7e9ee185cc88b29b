// The character-appearance view: "C" on the play screen opens it (and closes it again). The
// body walks in out of the dark; drag to orbit and zoom, the buttons change the hair, swap the
// gloves or pick a whole new look.
new GuiControlProfile(SampleAppearanceProfile : GuiDefaultProfile)
{
   opaque = true;
   fillColor = "30 28 40 255";
};

new GuiControl(SampleAppearanceGui)
{
   profile = SampleAppearanceProfile;
   position = "0 0";
   extent = "1280 800";
   new GuiCrapTSCtrl(SampleCrap)
   {
      position = "340 40";
      extent = "600 720";
      resourcePath = "shapes/crap";
      hairPivot = "hairPivot";
      pivotAngle = 15;
      cameraOffsets[6] = "0 2.8 1.2";
      targetOffsets[6] = 0;
      minCameraZoom = -1;
      maxCameraZoom = 2;
      animationSequenceNames[6] = "idle";
      animationSequenceNames[7] = "walkin";
   };
   new GuiButtonCtrl(SampleAppearanceNextHair)
   {
      profile = OptionsThemeProfile;
      position = "990 200";
      extent = "220 44";
      text = "Next hair";
      command = "SampleCrap.setNextItemType(\"hair\");";
   };
   new GuiButtonCtrl(SampleAppearanceGloves)
   {
      profile = OptionsThemeProfile;
      position = "990 260";
      extent = "220 44";
      text = "Gloves";
      command = "SampleCrap.toggleGloves();";
   };
   new GuiButtonCtrl(SampleAppearanceRandom)
   {
      profile = OptionsThemeProfile;
      position = "990 320";
      extent = "220 44";
      text = "Random";
      command = "SampleCrap.randomizeCrap();";
   };
};

// The view calls this when it loads a body to be randomised.
function randomizeCrap()
{
   SampleCrap.randomizeCrap();
}

function sampleShowAppearance()
{
   Canvas.setContent(SampleAppearanceGui);
   SampleCrap.beginWalkIn();
   echo("Mirewatch sample: appearance view shown");
}

function sampleAppearanceKey(%down)
{
   if (!%down)
      return;
   if (Canvas.getContent() == SampleScreen.getId())
      sampleShowAppearance();
   else if (Canvas.getContent() == SampleAppearanceGui.getId())
      Canvas.setContent(SampleScreen);
}
SampleMap.bind(keyboard, "c", sampleAppearanceKey);
