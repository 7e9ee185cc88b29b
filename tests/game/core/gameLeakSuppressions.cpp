// The game object's library start-up (subsystemsTest) brings the platform up, which opens the X
// clipboard connection when a display is there; the X client library keeps per-display
// allocations for the life of the process. They are not ours. Weak, so that another
// suppression list of this test program takes its place.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
   return "leak:libX11.so\n";
}
