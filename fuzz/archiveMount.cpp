// Mounts random bytes as an archive image and opens and reads every entry it claims.
#include "console/console.h"
#include "core/archiveMgr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {
// Collects the paths of a mounted image before opening any of them, then reads each stream from
// the front and again from its middle. The manager outlives the call, so a mounted image must be
// unmounted before the next input.
void quiet(Con::ConsoleLogLevel, const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static ArchiveMgr* mgr = [] {
      Con::addOutputConsumer(&quiet);
      return new ArchiveMgr("FuzzArchiveMgr");
   }();
   if (!mgr->mountImage("fuzz.qxa", std::vector<std::uint8_t>(data, data + size)))
      return 0;
   std::vector<std::string> paths;
   ResourceDictIterator it;
   it.reset(&mgr->getDictionary());
   while (ResourceObj* r = it.next())
      paths.push_back(r->getPath());
   it.reset(nullptr);
   std::uint8_t buf[4096];
   for (const std::string& p : paths) {
      std::unique_ptr<Stream> s = mgr->OpenStream(p.c_str());
      if (!s)
         continue;
      const std::uint32_t n = s->getStreamSize();
      for (std::uint32_t done = 0; done < n; done += sizeof buf)
         s->read(std::min<std::size_t>(sizeof buf, n - done), buf);
      // From the middle, a full buffer overruns short entries: with 5000 bytes, 2500 remain and
      // 4096 are asked for.
      s->setPosition(n / 2);
      s->read(sizeof buf, buf);
   }
   mgr->unmount("fuzz.qxa");
   return 0;
}
