/*
 * Opens, reads, writes and seeks one stdio handle, keeping a status and a set of access bits
 * beside it. Opening closes the old file, makes folders for the modes that write, then tries the
 * lookup candidates in order until one opens. Reads and writes check the handle first, then the
 * access bits, and go through switchTo before they touch the data. Closing resets all of this
 * state, and a failed open relies on that for its result.
 */
#include "platformSDL/platformFile.h"

#include "platformSDL/platformFolders.h"
#include "platformSDL/platformPath.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Null for a value outside the enum, which open tests before a mode can reach fopen. ReadWrite
// needs an existing file and keeps its contents, while Write empties the file.
const char* fopenMode(File::AccessMode mode)
{
   switch (mode) {
   case File::Read:
      return "rb";
   case File::Write:
      return "wb";
   case File::ReadWrite:
      return "r+b";
   case File::WriteAppend:
      return "ab";
   }
   return nullptr;
}

std::uint32_t capabilitiesOf(File::AccessMode mode)
{
   switch (mode) {
   case File::Read:
      return File::FileRead;
   case File::ReadWrite:
      return File::FileRead | File::FileWrite;
   case File::Write:
   case File::WriteAppend:
      return File::FileWrite;
   }
   return 0;
}

} // namespace

File::~File()
{
   close();
}

bool File::openAt(const std::string& fullPath, AccessMode mode)
{
   std::FILE* handle = std::fopen(fullPath.c_str(), fopenMode(mode));
   if (!handle)
      return false;
   // A folder opens for reading here; elsewhere it does not, and nothing wants its bytes.
   struct stat info {};
   // Asking the open handle, not the path, makes the answer belong to the very file that was
   // opened.
   if (fstat(fileno(handle), &info) != 0 || S_ISDIR(info.st_mode)) {
      std::fclose(handle);
      return false;
   }
   mHandle = handle;
   mOpenPath = fullPath;
   return true;
}

File::Status File::open(const char* path, AccessMode mode)
{
   close();
   // close has just set the status to Closed, so this early return already reports the failure.
   if (!path || !*path || !fopenMode(mode))
      return mStatus;
   // Folders are made where writes land: under the user data folder for a relative path.
   // When that fails the opens below fail too, except a fallback to the working folder.
   if (mode != Read)
      Platform::createPath(path);
   const std::vector<std::string> candidates = Platform::lookupCandidates(path);
   for (std::size_t i = 0; i < candidates.size(); ++i) {
      // Plain writes go to the user data folder only.
      if (i > 0 && mode == Write)
         break;
      if (openAt(candidates[i], mode)) {
         mCapabilities = capabilitiesOf(mode);
         mLastOp = LastOp::None;
         mStatus = Ok;
         break;
      }
   }
   return mStatus;
}

File::Status File::close()
{
   if (mHandle)
      std::fclose(mHandle);
   mHandle = nullptr;
   mCapabilities = 0;
   mLastOp = LastOp::None;
   mOpenPath.clear();
   mStatus = Closed;
   return mStatus;
}

std::uint64_t File::getPosition() const
{
   if (!mHandle)
      return 0;
   const off_t pos = ftello(mHandle);
   return pos < 0 ? 0 : std::uint64_t(pos);
}

std::uint64_t File::getSize() const
{
   if (!mHandle)
      return 0;
   // Buffered writes are unknown to fstat until flushed: with 100 bytes on disk and 20 waiting,
   // the size would read 100 instead of 120.
   std::fflush(mHandle);
   struct stat info {};
   if (fstat(fileno(mHandle), &info) != 0)
      return 0;
   return std::uint64_t(info.st_size);
}

File::Status File::setPosition(std::int64_t offset, bool absolute)
{
   if (!mHandle)
      return mStatus;
   if (fseeko(mHandle, off_t(offset), absolute ? SEEK_SET : SEEK_CUR) != 0) {
      mStatus = UnknownError;
      return mStatus;
   }
   mLastOp = LastOp::None;
   // In a file of 10 bytes, a seek to 4 turns EOS into Ok, while a seek to 10 leaves EOS standing.
   if (mStatus == EOS && getPosition() < getSize())
      mStatus = Ok;
   return mStatus;
}

void File::switchTo(LastOp op)
{
   // The seek by 0 keeps the position. After None no seek is needed, since the handle was just
   // opened or positioned.
   if (mLastOp != LastOp::None && mLastOp != op)
      fseeko(mHandle, 0, SEEK_CUR);
   mLastOp = op;
}

File::Status File::read(std::uint64_t count, void* buffer, std::uint64_t* bytesRead)
{
   if (bytesRead)
      *bytesRead = 0;
   if (!mHandle || count == 0)
      return mStatus;
   if (!hasCapability(FileRead) || !buffer) {
      mStatus = UnknownError;
      return mStatus;
   }
   switchTo(LastOp::Read);
   const std::size_t got = std::fread(buffer, 1, std::size_t(count), mHandle);
   if (bytesRead)
      *bytesRead = got;
   if (got < count) {
      // ferror must be asked before clearerr wipes the flag. Clearing the end mark as well lets a
      // later read try the handle again.
      mStatus = std::ferror(mHandle) ? IOError : EOS;
      std::clearerr(mHandle);
   }
   else
      mStatus = Ok;
   return mStatus;
}

File::Status File::write(std::uint64_t count, const void* buffer, std::uint64_t* bytesWritten)
{
   if (bytesWritten)
      *bytesWritten = 0;
   if (!mHandle || count == 0)
      return mStatus;
   if (!hasCapability(FileWrite) || !buffer) {
      mStatus = UnknownError;
      return mStatus;
   }
   switchTo(LastOp::Write);
   const std::size_t put = std::fwrite(buffer, 1, std::size_t(count), mHandle);
   if (bytesWritten)
      *bytesWritten = put;
   if (put < count) {
      std::clearerr(mHandle);
      mStatus = IOError;
   }
   else
      mStatus = Ok;
   return mStatus;
}

bool File::flush()
{
   if (!mHandle)
      return false;
   // The order matters: fflush moves the stdio buffer to the system, and only then can fsync push
   // those bytes to the disk.
   if (std::fflush(mHandle) != 0 || fsync(fileno(mHandle)) != 0) {
      mStatus = IOError;
      return false;
   }
   return true;
}
