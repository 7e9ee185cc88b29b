// The sample's story state: one GameState, saved by F5 to "saves/quick.sav" and loaded back
// by F9 (screen.cs binds the keys).
if (!isObject(SampleStory))
   new GameState(SampleStory);

function sampleQuickSave(%down)
{
   if (%down && saveGame("saves/quick.sav"))
      echo("saved saves/quick.sav");
}

function sampleQuickLoad(%down)
{
   if (%down && loadGame("saves/quick.sav"))
      echo("loaded saves/quick.sav");
}
