/*
 * Mounts archives into a fixed set of slots and serves their files by path. mount and mountImage
 * each get a stream and hand it to attach, which reads the directory and puts one ArchivedResource
 * per record into mDict, marked with the slot's index. hasFile, getArchiveFileOf and OpenStream
 * look the path up there, and the last two go on to the slot. An entry is therefore only
 * meaningful while its slot stays mounted, and unmount removes the two together.
 */
#include "core/archiveMgr.h"

#include "core/archiveDirectory.h"
#include "core/archiveSource.h"
#include "core/lzmaSubRStream.h"
#include "core/memStream.h"
#include "core/resizeFilterStream.h"
#include "core/resourcePath.h"
#include "core/zipSubRStream.h"
#include "platformSDL/platformStrings.h"
#include "services/consoleRegistration.h"
#include "services/print.h"

#include <cstring>

namespace {

ArchiveMgr* gSharedArchiveMgr = nullptr;

} // namespace

ArchiveMgr* ArchiveMgr::getShared()
{
   // Made on first use; releaseShared leaves the pointer null, so the next call makes a fresh
   // manager with nothing mounted.
   if (!gSharedArchiveMgr)
      gSharedArchiveMgr = new ArchiveMgr("SharedArchiveMgr");
   return gSharedArchiveMgr;
}

void ArchiveMgr::releaseShared()
{
   RefCountedObj::release(gSharedArchiveMgr);
   gSharedArchiveMgr = nullptr;
}

ArchiveMgr::ArchiveMgr(const char* name) : mName(name ? name : "UnknownArchiveMgr"), mDict(new ResourceDict) {}

ArchiveMgr::~ArchiveMgr()
{
   for (ArchiveSlot& s : mSlots)
      s = ArchiveSlot{};
   RefCountedObj::release(mDict);
}

int ArchiveMgr::findSlot(std::string_view folder, std::string_view file) const
{
   for (int i = kSlotCount - 1; i >= 0; --i)
      if (mSlots[i].mounted && equalsNoCase(mSlots[i].folder, folder) && equalsNoCase(mSlots[i].file, file))
         return i;
   return -1;
}

int ArchiveMgr::firstFreeSlot() const
{
   for (int i = 0; i < kSlotCount; ++i)
      if (!mSlots[i].mounted)
         return i;
   return -1;
}

int ArchiveMgr::getMountedCount() const
{
   int n = 0;
   for (const ArchiveSlot& s : mSlots)
      n += s.mounted ? 1 : 0;
   return n;
}

bool ArchiveMgr::mount(const char* path, bool inMemory)
{
   if (!path || !*path)
      return false;
   // The name actually opened decides whether the archive is mounted already, so "data/gui"
   // and "data/gui.qxa" share one slot.
   std::string candidate = path;
   if (!ArchiveSource::exists(candidate.c_str())) {
      candidate += ArchiveFormat::kExtension;
      if (!ArchiveSource::exists(candidate.c_str())) {
         Print::warning("ArchiveMgr::mount: No archive '%s' or '%s'", path, candidate.c_str());
         return false;
      }
   }
   const SplitPath split = splitPath(candidate);
   // Mounting twice is a success that changes nothing: the first mount's stream stays, even when
   // inMemory differs this time.
   if (findSlot(split.folder, split.file) >= 0)
      return true;
   const int slot = firstFreeSlot();
   if (slot < 0) {
      Print::warning("ArchiveMgr::mount: All %d archive slots are in use; '%s' was not mounted", kSlotCount,
                     candidate.c_str());
      return false;
   }
   std::shared_ptr<Stream> stream = ArchiveSource::open(candidate.c_str(), inMemory);
   if (!stream) {
      Print::error("ArchiveMgr::mount: Could not read archive '%s'", candidate.c_str());
      return false;
   }
   if (!attach(slot, candidate, std::move(stream)))
      return false;
   // An image mount leaves this mark unset, so getArchiveFileOf gives an empty string for files
   // that come from no archive on disk.
   mSlots[slot].fromFile = true;
   return true;
}

