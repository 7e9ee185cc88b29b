#pragma once
// SafeFileWriter: the standard way to write a player's file (saved games, preferences, any
// file whose loss would hurt). The bytes go to a temporary file beside the target; commit()
// flushes them to the disk and renames the temporary file over the target in one step. Until
// then, and whenever anything fails, the old file stays exactly as it was and the temporary
// file is removed. Not thread-safe; one owner at a time.
//
//   SafeFileWriter out;
//   if (out.open("saves/slot1.sav")) {
//      out.writeLine(...);
//      out.commit();           // false (and a console error) when the file could not be written
//   }
//   SafeFileWriter::writeWhole("prefs.cs", text.data(), text.size());
//
// Relative paths are written under the user data folder, as File does; the missing folders
// of the path are created. Failures print one console error naming the file. A writer that is
// destroyed without commit() throws its bytes away.

#include "core/stream.h"

#include <cstdio>
#include <string>

class SafeFileWriter : public Stream {
public:
   SafeFileWriter() = default;
   ~SafeFileWriter() override;
   SafeFileWriter(const SafeFileWriter&) = delete;
   SafeFileWriter& operator=(const SafeFileWriter&) = delete;

   // Starts a new version of path (abandoning one in progress). False, with a console error,
   // when the temporary file cannot be made.
   bool open(const char* path);
   // Replaces the target with everything written. False, with a console error and the old
   // file untouched, when any write, the flush or the rename failed.
   bool commit();
   // Drops what was written; the target stays as it was.
   void abandon();
   bool isOpen() const { return mHandle != nullptr; }
   // The file that commit() replaces (base folder included); "" before open.
   const std::string& getTargetPath() const { return mTarget; }

   // Writes data whole or not at all; false (old file kept) on any failure.
   static bool writeWhole(const char* path, const void* data, std::size_t size);

   bool hasCapability(Capability cap) const override;
   std::uint32_t getPosition() const override;
   // Moves within what was written (for patching a header); false past the end.
   bool setPosition(std::uint32_t pos) override;
   std::uint32_t getStreamSize() override { return mSize; }

protected:
   bool _read(std::size_t n, void* buf) override;
   bool _write(std::size_t n, const void* buf) override;

private:
   void fail(const char* what);
   void discardTemporary();

   std::FILE* mHandle = nullptr;
   std::string mTarget;
   std::string mTemporary;
   std::uint32_t mPosition = 0;
   std::uint32_t mSize = 0;
   bool mFailed = false;
};
