#include "core/safeFileWriter.h"

#include "console/console.h"
#include "platformSDL/platformFolders.h"
#include "platformSDL/platformPath.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Makes a new, exclusive temporary file beside target; -1 when none can be made.
int createTemporary(const std::string& target, std::string& name)
{
   static unsigned counter = 0;
   for (int attempt = 0; attempt < 100; ++attempt) {
      name = target + ".new-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0 || errno != EEXIST)
         return fd;
   }
   return -1;
}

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
      Con::printError("SafeFileWriter - \"%s\" is not a path that can be written", path ? path : "");
      return false;
   }
   // Writes land in the user data folder (the first place a relative path is looked up).
   mTarget = candidates.front();
   Platform::createPath(mTarget.c_str());
   const int fd = createTemporary(mTarget, mTemporary);
   if (fd < 0) {
      Con::printError("SafeFileWriter - cannot create a file beside %s (%s)", mTarget.c_str(), std::strerror(errno));
      mTemporary.clear();
      return false;
   }
   mHandle = fdopen(fd, "wb");
   if (!mHandle) {
      ::close(fd);
      discardTemporary();
      Con::printError("SafeFileWriter - cannot write %s", mTarget.c_str());
      return false;
   }
   mPosition = mSize = 0;
   mFailed = false;
   setStatus(Ok);
   return true;
}

void SafeFileWriter::fail(const char* what)
{
   if (!mFailed)
      Con::printError("SafeFileWriter - %s %s failed (%s); the old file is kept", what, mTarget.c_str(),
                      std::strerror(errno));
   mFailed = true;
   setStatus(IOError);
}

bool SafeFileWriter::commit()
{
   if (!mHandle) {
      Con::printError("SafeFileWriter - nothing to commit for %s", mTarget.empty() ? "(no file)" : mTarget.c_str());
      return false;
   }
   if (!mFailed && (std::fflush(mHandle) != 0 || fsync(fileno(mHandle)) != 0))
      fail("writing");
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
   if (!mTemporary.empty())
      ::unlink(mTemporary.c_str());
   mTemporary.clear();
}

bool SafeFileWriter::writeWhole(const char* path, const void* data, std::size_t size)
{
   SafeFileWriter writer;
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
   if (std::uint64_t(mPosition) + n > 0xFFFFFFFFu) {
      errno = EFBIG;
      fail("writing");
      return false;
   }
   const std::size_t put = std::fwrite(buf, 1, n, mHandle);
   mPosition += std::uint32_t(put);
   if (mPosition > mSize)
      mSize = mPosition;
   if (put != n) {
      fail("writing");
      return false;
   }
   return true;
}
