// Random paths through normalisation, joining and the absolute test. Invariants: no "\" is
// left, a join keeps its normalised base as a prefix, and the folder part is a prefix.
#include "platformSDL/platformPath.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   const std::string_view input(reinterpret_cast<const char*>(data), size);
   const std::size_t cut = size ? data[0] % (size + 1) : 0;
   const std::string_view base = input.substr(0, cut);
   const std::string_view name = input.substr(cut);

   const std::string normal = Platform::normalizePath(input);
   if (normal.find('\\') != std::string::npos || normal.size() > input.size())
      std::abort();
   if (Platform::isAbsolutePath(input) != Platform::isAbsolutePath(normal))
      std::abort();

   const std::string joined = Platform::joinPath(base, name);
   if (joined.find('\\') != std::string::npos)
      std::abort();
   if (!base.empty() && !joined.starts_with(Platform::normalizePath(base)))
      std::abort();

   const std::string_view folder = Platform::folderOf(joined);
   if (!joined.starts_with(folder))
      std::abort();
   return 0;
}
