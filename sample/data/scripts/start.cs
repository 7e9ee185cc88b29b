// The sample scene's start: grows as the game does.
echo("Mirewatch sample: archive mounted, scripts loaded");
