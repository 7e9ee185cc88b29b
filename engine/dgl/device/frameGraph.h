#pragma once
// FrameGraph: an overlay graph of frames per second, sampled every tenth of a second into a
// ring of 100 values and drawn as coloured line segments (red at 15 and below, green at 45
// and above) over a translucent box, in a 1280 x 720 overlay space. One instance
// (FrameGraph::shared()); main thread only. Nothing in the program draws it yet.

#include "math/mRect.h"

#include <array>
#include <cstdint>
#include <vector>

class FrameGraph {
public:
   static constexpr std::uint32_t kSamples = 100;
   static constexpr double kFlushMicroseconds = 100000.0;

   struct LineVertex {
      float x = 0, y = 0;
      std::uint8_t r = 0, g = 0, b = 0, a = 0;
   };

   static FrameGraph& shared();

   // Stores the rectangle and starts counting from now.
   void init(const RectF& rect);
   // The same with a given time (microseconds).
   void initAt(const RectF& rect, double nowMicroseconds);
   void shutdown() {}
   // Once per frame, with the real-time clock.
   void tick();
   // The same with a given time (microseconds).
   void tickAt(double nowMicroseconds);
   void render() const;
   // The vertices of the graph's segments (two per segment).
   void buildLines(std::vector<LineVertex>& out) const;

   float fpsAt(std::uint32_t index) const { return mFps[index % kSamples]; }
   std::uint32_t writeIndex() const { return mWriteIndex; }
   std::uint32_t sampleCount() const { return mSampleCount; }

private:
   RectF mRect;
   std::array<float, kSamples> mFrameTimes{};
   std::array<float, kSamples> mFps{};
   std::uint32_t mSampleCount = 0;
   std::uint32_t mWriteIndex = 0;
   double mLastTime = 0;
   double mLastFlush = 0;
};
