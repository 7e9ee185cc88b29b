/*
 * Provides what the stats tests share: a temporary user folder, a capture of console output, a
 * self-signed certificate and a small HTTPS server. Console lines may arrive from any thread and
 * are collected in a locked global list, which tests search, wait on or empty. The server runs one
 * thread that accepts a connection at a time, reads a single request, keeps its body and answers
 * with a fixed status. A certificate has to be made before the server starts, and stop() joins the
 * thread before the socket and the TLS context are released.
 */
#include "lwFelsparkTestSupport.h"

#include "platformSDL/platformFolders.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace StatsTest {

// ---- temporary folder -------------------------------------------------------------------

TempUserFolder::TempUserFolder()
{
   // mkdtemp replaces the X characters in place, so this has to be a writable array. It returns
   // null on failure, and mPath then stays empty.
   char pattern[] = "/tmp/mw_stats_XXXXXX";
   if (mkdtemp(pattern))
      mPath = pattern;
   Platform::overrideBaseFolders(mPath.string(), mPath.string());
}

TempUserFolder::~TempUserFolder()
{
   Platform::overrideBaseFolders("", "");
   // With an error code remove_all reports failure instead of throwing, which a destructor must
   // not do.
   std::error_code ec;
   std::filesystem::remove_all(mPath, ec);
}

// ---- console capture --------------------------------------------------------------------

namespace {
// consume() is a static function without an object to write to, so the captured lines are global
// and shared by all ConsoleLines objects.
std::mutex gLinesLock;
std::condition_variable gLinesAdded;
std::vector<std::string> gLines;

// The caller must hold gLinesLock. A line counts once, however often the text occurs in it.
std::size_t countLines(const std::string& part)
{
   std::size_t n = 0;
   for (const std::string& line : gLines)
      n += line.find(part) != std::string::npos ? 1 : 0;
   return n;
}
} // namespace

ConsoleLines::ConsoleLines()
{
   Con::init();
   // Drops lines left by an earlier test before the consumer is added, so counts start from zero.
   take();
   // Any thread is allowed because the stats worker prints its results from its own thread.
   Con::addOutputConsumer(&ConsoleLines::consume, Con::ConsumerThreads::Any);
}

ConsoleLines::~ConsoleLines()
{
   Con::removeOutputConsumer(&ConsoleLines::consume);
}

void ConsoleLines::consume(Con::ConsoleLogLevel, const char* text)
{
   std::lock_guard lock(gLinesLock);
   gLines.emplace_back(text);
   gLinesAdded.notify_all();
}

// Lines captured before the call count too, so the total runs from the last take(). Returns false
// if ten seconds pass first.
bool ConsoleLines::waitForLines(const std::string& part, std::size_t count)
{
   std::unique_lock lock(gLinesLock);
   return gLinesAdded.wait_for(lock, std::chrono::seconds(10), [&] { return countLines(part) >= count; });
}

std::vector<std::string> ConsoleLines::take()
{
   // Hands over the lines and leaves an empty list in one locked step, so no line printed
   // meanwhile is lost.
   std::lock_guard lock(gLinesLock);
   return std::exchange(gLines, {});
}

bool ConsoleLines::containsText(const std::string& part)
{
   std::lock_guard lock(gLinesLock);
   return countLines(part) > 0;
}

// ---- certificates -----------------------------------------------------------------------

bool makeTestCertificate(const std::filesystem::path& folder, const std::string& name, const std::string& altName,
                         TestCertificate& out)
{
   out.certFile = (folder / (name + ".crt")).string();
   out.keyFile = (folder / (name + ".key")).string();
   // The names and paths are placed inside single quotes, so they must not contain one themselves.
   // -nodes leaves the key unencrypted, so neither this command nor the server needs a passphrase.
   const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                               " -subj '/CN=Mirewatch stats test' -addext 'subjectAltName=" +
                               altName + "' -keyout '" + out.keyFile + "' -out '" + out.certFile + "' >/dev/null 2>&1";
   return std::system(command.c_str()) == 0 && std::filesystem::exists(out.certFile);
}

// ---- TLS server -------------------------------------------------------------------------

namespace {

// The few OpenSSL calls the server needs, looked up in the library libcurl already uses.
struct OpenSsl {
   // decltype does not evaluate its operand, so the pointers get their exact types from the
   // OpenSSL header without linking against the library.
   decltype(&::TLS_server_method) serverMethod = nullptr;
   decltype(&::SSL_CTX_new) ctxNew = nullptr;
   decltype(&::SSL_CTX_free) ctxFree = nullptr;
   decltype(&::SSL_CTX_use_certificate_file) useCertificate = nullptr;
   decltype(&::SSL_CTX_use_PrivateKey_file) useKey = nullptr;
   decltype(&::SSL_new) sslNew = nullptr;
   decltype(&::SSL_free) sslFree = nullptr;
   decltype(&::SSL_set_fd) setFd = nullptr;
   decltype(&::SSL_accept) accept = nullptr;
   decltype(&::SSL_read) read = nullptr;
   decltype(&::SSL_write) write = nullptr;
   decltype(&::SSL_shutdown) shutdown = nullptr;
   // True only if the library opened and each of the functions above was found.
   bool loaded = false;
};

template <class T> bool lookUp(void* lib, const char* name, T& out)
{
   out = reinterpret_cast<T>(dlsym(lib, name));
   return out != nullptr;
}

const OpenSsl& openSsl()
{
   // Filled once, on first use, and initialised by one thread even if several arrive together. The
   // library is never closed, so the pointers stay valid.
   static const OpenSsl sSsl = [] {
      OpenSsl s;
      void* lib = dlopen("libssl.so.3", RTLD_NOW);
      if (!lib)
         return s;
      s.loaded = lookUp(lib, "TLS_server_method", s.serverMethod) && lookUp(lib, "SSL_CTX_new", s.ctxNew) &&
                 lookUp(lib, "SSL_CTX_free", s.ctxFree) &&
                 lookUp(lib, "SSL_CTX_use_certificate_file", s.useCertificate) &&
                 lookUp(lib, "SSL_CTX_use_PrivateKey_file", s.useKey) && lookUp(lib, "SSL_new", s.sslNew) &&
                 lookUp(lib, "SSL_free", s.sslFree) && lookUp(lib, "SSL_set_fd", s.setFd) &&
                 lookUp(lib, "SSL_accept", s.accept) && lookUp(lib, "SSL_read", s.read) &&
                 lookUp(lib, "SSL_write", s.write) && lookUp(lib, "SSL_shutdown", s.shutdown);
      return s;
   }();
   return sSsl;
}

} // namespace

