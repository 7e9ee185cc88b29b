// mwpack: packs folders of loose files into one ".qxa" resource archive.
//
//   mwpack OUT.qxa [--method stored|zlib|lzma] FOLDER...
//
// Entry paths are relative to their folder with "/" separators. When two folders hold the
// same path the later folder's file is kept. The archive is written whole or not at all.

#include "core/archiveWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int usage()
{
   std::fprintf(stderr, "usage: mwpack OUT.qxa [--method stored|zlib|lzma] FOLDER...\n");
   return 2;
}

bool readFile(const fs::path& p, std::vector<std::uint8_t>& out)
{
   std::ifstream f(p, std::ios::binary);
   if (!f)
      return false;
   out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
   return !f.bad();
}

} // namespace

int main(int argc, char** argv)
{
   if (argc < 3)
      return usage();
   const std::string outPath = argv[1];
   ArchiveFormat::Compression method = ArchiveFormat::Lzma;
   std::vector<fs::path> folders;
   for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--method") {
         if (i + 1 >= argc || !parseCompression(argv[i + 1], method)) {
            std::fprintf(stderr, "mwpack: --method takes stored, zlib or lzma\n");
            return 2;
         }
         ++i;
      }
      else {
         folders.emplace_back(arg);
      }
   }
   if (folders.empty())
      return usage();

   // Sorted by path so that the same folders always make the same archive.
   std::map<std::string, fs::path> files;
   for (const fs::path& folder : folders) {
      std::error_code ec;
      if (!fs::is_directory(folder, ec)) {
         std::fprintf(stderr, "mwpack: '%s' is not a folder\n", folder.string().c_str());
         return 1;
      }
      for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
         if (it->is_regular_file(ec))
            files[fs::relative(it->path(), folder).generic_string()] = it->path();
      }
      if (ec) {
         std::fprintf(stderr, "mwpack: cannot walk '%s': %s\n", folder.string().c_str(), ec.message().c_str());
         return 1;
      }
   }

   ArchiveWriter writer;
   std::uint64_t rawBytes = 0;
   for (const auto& [entryPath, filePath] : files) {
      std::vector<std::uint8_t> data;
      if (!readFile(filePath, data) || data.size() > 0xFFFFFFFFull) {
         std::fprintf(stderr, "mwpack: cannot read '%s'\n", filePath.string().c_str());
         return 1;
      }
      rawBytes += data.size();
      if (!writer.add(entryPath, data, method)) {
         std::fprintf(stderr, "mwpack: cannot compress '%s'\n", filePath.string().c_str());
         return 1;
      }
   }
   std::string error;
   if (!writer.writeFile(outPath, error)) {
      std::fprintf(stderr, "mwpack: %s\n", error.c_str());
      return 1;
   }
   std::error_code ec;
   std::printf("mwpack: %zu files, %llu bytes packed into '%s' (%llu bytes)\n", writer.getEntryCount(),
               static_cast<unsigned long long>(rawBytes), outPath.c_str(),
               static_cast<unsigned long long>(fs::file_size(outPath, ec)));
   return 0;
}