bool ArchiveMgr::mountImage(const char* name, std::vector<std::uint8_t> image)
{
   if (!name || !*name)
      return false;
   const SplitPath split = splitPath(name);
   if (findSlot(split.folder, split.file) >= 0)
      return true;
   const int slot = firstFreeSlot();
   if (slot < 0) {
      Print::warning("ArchiveMgr::mount: All %d archive slots are in use; '%s' was not mounted", kSlotCount, name);
      return false;
   }
   return attach(slot, name, std::make_shared<MemStream>(std::move(image)));
}

bool ArchiveMgr::attach(int slot, const std::string& name, std::shared_ptr<Stream> stream)
{
   std::vector<ArchiveDirEntry> entries;
   std::string why;
   // The directory is read before the slot is touched, so a refused archive leaves the slot free
   // and mDict unchanged.
   if (!readArchiveDirectory(*stream, entries, why)) {
      Print::error("ArchiveMgr::mount: '%s' is not a usable archive: %s", name.c_str(), why.c_str());
      return false;
   }
   ArchiveSlot& s = mSlots[slot];
   const SplitPath split = splitPath(name);
   s.mounted = true;
   s.folder.assign(split.folder);
   s.file.assign(split.file);
   s.stream = std::move(stream);
   for (const ArchiveDirEntry& e : entries) {
      auto* res = new ArchivedResource;
      res->setPath(e.path);
      // The index, not the stream, ties the entry to its archive; unmount and OpenStream both go
      // by it.
      res->slot = slot;
      res->dataOffset = e.record.dataOffset;
      res->storedSize = e.record.storedSize;
      res->uncompressedSize = e.record.uncompressedSize;
      res->compression = e.record.compression;
      mDict->insert(res);
      // Gives up the reference from new, leaving the entry to the dictionary, so that removing it
      // there can free it.
      RefCountedObj::release(res);
   }
   return true;
}

void ArchiveMgr::unmount(const char* path)
{
   if (!path || !*path)
      return;
   // The name must be the one actually opened: nothing is appended here, so an archive mounted as
   // "data/gui" from "data/gui.qxa" goes by the longer name.
   const SplitPath split = splitPath(path);
   const int slot = findSlot(split.folder, split.file);
   if (slot < 0)
      return;
   // Entries go along with the slot, because firstFreeSlot hands the index out again and leftovers
   // would then read from another archive. The cast relies on mDict holding nothing but
   // ArchivedResource, as attach fills it.
   mDict->removeIf([slot](const ResourceObj& r) { return static_cast<const ArchivedResource&>(r).slot == slot; });
   mSlots[slot] = ArchiveSlot{};
}

bool ArchiveMgr::hasFile(const char* path) const
{
   return path && mDict->find(path) != nullptr;
}

std::string ArchiveMgr::getArchiveFileOf(const char* path) const
{
   if (!path || !*path)
      return {};
   const auto* entry = static_cast<const ArchivedResource*>(mDict->find(path));
   if (!entry || entry->slot < 0 || entry->slot >= kSlotCount || !mSlots[entry->slot].mounted)
      return {};
   const ArchiveSlot& slot = mSlots[entry->slot];
   if (!slot.fromFile)
      return {};
   return slot.folder.empty() ? slot.file : slot.folder + "/" + slot.file;
}

