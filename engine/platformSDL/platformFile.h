#pragma once
// File: one open loose file at most, the end of every file stream of the program. Not
// thread-safe; one owner at a time. Operations report through their status and never print.
//
// Relative paths live in two base folders (platformFolders.h): they are opened under the user
// data folder and, except for plain writes, under the working folder when that fails. Every
// mode but read creates the missing folders of the path first. Absolute paths are used as
// given; the drive-letter form names nothing on this platform and fails to open.
//
// For player data (saved games, preferences) write through SafeFileWriter
// (core/safeFileWriter.h), which replaces the target only once the new text is whole.

#include <cstdint>
#include <cstdio>
#include <string>

class File {
public:
   // Same values as Stream::Status.
   enum Status : std::uint32_t { Ok = 0, IOError = 1, EOS = 2, Closed = 4, UnknownError = 5 };
   enum Capability : std::uint32_t { FileRead = 1u << 0, FileWrite = 1u << 1 };
   enum AccessMode : std::uint32_t { Read = 0, Write = 1, ReadWrite = 2, WriteAppend = 3 };

   File() = default;
   virtual ~File();
   File(const File&) = delete;
   File& operator=(const File&) = delete;

   // Closes any open file, then opens path. On failure the file stays closed (status Closed,
   // no capabilities); folders made on the way are kept.
   Status open(const char* path, AccessMode mode);
   // Always Closed.
   Status close();
   Status getStatus() const { return mStatus; }
   bool isOpen() const { return mHandle != nullptr; }

   // Byte offset; 0 when closed or on error.
   std::uint64_t getPosition() const;
   // Size in bytes, pending writes included; 0 when closed or on error.
   std::uint64_t getSize() const;
   // Seeks from the start (absolute) or from the current position. UnknownError when the seek
   // fails; an EOS status returns to Ok when the new position lies before the end.
   Status setPosition(std::int64_t offset, bool absolute);

   // Reads up to count bytes; bytesRead (optional) gets what arrived. A short read sets EOS,
   // a file without read access UnknownError. Nothing happens when closed or for count 0.
   Status read(std::uint64_t count, void* buffer, std::uint64_t* bytesRead = nullptr);
   // Writes count bytes; a short write sets IOError, a file without write access UnknownError.
   Status write(std::uint64_t count, const void* buffer, std::uint64_t* bytesWritten = nullptr);
   // Pushes buffered bytes to the disk (fsync). False, with IOError, when that fails.
   bool flush();

   bool hasCapability(Capability bits) const { return (mCapabilities & bits) == bits; }
   // The path the file was opened at (base folder included); "" when closed.
   const std::string& getOpenPath() const { return mOpenPath; }

private:
   enum class LastOp : std::uint8_t { None, Read, Write };
   bool openAt(const std::string& fullPath, AccessMode mode);
   // stdio needs a seek between a read and a write on the same handle.
   void switchTo(LastOp op);

   std::FILE* mHandle = nullptr;
   Status mStatus = Closed;
   std::uint32_t mCapabilities = 0;
   LastOp mLastOp = LastOp::None;
   std::string mOpenPath;
};
