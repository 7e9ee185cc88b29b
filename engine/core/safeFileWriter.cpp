/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target. open
 * resolves the path, clears away leftovers of dead writers and creates the temporary file; writes
 * go through stdio; commit flushes, syncs, closes and renames. The first failure sets mFailed,
 * which blocks further writes and makes commit discard the temporary file. A process-wide, locked
 * set of names in use keeps one writer's clean-up from deleting another writer's file.
 */
#include "core/safeFileWriter.h"

#include "platformSDL/platformFolders.h"
#include "platformSDL/platformPath.h"
#include "services/print.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The temporary files this process is writing at the moment. Any other temporary file that
// carries this process's id was left by an earlier run that had the same id.
struct LiveTemporaries {
   std::mutex mutex;
   std::set<std::string> names;
};
LiveTemporaries& liveTemporaries()
{
   static auto* live = new LiveTemporaries; // never destroyed: writers may outlive static teardown
   return *live;
}

void noteLive(const std::string& name, bool live)
{
   LiveTemporaries& l = liveTemporaries();
   std::lock_guard lock(l.mutex);
   if (live)
      l.names.insert(name);
   else
      l.names.erase(name);
}

// The process id of a temporary name's tail "PID-N"; 0 when the tail is not of that form.
pid_t temporaryOwner(std::string_view tail)
{
   const std::size_t dash = tail.find('-');
   // The limit of nine digits keeps the number within what stol and pid_t can hold. "1234-7" gives
   // 1234, while "-7", "1234-" and "12-3-4" give 0 and leave the file alone.
   if (dash == 0 || dash == std::string_view::npos || dash + 1 == tail.size() || dash > 9)
      return 0;
   for (std::size_t i = 0; i < tail.size(); ++i)
      if (i != dash && (tail[i] < '0' || tail[i] > '9'))
         return 0;
   return pid_t(std::stol(std::string(tail.substr(0, dash))));
}

// Removes the temporary files of target that a writer killed mid-write left behind: those
// of processes that have ended, and those of this process that no writer holds.
void removeStaleTemporaries(const std::string& target)
{
   const std::filesystem::path targetPath(target);
   const std::string prefix = targetPath.filename().string() + ".new-";
   std::error_code ec;
   // With the error code form, a folder that cannot be read ends the clean-up quietly instead of
   // throwing.
   std::filesystem::directory_iterator entries(targetPath.parent_path(), ec);
   for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
      const std::string name = entries->path().filename().string();
      if (name.compare(0, prefix.size(), prefix) != 0)
         continue;
      const pid_t owner = temporaryOwner(std::string_view(name).substr(prefix.size()));
      if (owner <= 0)
         continue;
      bool stale;
      if (owner == getpid()) {
         LiveTemporaries& l = liveTemporaries();
         std::lock_guard lock(l.mutex);
         stale = !l.names.contains(entries->path().string());
      }
      else {
         // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH counts
         // as ended: EPERM means a live process of another user, whose file must stay.
         stale = ::kill(owner, 0) != 0 && errno == ESRCH;
      }
      if (stale)
         ::unlink(entries->path().c_str());
   }
}

// Makes a new, exclusive temporary file beside target; -1 when none can be made.
int createTemporary(const std::string& target, std::string& name)
{
   static unsigned counter = 0;
   for (int attempt = 0; attempt < 100; ++attempt) {
      name = target + ".new-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
      // Known as live before it exists, so no other writer's clean-up takes it.
      noteLive(name, true);
      // O_EXCL makes the call fail with EEXIST rather than reuse a file that is already there; the
      // loop then tries the next number. Other errors would not go away with a new name, so they
      // end the loop at once.
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0)
         return fd;
      // Kept across noteLive, which may change errno, because open() prints the reason from it.
      const int error = errno;
      noteLive(name, false);
      errno = error;
      if (error != EEXIST)
         return -1;
   }
   return -1;
}

// Syncing the folder puts the rename itself on disk, not just the file's bytes. It is a best
// effort: the target is already replaced, so a failure here is not reported.
void syncFolderOf(const std::string& path)
{
   const std::string folder(Platform::folderOf(path));
   const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
   if (fd >= 0) {
      fsync(fd);
      ::close(fd);
   }
}

} // namespace

SafeFileWriter::~SafeFileWriter()
{
   abandon();
}

