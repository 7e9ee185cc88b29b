// mwpack: packs folders of loose files into one ".qxa" resource archive.
//
//   mwpack OUT.qxa [--method stored|zlib|lzma] FOLDER...
//
// Entry paths are relative to their folder with "/" separators. When two folders hold the
// same path the later folder's file is kept; the archive itself is never packed into itself.
// The archive is written whole or not at all; a failure prints "mwpack: PATH: reason" and
// exits with 1, a usage error exits with 2, -h or --help prints the usage and exits 0.

#include "core/archiveWriter.h"
#include "toolKit.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const ToolKit::Tool kTool("mwpack", "mwpack OUT.qxa [--method stored|zlib|lzma] FOLDER...");

// The path as the file system resolves it, so an output given another way still matches.
fs::path resolved(const fs::path& p)
{
   std::error_code ec;
   const fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
   return ec ? fs::absolute(p, ec).lexically_normal() : r;
}

} // namespace

int main(int argc, char** argv)
{
   if (ToolKit::Tool::wantsHelp(argc, argv))
      return kTool.help();
   if (argc < 3)
      return kTool.usageError(argc < 2 ? "no archive given" : "no folder given");
   const std::string outPath = argv[1];
   if (!outPath.empty() && outPath[0] == '-')
      return kTool.usageError("the first argument is the archive to write");
   ArchiveFormat::Compression method = ArchiveFormat::Lzma;
   std::vector<std::string> folders;
   for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--method") {
         if (i + 1 >= argc || !parseCompression(argv[i + 1], method))
            return kTool.usageError("--method takes stored, zlib or lzma");
         ++i;
      }
      else if (!arg.empty() && arg[0] == '-') {
         return kTool.usageError("unknown option " + arg);
      }
      else {
         folders.push_back(arg);
      }
   }
   if (folders.empty())
      return kTool.usageError("no folder given");

   const fs::path outResolved = resolved(outPath);
   // Sorted by path so that the same folders always make the same archive.
   std::map<std::string, fs::path> files;
   for (const std::string& folder : folders) {
      std::error_code ec;
      if (!fs::is_directory(folder, ec))
         return kTool.fail(folder, ec ? ec.message() : std::string("not a folder"));
      fs::recursive_directory_iterator it(folder, ec);
      for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
         std::error_code fileEc;
         if (!it->is_regular_file(fileEc))
            continue;
         if (resolved(it->path()) == outResolved)
            continue; // an earlier run's archive inside the folder
         const fs::path rel = it->path().lexically_relative(folder);
         files[rel.generic_string()] = it->path();
      }
      if (ec)
         return kTool.fail(folder, ec.message());
   }

   ArchiveWriter writer;
   std::uint64_t rawBytes = 0;
   for (const auto& [entryPath, filePath] : files) {
      std::vector<std::uint8_t> data;
      std::string reason;
      if (!ToolKit::readWhole(filePath.string(), data, reason))
         return kTool.fail(filePath.string(), reason);
      if (data.size() > 0xFFFFFFFFull)
         return kTool.fail(filePath.string(), "larger than 4 GiB");
      rawBytes += data.size();
      if (!writer.add(entryPath, data, method))
         return kTool.fail(filePath.string(), "cannot be compressed");
   }
   const std::vector<std::uint8_t> image = writer.build();
   if (image.size() > 0xFFFFFFFFull)
      return kTool.fail(outPath, "the archive would exceed 4 GiB");
   std::string reason;
   if (!ToolKit::writeWhole(outPath, image.data(), image.size(), reason))
      return kTool.fail(outPath, reason);
   std::printf("mwpack: %zu files, %llu bytes packed into '%s' (%zu bytes)\n", writer.getEntryCount(),
               static_cast<unsigned long long>(rawBytes), outPath.c_str(), image.size());
   return ToolKit::kOk;
}
