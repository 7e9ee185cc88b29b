/*
 * Hands a web address to an external opener program, xdg-open unless setWebBrowserOpener names
 * another. openWebBrowser checks the address, forks twice so that the opener runs detached, and
 * learns through a pipe whether exec worked. True means only that the program started, not that a
 * page opened.
 */
#include "platformSDL/platformServices.h"

#include "services/print.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string& opener()
{
   static std::string program = "xdg-open";
   return program;
}

bool isSafeAddress(const char* address)
{
   if (!address || !*address) {
      Print::error("Platform::openWebBrowser - no address given");
      return false;
   }
   // A leading "-" would reach the opener as an option.
   if (address[0] == '-') {
      Print::error("Platform::openWebBrowser - refused an address starting with \"-\"");
      return false;
   }
   for (const char* c = address; *c; ++c) {
      // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, fall
      // below 0x20 and be refused.
      const auto u = static_cast<unsigned char>(*c);
      if (u < 0x20 || u == 0x7F) {
         Print::error("Platform::openWebBrowser - refused an address holding control characters");
         return false;
      }
   }
   return true;
}

} // namespace

namespace Platform {

void setWebBrowserOpener(const char* program)
{
   opener() = program ? program : "xdg-open";
}

bool openWebBrowser(const char* address)
{
   if (!isSafeAddress(address))
      return false;
   const std::string program = opener();
   char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(address), nullptr};

   // The opener runs in its own process group and is not waited for. A middle child that
   // exits at once leaves it to init, so no zombie stays behind; a close-on-exec pipe carries
   // back the error of an exec that failed.
   int report[2];
   if (pipe2(report, O_CLOEXEC) != 0) {
      Print::error("Platform::openWebBrowser - cannot start %s (%s)", program.c_str(), std::strerror(errno));
      return false;
   }
   const pid_t middle = fork();
   if (middle < 0) {
      const int error = errno;
      close(report[0]);
      close(report[1]);
      Print::error("Platform::openWebBrowser - cannot start %s (%s)", program.c_str(), std::strerror(error));
      return false;
   }
   if (middle == 0) {
      const pid_t child = fork();
      if (child == 0) {
         setpgid(0, 0);
         const int devNull = open("/dev/null", O_RDWR);
         if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
         }
         execvp(argv[0], argv);
         const int error = errno;
         [[maybe_unused]] const ssize_t ignored = write(report[1], &error, sizeof error);
         // _exit skips the exit handlers and the stdio flush, which would otherwise run on copies
         // inherited from the parent.
         _exit(127);
      }
      if (child < 0) {
         const int error = errno;
         [[maybe_unused]] const ssize_t ignored = write(report[1], &error, sizeof error);
      }
      _exit(0);
   }
   // The parent must close its own write end, or the read below would never see the end of the
   // pipe and would hang after a successful exec.
   close(report[1]);
   int status = 0;
   while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
   }
   int error = 0;
   ssize_t got;
   while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
   }
   close(report[0]);
   // A successful exec closes the last write end, so read gives 0. A full int means that the
   // second fork or the exec failed, and holds its errno.
   if (got == ssize_t(sizeof error)) {
      Print::error("Platform::openWebBrowser - cannot start %s (%s)", program.c_str(), std::strerror(error));
      return false;
   }
   return true;
}

} // namespace Platform
