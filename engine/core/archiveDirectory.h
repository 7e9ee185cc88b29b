#pragma once
// Reads and checks the header, name table and records of a ".qxa" archive. Every offset is
// checked against the table and the file before it is used, so a corrupt directory is
// refused as a whole and nothing is read past the file's blocks. Entry data ranges are
// checked when an entry is opened.

#include "core/archiveFormat.h"
#include "core/stream.h"

#include <string>
#include <vector>

struct ArchiveDirEntry {
   std::string path; // folder, "/" and file name, or the file name alone
   ArchiveFormat::Record record;
};

// Reads the directory from the start of the stream and moves the stream back to 0.
// False with a short reason (naming the failed field) when the archive is unusable.
bool readArchiveDirectory(Stream& stream, std::vector<ArchiveDirEntry>& entries, std::string& why);
