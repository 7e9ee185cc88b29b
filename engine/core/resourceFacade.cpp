/*
 * Forwards resource calls to the shared ResourceMgr and hands the results on as raw pointers and C
 * strings. Opening a loose file for writing bypasses the manager and goes straight to the stream
 * or writer.
 */
#include "core/resourceFacade.h"

#include "core/fileStream.h"
#include "core/resourceManager.h"
#include "core/safeFileWriter.h"

#include <cstring>

namespace {
const char* copyPath(const ResourceObj* r, char (&buffer)[256])
{
   const std::string path = r->getPath();
   // One byte is kept for the terminator, so a 300-character path is cut to 255.
   const std::size_t n = std::min(path.size(), sizeof buffer - 1);
   std::memcpy(buffer, path.data(), n);
   buffer[n] = '\0';
   return buffer;
}
} // namespace

namespace ResourceFacade {

Stream* openStream(const char* path)
{
   // release gives up the smart pointer's ownership; from here only closeStream frees the stream.
   return ResourceMgr::getShared()->openStream(path).release();
}

bool openFileForWrite(FileStream& stream, const char* path, File::AccessMode mode)
{
   if (!path || !*path || mode == File::Read)
      return false;
   return stream.open(path, mode);
}

bool openFileForWrite(SafeFileWriter& writer, const char* path)
{
   return path && *path && writer.open(path);
}

void closeStream(Stream* stream)
{
   delete stream;
}

ResourceObj* load(const char* path)
{
   return ResourceMgr::getShared()->load(path);
}

ResourceObj* create(const char* path)
{
   return ResourceMgr::getShared()->Create(path);
}

ResourceObj* find(const char* path)
{
   return ResourceMgr::getShared()->find(path);
}

ResourceObj* findMatch(const char* pattern, const char** outPath, ResourceObj* previous)
{
   static char buffer[256];
   // previous is only tested for null; which resource it points to makes no difference.
   ResourceObj* r = ResourceMgr::getShared()->findMatch(pattern, previous != nullptr);
   if (r && outPath)
      *outPath = copyPath(r, buffer);
   return r;
}

ResourceObj* findMatchMulti(const char* patterns, const char** outPath, ResourceObj* previous)
{
   // Separate from the buffer in findMatch, so a path from one search survives a call to the
   // other.
   static char buffer[256];
   ResourceObj* r = ResourceMgr::getShared()->findMatchMulti(patterns, previous != nullptr);
   if (r && outPath)
      *outPath = copyPath(r, buffer);
   return r;
}

void setPreloadMode(bool flag)
{
   ResourceMgr::getShared()->setPreloadMode(flag);
}

} // namespace ResourceFacade

int findExtensionOffset(const char* path)
{
   // The whole path is searched, folders included: "a.b/c" gives 1.
   const char* dot = path ? std::strrchr(path, '.') : nullptr;
   return dot ? int(dot - path) : 0;
}
