/*
 * Holds the single list of paths and computes where along a path a given time falls. updatePath
 * stores the knots with the running end time of each span, and getPathPosition searches those end
 * times, takes off the dwell and interpolates to the next knot. Indices are positions in the list,
 * so clearPaths invalidates them all and raises the generation to let holders notice. get returns
 * null before create and after destroy.
 */
#include "sim/pathManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A function-local static is built on first use, so it does not depend on the initialization order
// of other files.
std::unique_ptr<PathManager>& instance()
{
   static std::unique_ptr<PathManager> sInstance;
   return sInstance;
}

std::int64_t nonNegative(std::int64_t v)
{
   return v > 0 ? v : 0;
}

Point3F lerp(const Point3F& a, const Point3F& b, float u)
{
   return a + (b - a) * u;
}

} // namespace

PathManager* PathManager::get()
{
   return instance().get();
}

void PathManager::create()
{
   if (!instance())
      instance() = std::make_unique<PathManager>();
}

void PathManager::destroy()
{
   instance().reset();
}

std::uint32_t PathManager::allocatePath()
{
   mPaths.emplace_back();
   return std::uint32_t(mPaths.size() - 1);
}

void PathManager::updatePath(std::uint32_t index, std::vector<PathKnot> knots, bool looping)
{
   if (!isValidPath(index))
      return;
   Entry& e = mPaths[index];
   e.knots = std::move(knots);
   e.looping = looping;
   e.totalMs = 0;
   e.spanEnds.clear();
   // Negative times become 0, so the span ends never decrease, as the binary search needs. Knots
   // with delay and travel of 100 + 1000 and 0 + 500 give ends of 1100 and 1600.
   for (PathKnot& k : e.knots) {
      k.msToNext = nonNegative(k.msToNext);
      k.delayMs = nonNegative(k.delayMs);
      e.totalMs += k.delayMs + k.msToNext;
      e.spanEnds.push_back(e.totalMs);
   }
}

std::int64_t PathManager::getPathTotalTime(std::uint32_t index) const
{
   return isValidPath(index) ? mPaths[index].totalMs : 0;
}

std::uint32_t PathManager::getPathKnotCount(std::uint32_t index) const
{
   return isValidPath(index) ? std::uint32_t(mPaths[index].knots.size()) : 0;
}

const PathKnot* PathManager::getPathKnot(std::uint32_t index, std::uint32_t knot) const
{
   if (!isValidPath(index) || knot >= mPaths[index].knots.size())
      return nullptr;
   // The pointer is good only until this path is updated or the paths are cleared.
   return &mPaths[index].knots[knot];
}

std::int64_t PathManager::getPathKnotTime(std::uint32_t index, std::uint32_t knot) const
{
   if (!isValidPath(index) || knot == 0 || knot >= mPaths[index].knots.size())
      return 0;
   // A knot is reached when the span before it ends, so in the example of updatePath knot 1 is
   // reached at 1100.
   return mPaths[index].spanEnds[knot - 1];
}

bool PathManager::isPathLooping(std::uint32_t index) const
{
   return isValidPath(index) && mPaths[index].looping;
}

void PathManager::clearPaths()
{
   mPaths.clear();
   ++mGeneration;
}

// The curve passes through p1 at u = 0 and p2 at u = 1; p0 and p3 only shape its bend.
float PathManager::catmullRom(float u, float p0, float p1, float p2, float p3)
{
   const float u2 = u * u;
   const float u3 = u2 * u;
   return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                  (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

void PathManager::getPathPosition(std::uint32_t index, double timeMs, Point3F& position, QuatF& rotation) const
{
   position = Point3F(0.0f, 0.0f, 0.0f);
   rotation.identity();
   if (!isValidPath(index) || mPaths[index].knots.empty())
      return;
   const Entry& e = mPaths[index];
   const std::vector<PathKnot>& k = e.knots;
   const std::size_t n = k.size();
   const double total = double(e.totalMs);
   if (!e.looping && timeMs > total) {
      position = k.back().position;
      rotation = k.back().rotation;
      return;
   }
   // Time is clamped, not wrapped, so the caller must reduce the time of a looping path to one
   // round. NaN counts as the start.
   double t = std::isfinite(timeMs) ? std::clamp(timeMs, 0.0, total) : 0.0;

   // The first knot whose span ends at or after t (the last one at most).
   const auto end = std::lower_bound(e.spanEnds.begin(), e.spanEnds.end() - 1, t,
                                     [](std::int64_t spanEnd, double v) { return double(spanEnd) < v; });
   // With span ends 1100 and 1600, time 1300 selects knot 1 with 200 ms elapsed; without a delay
   // and with 500 ms of travel, u is 0.4.
   const std::size_t i = std::size_t(end - e.spanEnds.begin());
   t -= i > 0 ? double(e.spanEnds[i - 1]) : 0.0;
   // The last knot of a path that does not loop leads nowhere: its span rests on it.
   const std::size_t next = i + 1 < n ? i + 1 : (e.looping ? 0 : i);
   // The dwell comes first: until it is over t stays 0 and the position rests on knot i.
   t = std::max(0.0, t - double(k[i].delayMs));
   // A knot without travel time hands over to the next at once.
   float u = k[i].msToNext > 0 ? float(std::min(1.0, t / double(k[i].msToNext))) : 1.0f;

   switch (k[i].smoothing) {
   case PathKnot::Spline: {
      std::size_t after = next + 1;
      // Neighbours wrap around on a looping path; on an open one the end knot stands in for the
      // neighbour it lacks.
      if (after == n)
         after = e.looping ? 0 : next;
      const std::size_t prev = i > 0 ? i - 1 : (e.looping ? n - 1 : i);
      const Point3F& p0 = k[prev].position;
      const Point3F& p1 = k[i].position;
      const Point3F& p2 = k[next].position;
      const Point3F& p3 = k[after % n].position;
      position = Point3F(catmullRom(u, p0.x, p1.x, p2.x, p3.x), catmullRom(u, p0.y, p1.y, p2.y, p3.y),
                         catmullRom(u, p0.z, p1.z, p2.z, p3.z));
      break;
   }
   case PathKnot::Eased:
      // Maps 0, 0.5 and 1 to themselves but 0.25 to about 0.15, for a slow start and stop. The
      // rotation below uses the eased value too.
      u = float(std::sin(double(u) * std::numbers::pi - std::numbers::pi / 2) * 0.5 + 0.5);
      position = lerp(k[i].position, k[next].position, u);
      break;
   default: position = lerp(k[i].position, k[next].position, u); break;
   }
   rotation = QuatF::slerp(k[i].rotation, k[next].rotation, u);
}