TlsTestServer::~TlsTestServer()
{
   // Destroying a std::thread that is still joinable ends the program, so the thread is joined
   // here at the latest.
   stop();
}

bool TlsTestServer::start(const TestCertificate& certificate, int status)
{
   const OpenSsl& ssl = openSsl();
   if (!ssl.loaded) {
      mError = "libssl.so.3 could not be loaded";
      return false;
   }
   SSL_CTX* ctx = ssl.ctxNew(ssl.serverMethod());
   if (!ctx || ssl.useCertificate(ctx, certificate.certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
       ssl.useKey(ctx, certificate.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      mError = "the test certificate could not be loaded";
      if (ctx)
         ssl.ctxFree(ctx);
      return false;
   }
   // Stored before the socket is opened, so that stop() frees the context if a later step fails.
   mContext = ctx;
   mStatus = status;
   // A client that hangs up early must not end the test program while the answer is written.
   std::signal(SIGPIPE, SIG_IGN);

   mListen = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address{};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   // Port 0 lets the system pick a free port; getsockname then reads back the chosen one for
   // mPort.
   address.sin_port = 0;
   socklen_t length = sizeof address;
   if (mListen < 0 || bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
       listen(mListen, 8) != 0 || getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      mError = "the loopback socket could not be opened";
      stop();
      return false;
   }
   mPort = ntohs(address.sin_port);
   mThread = std::thread(&TlsTestServer::serve, this);
   return true;
}

void TlsTestServer::stop()
{
   // The order matters: the thread uses the socket and the context, so it is joined before they
   // go. Resetting both fields leaves a second call, such as the destructor's, nothing to release.
   mStopping = true;
   if (mThread.joinable())
      mThread.join();
   if (mListen >= 0)
      close(mListen);
   mListen = -1;
   if (mContext)
      openSsl().ctxFree(static_cast<SSL_CTX*>(mContext));
   mContext = nullptr;
}

std::vector<std::string> TlsTestServer::bodies()
{
   std::lock_guard lock(mLock);
   return mBodies;
}

void TlsTestServer::serve()
{
   while (!mStopping) {
      pollfd p{mListen, POLLIN, 0};
      // Wakes at least every 50 ms to look at mStopping, so stop() need not wait for another
      // connection.
      if (poll(&p, 1, 50) <= 0)
         continue;
      const int fd = accept(mListen, nullptr, nullptr);
      if (fd < 0)
         continue;
      // A client that goes silent would otherwise block this thread, and with it stop(), without
      // end.
      timeval timeout{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
      handle(fd);
      close(fd);
   }
}

void TlsTestServer::handle(int fd)
{
   const OpenSsl& ssl = openSsl();
   SSL* s = ssl.sslNew(static_cast<SSL_CTX*>(mContext));
   ssl.setFd(s, fd);
   // A client that rejects the certificate during the handshake ends up here and leaves no body.
   if (ssl.accept(s) != 1) {
      ++mHandshakeFailures;
      ssl.sslFree(s);
      return;
   }
   std::string request;
   char buffer[4096];
   std::size_t bodyStart = std::string::npos;
   std::size_t contentLength = 0;
   for (;;) {
      // Zero or less covers a closed connection, an error and the five-second timeout; what has
      // arrived so far is still looked at below.
      const int n = ssl.read(s, buffer, int(sizeof buffer));
      if (n <= 0)
         break;
      request.append(buffer, std::size_t(n));
      if (bodyStart == std::string::npos) {
         // The blank line ends the header and may be split over two reads, so the whole request is
         // searched again. The body begins 4 characters after its start.
         const std::size_t end = request.find("\r\n\r\n");
         if (end == std::string::npos)
            continue;
         bodyStart = end + 4;
         // The field name with its colon and space is 16 characters long, hence the offset. A
         // match behind the header's end is ignored, and without the field the length stays 0.
         const std::size_t field = request.find("Content-Length: ");
         if (field != std::string::npos && field < end)
            contentLength = std::strtoul(request.c_str() + field + 16, nullptr, 10);
      }
      if (request.size() >= bodyStart + contentLength)
         break;
   }
   // Stored before the answer is sent, so a client that has its answer can rely on the body being
   // in the list.
   if (bodyStart != std::string::npos) {
      std::lock_guard lock(mLock);
      mBodies.push_back(request.substr(bodyStart, contentLength));
   }
   // The length of 2 matches the body "ok", and the connection is closed because handle() reads a
   // single request.
   const std::string answer =
       "HTTP/1.1 " + std::to_string(mStatus) + " Test\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
   ssl.write(s, answer.data(), int(answer.size()));
   // Tells the client that the TLS stream ended on purpose. The socket itself is closed by
   // serve().
   ssl.shutdown(s);
   ssl.sslFree(s);
}

} // namespace StatsTest
