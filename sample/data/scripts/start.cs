// The sample scene's start: grows as the game does.
echo("Mirewatch sample: archive mounted, scripts loaded");

// Sound: the event project lies in korub/data/sounds/ep_2/ of the game folder. A machine
// without an audio device runs on silently; the engine turns sound off and tells us why.
function SetFMODInitFailedFlag()
{
   echo("Mirewatch sample: the sound system did not start");
}

function SetFMODInitDriverIndexFailed()
{
   echo("Mirewatch sample: the chosen sound driver is not there");
}

FMODInit();
if ($korub::noAudio)
   echo("Mirewatch sample: no sound");
else
{
   FMODSetInGame(true);
   FMODPlayAmbienceEvent("korub_ep2/permanent/Ambience/swamp_night");
   echo("Mirewatch sample: sound on");
}
