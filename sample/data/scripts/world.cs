// The sample's level: its floor as a static shape, which collides through the physics world
// (its collision level is wooden ground), and the scripted camera over it.
datablock CameraData(SampleCameraData) {};
new TSStatic(SampleFloor)
{
   shapeName = "shapes/floor.dts";
   position = "0 0 0";
};
new Camera(SampleCamera)
{
   dataBlock = SampleCameraData;
   position = "0 -12 6";
};
echo("Mirewatch sample: floor placed");
