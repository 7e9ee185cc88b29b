/*
 * Answers capability queries from an installed override, else from the display device.
 */
#include "dgl/device/gfxCaps.h"

namespace {
const GLCapabilities* gOverride = nullptr;
}

const GLCapabilities& gfxCaps()
{
   return gOverride ? *gOverride : Video::getGLCaps();
}

void gfxUseCaps(const GLCapabilities* caps)
{
   gOverride = caps;
}
