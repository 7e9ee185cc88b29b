/*
 * Supplies the device calls that reduce to setScreenMode, and the rules that turn a raw list of
 * modes into one to set. usableList filters and sorts the raw sizes, and the other functions
 * search such a list without changing it. Ascending order matters to the stepping functions and to
 * initialResolution, which take the first fit they meet. The pointers returned by the stepping
 * functions point into the caller's list and last only as long as its entries.
 */
#include "platformSDL/displayDevice.h"

#include "platformSDL/video.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

bool DisplayDevice::setResolution(std::int32_t w, std::int32_t h, std::int32_t bpp)
{
   return setScreenMode(w, h, bpp, Video::isFullScreen(), false, true, true);
}

bool DisplayDevice::toggleFullScreen()
{
   const Resolution cur = Video::getResolution();
   return setScreenMode(cur.w, cur.h, cur.bpp, !Video::isFullScreen(), false, true, true);
}

namespace VideoModes {

namespace {
bool knownShape(int w, int h)
{
   constexpr double shapes[] = {4.0 / 3.0, 16.0 / 10.0, 16.0 / 9.0};
   const double aspect = double(w) / double(h);
   return std::any_of(std::begin(shapes), std::end(shapes),
                      [aspect](double s) { return std::fabs(aspect - s) <= kAspectTolerance; });
}
std::int64_t orderKey(const Resolution& r)
{
   return std::int64_t(r.w) * 100 + r.h;
}
} // namespace

std::vector<Resolution> filterAndSort(const std::vector<std::pair<int, int>>& modes)
{
   std::vector<Resolution> list;
   for (auto [w, h] : modes) {
      // The size tests come first, so knownShape never divides by a height of 0.
      if (w < 640 || h < 480 || !knownShape(w, h))
         continue;
      const Resolution r{w, h, 32};
      if (std::find(list.begin(), list.end(), r) == list.end())
         list.push_back(r);
   }
   std::stable_sort(list.begin(), list.end(),
                    [](const Resolution& a, const Resolution& b) { return orderKey(a) < orderKey(b); });
   return list;
}

std::vector<Resolution> usableList(const std::vector<std::pair<int, int>>& modes, std::int32_t desktopW,
                                   std::int32_t desktopH)
{
   std::vector<Resolution> list = filterAndSort(modes);
   if (list.empty() && desktopW > 0 && desktopH > 0)
      list.push_back({desktopW, desktopH, 32});
   return list;
}

Resolution chooseEntry(const std::vector<Resolution>& list, std::int32_t w, std::int32_t h)
{
   for (const Resolution& r : list)
      if (r.w == w && r.h == h && r.bpp == 32)
         return r;
   const Resolution* best = nullptr;
   std::int64_t bestDist = 0;
   for (const Resolution& r : list) {
      const std::int64_t d = std::llabs(std::int64_t(r.w) - w) + std::llabs(std::int64_t(r.h) - h);
      // The strict comparison keeps the earlier entry on a tie. For 1000 x 700, 800 x 600 is 300
      // away and 1024 x 768 is 92 away, so the latter wins.
      if (!best || d < bestDist) {
         best = &r;
         bestDist = d;
      }
   }
   return best ? *best : Resolution{};
}

std::pair<std::int32_t, std::int32_t> activationSize(std::int32_t desktopW, std::int32_t desktopH)
{
   // Each axis is decided alone and must exceed the limit: a 1024 x 600 desktop gives 800 x 480.
   return {desktopW > 800 ? 800 : 640, desktopH > 600 ? 600 : 480};
}

const Resolution* previousEntry(const std::vector<Resolution>& list, const Resolution& current)
{
   if (list.empty())
      return nullptr;
   // The unsigned index stops at 1 and so cannot wrap below 0; entry 0 is the fallback after the
   // loop.
   for (std::size_t i = list.size() - 1; i >= 1; --i) {
      const Resolution& r = list[i];
      if (r.bpp == current.bpp && r.w <= current.w && r.h != current.h)
         return &r;
   }
   return &list.front();
}

const Resolution* nextEntry(const std::vector<Resolution>& list, const Resolution& current)
{
   if (list.empty())
      return nullptr;
   for (std::size_t i = 0; i + 1 < list.size(); ++i) {
      const Resolution& r = list[i];
      if (r.bpp == current.bpp && r.w >= current.w && r.h != current.h)
         return &r;
   }
   return &list.back();
}

Resolution initialResolution(const std::vector<Resolution>& list, std::int32_t desktopW, std::int32_t desktopH)
{
   if (desktopH > 0) {
      const double desktopAspect = double(desktopW) / double(desktopH);
      // On a 1920 x 1080 desktop a sorted list yields 1280 x 720 before 1920 x 1080, as the first
      // match wins.
      for (const Resolution& r : list)
         if (r.w > 1023 && r.h <= 1440 && r.h > 0 && std::fabs(double(r.w) / r.h - desktopAspect) <= 0.01)
            return r;
   }
   return {800, 600, 32};
}

std::string formatList(const std::vector<Resolution>& list)
{
   std::string out;
   // Three 32-bit numbers of up to 11 characters, two spaces and the terminator need 36 bytes at
   // most.
   char buf[48];
   for (const Resolution& r : list) {
      if (!out.empty())
         out += '\t';
      std::snprintf(buf, sizeof buf, "%d %d %d", r.w, r.h, r.bpp);
      out += buf;
   }
   return out;
}

} // namespace VideoModes
