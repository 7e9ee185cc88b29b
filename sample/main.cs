// Mirewatch sample game: the entry script.
setLogMode(6);
echo("Mirewatch sample: entry script running");
// The player's preferences, when there are any (the test logs' switches, for example).
if (isFile("prefs.cs"))
   exec("prefs.cs");
// The archive folder of the bitmap fonts.
$fontPath = "fonts";
mountArchive("data/sample", false);
exec("scripts/start.cs");
// "-headless" (automated runs without a display): no window, so no canvas.
$sampleHeadless = false;
for (%i = 1; %i < $Game::argc; %i++)
   if ($Game::argv[%i] $= "-headless")
      $sampleHeadless = true;
if (!$sampleHeadless)
   exec("scripts/screen.cs");

function onExit()
{
   echo("Mirewatch sample: shutting down");
   FMODShutdown();
}

// "-quitafter MS" ends the run by itself after MS milliseconds of real time (automated runs).
function sampleQuitCheck()
{
   if (getRealTime() - $sampleStart >= $sampleQuitAfter)
      quit();
   else
      schedule(50, 0, "sampleQuitCheck");
}

for (%i = 1; %i < $Game::argc - 1; %i++)
{
   if ($Game::argv[%i] $= "-quitafter")
   {
      $sampleQuitAfter = $Game::argv[%i + 1];
      $sampleStart = getRealTime();
      sampleQuitCheck();
   }
}
echo("Mirewatch sample: running the loop until a quit");
