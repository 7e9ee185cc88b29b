/*
 * Computes how far one pass moves the simulation, which frames render fully and what frame rates
 * are shown. The functions keep no state: the caller owns the carried fraction and must pass the
 * same variable each time. FpsCounter keeps its own averages and needs one call per frame.
 */
#include "game/core/frameTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace FrameTiming {

std::uint32_t clampElapsed(std::uint32_t elapsedMs)
{
   return std::min(elapsedMs, kMaxElapsedMs);
}

std::uint32_t computeDelta(std::uint32_t clampedElapsedMs, float timeScale, std::int32_t timeAdvance,
                           double& carriedMs)
{
   // A fixed step leaves carriedMs as it was, so the fraction is used once timeAdvance returns to
   // 0.
   if (timeAdvance > 0)
      return std::min(std::uint32_t(timeAdvance), kMaxDeltaMs);
   const double scale = double(timeScale);
   if (!(scale > 0.0)) { // zero, negative and NaN alike: time still moves
      carriedMs = 0.0;
      return 1;
   }
   // For 5 ms at scale 0.5 the total is 2.5: 2 is returned and 0.5 carried. The next such pass
   // totals 3.0 and returns 3.
   const double total = double(clampedElapsedMs) * scale + carriedMs;
   if (total >= double(kMaxDeltaMs)) {
      carriedMs = 0.0;
      return kMaxDeltaMs;
   }
   const double whole = std::trunc(total);
   carriedMs = total - whole;
   return std::uint32_t(whole);
}

bool isPreRenderOnly(std::uint32_t frameCount, std::int32_t frameSkip)
{
   // The sign test comes first, which also keeps the modulo from dividing by zero.
   return frameSkip > 0 && frameCount % std::uint32_t(frameSkip) != 0;
}

} // namespace FrameTiming

bool FpsCounter::update(std::uint32_t realMs, std::uint32_t gameMs)
{
   const float real = float(realMs) / 1000.0f;
   const float game = float(gameMs) / 1000.0f;
   if (!mInitialised) {
      mInitialised = true;
      mPrevReal = mPrevGame = mSmoothReal = mSmoothGame = mFrames = 0.0f;
      mMark = real + 0.25f;
   }
   mFrames += 1.0f;
   // The first frame has no earlier time to subtract, so averaging starts with the second.
   if (mFrames > 1.0f) {
      mSmoothReal = (real - mPrevReal) * 0.07f + mSmoothReal * 0.93f;
      mSmoothGame = (game - mPrevGame) * 0.07f + mSmoothGame * 0.93f;
   }
   mPrevReal = real;
   mPrevGame = game;
   if (real - mMark > 0.5f) {
      // A clock that stood still gives a rate of 0 rather than infinity.
      std::snprintf(mRealText, sizeof mRealText, "%4.1f", mSmoothReal > 0.0f ? 1.0f / mSmoothReal : 0.0f);
      std::snprintf(mVirtualText, sizeof mVirtualText, "%4.1f", mSmoothGame > 0.0f ? 1.0f / mSmoothGame : 0.0f);
      mMark = real + 0.25f;
      return true;
   }
   return false;
}
