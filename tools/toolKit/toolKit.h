#pragma once
// The one way every tool talks to its user, after the conventions of command-line tools:
// "-h"/"--help" prints the usage on stdout and exits 0; a wrong or missing argument prints
// it on stderr and exits 2; a failure prints one line "TOOL: PATH: reason" on stderr, naming
// the path the user gave, and exits 1. Paths are taken as given, relative ones against the
// current folder. Files are written whole (a temporary file beside the target, then a
// rename) or not at all, and a failed write leaves an existing file as it was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ToolKit {

enum ExitCode { kOk = 0, kFailed = 1, kUsage = 2 };

class Tool {
public:
   // name: the program's name in messages; usage: the lines after "usage: " (no final newline).
   Tool(const char* name, std::string usage);

   // True when args (argv after the program name) hold -h or --help.
   static bool wantsHelp(int argc, char** argv);
   // The usage on stdout; kOk.
   int help() const;
   // "TOOL: why" and the usage on stderr; kUsage. why may be empty.
   int usageError(const std::string& why = {}) const;
   // "TOOL: PATH: reason" on stderr; kFailed.
   int fail(const std::string& path, const std::string& reason) const;
   // A warning line "TOOL: PATH: warning: text" on stderr.
   void warn(const std::string& path, const std::string& text) const;

   const char* name() const { return mName; }

private:
   const char* mName;
   std::string mUsage;
};

// The system's text for an error number ("Read-only file system", "No space left on device").
std::string reasonOf(int error);

// Reads a whole file; false with the system's reason.
bool readWhole(const std::string& path, std::vector<std::uint8_t>& out, std::string& reason);

// A set of files written all or none: each goes to a temporary file beside its target first;
// commit renames them all into place. Nothing is left behind when any step fails, or when the
// set is dropped without a commit.
class WholeFiles {
public:
   WholeFiles() = default;
   ~WholeFiles();
   WholeFiles(const WholeFiles&) = delete;
   WholeFiles& operator=(const WholeFiles&) = delete;

   // Writes data to a temporary file for path; false with failedPath and reason set.
   bool add(const std::string& path, const void* data, std::size_t size);
   bool add(const std::string& path, const std::vector<std::uint8_t>& data) { return add(path, data.data(), data.size()); }
   // Renames every file into place; false with failedPath and reason set.
   bool commit();

   const std::string& failedPath() const { return mFailedPath; }
   const std::string& reason() const { return mReason; }

private:
   void discard();

   struct Pending {
      std::string path, temp;
   };
   std::vector<Pending> mPending;
   std::string mFailedPath, mReason;
};

// One file whole or not at all; false with the reason.
bool writeWhole(const std::string& path, const void* data, std::size_t size, std::string& reason);

} // namespace ToolKit
