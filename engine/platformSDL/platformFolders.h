#pragma once
// The two base folders, the lookup of relative paths in them, file and folder queries,
// folder creation and directory walks. Main thread only; the base folders are computed on
// first use without a lock. Queries and walks never print: a missing file or unreadable
// folder just answers false or adds nothing.
//
// Lookup rule: an absolute path is used as given. A relative path is tried under the user
// data folder first, then, when that is another folder, under the working folder. Writes go
// to the user data folder only; it is never created up front, its folders appear with the
// first file written into them.

#include "platformSDL/platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// One file found by dumpPath.
struct FileInfo {
   std::string fullPath; // the full path of the folder that holds the file
   std::string fileName;
   std::uint32_t fileSize = 0; // clamped to 4 GiB - 1
};

// The working folder: the process's current folder, normalised.
const char* getCurrentDirectory();
// The user data folder: VelmoraGames/MirewatchEp2 below $XDG_DATA_HOME, or below
// $HOME/.local/share when that is not set (an unset or relative value is passed over; the
// password database names the home last), or the working folder when the command line asked
// for it. When no home folder can be found it prints an error and answers the working folder.
const char* getUserDataDirectory();
// After a failed start's message box: one console error and one stderr line giving the path
// of console.log (in the user data folder), so the player knows where to look.
void reportConsoleLogPath();
// Reads the start-up arguments (argv[0] is the program): "-nouserdir" (any case) or an
// argument containing ".tmp" makes the working folder the user data folder.
void setUserDirectoryArguments(int argc, const char* const* argv);
// Test hook: replaces the computed folders (an empty text puts the computed one back).
void overrideBaseFolders(const std::string& userFolder, const std::string& workingFolder);

// Where a relative path is looked up, in order (one entry for an absolute path, none for a
// drive-letter path).
std::vector<std::string> lookupCandidates(const std::string& path);

// Not supported: prints an error and answers false.
bool setCurrentDirectory(const char* path);

bool isRegularFile(const char* path);
bool isDirectory(const char* path);
// Size of a regular file; -1 when there is none.
std::int64_t getFileSize(const char* path);
// Creation and modification times (seconds since 1970) of a regular file; either output may
// be null. False, outputs untouched, when there is no such file.
bool getFileTimes(const char* path, std::uint64_t* creationTime, std::uint64_t* modificationTime);
// -1, 0 or 1 as a is older, the same or newer than b.
int compareFileTimes(std::uint64_t a, std::uint64_t b);
// Fills out with the local time of a file time (seconds since 1970); leaves it zeroed when
// the C runtime cannot convert it or its year does not fit the record.
void fileTimeToLocalTime(std::uint64_t time, LocalTime& out);
// The same conversion under the name some callers use.
inline void fileTimeToLocal(std::uint64_t time, LocalTime& out)
{
   fileTimeToLocalTime(time, out);
}
// True when the folder (relative paths under the working folder only) holds a real subfolder.
bool hasSubdirectories(const char* path);
// True for a folder name that the walks leave out.
bool isExcludedDirectory(const char* name);
// True for a folder entry that walks descend into: not ".", "..", nor an excluded name.
bool isRealSubdirectory(const char* name);

// Creates the missing folders of a file path (everything before its last "/"); relative paths
// under the user data folder. False when a level cannot be created.
bool createPath(const char* filePath);
// Deletes a file (relative: user data folder, then working folder). False when nothing went.
bool fileDelete(const char* path);

// Appends every regular file in the folder and, while depth is not 0, in its real subfolders
// (depth -1: no limit). A relative path is walked under both base folders, so one relative
// file may be listed twice. Always true.
bool dumpPath(const char* path, std::vector<FileInfo>& list, int depth = -1);
// Appends the real subfolders below the folder, recursing while depth is not 0. With namesOnly
// the paths are relative to the starting folder, else full paths. Always true.
bool dumpDirectories(const char* path, std::vector<std::string>& list, int depth = -1, bool namesOnly = false);

// The full path of the running program, from /proc/self/exe; "" when it cannot be read.
std::string getExecutablePath();

} // namespace Platform
