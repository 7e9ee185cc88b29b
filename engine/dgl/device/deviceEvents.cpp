/*
 * Keeps a list of callback pairs in which an entry's index is the handle given to the caller.
 * Removal blanks an entry instead of shifting the rest, and both run functions skip the blanks.
 */
#include "dgl/device/deviceEvents.h"

#include <vector>

namespace {

struct Entry {
   DeviceEventCallback restore = nullptr;
   DeviceEventCallback release = nullptr;
   void* user = nullptr;
   bool live = false;
};

// Positions are indices; a removed entry leaves its place empty so later positions hold.
std::vector<Entry>& entries()
{
   static std::vector<Entry> e;
   return e;
}

} // namespace

std::int32_t registerDeviceEventCallback(DeviceEventCallback restore, DeviceEventCallback release, void* user)
{
   auto& e = entries();
   e.push_back({restore, release, user, true});
   return std::int32_t(e.size() - 1);
}

void unregisterDeviceEventCallback(std::int32_t position)
{
   auto& e = entries();
   if (position < 0 || std::size_t(position) >= e.size())
      return;
   e[std::size_t(position)] = Entry();
   // Only blanks at the end can go without moving a live entry. With three entries, removing 1
   // leaves the size at 3; removing 2 then shrinks it to 1, and the next registration gets
   // position 1 again.
   while (!e.empty() && !e.back().live)
      e.pop_back();
}

void runDeviceReleaseCallbacks()
{
   auto& e = entries();
   // By index: a callback may register or remove entries.
   for (std::size_t i = 0; i < e.size(); ++i)
      if (e[i].live && e[i].release)
         e[i].release(e[i].user);
}

void runDeviceRestoreCallbacks()
{
   auto& e = entries();
   for (std::size_t i = 0; i < e.size(); ++i)
      if (e[i].live && e[i].restore)
         e[i].restore(e[i].user);
}

std::int32_t getDeviceEventCallbackCount()
{
   std::int32_t n = 0;
   for (const Entry& e : entries())
      n += e.live;
   return n;
}
