#pragma once
// ArchiveWriter: builds a ".qxa" resource archive from files held in memory, for the packer
// tool and for test fixtures. Entries keep the order they were added in; a later entry of the
// same path hides an earlier one when the archive is read. Not thread-safe.

#include "core/archiveFormat.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ArchiveWriter {
public:
   // Adds a file under path ("/" separators), coded with method. False when coding fails.
   bool add(std::string_view path, std::span<const std::uint8_t> data, ArchiveFormat::Compression method);
   // Adds an entry whose record fields and stored bytes are taken as given.
   void addRaw(std::string_view path, std::uint32_t compression, std::uint32_t uncompressedSize,
               std::vector<std::uint8_t> stored);
   std::size_t getEntryCount() const { return mEntries.size(); }

   // The whole archive image.
   std::vector<std::uint8_t> build() const;
   // Writes the archive whole (a temporary file beside it, then a rename). False, with the
   // reason in error, when it cannot; the target is then left as it was.
   bool writeFile(const std::string& path, std::string& error) const;

private:
   struct Entry {
      std::string folder;
      std::string file;
      std::uint32_t compression;
      std::uint32_t uncompressedSize;
      std::vector<std::uint8_t> stored;
   };
   std::vector<Entry> mEntries;
};

// Raw deflate (no zlib or gzip wrapper); false when zlib fails.
bool deflateRaw(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);
// The 5-byte LZMA properties block followed by the raw LZMA stream; false when liblzma fails.
bool lzmaEncode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);
// Parses "stored", "zlib" or "lzma"; false for anything else.
bool parseCompression(std::string_view name, ArchiveFormat::Compression& out);
