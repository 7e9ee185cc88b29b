#pragma once
// ArchiveMgr: mounts up to 32 ".qxa" resource archives (kept open as files, or read whole
// into memory) and opens their entries as read streams. One shared instance; main thread
// only, no locks.
//
// Which entry wins: every entry of every mounted archive sits in one ResourceDict, linked at
// the head of its bucket, so an archive mounted later hides the same path in one mounted
// earlier, and a later record hides an earlier one of the same archive. Unmounting takes the
// archive's entries out, so hidden entries of other archives show again.
//
// Lifetimes: a stream from OpenStream belongs to the caller. A stored entry's stream reads
// through the archive stream and keeps it alive, so it stays usable even after its archive is
// unmounted; compressed entries are decoded whole when opened.
//
// Failure: a mount that fails prints one warning or error line and changes nothing; an entry
// that cannot be opened (bad range, unknown compression, corrupt data, no memory) prints one
// error line and gives null.

#include "core/archiveFormat.h"
#include "core/resourceDict.h"
#include "core/stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ArchivedResource : public ResourceObj {
public:
   std::int32_t slot = -1;
   std::uint32_t dataOffset = 0;
   std::uint32_t storedSize = 0;
   std::uint32_t uncompressedSize = 0;
   std::uint32_t compression = ArchiveFormat::Stored;
};

struct ArchiveSlot {
   bool mounted = false;
   std::string folder; // of the archive file actually opened
   std::string file;   // with ".qxa" when that was added
   std::shared_ptr<Stream> stream;
   bool fromFile = false; // mounted from a file on disk (not an image handed in)
};

class ArchiveMgr : public RefCountedObj {
public:
   static constexpr int kSlotCount = 32;

   // The shared manager, made with the name "SharedArchiveMgr" on first use.
   static ArchiveMgr* getShared();
   // Releases the shared manager (closing every archive) and forgets it.
   static void releaseShared();

   // A manager named "UnknownArchiveMgr" when no name is given.
   explicit ArchiveMgr(const char* name = nullptr);
   ~ArchiveMgr() override;

   const std::string& getName() const { return mName; }

   // Mounts the archive file at path, else path + ".qxa". True when mounted or already
   // mounted under the name actually opened; false (with a console line) otherwise.
   bool mount(const char* path, bool inMemory);
   // Mounts an archive image held in memory under name, as if that file had been read in.
   // False (with a console line) when the image is not a usable archive or no slot is free.
   bool mountImage(const char* name, std::vector<std::uint8_t> image);
   // Closes the last slot whose folder and file name match the path (case-insensitive) and
   // removes its entries. Nothing for a null or empty path or no match.
   void unmount(const char* path);
   // True when a mounted archive holds the path.
   bool hasFile(const char* path) const;
   // The file of the mounted archive whose entry the path names, as it was mounted ("folder/
   // file"); empty when no archive holds it or the winning one was mounted from memory.
   std::string getArchiveFileOf(const char* path) const;
   // A new read-only stream over the entry's decoded bytes; null when the path is absent or
   // the entry cannot be opened (with an error line for a broken entry).
   std::unique_ptr<Stream> OpenStream(const char* path);

   // Number of mounted archives.
   int getMountedCount() const;
   const ArchiveSlot& getSlot(int index) const { return mSlots[index]; }
   // Every entry of every mounted archive; for walks only, the manager owns it.
   ResourceDict& getDictionary() { return *mDict; }

private:
   int findSlot(std::string_view folder, std::string_view file) const;
   int firstFreeSlot() const;
   bool attach(int slot, const std::string& name, std::shared_ptr<Stream> stream);

   std::string mName;
   ResourceDict* mDict;
   ArchiveSlot mSlots[kSlotCount];
};
