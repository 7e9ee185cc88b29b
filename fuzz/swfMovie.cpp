// The movie reader and player: load, ten advances with the mouse moving and pressing, and a
// display to a handler that draws nothing.

#include "swf/swfMovieDef.h"
#include "swfFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static NullRender render;
   gameswf::set_render_handler(&render);
   gameswf::smart_ptr<gameswf::movie_def_impl> def(new gameswf::movie_def_impl);
   std::string error;
   if (!def->read(data, size, "fuzz.swf", error)) {
      if (error.empty())
         __builtin_trap(); // a failed load always says why
      return 0;
   }
   gameswf::smart_ptr<gameswf::movie_interface> m(def->create_instance());
   if (!m)
      return 0;
   for (int i = 0; i < 10; ++i) {
      m->notify_mouse_state((i * 37) % 700, (i * 53) % 500, (i / 2) & 1);
      m->advance(0.05f);
   }
   m->display();
   if (m->get_current_frame() < 0 || m->get_current_frame() >= def->get_frame_count())
      __builtin_trap();
   gameswf::set_render_handler(nullptr);
   return 0;
}
