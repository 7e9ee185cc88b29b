/*
 * Gives command-line tools their messages and exit codes, and reads and writes files as a whole.
 * Written data goes first to a temporary file beside its target and gets the target's name only on
 * commit, so a reader never sees a half-written file. WholeFiles gathers several such files: call
 * add for each, then commit once. Whatever is still pending when an add or commit fails, or when
 * the object dies, is deleted.
 */
#include "toolKit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ToolKit {

Tool::Tool(const char* name, std::string usage) : mName(name), mUsage(std::move(usage)) {}

bool Tool::wantsHelp(int argc, char** argv)
{
   for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
         return true;
   return false;
}

int Tool::help() const
{
   std::printf("usage: %s\n", mUsage.c_str());
   return kOk;
}

int Tool::usageError(const std::string& why) const
{
   if (!why.empty())
      std::fprintf(stderr, "%s: %s\n", mName, why.c_str());
   std::fprintf(stderr, "usage: %s\n", mUsage.c_str());
   return kUsage;
}

int Tool::fail(const std::string& path, const std::string& reason) const
{
   std::fprintf(stderr, "%s: %s: %s\n", mName, path.c_str(), reason.c_str());
   return kFailed;
}

void Tool::warn(const std::string& path, const std::string& text) const
{
   std::fprintf(stderr, "%s: %s: warning: %s\n", mName, path.c_str(), text.c_str());
}

std::string reasonOf(int error)
{
   return std::strerror(error);
}

// Reads until end of file instead of relying on the size, so it also works where fstat gives no
// useful length. If open fails or the path is a directory, out is untouched; after a read error it
// holds the bytes read so far.
bool readWhole(const std::string& path, std::vector<std::uint8_t>& out, std::string& reason)
{
   const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
   if (fd < 0) {
      reason = reasonOf(errno);
      return false;
   }
   struct stat st {};
   // Opening a directory read-only succeeds, so it has to be turned away here.
   if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      reason = reasonOf(EISDIR);
      return false;
   }
   out.clear();
   std::uint8_t buf[65536];
   for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR)
         continue;
      if (n < 0) {
         reason = reasonOf(errno);
         ::close(fd);
         return false;
      }
      if (n == 0)
         break;
      out.insert(out.end(), buf, buf + n);
   }
   ::close(fd);
   return true;
}

namespace {

// The temporary file sits in the target's folder, so the rename never crosses file systems.
bool writeTemp(const std::string& path, const void* data, std::size_t size, std::string& temp, std::string& reason)
{
   const std::size_t slash = path.rfind('/');
   const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
   // For "a/b.txt" the pattern is "a/.mwtool-XXXXXX"; for plain "b.txt" it has no folder and lands
   // in the current one. mkostemp replaces the X's in place, hence the writable, null-terminated
   // copy.
   std::string pattern = (slash == std::string::npos ? std::string() : folder) + ".mwtool-XXXXXX";
   std::vector<char> name(pattern.begin(), pattern.end());
   name.push_back('\0');
   const int fd = ::mkostemp(name.data(), O_CLOEXEC);
   if (fd < 0) {
      reason = reasonOf(errno);
      return false;
   }
   temp = name.data();
   const auto* bytes = static_cast<const std::uint8_t*>(data);
   std::size_t done = 0;
   int error = 0;
   // write may take fewer bytes than asked, so the loop goes on from done. With size 0 it is
   // skipped and the file stays empty.
   while (done < size) {
      const ssize_t n = ::write(fd, bytes + done, size - done);
      if (n < 0 && errno == EINTR)
         continue;
      if (n < 0) {
         error = errno;
         break;
      }
      done += std::size_t(n);
   }
   // Files made by the tools are ordinary files: rw for the user, the umask decides the rest.
   const mode_t mask = ::umask(0);
   ::umask(mask);
   // mkostemp creates the file with mode 0600. With a umask of 022 this makes it 0644.
   if (!error && ::fchmod(fd, 0666 & ~mask) != 0)
      error = errno;
   // The data is flushed before the later rename, so that a crash cannot leave the target's name
   // on contents that never reached the disk.
   if (!error && ::fsync(fd) != 0)
      error = errno;
   if (::close(fd) != 0 && !error)
      error = errno;
   if (error) {
      ::unlink(temp.c_str());
      temp.clear();
      reason = reasonOf(error);
      return false;
   }
   return true;
}

} // namespace

WholeFiles::~WholeFiles()
{
   discard();
}

void WholeFiles::discard()
{
   for (const Pending& p : mPending)
      ::unlink(p.temp.c_str());
   mPending.clear();
}

// One failure drops the whole set, including files added successfully before it.
bool WholeFiles::add(const std::string& path, const void* data, std::size_t size)
{
   std::string temp, reason;
   if (!writeTemp(path, data, size, temp, reason)) {
      mFailedPath = path;
      mReason = reason;
      discard();
      return false;
   }
   mPending.push_back({path, temp});
   return true;
}

bool WholeFiles::commit()
{
   // All targets are checked before the first rename, so a directory among them is found while
   // every target is still unchanged.
   for (std::size_t i = 0; i < mPending.size(); ++i) {
      const Pending& p = mPending[i];
      struct stat st {};
      if (::stat(p.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
         mFailedPath = p.path;
         mReason = reasonOf(EISDIR);
         discard();
         return false;
      }
   }
   for (std::size_t i = 0; i < mPending.size(); ++i) {
      const Pending& p = mPending[i];
      if (::rename(p.temp.c_str(), p.path.c_str()) != 0) {
         mFailedPath = p.path;
         mReason = reasonOf(errno);
         // Entries before i are already renamed and their temporary names are gone, so only the
         // rest is discarded: if the third of four fails, i is 2 and the last two temporaries are
         // deleted, while the first two targets keep their new contents.
         mPending.erase(mPending.begin(), mPending.begin() + std::ptrdiff_t(i));
         discard();
         return false;
      }
   }
   // Emptying the list leaves the destructor nothing to unlink.
   mPending.clear();
   return true;
}

bool writeWhole(const std::string& path, const void* data, std::size_t size, std::string& reason)
{
   WholeFiles files;
   if (files.add(path, data, size) && files.commit())
      return true;
   reason = files.reason();
   return false;
}

} // namespace ToolKit
