// mwswf: writes Flash movies (".swf") from a line-based description and reads them back.
//
//   mwswf [--compress] [--cache OUT.csh] DESC.txt OUT.swf
//   mwswf --dump MOVIE.swf
//   mwswf --show MOVIE.swf [--frame N|LABEL] [--shot OUT.png] [--seconds S]
//
// --compress writes a "CWS" movie, --cache also the player's cache file of the movie. --dump
// reads a movie with the player's reader and prints "movie VERSION WIDTH HEIGHT FPS FRAMES",
// one "CODE NAME LENGTH" line per tag in file order and one "label FRAME NAME" per label. --show plays the movie in a window of its
// size through the game's Flash handlers (--frame: go to a frame or label and stop; --shot:
// write that frame's pixels as a PNG and quit; --seconds: quit after S seconds). A
// bad description prints "mwswf: FILE:LINE: message", a damaged movie "mwswf: FILE: message";
// both exit with 1 and write nothing. A usage error exits with 2.

#include "swfBuild.h"
#include "swfShow.h"

#include "core/memStream.h"
#include "swf/swfFile.h"
#include "swf/swfMovieDef.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

int usage()
{
   std::fprintf(stderr, "usage: mwswf [--compress] [--cache OUT.csh] DESC.txt OUT.swf\n       mwswf --dump MOVIE.swf\n"
                        "       mwswf --show MOVIE.swf [--frame N|LABEL] [--shot OUT.png] [--seconds S]\n");
   return 2;
}

bool readFile(const std::string& path, std::string& out)
{
   std::ifstream f(path, std::ios::binary);
   if (!f)
      return false;
   out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
   return !f.bad();
}

// The whole file or nothing: a temporary file beside the target, renamed over it.
bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error)
{
   const std::string temp = path + ".tmp" + std::to_string(::getpid());
   {
      std::ofstream f(temp, std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
      f.close();
      if (!f) {
         std::error_code ec;
         std::filesystem::remove(temp, ec);
         error = "cannot write " + temp;
         return false;
      }
   }
   std::error_code ec;
   std::filesystem::rename(temp, path, ec);
   if (ec) {
      error = "cannot rename " + temp + " to " + path + ": " + ec.message();
      std::filesystem::remove(temp, ec);
      return false;
   }
   return true;
}

int dump(const std::string& path)
{
   std::string bytes;
   if (!readFile(path, bytes)) {
      std::fprintf(stderr, "mwswf: %s: cannot read the file\n", path.c_str());
      return 1;
   }
   gameswf::smart_ptr<gameswf::movie_def_impl> def(new gameswf::movie_def_impl);
   std::string error;
   if (!def->read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), path, error)) {
      std::fprintf(stderr, "mwswf: %s: %s\n", path.c_str(), error.c_str());
      return 1;
   }
   std::printf("movie %d %g %g %g %d\n", def->get_version(), double(def->get_width_pixels()),
               double(def->get_height_pixels()), double(def->get_frame_rate()), def->get_frame_count());
   for (const gameswf::tag_entry& t : def->tags())
      std::printf("%d %s %u\n", t.code, gameswf::tag_name(t.code), unsigned(t.length));
   for (const auto& [name, frame] : def->root_timeline().labels)
      std::printf("label %d %s\n", frame, name.c_str());
   return 0;
}

int show(const std::vector<std::string>& args)
{
   MwSwf::ShowOptions options;
   options.moviePath = args[1];
   std::string shotPath;
   for (std::size_t i = 2; i < args.size(); ++i) {
      if (i + 1 >= args.size())
         return usage();
      const std::string& value = args[i + 1];
      if (args[i] == "--frame")
         options.frame = value;
      else if (args[i] == "--shot") {
         shotPath = value;
         options.shot = true;
      } else if (args[i] == "--seconds") {
         char* end = nullptr;
         options.seconds = std::strtof(value.c_str(), &end);
         if (!end || *end || options.seconds < 0)
            return usage();
      } else
         return usage();
      ++i;
   }
   std::vector<std::uint8_t> png;
   std::string error;
   if (MwSwf::showMovie(options, png, error) != 0 || (options.shot && !writeWhole(shotPath, png, error))) {
      std::fprintf(stderr, "mwswf: %s\n", error.c_str());
      return 1;
   }
   return 0;
}

} // namespace

int main(int argc, char** argv)
{
   std::vector<std::string> args(argv + 1, argv + argc);
   if (args.size() == 2 && args[0] == "--dump")
      return dump(args[1]);
   if (args.size() >= 2 && args[0] == "--show")
      return show(args);
   MwSwf::BuildOptions options;
   options.fontFolder = MW_SWF_FONT_DIR;
   std::string cachePath;
   std::size_t i = 0;
   for (; i < args.size() && args[i].compare(0, 2, "--") == 0; ++i) {
      if (args[i] == "--compress")
         options.compress = true;
      else if (args[i] == "--cache" && i + 1 < args.size())
         cachePath = args[++i];
      else
         return usage();
   }
   if (args.size() - i != 2)
      return usage();
   const std::string descPath = args[i], outPath = args[i + 1];
   std::string text;
   if (!readFile(descPath, text)) {
      std::fprintf(stderr, "mwswf: %s: cannot read the file\n", descPath.c_str());
      return 1;
   }
   options.baseFolder = std::filesystem::path(descPath).parent_path().string();
   std::vector<std::uint8_t> movie;
   std::string error;
   if (!MwSwf::buildMovie(descPath, text, options, movie, error)) {
      std::fprintf(stderr, "mwswf: %s\n", error.c_str());
      return 1;
   }
   std::vector<std::uint8_t> cache;
   if (!cachePath.empty()) {
      gameswf::smart_ptr<gameswf::movie_def_impl> def(new gameswf::movie_def_impl);
      if (!def->read(movie.data(), movie.size(), outPath, error)) {
         std::fprintf(stderr, "mwswf: %s: %s\n", outPath.c_str(), error.c_str());
         return 1;
      }
      def->precompute_cached_data();
      MemStream mem;
      gameswf::stream_file out(&mem, nullptr);
      if (!def->output_cached_data(&out, true)) {
         std::fprintf(stderr, "mwswf: %s: cannot write the cache\n", cachePath.c_str());
         return 1;
      }
      cache.assign(mem.data(), mem.data() + mem.getStreamSize());
   }
   if (!writeWhole(outPath, movie, error) || (!cachePath.empty() && !writeWhole(cachePath, cache, error))) {
      std::fprintf(stderr, "mwswf: %s\n", error.c_str());
      return 1;
   }
   return 0;
}
