// The cache reader against one fixed movie. The input's length and CRC fields are set to the
// movie's so that the fuzzer reaches the entries behind them.

#include "swf/swfMovieDef.h"
#include "swfFuzz.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// mwswf: movie 100 100 12 / shape 1: fill 1 2 3, circle 50 50 40 / shape 2: fill 4 5 6, line 40 7 8 9,
// poly 0 0 50 0 25 40 / place 1 1 / place 2 2 / frame.
#include "swfCacheMovie.inc"

gameswf::movie_def_impl* movie()
{
   static gameswf::smart_ptr<gameswf::movie_def_impl> def = [] {
      gameswf::smart_ptr<gameswf::movie_def_impl> d(new gameswf::movie_def_impl);
      std::string error;
      if (!d->read(kMovie, sizeof kMovie, "cache.swf", error))
         __builtin_trap();
      return d;
   }();
   return def.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   std::vector<std::uint8_t> bytes(data, data + size);
   gameswf::movie_def_impl* base = movie();
   if (bytes.size() >= 12) {
      for (int i = 0; i < 4; ++i) {
         bytes[4 + std::size_t(i)] = std::uint8_t(base->file_length() >> (8 * i));
         bytes[8 + std::size_t(i)] = std::uint8_t(base->file_crc() >> (8 * i));
      }
   }
   // A fresh definition each time: a cache that is taken fills its shapes.
   gameswf::smart_ptr<gameswf::movie_def_impl> def(new gameswf::movie_def_impl);
   std::string error;
   if (!def->read(kMovie, sizeof kMovie, "cache.swf", error))
      __builtin_trap();
   if (def->read_cache(bytes.data(), bytes.size(), error)) {
      static NullRender render;
      gameswf::set_render_handler(&render);
      gameswf::smart_ptr<gameswf::movie_interface> m(def->create_instance());
      m->display();
      gameswf::set_render_handler(nullptr);
   } else if (error.empty()) {
      __builtin_trap();
   }
   return 0;
}
