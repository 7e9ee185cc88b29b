// Mirewatch sample game: the entry script.
setLogMode(6);
echo("Mirewatch sample: entry script running");
// The player's preferences, when there are any (the test logs' switches, for example).
if (isFile("prefs.cs"))
   exec("prefs.cs");
// The archive folder of the bitmap fonts.
$fontPath = "fonts";
mountArchive("data/sample", false);
// Without its archive the sample has nothing to run: say which file and end with code 1.
if (!isFile("scripts/start.cs"))
   quitWithErrorMessage("The sample archive data/sample.qxa is missing or damaged.");
exec("scripts/start.cs");
exec("scripts/story.cs");
exec("scripts/preferences.cs");
// The local game: a client connects to this program's own server; the party's leader
// (world.cs) is its control object and the view looks through the leader's "eye".
function sampleConnectLocally()
{
   allowConnections(true);
   new GameConnection(ServerConnection);
   ServerConnection.connectLocal();
}

// Server side: the new client drives the leader; with no camera object the view is the
// control object's eye.
function GameConnection::onConnect(%this, %who)
{
   %this.setControlObject(Ruvi);
   %this.activateGhosting();
}

// Client side: the view renders once the leader's ghost has arrived as the control object.
function GameConnection::onConnectionAccepted(%this)
{
   sampleWaitForLeaderGhost();
}

function sampleWaitForLeaderGhost()
{
   if (isObject(ServerConnection.getControlObject()))
   {
      echo("Mirewatch sample: the game view is live");
      // One frame later the view has drawn: the enemy's place in the window.
      schedule(100, 0, "sampleReportEnemy");
      if ($sampleAutoFight)
         schedule(500, 0, "sampleAutoFight");
      return;
   }
   schedule(20, 0, "sampleWaitForLeaderGhost");
}

// "-headless" (automated runs without a display): no window, so no canvas. "-play": start in
// the 3-D view instead of the title movie and the main menu; "-notitle": start at the menu;
// "-story": the short story (presentation.cs) from its splash screens.
$sampleHeadless = false;
$samplePlay = false;
$sampleNoTitle = false;
$sampleAutoFight = false;
$sampleAutoFlee = false;
$sampleLoad = "";
$sampleStory = false;
for (%i = 1; %i < $Game::argc; %i++)
{
   if ($Game::argv[%i] $= "-headless")
      $sampleHeadless = true;
   if ($Game::argv[%i] $= "-play")
      $samplePlay = true;
   if ($Game::argv[%i] $= "-notitle")
      $sampleNoTitle = true;
   if ($Game::argv[%i] $= "-autofight")
      $sampleAutoFight = true;
   if ($Game::argv[%i] $= "-autoflee")
   {
      $sampleAutoFight = true;
      $sampleAutoFlee = true;
   }
   if ($Game::argv[%i] $= "-load" && %i + 1 < $Game::argc)
   {
      $sampleLoad = $Game::argv[%i + 1];
      %i++;
   }
   if ($Game::argv[%i] $= "-story")
      $sampleStory = true;
}
// "-load FILE": the saved story before the scene is built (a won encounter stays won).
if ($sampleLoad !$= "" && loadGame($sampleLoad))
   echo("loaded " @ $sampleLoad);
if (!$sampleHeadless)
{
   exec("scripts/screen.cs");
   sampleApplyWindowSize();
   if (isObject(PlayGui))
   {
      exec("scripts/nameTags.cs");
      exec("scripts/hud.cs");
   }
   // The game view is there once the window opened; the menu's ring follows the connection.
   if (isObject(PlayGui))
   {
      sampleConnectLocally();
      if (!$samplePlay)
         mainMenuConnectTick();
   }
}

function onExit()
{
   echo("Mirewatch sample: shutting down");
   sampleSavePreferences();
   FMODShutdown();
}

// "-quitafter MS" (the program's own option) ends the run after MS milliseconds.
echo("Mirewatch sample: running the loop until a quit");
