/*
 * Measures frame times and draws the resulting frame rates as a coloured line graph. tickAt
 * collects the times and, once per flush interval, turns their mean into one value in the ring
 * mFps; buildLines makes line vertices from the ring, and render draws them over a background.
 * init or initAt comes first, since it sets the rectangle and the time from which the first tick
 * is measured.
 */
#include "dgl/device/frameGraph.h"

#include "dgl/device/gfxDevice.h"
#include "platformSDL/platform.h"
#include "platformSDL/video.h"

#include <algorithm>

namespace {

// Height runs from 0 at the bottom to 60 at the top, colour from red at 15 to green at 45. A value
// of 30 lies half way up with t at 15, which gives r 127 and g 127. k 99 falls on the right edge.
FrameGraph::LineVertex sampleVertex(const RectF& rect, std::uint32_t k, float value)
{
   const float shown = std::min(std::max(value, 0.0f), 60.0f);
   const float t = std::min(std::max(value - 15.0f, 0.0f), 30.0f);
   FrameGraph::LineVertex v;
   v.x = rect.point.x + float(k) * rect.extent.x / 99.0f;
   v.y = rect.point.y + rect.extent.y - (rect.extent.y / 60.0f) * shown;
   v.r = std::uint8_t(255.0f - 8.5f * t);
   v.g = std::uint8_t(8.5f * t);
   v.b = 0;
   v.a = 200;
   return v;
}

} // namespace

FrameGraph& FrameGraph::shared()
{
   static FrameGraph graph;
   return graph;
}

void FrameGraph::init(const RectF& rect)
{
   initAt(rect, Platform::getRealTimeMicroseconds());
}

void FrameGraph::initAt(const RectF& rect, double now)
{
   mRect = rect;
   mFrameTimes.fill(0.0f);
   mFps.fill(0.0f);
   mSampleCount = mWriteIndex = 0;
   mLastTime = mLastFlush = now;
}

void FrameGraph::tick()
{
   tickAt(Platform::getRealTimeMicroseconds());
}

void FrameGraph::tickAt(double now)
{
   // Once the array is full, further times are dropped until the next flush, so the mean covers
   // only the first kSamples frames.
   if (mSampleCount < kSamples)
      mFrameTimes[mSampleCount++] = float(now - mLastTime);
   mLastTime = now;
   if (now - mLastFlush < kFlushMicroseconds)
      return;
   double sum = 0;
   for (std::uint32_t i = 0; i < mSampleCount; ++i)
      sum += mFrameTimes[i];
   // In microseconds per frame: a mean of 20000 gives 50 frames per second.
   const double mean = mSampleCount ? sum / mSampleCount : 0.0;
   // No frame time to divide by: the slot keeps its old value.
   if (mean > 0.0)
      mFps[mWriteIndex] = float(1000000.0 / mean);
   mSampleCount = 0;
   mLastFlush = now;
   mWriteIndex = (mWriteIndex + 1) % kSamples;
}

void FrameGraph::buildLines(std::vector<LineVertex>& out) const
{
   out.clear();
   for (std::uint32_t i = 1; i < kSamples; ++i) {
      if (i == mWriteIndex)
         continue; // the gap between the newest value and the oldest
      out.push_back(sampleVertex(mRect, i - 1, mFps[i - 1]));
      out.push_back(sampleVertex(mRect, i, mFps[i]));
   }
}

void FrameGraph::render() const
{
   gfxPushMatrix(kGfxProjection);
   // Fixes the drawing space at 1280 by 720 with y downwards, so mRect does not depend on the
   // window size.
   gfxSetOrtho(0, 1280, 720, 0, -1, 1);
   const auto [windowW, windowH] = Platform::getWindowSize();
   gfxSetViewport(0, 0, float(windowW), float(windowH));
   gfxPushMatrix(kGfxView);
   gfxLoadIdentity(kGfxView);
   gfxPushMatrix(kGfxWorld);
   gfxLoadIdentity(kGfxWorld);
   gfxPushState();
   gfxSetBlendMode(1);
   gfxSetDepthFunc(0);
   gfxSetDepthWrite(0);
   gfxSetStencilMode(0);
   gfxSetAlphaTest(0);
   gfxSetTextureMode(2);
   gfxSetCullMode(0);
   gfxSetLineWidth(2.0f);

   const float x0 = mRect.point.x, y0 = mRect.point.y;
   const float x1 = x0 + mRect.extent.x, y1 = y0 + mRect.extent.y;
   gfxBegin(kGfxQuads, kGfxFormatPC, 4);
   for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x1, y1}, std::pair{x0, y1}}) {
      gfxVertex3f(x, y, 0);
      gfxColor4ub(0, 0, 128, 128);
   }
   gfxEnd();

   std::vector<LineVertex> lines;
   buildLines(lines);
   gfxBegin(kGfxLines, kGfxFormatPC, std::int32_t(lines.size()));
   for (const LineVertex& v : lines) {
      gfxVertex3f(v.x, v.y, 0);
      gfxColor4ub(v.r, v.g, v.b, v.a);
   }
   gfxEnd();

   // Half the height marks 30 on the scale of 0 to 60.
   const float middle = y0 + mRect.extent.y * 0.5f;
   gfxBegin(kGfxLines, kGfxFormatPC, 2);
   for (const float x : {x0, x1}) {
      gfxVertex3f(x, middle, 0);
      gfxColor4ub(128, 128, 128, 200);
   }
   gfxEnd();

   gfxPopState();
   gfxPopMatrix(kGfxWorld);
   gfxPopMatrix(kGfxView);
   gfxPopMatrix(kGfxProjection);
}
