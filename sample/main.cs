// Mirewatch sample game: the entry script.
echo("Mirewatch sample: entry script running");
mountArchive("data/sample");
exec("scripts/start.cs");
