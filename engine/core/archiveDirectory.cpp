/*
 * Turns the front of an archive into a list of full paths with their records. The header's sizes
 * are checked against the file, then the name table and the records are read in one go each, and
 * finally each record's two offsets become a path. The blocks are read in file order without
 * seeking between them, so the reads must keep that order. On failure the list is empty and why
 * holds the reason.
 */
#include "core/archiveDirectory.h"

#include "core/resourcePath.h"

#include <cstdio>
#include <cstring>

namespace {

std::uint32_t readLE32(const std::uint8_t* p)
{
   // Widening each byte before shifting keeps the top byte out of a signed int's sign bit; hex
   // bytes 10 02 00 00 give 0x210.
   return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::string describe(const char* fmt, std::uint32_t a, std::uint32_t b = 0)
{
   char buf[160];
   std::snprintf(buf, sizeof buf, fmt, a, b);
   return buf;
}

// The zero-terminated name at offset, or null when it does not lie wholly inside the table.
const char* nameAt(const std::vector<char>& table, std::uint32_t offset)
{
   // In a 10-byte table holding "gui" and "a.png", each with its zero, offset 4 gives "a.png" and
   // offset 10 gives null.
   if (offset >= table.size())
      return nullptr;
   const char* start = table.data() + offset;
   return std::memchr(start, 0, table.size() - offset) ? start : nullptr;
}

} // namespace

bool readArchiveDirectory(Stream& stream, std::vector<ArchiveDirEntry>& entries, std::string& why)
{
   using namespace ArchiveFormat;
   entries.clear();
   const std::uint64_t fileSize = stream.getStreamSize();
   std::uint8_t header[kHeaderBytes];
   if (fileSize < kHeaderBytes || !stream.setPosition(0) || !stream.read(kHeaderBytes, header)) {
      why = describe("file of %u bytes is shorter than the header", std::uint32_t(fileSize));
      return false;
   }
   const std::uint32_t fileMagic = readLE32(header);
   const std::uint32_t version = readLE32(header + 4);
   const std::uint32_t nameBytes = readLE32(header + 8);
   const std::uint32_t count = readLE32(header + 12);
   if (fileMagic != magic()) {
      why = describe("bad magic 0x%08x", fileMagic);
      return false;
   }
   if (version != kVersion) {
      why = describe("unsupported version 0x%08x", version);
      return false;
   }
   // The sum is 64-bit because 24 * count can pass 32 bits: 0x10000000 records need 0x180000000
   // bytes. Checking it before the vectors are made also bounds their size by the file's.
   const std::uint64_t dirEnd = std::uint64_t(kHeaderBytes) + nameBytes + std::uint64_t(kRecordBytes) * count;
   if (dirEnd > fileSize) {
      why = describe("name table of %u bytes and %u records run past the end of the file", nameBytes, count);
      return false;
   }

   std::vector<char> table(nameBytes);
   std::vector<std::uint8_t> records(std::size_t(kRecordBytes) * count);
   if (!stream.read(table.size(), table.data()) || !stream.read(records.size(), records.data())) {
      why = "the directory could not be read";
      return false;
   }

   entries.reserve(count);
   for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* r = records.data() + std::size_t(i) * kRecordBytes;
      Record rec;
      rec.folderOffset = readLE32(r);
      rec.fileOffset = readLE32(r + 4);
      rec.compression = readLE32(r + 8);
      rec.dataOffset = readLE32(r + 12);
      rec.uncompressedSize = readLE32(r + 16);
      rec.storedSize = readLE32(r + 20);
      const char* folder = nameAt(table, rec.folderOffset);
      const char* file = nameAt(table, rec.fileOffset);
      if (!folder || !file) {
         why = describe("record %u names offset %u outside the name table", i,
                        folder ? rec.fileOffset : rec.folderOffset);
         entries.clear();
         return false;
      }
      ArchiveDirEntry& e = entries.emplace_back();
      e.record = rec;
      // An empty folder name adds no slash, so a top-level file is "a.png" and not "/a.png".
      if (*folder)
         e.path.append(folder).append(1, '/');
      e.path.append(file);
   }
   stream.setPosition(0);
   return true;
}

std::uint32_t ArchiveFormat::magic()
{
   static const std::uint32_t value = hashPath(kMagicText);
   return value;
}