std::unique_ptr<Stream> ArchiveMgr::OpenStream(const char* path)
{
   if (!path || !*path)
      return nullptr;
   const auto* entry = static_cast<const ArchivedResource*>(mDict->find(path));
   if (!entry || entry->slot < 0 || entry->slot >= kSlotCount || !mSlots[entry->slot].mounted)
      return nullptr;
   const ArchiveSlot& slot = mSlots[entry->slot];
   const std::uint32_t compression = entry->compression;
   if (compression != ArchiveFormat::Stored && compression != ArchiveFormat::Deflate &&
       compression != ArchiveFormat::Lzma) {
      Print::error("ArchiveMgr::OpenStream: Unknown compression for '%s' in archive '%s/%s'", path, slot.folder.c_str(),
                   slot.file.c_str());
      return nullptr;
   }

   const std::uint64_t archiveSize = slot.stream->getStreamSize();
   // Stored data lies in the archive as is, so its length there is uncompressedSize; packed data
   // takes storedSize bytes.
   const std::uint32_t span = compression == ArchiveFormat::Stored ? entry->uncompressedSize : entry->storedSize;
   // Adding in 64 bits matters: offset 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 bits and
   // pass. An entry that ends exactly at the archive's end is allowed.
   if (std::uint64_t(entry->dataOffset) + span > archiveSize) {
      Print::error("ArchiveMgr::OpenStream: Entry '%s' in archive '%s/%s' claims bytes %u..%llu past the "
                   "archive's %llu bytes",
                   path, slot.folder.c_str(), slot.file.c_str(), entry->dataOffset,
                   static_cast<unsigned long long>(std::uint64_t(entry->dataOffset) + span),
                   static_cast<unsigned long long>(archiveSize));
      return nullptr;
   }

   // Stored entries are read through a window on the slot's stream, with nothing decoded up front,
   // so the size limit below does not apply to them.
   if (compression == ArchiveFormat::Stored) {
      auto window = std::make_unique<ResizeFilterStream>();
      window->attachStream(slot.stream);
      if (!window->setStreamOffset(entry->dataOffset, entry->uncompressedSize))
         return nullptr;
      return window;
   }

   // The size comes from the archive itself, so it is capped before a decoder is asked to produce
   // that many bytes.
   if (entry->uncompressedSize > DecodedEntryStream::kMaxDecodedBytes) {
      Print::error("ArchiveMgr::OpenStream: Entry '%s' in archive '%s/%s' claims %u bytes, more than any "
                   "entry may hold",
                   path, slot.folder.c_str(), slot.file.c_str(), entry->uncompressedSize);
      return nullptr;
   }
   // The decoders are told a length but no offset, so the stream must stand at the entry's data
   // before they start.
   slot.stream->setPosition(entry->dataOffset);
   std::unique_ptr<DecodedEntryStream> decoded;
   DecodeResult result;
   if (compression == ArchiveFormat::Deflate) {
      auto zip = std::make_unique<ZipSubRStream>();
      zip->attachStream(slot.stream);
      zip->setStoredSize(entry->storedSize);
      result = zip->inflateWhole(entry->uncompressedSize);
      decoded = std::move(zip);
   }
   else {
      auto lzma = std::make_unique<LZMASubRStream>();
      lzma->attachStream(slot.stream);
      lzma->setStoredSize(entry->storedSize);
      result = lzma->decodeWhole(entry->uncompressedSize);
      decoded = std::move(lzma);
   }
   // Lack of memory is reported apart from bad data, so the log does not blame the archive for it.
   if (result == DecodeResult::NoMemory) {
      Print::error("ArchiveMgr::OpenStream: Out of memory decoding '%s' (%u bytes) in archive '%s/%s'", path,
                   entry->uncompressedSize, slot.folder.c_str(), slot.file.c_str());
      return nullptr;
   }
   if (result != DecodeResult::Ok || decoded->getStatus() != Stream::Ok) {
      Print::error("ArchiveMgr::OpenStream: Corrupt %s data for '%s' in archive '%s/%s'",
                   compression == ArchiveFormat::Deflate ? "deflate" : "LZMA", path, slot.folder.c_str(),
                   slot.file.c_str());
      return nullptr;
   }
   return decoded;
}

ConsoleFunction(mountArchive, void, 3, 3, "(path, inMemory) Mounts a resource archive.")
{
   // Script arguments start at argv[1]. The result is dropped, so the script is not told whether
   // the mount worked.
   ArchiveMgr::getShared()->mount(argv[1], stringToBool(argv[2]));
}

ConsoleFunction(UnmountArchive, void, 2, 2, "(path) Unmounts a resource archive.")
{
   ArchiveMgr::getShared()->unmount(argv[1]);
}
