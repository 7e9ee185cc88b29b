// mwshape: builds ".dts" shape files.
//
//   mwshape [--version N] [--sequences] INPUT OUT.dts
//   mwshape --dump FILE
//
// INPUT is a text description (README.md) or a glTF 2.0 / OBJ model. --version writes an
// older file version (1 to 29), --sequences a sequence file (nodes and sequences only),
// --dump prints a shape or sequence file. Bad input prints "mwshape: FILE:LINE: message"
// and exits with 1, writing nothing; a usage error exits with 2.

#include "shapeBuild.h"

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
   std::fprintf(stderr, "usage: mwshape [--version N] [--sequences] INPUT OUT.dts\n       mwshape --dump FILE\n");
   return 2;
}

bool readFile(const std::string& path, std::vector<std::uint8_t>& out)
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
   std::vector<std::uint8_t> data;
   if (!readFile(path, data)) {
      std::fprintf(stderr, "mwshape: %s: cannot read the file\n", path.c_str());
      return 1;
   }
   TSShape shape;
   std::string error;
   if (!shape.read(data, error)) {
      std::fprintf(stderr, "mwshape: %s: %s\n", path.c_str(), error.c_str());
      return 1;
   }
   std::fputs(MwShape::dumpShape(shape).c_str(), stdout);
   return 0;
}

} // namespace

int main(int argc, char** argv)
{
   std::uint32_t version = TSShape::kCurrentVersion;
   bool sequences = false;
   std::vector<std::string> files;
   for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--dump") {
         if (i + 2 != argc)
            return usage();
         return dump(argv[i + 1]);
      }
      if (arg == "--version") {
         char* end = nullptr;
         const long v = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
         if (i + 1 >= argc || *end != '\0' || v < long(TSShape::kMinVersion) || v > long(TSShape::kCurrentVersion)) {
            std::fprintf(stderr, "mwshape: --version takes %u to %u\n", TSShape::kMinVersion, TSShape::kCurrentVersion);
            return 2;
         }
         version = std::uint32_t(v);
         ++i;
      }
      else if (arg == "--sequences") {
         sequences = true;
      }
      else if (!arg.empty() && arg[0] == '-') {
         return usage();
      }
      else {
         files.push_back(arg);
      }
   }
   if (files.size() != 2)
      return usage();

   TSShape shape;
   MwShape::BuildError error;
   std::vector<std::string> warnings;
   const bool built = MwShape::isModelPath(files[0]) ? MwShape::importModel(files[0], shape, error, warnings)
                                                     : MwShape::buildFromDescription(files[0], shape, error);
   for (const std::string& w : warnings)
      std::fprintf(stderr, "mwshape: %s: warning: %s\n", files[0].c_str(), w.c_str());
   if (!built) {
      std::fprintf(stderr, "mwshape: %s\n", error.text().c_str());
      return 1;
   }
   shape.fileVersion = version;
   const std::vector<std::uint8_t> image = shape.write(version, sequences);
   // The file must read back before it replaces anything.
   TSShape check;
   std::string readError;
   if (!check.read(image, readError)) {
      std::fprintf(stderr, "mwshape: %s: the built shape does not read back: %s\n", files[0].c_str(), readError.c_str());
      return 1;
   }
   std::string writeError;
   if (!writeWhole(files[1], image, writeError)) {
      std::fprintf(stderr, "mwshape: %s\n", writeError.c_str());
      return 1;
   }
   return 0;
}