bool SafeFileWriter::open(const char* path)
{
   abandon();
   mTarget.clear();
   const std::vector<std::string> candidates = Platform::lookupCandidates(path ? path : "");
   if (candidates.empty()) {
      Print::error("SafeFileWriter - \"%s\" is not a path that can be written", path ? path : "");
      return false;
   }
   // Writes land in the user data folder (the first place a relative path is looked up).
   mTarget = candidates.front();
   Platform::createPath(mTarget.c_str());
   removeStaleTemporaries(mTarget);
   const int fd = createTemporary(mTarget, mTemporary);
   if (fd < 0) {
      Print::error("SafeFileWriter - cannot create a file beside %s (%s)", mTarget.c_str(), std::strerror(errno));
      // The name is that of the last attempt, which this writer did not create. Left in place, a
      // later discardTemporary would unlink someone else's file.
      mTemporary.clear();
      return false;
   }
   // From here on fclose also closes the descriptor; only when fdopen fails must it be closed by
   // hand.
   mHandle = fdopen(fd, "wb");
   if (!mHandle) {
      ::close(fd);
      discardTemporary();
      Print::error("SafeFileWriter - cannot write %s", mTarget.c_str());
      return false;
   }
   mPosition = mSize = 0;
   mFailed = false;
   setStatus(Ok);
   return true;
}

// Prints only the first failure and reads errno, so callers must come here before another call
// changes it. mFailed stays set until the next open.
void SafeFileWriter::fail(const char* what)
{
   if (!mFailed)
      Print::error("SafeFileWriter - %s %s failed (%s); the old file is kept", what, mTarget.c_str(),
                   std::strerror(errno));
   mFailed = true;
   setStatus(IOError);
}

bool SafeFileWriter::commit()
{
   if (!mHandle) {
      Print::error("SafeFileWriter - nothing to commit for %s", mTarget.empty() ? "(no file)" : mTarget.c_str());
      return false;
   }
   // fflush hands the stdio buffer to the system and fsync puts it on disk, both before the
   // rename; otherwise a crash could leave the new name on incomplete data. A full disk may show
   // up only here, since fwrite can succeed by filling the buffer.
   if (!mFailed && (std::fflush(mHandle) != 0 || fsync(fileno(mHandle)) != 0))
      fail("writing");
   // Closed even after a failure, so the handle is not leaked.
   const int closed = std::fclose(mHandle);
   mHandle = nullptr;
   if (!mFailed && closed != 0)
      fail("closing");
   if (!mFailed && std::rename(mTemporary.c_str(), mTarget.c_str()) != 0)
      fail("replacing");
   if (mFailed) {
      discardTemporary();
      return false;
   }
   noteLive(mTemporary, false);
   // The rename has used up the temporary name; clearing it leaves the destructor nothing to
   // unlink.
   mTemporary.clear();
   syncFolderOf(mTarget);
   setStatus(Closed);
   return true;
}

void SafeFileWriter::abandon()
{
   if (mHandle)
      std::fclose(mHandle);
   mHandle = nullptr;
   discardTemporary();
   setStatus(Closed);
}

void SafeFileWriter::discardTemporary()
{
   if (!mTemporary.empty()) {
      ::unlink(mTemporary.c_str());
      noteLive(mTemporary, false);
   }
   mTemporary.clear();
}

bool SafeFileWriter::writeWhole(const char* path, const void* data, std::size_t size)
{
   SafeFileWriter writer;
   // If a step fails, the rest are skipped and the writer's destructor removes the temporary file.
   // Size 0 passes write untouched and commits an empty file.
   return writer.open(path) && writer.write(size, data) && writer.commit();
}

bool SafeFileWriter::hasCapability(Capability cap) const
{
   return mHandle && (cap == StreamWrite || cap == StreamPosition);
}

std::uint32_t SafeFileWriter::getPosition() const
{
   return mPosition;
}

bool SafeFileWriter::setPosition(std::uint32_t pos)
{
   // The end itself is allowed, but nothing past it, so no gap can form. A refused move does not
   // set mFailed, and the file can still be committed.
   if (!mHandle || pos > mSize) {
      setStatus(UnknownError);
      return false;
   }
   if (fseeko(mHandle, off_t(pos), SEEK_SET) != 0) {
      fail("seeking in");
      return false;
   }
   mPosition = pos;
   return true;
}

bool SafeFileWriter::_read(std::size_t, void*)
{
   setStatus(UnknownError);
   return false;
}

bool SafeFileWriter::_write(std::size_t n, const void* buf)
{
   if (!mHandle) {
      setStatus(Closed);
      return false;
   }
   if (mFailed)
      return false;
   // Added in 64 bits because the position is a 32-bit value: at 0xFFFFFFF0, 15 more bytes fit and
   // 16 are refused. errno is set by hand for the message in fail().
   if (std::uint64_t(mPosition) + n > 0xFFFFFFFFu) {
      errno = EFBIG;
      fail("writing");
      return false;
   }
   const std::size_t put = std::fwrite(buf, 1, n, mHandle);
   mPosition += std::uint32_t(put);
   // Overwriting leaves the size alone: after 100 bytes, moving to 0 and writing 4 gives position
   // 4 and size 100.
   if (mPosition > mSize)
      mSize = mPosition;
   if (put != n) {
      fail("writing");
      return false;
   }
   return true;
}
