// The sample's Flash screens: the title movie first ("TitleMovieGui", ui/title.swf), then the
// main menu; the menu's "Play" shows the looping level-intro loading movie ("LoadingGui",
// ui/loading.swf) for at least a second while the level loads, then the 3-D view.

// Both take the mouse (a modal profile).
new GuiFlash(TitleMovieGui)
{
   profile = PlayGuiProfile;
   position = "0 0";
   extent = "1280 800";
   horizSizing = "width";
   vertSizing = "height";
};
new GuiFlash(LoadingGui)
{
   profile = PlayGuiProfile;
   position = "0 0";
   extent = "1280 800";
   horizSizing = "width";
   vertSizing = "height";
};

// Return or Space leave the title movie.
new ActionMap(TitleMovieMap);
TitleMovieMap.bind(keyboard, "return", sampleTitleKey);
TitleMovieMap.bind(keyboard, "space", sampleTitleKey);

// Where the title movie leads.
function sampleAfterTitle()
{
   mainMenuShow();
}

function sampleShowTitleMovie()
{
   $sampleTitleDone = false;
   Canvas.setContent(TitleMovieGui);
   TitleMovieGui.loadMovie("ui/title.swf");
   TitleMovieGui.playMovie();
   TitleMovieMap.push();
   echo("title movie: shown");
}

// The movie's idle frame calls this.
function sampleTitleIdle()
{
   echo("title movie: idle");
}

// %how: "start" (the movie's Start button), "click" (elsewhere on it) or "key".
function sampleTitleDone(%how)
{
   if ($sampleTitleDone)
      return;
   $sampleTitleDone = true;
   TitleMovieMap.pop();
   TitleMovieGui.dumpMovie();
   echo("title movie: done " @ %how);
   sampleAfterTitle();
}

function sampleTitleKey(%down)
{
   if (%down)
      sampleTitleDone("key");
}

// A click lands on the Start button too; the button's own command arrives a frame later, so
// a click only counts as "click" when no "start" came first.
function TitleMovieGui::onMouseUp(%this)
{
   schedule(250, 0, "sampleTitleDone", "click");
}

function sampleStartLevel()
{
   Canvas.setContent(LoadingGui);
   LoadingGui.loadMovie("ui/loading.swf", true);
   LoadingGui.playMovie();
   $sampleLoadingSince = getRealTime();
   echo("loading movie: shown");
   sampleLoadingTick();
}

// The level is loaded once the game view is live; the movie stays at least a second.
function sampleLoadingTick()
{
   if (isObject(ServerConnection) && isObject(ServerConnection.getControlObject()) &&
       getRealTime() - $sampleLoadingSince >= 1000)
   {
      // The story (presentation.cs) ends the loading movie from its level intro.
      if ($sampleStoryRunning)
         sampleStoryLevelLoaded();
      else
         StopLoadingGuiFlash();
      return;
   }
   schedule(50, 0, "sampleLoadingTick");
}

function StopLoadingGuiFlash()
{
   LoadingGui.dumpMovie();
   echo("loading movie: done");
   if ($sampleStoryRunning)
      echo("story: StopLoadingGuiFlash");
   else
      Canvas.setContent(SampleScreen);
}
