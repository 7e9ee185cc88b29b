#pragma once
// The arithmetic of one time event: the elapsed-time clamp, the simulation delta from
// timeScale / timeAdvance, the frameSkip choice and the smoothed frame rate. Pure values, so
// that every rule can be checked without a running program.

#include <cstdint>

namespace FrameTiming {

// Elapsed real time above this is cut: a stall never runs more than 32 ticks at scale 1.
constexpr std::uint32_t kMaxElapsedMs = 1024;
// No script value makes one pass advance more than this (2048 ticks).
constexpr std::uint32_t kMaxDeltaMs = 65536;

std::uint32_t clampElapsed(std::uint32_t elapsedMs);
// timeAdvance when positive, else clamped elapsed x timeScale plus carriedMs, truncated; the
// fraction left is carried to the next pass in carriedMs, so simulation time follows real
// time however short the passes are. A zero timeScale moves 1 ms a pass. A negative or
// not-a-number timeScale counts as 0, a negative timeAdvance as 0 (unused).
std::uint32_t computeDelta(std::uint32_t clampedElapsedMs, float timeScale, std::int32_t timeAdvance,
                           double& carriedMs);
// True on frames that frameSkip leaves at the pre-render pass; frameSkip <= 0 is off.
bool isPreRenderOnly(std::uint32_t frameCount, std::int32_t frameSkip);

} // namespace FrameTiming

// The smoothed real and game frame rates, published about every 0.75 s.
class FpsCounter {
public:
   // One frame at realMs / gameMs. True when new rates were published (see realText and
   // virtualText, "%4.1f").
   bool update(std::uint32_t realMs, std::uint32_t gameMs);
   const char* realText() const { return mRealText; }
   const char* virtualText() const { return mVirtualText; }

private:
   bool mInitialised = false;
   float mPrevReal = 0.0f;
   float mPrevGame = 0.0f;
   float mSmoothReal = 0.0f;
   float mSmoothGame = 0.0f;
   float mFrames = 0.0f;
   float mMark = 0.0f;
   char mRealText[32] = {};
   char mVirtualText[32] = {};
};
