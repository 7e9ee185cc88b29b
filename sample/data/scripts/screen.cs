// The sample's screens: the main menu first (mainMenu.cs), and the played 3-D view ("PlayGui",
// world.cs fills it) behind a styled panel with a label, a modal panel that swaps its style when
// clicked, an accelerator and Escape to quit.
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
// The sky behind the world.
new GuiControlProfile(SampleSkyProfile : GuiDefaultProfile)
{
   opaque = true;
   fillColor = "110 150 200 255";
};
// The played view takes the mouse wherever no panel above it does.
new GuiControlProfile(PlayGuiProfile : GuiDefaultProfile)
{
   modal = true;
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
      profile = SampleSkyProfile;
      new GameTSCtrl(PlayGui)
      {
         profile = PlayGuiProfile;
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
            text = "Mirewatch: click the floor to walk";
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
   // The title card comes first, then the title movie, then the main menu; "-play" (main.cs)
   // starts in the 3-D view, "-notitle" at the menu.
   exec("scripts/mainMenu.cs");
   exec("scripts/flash.cs");
   exec("scripts/startScreens.cs");
   sampleStartScreen();

   new ActionMap(SampleMap);
   SampleMap.bind(keyboard, "escape", sampleQuitKey);
   SampleMap.bind(keyboard, "f5", sampleQuickSave);
   SampleMap.bind(keyboard, "f9", sampleQuickLoad);
   SampleMap.bind(keyboard, "m", sampleMenuKey);
   SampleMap.push();
   exec("scripts/world.cs");
   exec("scripts/presentation.cs");
   exec("scripts/browser.cs");
   exec("scripts/appearance.cs");
   echo("Mirewatch sample: first screen shown");
}
