// The sample character's constructor: its walk (the first sequence, so a new thread plays it)
// and idle, and a footstep trigger for each foot once per walk cycle.
new TSShapeConstructor(CharacterShapeConstructor)
{
   baseShape = "shapes/character.dts";
   sequence0 = "shapes/walk.dsq walk";
   sequence1 = "shapes/idle.dsq idle";
   animTrigger = "walk 0.25 leftStep";
   animTrigger = "walk 0.75 rightStep";
};
