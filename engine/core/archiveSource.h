#pragma once
// Where archive files come from: the one place the archive layer opens loose files.
// Relative paths follow the platform's rule (user data folder first, then working folder).

#include "core/stream.h"

#include <memory>

namespace ArchiveSource {
// True when the path names a regular file.
bool exists(const char* path);
// A read stream over the whole file: kept open on the file, or read into memory when
// inMemory is set. Null when the file cannot be opened or read.
std::shared_ptr<Stream> open(const char* path, bool inMemory);
} // namespace ArchiveSource
