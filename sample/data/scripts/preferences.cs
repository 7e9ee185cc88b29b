// The player's preferences: every $pref:: variable is written to "prefs.cs" in the user
// folder when the sample quits, and main.cs runs that file at the next start. The window
// takes the size the player left it at, when the desktop can show it; otherwise 800 x 600.
function sampleApplyWindowSize()
{
   %res = $pref::Video::resolution;
   if (%res $= "")
      return;
   %w = getWord(%res, 0);
   %h = getWord(%res, 1);
   %desktop = getDesktopResolution();
   if (%w < 640 || %h < 480 || %w > getWord(%desktop, 0) || %h > getWord(%desktop, 1))
   {
      echo("Mirewatch sample: the window size " @ %w @ " x " @ %h @ " does not fit the desktop; using 800 x 600");
      $pref::Video::resolution = "800 600 32";
      return;
   }
   if (%w != 800 || %h != 600)
      setScreenMode(%w, %h, 32, false);
}

function sampleSavePreferences()
{
   export("$pref::*", "prefs.cs", false);
}
