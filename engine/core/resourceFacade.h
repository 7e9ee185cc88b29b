#pragma once
// ResourceFacade: the thin entry points through which the engine's own file users (script
// compiler, file objects, GUI, networking, shapes) reach the resource manager. Main thread
// only. Streams returned here belong to the caller, who hands them to closeStream.

#include "core/resourceDict.h"
#include "core/stream.h"

namespace ResourceFacade {

// A read stream over an archive entry; null when there is none.
Stream* openStream(const char* path);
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
