// The shape tool's first look at an outside model file: the GLB header and chunk walk and the
// glTF text's version and closing checks, on any bytes. The input's first byte picks the
// extension (even: ".glb", odd: ".gltf"); a reason, when given, is never empty text.
#include "shapeBuild.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   if (size == 0)
      return 0;
   const std::string ext = data[0] % 2 == 0 ? ".glb" : ".gltf";
   const std::vector<std::uint8_t> bytes(data + 1, data + size);
   const std::string reason = MwShape::precheckModelBytes(bytes, ext);
   if (bytes.empty() && reason.empty())
      std::abort(); // an empty file always has its reason
   return 0;
}
