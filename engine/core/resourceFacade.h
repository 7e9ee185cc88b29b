#pragma once
// ResourceFacade: the thin entry points through which the engine's own file users (script
// compiler, file objects, GUI, networking, shapes) reach the resource manager. Main thread
// only. Streams returned here belong to the caller, who hands them to closeStream.

#include "core/resourceDict.h"
#include "core/stream.h"
#include "platformSDL/platformFile.h"

class FileStream;
class SafeFileWriter;

namespace ResourceFacade {

// A read stream over an archive entry; null when there is none.
Stream* openStream(const char* path);
// Opens a loose file (never an archive entry) for writing: Write, ReadWrite or WriteAppend;
// relative paths land in the user data folder. False for a read mode or when it cannot open.
bool openFileForWrite(FileStream& stream, const char* path, File::AccessMode mode);
// The same for a file that must appear whole or not at all (compiled scripts): the target
// is replaced only by SafeFileWriter::commit. False when the temporary file cannot be made.
bool openFileForWrite(SafeFileWriter& writer, const char* path);
// Deletes a stream from openStream; null is ignored.
void closeStream(Stream* stream);
// ResourceMgr::load; callers cast the result to the class they expect. Null when missing.
ResourceObj* load(const char* path);
// ResourceMgr::Create: a new, uncached resource the caller owns; null on failure.
ResourceObj* create(const char* path);
// ResourceMgr::find; null when not loaded.
ResourceObj* find(const char* path);
// The next resource whose path matches the pattern, restarting when previous is null. On a
// hit outPath points at the path text in a static 256-byte buffer (valid until the next
// call); null at the end.
ResourceObj* findMatch(const char* pattern, const char** outPath, ResourceObj* previous);
// The same with several patterns, and a second static buffer.
ResourceObj* findMatchMulti(const char* patterns, const char** outPath, ResourceObj* previous);
// No effect.
void setPreloadMode(bool flag);

} // namespace ResourceFacade

// Offset of the last "." in the path; 0 when there is none (or for null).
int findExtensionOffset(const char* path);
