/*
 * Works out the user data folder and the working folder, and answers file questions against both.
 * A relative path becomes a list of full candidates, user data folder first, and the queries,
 * deletion and recursive listings go through that list in order. The base folders sit in one
 * shared state that is filled on first use and can be overridden or redirected by the command
 * line. Creating folders uses the user data folder alone for relative paths. The shared state has
 * no lock.
 */
#include "platformSDL/platformFolders.h"

#include "core/stringFunctions.h"
#include "platformSDL/platformPath.h"
#include "services/print.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kUserFolderName = "VelmoraGames/MirewatchEp2";

// Overrides are kept apart from the computed values, so clearing an override uncovers the computed
// folder again; the flags make each computation happen at most once.
struct BaseFolders {
   std::string working;
   std::string user;
   bool workingComputed = false;
   bool userComputed = false;
   bool userIsWorking = false;
   std::string workingOverride;
   std::string userOverride;
};

BaseFolders& folders()
{
   static BaseFolders state;
   return state;
}

std::string computeWorkingFolder()
{
   std::error_code error;
   // The error_code form reports a failure, such as a working folder that has been removed,
   // without throwing.
   const std::filesystem::path current = std::filesystem::current_path(error);
   if (error) {
      Print::error("Platform::getCurrentDirectory - cannot read the current folder (%s); using \".\"",
                   error.message().c_str());
      return ".";
   }
   return Platform::normalizePath(current.string());
}

std::string computeUserFolder()
{
   // The base-directory rules: $XDG_DATA_HOME, else $HOME/.local/share; a relative value is
   // not valid there and is passed over. Without either the password database names the home.
   const auto absolute = [](const char* value) { return value && value[0] == '/'; };
   if (const char* data = std::getenv("XDG_DATA_HOME"); absolute(data))
      return Platform::joinPath(data, kUserFolderName);
   // With HOME set to /home/player and no usable XDG_DATA_HOME, the result lies under
   // /home/player/.local/share.
   if (const char* home = std::getenv("HOME"); absolute(home))
      return Platform::joinPath(Platform::joinPath(home, ".local/share"), kUserFolderName);
   const passwd* entry = getpwuid(getuid());
   if (!entry || !entry->pw_dir || !*entry->pw_dir) {
      Print::error("Platform::getUserDataDirectory - no home folder for this user; using the working folder");
      return Platform::getCurrentDirectory();
   }
   return Platform::joinPath(Platform::joinPath(entry->pw_dir, ".local/share"), kUserFolderName);
}

bool containsNoCase(std::string_view text, std::string_view part)
{
   // tolower is undefined for negative values other than EOF, so a plain char above 127 must go
   // through unsigned char first.
   return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          }) != text.end();
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
   // With equal lengths a match can only cover the whole text, so the substring search serves as
   // an equality test.
   return a.size() == b.size() && containsNoCase(a, b);
}

enum class EntryKind { Folder, RegularFile, Other };

