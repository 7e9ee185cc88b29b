/*
 * Opens an archive file for reading and, on request, copies it whole into a memory stream, so the
 * caller gets a Stream either way.
 */
#include "core/archiveSource.h"

#include "core/fileStream.h"
#include "core/memStream.h"
#include "platformSDL/platformFolders.h"

#include <vector>

namespace ArchiveSource {

bool exists(const char* path)
{
   return path && Platform::isRegularFile(path);
}

std::shared_ptr<Stream> open(const char* path, bool inMemory)
{
   auto file = std::make_shared<FileStream>();
   if (!file->open(path, File::Read))
      return nullptr;
   if (!inMemory)
      return file;
   // Read once, so later opens do no file input.
   std::vector<std::uint8_t> bytes(file->getStreamSize());
   // A failed read gives null, not a partly filled image.
   if (!file->read(bytes.size(), bytes.data()))
      return nullptr;
   return std::make_shared<MemStream>(std::move(bytes));
}

} // namespace ArchiveSource
