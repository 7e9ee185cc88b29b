#pragma once
// The script function library's own state and the few places where it reaches layers that
// plug in later (the texture manager). Each seam is a plain function pointer; a null one
// makes the script function do its documented fallback (nothing, or the global form). Main thread only.

namespace ConsoleFunctions {

struct Seams {
   // Texture purging: mark every texture but the protected interface ones; free the
   // textures nobody holds.
   void (*flagTexturesForPurge)() = nullptr;
   void (*purgeTextures)() = nullptr;
};
void setSeams(const Seams& seams);
const Seams& seams();

// The restart request that "restartInstance" sets; the program's shutdown reads it to start
// itself again.
bool restartRequested();
void setRestartRequested(bool on);

} // namespace ConsoleFunctions