// stat follows links, so a link counts as what it points to. A missing path reads as Other, the
// same as a device or socket, and info then keeps what the caller put in it.
EntryKind kindOf(const std::string& path, struct stat* info = nullptr)
{
   struct stat local {};
   struct stat& st = info ? *info : local;
   if (stat(path.c_str(), &st) != 0)
      return EntryKind::Other;
   if (S_ISDIR(st.st_mode))
      return EntryKind::Folder;
   return S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

// Reads one folder's entries; closes it when done. An unreadable folder reads as empty.
class DirectoryReader {
public:
   // An empty name or a failed opendir leaves mDir null, which next reports as the end and the
   // destructor skips.
   explicit DirectoryReader(const std::string& folder) : mFolder(folder)
   {
      if (!folder.empty())
         mDir = opendir(folder.c_str());
   }
   ~DirectoryReader()
   {
      if (mDir)
         closedir(mDir);
   }
   DirectoryReader(const DirectoryReader&) = delete;
   DirectoryReader& operator=(const DirectoryReader&) = delete;

   // Next entry name; false at the end.
   bool next(std::string& name)
   {
      if (!mDir)
         return false;
      const dirent* entry = readdir(mDir);
      if (!entry)
         return false;
      name = entry->d_name;
      return true;
   }

private:
   std::string mFolder;
   DIR* mDir = nullptr;
};

// Folders already walked (device, inode): a link back up the tree must not loop the walk.
using VisitedFolders = std::set<std::pair<dev_t, ino_t>>;

// True only for the first visit to an existing folder. The device and inode pair identifies it
// whatever path or link led there, and emplace reports whether the pair was new.
bool enterFolder(const std::string& folder, VisitedFolders& visited)
{
   struct stat info {};
   if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      return false;
   return visited.emplace(info.st_dev, info.st_ino).second;
}

// A negative depth stays negative and so never stops the walk; a depth of 2 goes to 1, then 0,
// where the descent ends.
int lowerDepth(int depth)
{
   return depth > 0 ? depth - 1 : depth;
}

// Depth 0 lists just the files directly in the folder; depth 1 adds those of its immediate
// subfolders. Files are recorded with the folder they were found in, and the visited set is shared
// by the whole recursion.
void walkFiles(const std::string& folder, int depth, std::vector<Platform::FileInfo>& list, VisitedFolders& visited)
{
   if (!enterFolder(folder, visited))
      return;
   DirectoryReader reader(folder);
   std::string name;
   while (reader.next(name)) {
      if (name == "." || name == "..")
         continue;
      const std::string full = Platform::joinPath(folder, name);
      struct stat info {};
      const EntryKind kind = kindOf(full, &info);
      if (kind == EntryKind::RegularFile) {
         const auto size = std::uint64_t(info.st_size);
         // The list entry holds 32 bits, so the size is capped instead of wrapping: a file of
         // 5,000,000,000 bytes is listed as 4,294,967,295.
         list.push_back({folder, name, std::uint32_t(std::min<std::uint64_t>(size, 0xFFFFFFFFu))});
      }
      else if (kind == EntryKind::Folder && depth != 0 && Platform::isRealSubdirectory(name.c_str()))
         walkFiles(full, lowerDepth(depth), list, visited);
   }
}

// base stays fixed while relative grows with each level, so the short names can be given without
// cutting up full paths. For base /a, relative maps and entry old, the list gets maps/old with
// namesOnly and /a/maps/old without. Depth 0 still lists the direct subfolders.
void walkFolders(const std::string& base, const std::string& relative, int depth, bool namesOnly,
                 std::vector<std::string>& list, VisitedFolders& visited)
{
   const std::string folder = Platform::joinPath(base, relative);
   if (!enterFolder(folder, visited))
      return;
   DirectoryReader reader(folder);
   std::string name;
   while (reader.next(name)) {
      if (!Platform::isRealSubdirectory(name.c_str()))
         continue;
      const std::string full = Platform::joinPath(folder, name);
      if (kindOf(full) != EntryKind::Folder)
         continue;
      // The entry is added before the recursive call checks the visited set, so a link to a folder
      // already walked is listed but not entered again.
      list.push_back(namesOnly ? Platform::joinPath(relative, name) : full);
      if (depth != 0)
         walkFolders(base, Platform::joinPath(relative, name), lowerDepth(depth), namesOnly, list, visited);
   }
}

// The base folders a relative walk covers (both when they differ), or the path itself.
std::vector<std::string> walkRoots(const char* path)
{
   if (!path)
      return {};
   return Platform::lookupCandidates(path);
}

} // namespace

