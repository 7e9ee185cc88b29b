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
#include "toolKit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const ToolKit::Tool kTool("mwshape", "mwshape [--version N] [--sequences] INPUT OUT.dts\n       mwshape --dump FILE");

int dump(const std::string& path)
{
   std::vector<std::uint8_t> data;
   std::string reason;
   if (!ToolKit::readWhole(path, data, reason))
      return kTool.fail(path, reason);
   TSShape shape;
   std::string error;
   if (!shape.read(data, error))
      return kTool.fail(path, error);
   std::fputs(MwShape::dumpShape(shape).c_str(), stdout);
   return ToolKit::kOk;
}

} // namespace

int main(int argc, char** argv)
{
   if (ToolKit::Tool::wantsHelp(argc, argv))
      return kTool.help();
   std::uint32_t version = TSShape::kCurrentVersion;
   bool sequences = false;
   std::vector<std::string> files;
   for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--dump") {
         if (i + 2 != argc)
            return kTool.usageError("--dump takes one file");
         return dump(argv[i + 1]);
      }
      if (arg == "--version") {
         char* end = nullptr;
         const long v = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
         if (i + 1 >= argc || *end != '\0' || v < long(TSShape::kMinVersion) || v > long(TSShape::kCurrentVersion))
            return kTool.usageError("--version takes " + std::to_string(TSShape::kMinVersion) + " to " +
                                    std::to_string(TSShape::kCurrentVersion));
         version = std::uint32_t(v);
         ++i;
      }
      else if (arg == "--sequences") {
         sequences = true;
      }
      else if (!arg.empty() && arg[0] == '-') {
         return kTool.usageError("unknown option " + arg);
      }
      else {
         files.push_back(arg);
      }
   }
   if (files.size() != 2)
      return kTool.usageError(files.size() < 2 ? "an input and an output are needed" : "too many arguments");

   TSShape shape;
   MwShape::BuildError error;
   MwShape::ImportOutput imported;
   const bool built = MwShape::isModelPath(files[0]) ? MwShape::importModel(files[0], files[1], shape, error, imported)
                                                     : MwShape::buildFromDescription(files[0], shape, error);
   for (const std::string& w : imported.warnings)
      kTool.warn(files[0], w);
   if (!built) {
      std::fprintf(stderr, "mwshape: %s\n", error.text().c_str());
      return ToolKit::kFailed;
   }
   shape.fileVersion = version;
   const std::vector<std::uint8_t> image = shape.write(version, sequences);
   // The file must read back before it replaces anything.
   TSShape check;
   std::string readError;
   if (!check.read(image, readError))
      return kTool.fail(files[0], "the built shape does not read back: " + readError);
   // The shape and the textures the import wrote out appear together or not at all.
   ToolKit::WholeFiles out;
   for (const MwShape::ImportedImage& texture : imported.images)
      if (!out.add(texture.path, texture.bytes))
         return kTool.fail(out.failedPath(), out.reason());
   if (!out.add(files[1], image) || !out.commit())
      return kTool.fail(out.failedPath(), out.reason());
   return ToolKit::kOk;
}
