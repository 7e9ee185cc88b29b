#pragma once
// Helpers of the stats tests: a temporary user data folder, a console capture that any
// thread may print into, test certificates made with the openssl tool, and a tiny HTTPS
// server on 127.0.0.1 (OpenSSL loaded at run time; libcurl already brings it into the process).

#include "console/console.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace StatsTest {

// A fresh folder under /tmp, made the user data and working folder; removed at the end.
class TempUserFolder {
public:
   TempUserFolder();
   ~TempUserFolder();
   const std::filesystem::path& path() const { return mPath; }

private:
   std::filesystem::path mPath;
};

// Collects every console line while alive (lines from any thread).
class ConsoleLines {
public:
   ConsoleLines();
   ~ConsoleLines();
   std::vector<std::string> take();
   bool containsText(const std::string& part);
   // Waits (at most 10 s) until count lines contain part; false on time-out.
   bool waitForLines(const std::string& part, std::size_t count);

private:
   static void consume(Con::ConsoleLogLevel level, const char* text);
};

// A self-signed certificate and its key, named for subjectAltName (e.g. "IP:127.0.0.1").
struct TestCertificate {
   std::string certFile;
   std::string keyFile;
};
// False when the openssl tool failed.
bool makeTestCertificate(const std::filesystem::path& folder, const std::string& name, const std::string& altName,
                         TestCertificate& out);

// Answers every HTTPS request with the given status and records request bodies and failed
// handshakes.
class TlsTestServer {
public:
   ~TlsTestServer();
   // False (with a reason in error()) when OpenSSL or the socket could not be set up.
   bool start(const TestCertificate& certificate, int status);
   void stop();
   int port() const { return mPort; }
   std::string url() const { return "https://127.0.0.1:" + std::to_string(mPort) + "/stats"; }
   std::vector<std::string> bodies();
   int handshakeFailures() const { return mHandshakeFailures.load(); }
   const std::string& error() const { return mError; }

private:
   void serve();
   void handle(int fd);

   void* mContext = nullptr; // SSL_CTX
   int mListen = -1;
   int mPort = 0;
   int mStatus = 200;
   std::atomic<bool> mStopping{false};
   std::atomic<int> mHandshakeFailures{0};
   std::mutex mLock;
   std::vector<std::string> mBodies;
   std::thread mThread;
   std::string mError;
};

} // namespace StatsTest