namespace Platform {

// The pointer leads into the shared state, and a later overrideBaseFolders can invalidate it. Copy
// the text if it must last, as lookupCandidates does.
const char* getCurrentDirectory()
{
   BaseFolders& f = folders();
   if (!f.workingOverride.empty())
      return f.workingOverride.c_str();
   if (!f.workingComputed) {
      f.working = computeWorkingFolder();
      f.workingComputed = true;
   }
   return f.working.c_str();
}

// The command-line choice of the working folder outranks an override, and an override outranks the
// computed folder. The returned pointer has the same limited life as that of getCurrentDirectory.
const char* getUserDataDirectory()
{
   BaseFolders& f = folders();
   if (f.userIsWorking)
      return getCurrentDirectory();
   if (!f.userOverride.empty())
      return f.userOverride.c_str();
   if (!f.userComputed) {
      f.user = computeUserFolder();
      f.userComputed = true;
   }
   return f.user.c_str();
}

void reportConsoleLogPath()
{
   const std::string path = joinPath(getUserDataDirectory(), "console.log");
   Print::error("The console log is %s", path.c_str());
   std::fprintf(stderr, "The console log is %s\n", path.c_str());
}

// Starts at 1 to pass over the program name. The switch must match a whole argument, but .tmp may
// stand anywhere in one, in either case. The flag is assigned even when nothing matches, so a
// later call without such arguments turns it off.
void setUserDirectoryArguments(int argc, const char* const* argv)
{
   bool userIsWorking = false;
   for (int i = 1; argv && i < argc; ++i) {
      if (!argv[i])
         continue;
      const std::string_view arg = argv[i];
      if (equalsNoCase(arg, "-nouserdir") || containsNoCase(arg, ".tmp"))
         userIsWorking = true;
   }
   folders().userIsWorking = userIsWorking;
}

void overrideBaseFolders(const std::string& userFolder, const std::string& workingFolder)
{
   BaseFolders& f = folders();
   f.userOverride = userFolder.empty() ? std::string() : normalizePath(userFolder);
   f.workingOverride = workingFolder.empty() ? std::string() : normalizePath(workingFolder);
}

// The order decides which copy wins: callers that stop at the first hit prefer the user data
// folder. Empty and drive-letter paths give no candidates, which callers see as not found. When
// both base folders are the same there is one candidate, so a listing does not repeat every entry.
std::vector<std::string> lookupCandidates(const std::string& path)
{
   const std::string normal = normalizePath(path);
   if (normal.empty() || isDrivePath(normal))
      return {};
   if (isAbsolutePath(normal))
      return {normal};
   const std::string user = getUserDataDirectory();
   const std::string working = getCurrentDirectory();
   std::vector<std::string> out{joinPath(user, normal)};
   if (user != working)
      out.push_back(joinPath(working, normal));
   return out;
}

bool setCurrentDirectory(const char* path)
{
   Print::error("Platform::setCurrentDirectory - changing the working folder is not supported (asked for \"%s\")",
                path ? path : "");
   return false;
}

bool isRegularFile(const char* path)
{
   if (!path)
      return false;
   // A folder of this name under the user data folder does not hide a regular file under the
   // working folder; the search goes on to the next candidate.
   for (const std::string& candidate : lookupCandidates(path))
      if (kindOf(candidate) == EntryKind::RegularFile)
         return true;
   return false;
}

bool isDirectory(const char* path)
{
   if (!path)
      return false;
   for (const std::string& candidate : lookupCandidates(path))
      if (kindOf(candidate) == EntryKind::Folder)
         return true;
   return false;
}

std::int64_t getFileSize(const char* path)
{
   if (!path)
      return -1;
   for (const std::string& candidate : lookupCandidates(path)) {
      struct stat info {};
      if (kindOf(candidate, &info) == EntryKind::RegularFile)
         return std::int64_t(info.st_size);
   }
   // -1 keeps a missing file apart from an empty one, whose size is 0.
   return -1;
}

bool getFileTimes(const char* path, std::uint64_t* creationTime, std::uint64_t* modificationTime)
{
   if (!path)
      return false;
   for (const std::string& candidate : lookupCandidates(path)) {
      struct statx info {};
      // statx is used because struct stat carries no birth time on Linux. The type is checked here
      // too, so folders are passed over as in getFileSize.
      if (statx(AT_FDCWD, candidate.c_str(), 0, STATX_TYPE | STATX_MTIME | STATX_CTIME | STATX_BTIME, &info) != 0 ||
          !S_ISREG(info.stx_mode))
         continue;
      // Not every file system keeps a birth time; the change time is the nearest stand-in.
      const auto& born = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
      // Both times are whole seconds since 1970, the form fileTimeToLocalTime takes; either
      // pointer may be null.
      if (creationTime)
         *creationTime = std::uint64_t(born.tv_sec);
      if (modificationTime)
         *modificationTime = std::uint64_t(info.stx_mtime.tv_sec);
      return true;
   }
   return false;
}

int compareFileTimes(std::uint64_t a, std::uint64_t b)
{
   // The high halves decide first and the low halves only break a tie, which gives plain unsigned
   // order: 0x100000000 against 0xFFFFFFFF compares 1 with 0 and returns 1.
   const auto highA = std::uint32_t(a >> 32), highB = std::uint32_t(b >> 32);
   if (highA != highB)
      return highA < highB ? -1 : 1;
   const auto lowA = std::uint32_t(a), lowB = std::uint32_t(b);
   if (lowA != lowB)
      return lowA < lowB ? -1 : 1;
   return 0;
}

void fileTimeToLocalTime(std::uint64_t time, LocalTime& out)
{
   out = LocalTime{};
   // A value beyond time_t would change in the cast below. On this and the next early return, out
   // keeps the defaults set above.
   if (time > std::uint64_t(std::numeric_limits<std::time_t>::max()))
      return;
   const auto seconds = std::time_t(time);
   std::tm tm{};
   if (localtime_r(&seconds, &tm) == nullptr || tm.tm_year < 0 || tm.tm_year > 0xFFFF)
      return;
   out.sec = std::uint8_t(tm.tm_sec);
   out.min = std::uint8_t(tm.tm_min);
   out.hour = std::uint8_t(tm.tm_hour);
   // Months count from 0 and years from 1900, as in std::tm: March 2024 is stored as month 2, year
   // 124.
   out.month = std::uint8_t(tm.tm_mon);
   out.monthday = std::uint8_t(tm.tm_mday);
   out.weekday = std::uint8_t(tm.tm_wday);
   out.year = std::uint16_t(tm.tm_year);
   out.yearday = std::uint16_t(tm.tm_yday);
   out.isdst = tm.tm_isdst > 0;
}

bool hasSubdirectories(const char* path)
{
   if (!path || !*path)
      return false;
   const std::string normal = normalizePath(path);
   // A relative path is looked up under the working folder alone, unlike in isDirectory, which
   // also tries the user data folder.
   const std::string folder = isAbsolutePath(normal) ? normal : joinPath(getCurrentDirectory(), normal);
   DirectoryReader reader(folder);
   std::string name;
   while (reader.next(name))
      if (isRealSubdirectory(name.c_str()) && kindOf(joinPath(folder, name)) == EntryKind::Folder)
         return true;
   return false;
}

bool isExcludedDirectory(const char* name)
{
   return directoryIsSkipped(name);
}

bool isRealSubdirectory(const char* name)
{
   // The walks depend on refusing "." and "..", which would lead them back to the same folder or
   // up to its parent.
   return name && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && !isExcludedDirectory(name);
}

bool createPath(const char* filePath)
{
   if (!filePath)
      return false;
   // Only "\" is turned round here: a trailing "/" marks the last level as a folder to make.
   std::string path = filePath;
   std::replace(path.begin(), path.end(), '\\', '/');
   if (isDrivePath(path))
      return false;
   // The trailing slash is added back after the join, so that folderOf still takes the last level
   // as a folder.
   if (!isAbsolutePath(path))
      path = joinPath(getUserDataDirectory(), path) + (path.ends_with('/') ? "/" : "");
   const std::string folder(folderOf(path));
   if (folder.empty() || kindOf(folder) == EntryKind::Folder)
      return true;
   std::size_t next = folder[0] == '/' ? 1 : 0;
   // Each pass makes one more level, parents first. For /a//b the levels are /a and then /a//b;
   // the empty piece between the slashes is skipped because slash equals next there.
   while (next <= folder.size()) {
      std::size_t slash = folder.find('/', next);
      if (slash == std::string::npos)
         slash = folder.size();
      if (slash > next) {
         const std::string level = folder.substr(0, slash);
         // Another process may make the level between the check and mkdir, so EEXIST is accepted
         // if a folder is there now. errno is read before kindOf, whose stat call could change it.
         if (kindOf(level) != EntryKind::Folder && mkdir(level.c_str(), 0777) != 0 &&
             !(errno == EEXIST && kindOf(level) == EntryKind::Folder))
            return false;
      }
      next = slash + 1;
   }
   return true;
}

bool fileDelete(const char* path)
{
   if (!path)
      return false;
   // Stops at the first successful unlink, so a copy under the working folder survives when the
   // one in the user data folder was deleted.
   for (const std::string& candidate : lookupCandidates(path))
      if (kindOf(candidate) != EntryKind::Folder && unlink(candidate.c_str()) == 0)
         return true;
   return false;
}

bool dumpPath(const char* path, std::vector<FileInfo>& list, int depth)
{
   for (const std::string& root : walkRoots(path)) {
      // Each root gets a fresh set, so a file present under both base folders is listed once for
      // each. A null path has no roots and still returns true.
      VisitedFolders visited;
      walkFiles(root, depth, list, visited);
   }
   return true;
}

bool dumpDirectories(const char* path, std::vector<std::string>& list, int depth, bool namesOnly)
{
   for (const std::string& root : walkRoots(path)) {
      VisitedFolders visited;
      walkFolders(root, "", depth, namesOnly, list, visited);
   }
   return true;
}

std::string getExecutablePath()
{
   std::string buffer(256, '\0');
   for (;;) {
      const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
      if (n < 0)
         return {};
      // readlink cuts a long path without an error and adds no terminator, so a completely filled
      // buffer may hold a cut path. The size then doubles, 256 to 512 and on, until there is room
      // to spare.
      if (std::size_t(n) < buffer.size()) {
         buffer.resize(std::size_t(n));
         return buffer;
      }
      buffer.resize(buffer.size() * 2);
   }
}

} // namespace Platform
