// Until the gamer-stats glue lands, the pass's achievement notice has nothing to show. Weak,
// so that the real definition replaces it without touching this file.
#include "game/gamerStatsSeam.h"

namespace GamerStats {
__attribute__((weak)) void displayNextAchievement() {}
} // namespace GamerStats
