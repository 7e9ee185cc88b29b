// The sample character's constructor: its walk as "run" and its idle as "root", the names the
// character's animation plays for moving and standing. The walk comes first, so a new thread
// (the shape viewer's) plays it; it carries its ground motion and a footstep trigger for each
// foot once per cycle.
new TSShapeConstructor(CharacterShapeConstructor)
{
   baseShape = "shapes/character.dts";
   sequence0 = "shapes/walk.dsq run";
   sequence1 = "shapes/idle.dsq root";
   animTrigger = "run 0.25 leftStep";
   animTrigger = "run 0.75 rightStep";
};
