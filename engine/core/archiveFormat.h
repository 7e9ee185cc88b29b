#pragma once
// The ".qxa" resource archive layout, shared by the reader (ArchiveMgr) and the writer
// (ArchiveWriter). All integers are unsigned 32-bit little-endian, no padding:
//
//   0        magic   hashPath("Velmora Archive")
//   4        version 0x00010000
//   8        name-table size N
//   12       entry count C
//   16       name table: zero-terminated strings addressed by offset from its start
//   16 + N   C records of 24 bytes (see ArchiveRecord)
//   anywhere entry data, each at its own data offset

#include <cstdint>

namespace ArchiveFormat {

inline constexpr const char* kMagicText = "Velmora Archive";
inline constexpr std::uint32_t kVersion = 0x00010000;
inline constexpr std::uint32_t kHeaderBytes = 16;
inline constexpr std::uint32_t kRecordBytes = 24;
inline constexpr const char* kExtension = ".qxa";

enum Compression : std::uint32_t { Stored = 0, Deflate = 1, Lzma = 2 };

// One directory record, in file order.
struct Record {
   std::uint32_t folderOffset = 0;
   std::uint32_t fileOffset = 0;
   std::uint32_t compression = Stored;
   std::uint32_t dataOffset = 0;
   std::uint32_t uncompressedSize = 0;
   std::uint32_t storedSize = 0;
};

// hashPath of kMagicText.
std::uint32_t magic();

} // namespace ArchiveFormat
