#pragma once
// The one gamer-stats service the event dispatch calls: show the next queued achievement
// notice, if any. Main thread, once per pass; never blocks.

namespace GamerStats {
void displayNextAchievement();
}
