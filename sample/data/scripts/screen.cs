// The sample's first screen: the shape viewer's 3-D view with the walking character behind a
// styled panel with a label, a modal panel that swaps its style when clicked, an accelerator
// and Escape to quit.
new GuiControlProfile(GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 20;
   fontColor = "230 230 210 255";
   fontColorHL = "255 220 90 255";
};
new GuiControlProfile(SamplePanelProfile : GuiDefaultProfile)
{
   opaque = true;
   fillColor = "40 70 110 255";
   border = 1;
   borderColor = "200 200 220 255";
};
new GuiControlProfile(SampleModalProfile : SamplePanelProfile)
{
   modal = true;
   fillColor = "120 40 40 255";
};
new GuiControlProfile(SampleModalSwappedProfile : SampleModalProfile)
{
   fillColor = "40 120 40 255";
};
new GuiControlProfile(SampleTooltipProfile : GuiDefaultProfile)
{
   opaque = true;
   fillColor = "250 250 200 255";
   fontColor = "0 0 0 255";
};
new GuiCursor(SampleCursor)
{
   bitmapName = "ui/cursor";
   hotSpot = "1 1";
};

// The window changed mode or device: redraw the whole screen.
function resetCanvas()
{
   if (isObject(Canvas))
      Canvas.repaint();
}

function SampleModalPanel::onMouseUp(%this)
{
   echo("Mirewatch sample: modal panel clicked");
   %this.setProfile(SampleModalSwappedProfile);
}

function sampleAccelerator()
{
   echo("Mirewatch sample: accelerator ran");
}

function sampleQuitKey(%down)
{
   if (%down)
   {
      echo("Mirewatch sample: escape pressed");
      quit();
   }
}

if (createCanvas("Mirewatch"))
{
   Canvas.setCursor(SampleCursor);
   new GuiControl(SampleScreen)
   {
      new ShowTSCtrl(SampleView)
      {
         position = "0 0";
         extent = "1280 800";
      };
      new GuiControl(SamplePanel)
      {
         profile = SamplePanelProfile;
         position = "40 100";
         extent = "560 80";
         tooltipprofile = SampleTooltipProfile;
         tooltip = "The sample's panel";
         new GuiTextCtrl(SampleLabel)
         {
            position = "24 24";
            extent = "500 32";
            text = "Mirewatch: the character walks";
         };
      };
      new GuiControl(SampleModalPanel)
      {
         profile = SampleModalProfile;
         position = "1000 640";
         extent = "240 120";
      };
      new GuiControl(SampleAcceleratorHolder)
      {
         position = "0 0";
         extent = "1 1";
         accelerator = "ctrl a";
         command = "sampleAccelerator();";
      };
   };
   SampleModalPanel.setActive(true);
   SampleAcceleratorHolder.setActive(true);
   Canvas.setContent(SampleScreen);
   // The character walks in the viewer, framed whole.
   showShapeLoad("shapes/character.dts");
   showSetCamera("t");

   new ActionMap(SampleMap);
   SampleMap.bind(keyboard, "escape", sampleQuitKey);
   SampleMap.push();
   exec("scripts/world.cs");
   echo("Mirewatch sample: first screen shown");
}
