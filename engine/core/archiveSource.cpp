#include "core/archiveSource.h"

#include "core/memStream.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <vector>

// Until the platform file layer is in, archives are read whole from the working folder.
namespace ArchiveSource {

bool exists(const char* path)
{
   std::error_code ec;
   return path && std::filesystem::is_regular_file(path, ec);
}

std::shared_ptr<Stream> open(const char* path, bool)
{
   std::FILE* f = std::fopen(path, "rb");
   if (!f)
      return nullptr;
   std::vector<std::uint8_t> bytes;
   bool ok = std::fseek(f, 0, SEEK_END) == 0;
   const long size = ok ? std::ftell(f) : -1;
   ok = ok && size >= 0 && std::uint64_t(size) <= std::numeric_limits<std::uint32_t>::max() &&
        std::fseek(f, 0, SEEK_SET) == 0;
   if (ok) {
      bytes.resize(std::size_t(size));
      ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
   }
   std::fclose(f);
   return ok ? std::make_shared<MemStream>(std::move(bytes)) : nullptr;
}

} // namespace ArchiveSource
