#pragma once
// Holds the loading screen's GL-context lock for a scope: GL object creation, upload, map,
// unmap and deletion run inside one, since the loading-screen thread may own the context.
// Does nothing while that thread is not running.

#include "platformSDL/loadingAdjunct.h"

class GfxContextLock {
public:
   GfxContextLock() { LoadingAdjunct::acquireGLContext(); }
   ~GfxContextLock() { LoadingAdjunct::releaseGLContext(); }
   GfxContextLock(const GfxContextLock&) = delete;
   GfxContextLock& operator=(const GfxContextLock&) = delete;
};
