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
// both exit with 1 and write nothing (the movie and its cache appear together or not at all),
// as does any other failure ("mwswf: PATH: reason"). A usage error exits with 2; -h or --help
// prints the usage.

#include "swfBuild.h"
#include "swfShow.h"

#include "core/memStream.h"
#include "swf/swfFile.h"
#include "swf/swfMovieDef.h"
#include "toolKit.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const ToolKit::Tool kTool("mwswf", "mwswf [--compress] [--cache OUT.csh] DESC.txt OUT.swf\n       mwswf --dump MOVIE.swf\n"
                            "       mwswf --show MOVIE.swf [--frame N|LABEL] [--shot OUT.png] [--seconds S]");

bool readFile(const std::string& path, std::string& out, std::string& reason)
{
   std::vector<std::uint8_t> bytes;
   if (!ToolKit::readWhole(path, bytes, reason))
      return false;
   out.assign(bytes.begin(), bytes.end());
   return true;
}

int dump(const std::string& path)
{
   std::string bytes, reason;
   if (!readFile(path, bytes, reason))
      return kTool.fail(path, reason);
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
   // Options come in pairs: a name and its value.
   for (std::size_t i = 2; i < args.size(); i += 2) {
      if (i + 1 >= args.size())
         return kTool.usageError(args[i] + " takes a value");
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
            return kTool.usageError("--seconds takes a time in seconds, not '" + value + "'");
      } else
         return kTool.usageError("unknown option " + args[i]);
   }
   std::vector<std::uint8_t> png;
   std::string error;
   if (MwSwf::showMovie(options, png, error) != 0) {
      std::fprintf(stderr, "mwswf: %s\n", error.c_str());
      return ToolKit::kFailed;
   }
   std::string reason;
   if (options.shot && !ToolKit::writeWhole(shotPath, png.data(), png.size(), reason))
      return kTool.fail(shotPath, reason);
   return ToolKit::kOk;
}

} // namespace

int main(int argc, char** argv)
{
   if (ToolKit::Tool::wantsHelp(argc, argv))
      return kTool.help();
   std::vector<std::string> args(argv + 1, argv + argc);
   if (!args.empty() && args[0] == "--dump")
      return args.size() == 2 ? dump(args[1]) : kTool.usageError("--dump takes one movie");
   if (!args.empty() && args[0] == "--show")
      return args.size() >= 2 ? show(args) : kTool.usageError("--show takes a movie");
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
         return kTool.usageError("unknown option " + args[i]);
   }
   for (std::size_t k = i; k < args.size(); ++k)
      if (args[k].size() > 1 && args[k][0] == '-')
         return kTool.usageError("unknown option " + args[k]);
   if (args.size() - i != 2)
      return kTool.usageError(args.size() - i < 2 ? "a description and an output are needed" : "too many arguments");
   const std::string descPath = args[i], outPath = args[i + 1];
   std::string text, reason;
   if (!readFile(descPath, text, reason))
      return kTool.fail(descPath, reason);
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
      if (!def->output_cached_data(&out, true))
         return kTool.fail(cachePath, "the cache could not be built");
      cache.assign(mem.data(), mem.data() + mem.getStreamSize());
   }
   ToolKit::WholeFiles files;
   if (!files.add(outPath, movie) || (!cachePath.empty() && !files.add(cachePath, cache)) || !files.commit())
      return kTool.fail(files.failedPath(), files.reason());
   return ToolKit::kOk;
}
