/*
 * Tests the LWFelspark value store directly, first as a local cache file and then together with an
 * HTTPS server. The functions act on one store per process, which has to be opened with Initialize
 * before values are read or set, so the fixture clears the server settings before each test and
 * closes the store after it. Tests compare result codes, the exact bytes of the cache file and the
 * captured console output. The server cases also check which request bodies arrived.
 */
#include "lwFelsparkTestSupport.h"

#include "platformSDL/lwFelspark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

using namespace LWFelspark;

namespace {

// Reads in binary mode so that comparisons see the exact bytes. A file that cannot be opened gives
// an empty string, not an error.
std::string readFile(const std::filesystem::path& path)
{
   std::ifstream in(path, std::ios::binary);
   std::stringstream ss;
   ss << in.rdbuf();
   return ss.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// line runs.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
   std::ofstream(path, std::ios::binary) << text;
}

class LwFelsparkStore : public ::testing::Test {
protected:
   // Server settings outlast a test, so those left by an earlier HTTPS test are dropped before a
   // store is opened.
   void SetUp() override { setServer({}); }
   // Runs after each test, even if it has already closed the store or never opened one; Shutdown
   // then returns an error code, which is ignored.
   void TearDown() override { Shutdown(); }

   std::string cachePath() const { return (mFolder.path() / "lwd.lwd").string(); }

   StatsTest::ConsoleLines mConsole;
   StatsTest::TempUserFolder mFolder;
};

// Values are stored as 3, 24, 20 but written in ascending id order. 0.1f is written with nine
// significant digits, as 0.100000001, which is enough to read back the same float, and 16777216 is
// written in full without an exponent.
TEST_F(LwFelsparkStore, ValuesOutliveTheStoreInAPlainCacheFile)
{
   ASSERT_EQ(Initialize(cachePath().c_str(), 17), SuccessInitialize);
   float value = -1.0f;
   EXPECT_EQ(GetValuePair(3, value), ErrorValuePairNotFound);
   // A failed read must leave the caller's variable alone.
   EXPECT_EQ(value, -1.0f);
   EXPECT_EQ(SetValuePair(3, 1.0f), SuccessSetValuePairLocalOnly);
   EXPECT_EQ(SetValuePair(24, 16777216.0f), SuccessSetValuePairLocalOnly);
   EXPECT_EQ(SetValuePair(20, 0.1f), SuccessSetValuePairLocalOnly);
   EXPECT_EQ(Shutdown(), SuccessShutdown);
   EXPECT_EQ(readFile(cachePath()), "LWFelspark 1\n3 1\n20 0.100000001\n24 16777216\n");

   ASSERT_EQ(Initialize(cachePath().c_str(), 17), SuccessInitialize);
   EXPECT_EQ(GetValuePair(20, value), SuccessGettingValue);
   EXPECT_EQ(value, 0.1f);
   EXPECT_EQ(GetValuePair(24, value), SuccessGettingValue);
   EXPECT_EQ(value, 16777216.0f);
   // Ordinary use, including the first start without a cache file, prints nothing.
   EXPECT_TRUE(mConsole.take().empty());
}

// An empty path, a null path and a limit of zero are refused and leave the store closed, so the
// proper Initialize afterwards still succeeds. A second one is refused while the store is open.
TEST_F(LwFelsparkStore, CallsOutsideAnOpenStoreAreRefused)
{
   float value = 0.0f;
   EXPECT_EQ(GetValuePair(1, value), ErrorNotInitialized);
   EXPECT_EQ(SetValuePair(1, 1.0f), ErrorNotInitialized);
   EXPECT_EQ(Shutdown(), ErrorNotInitialized);
   EXPECT_EQ(Initialize("", 17), ErrorBadArgument);
   EXPECT_EQ(Initialize(nullptr, 17), ErrorBadArgument);
   EXPECT_EQ(Initialize(cachePath().c_str(), 0), ErrorBadArgument);
   ASSERT_EQ(Initialize(cachePath().c_str(), 17), SuccessInitialize);
   EXPECT_EQ(Initialize(cachePath().c_str(), 17), ErrorAlreadyInitialized);
}

// With room for two ids, a third id is refused, but id 2 can still change from 2 to 5. NaN and
// infinity are refused and id 1 keeps its value.
TEST_F(LwFelsparkStore, BadValuesAndTooManyIdsChangeNothing)
{
   ASSERT_EQ(Initialize(cachePath().c_str(), 2), SuccessInitialize);
   EXPECT_EQ(SetValuePair(1, 1.0f), SuccessSetValuePairLocalOnly);
   EXPECT_EQ(SetValuePair(2, 2.0f), SuccessSetValuePairLocalOnly);
   EXPECT_EQ(SetValuePair(3, 3.0f), ErrorTooManyValuePairs);
   EXPECT_EQ(SetValuePair(2, 5.0f), SuccessSetValuePairLocalOnly);
   EXPECT_EQ(SetValuePair(1, std::numeric_limits<float>::quiet_NaN()), ErrorBadArgument);
   EXPECT_EQ(SetValuePair(1, std::numeric_limits<float>::infinity()), ErrorBadArgument);
   float value = 0.0f;
   EXPECT_EQ(GetValuePair(3, value), ErrorValuePairNotFound);
   EXPECT_EQ(GetValuePair(1, value), SuccessGettingValue);
   EXPECT_EQ(value, 1.0f);
   // Read while the store is still open: a successful set has already reached the file and does
   // not wait for Shutdown.
   EXPECT_EQ(readFile(cachePath()), "LWFelspark 1\n1 1\n2 5\n");
}

TEST_F(LwFelsparkStore, AFailedCacheWriteKeepsTheOldValue)
{
   // The cache's folder is a file, so no temporary file can be made beside the cache.
   writeFile(mFolder.path() / "blocked", "");
   const std::string path = (mFolder.path() / "blocked" / "lwd.lwd").string();
   // Opening succeeds although the path cannot exist; the fault shows at the first write.
   ASSERT_EQ(Initialize(path.c_str(), 17), SuccessInitialize);
   EXPECT_EQ(SetValuePair(4, 1.0f), ErrorCacheFileWrite);
   float value = 0.0f;
   // The value must not stay in memory after the write failed, or a read would report something
   // the file does not hold.
   EXPECT_EQ(GetValuePair(4, value), ErrorValuePairNotFound);
   EXPECT_TRUE(mConsole.containsText("SafeFileWriter"));
}

// The set drops equal names, so its size matches ResultCount only if no two codes share a name.
// The literal numbers below also pin the values of those codes, and -1 and ResultCount test just
// outside both ends.
TEST_F(LwFelsparkStore, EveryResultHasItsOwnName)
{
   std::set<std::string> names;
   for (std::int32_t code = 0; code < ResultCount; ++code) {
      const std::string name = getResultName(code);
      EXPECT_TRUE(name.starts_with("LWFelspark_")) << name;
      names.insert(name);
   }
   EXPECT_EQ(names.size(), std::size_t(ResultCount));
   EXPECT_STREQ(getResultName(1), "LWFelspark_ErrorServerBadUser");
   EXPECT_STREQ(getResultName(2), "LWFelspark_ErrorInitCouldNotContactServer");
   EXPECT_STREQ(getResultName(6), "LWFelspark_SuccessSetValuePairLocalAndServer");
   EXPECT_STREQ(getResultName(7), "LWFelspark_SuccessSetValuePairLocalOnly");
   EXPECT_STREQ(getResultName(8), "LWFelspark_SuccessGettingValue");
   EXPECT_STREQ(getResultName(-1), "LWFelspark_UnknownResult");
   EXPECT_STREQ(getResultName(ResultCount), "LWFelspark_UnknownResult");
}

// ---- damaged cache files ----------------------------------------------------------------

struct DamagedCache {
   const char* name;
   // A C string, so the damaged text cannot contain a zero byte.
   const char* text;
   friend void PrintTo(const DamagedCache& c, std::ostream* os) { *os << c.name; }
};

class LwFelsparkDamagedCache : public LwFelsparkStore, public ::testing::WithParamInterface<DamagedCache> {};

// Opening still succeeds: the damaged bytes are kept unchanged in a file with .corrupt added to
// the name, and the store starts empty. Even the readable entry for id 3 is not taken over, and
// the next set writes a fresh file.
TEST_P(LwFelsparkDamagedCache, IsReportedKeptAsideAndReplacedByAnEmptyStore)
{
   const std::string damaged = GetParam().text;
   writeFile(cachePath(), damaged);
   ASSERT_EQ(Initialize(cachePath().c_str(), 17), SuccessInitialize);
   EXPECT_TRUE(mConsole.containsText("is damaged"));
   float value = 0.0f;
   EXPECT_EQ(GetValuePair(3, value), ErrorValuePairNotFound);
   EXPECT_EQ(readFile(cachePath() + ".corrupt"), damaged);
   EXPECT_EQ(SetValuePair(5, 1.0f), SuccessSetValuePairLocalOnly);
   EXPECT_EQ(readFile(cachePath()), "LWFelspark 1\n5 1\n");
}

// One bad entry makes the whole file count as damaged, even behind a good header. 4294967296 is
// one more than an unsigned 32-bit id can hold. An existing empty file is damaged too, unlike a
// missing one.
INSTANTIATE_TEST_SUITE_P(Files, LwFelsparkDamagedCache,
                         ::testing::Values(DamagedCache{"NoHeader", "3 1\n"},
                                           DamagedCache{"Binary", "\x01\x02\xff\xfe"}, DamagedCache{"Empty", ""},
                                           DamagedCache{"ValueNotANumber", "LWFelspark 1\n3 abc\n"},
                                           DamagedCache{"TrailingText", "LWFelspark 1\n3 1 x\n"},
                                           DamagedCache{"NegativeId", "LWFelspark 1\n-3 1\n"},
                                           DamagedCache{"IdTooLarge", "LWFelspark 1\n4294967296 1\n"},
                                           DamagedCache{"NotFinite", "LWFelspark 1\n3 nan\n"},
                                           DamagedCache{"IdTwice", "LWFelspark 1\n3 1\n3 2\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the stats server over HTTPS ----------------------------------------------------------

struct ServerCase {
   const char* name;
   const char* serverAltName; // the certificate the server shows
   bool trustServer;          // the CA file names the server's certificate
   int status;                // the server's HTTP answer
   // The results expected from Initialize and from the first SetValuePair.
   Result init;
   Result set;
   friend void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }
};

class LwFelsparkHttps : public LwFelsparkStore, public ::testing::WithParamInterface<ServerCase> {};

// A request may leave the client only if the certificate is trusted and also names the host.
// Whatever the server does, the value has to end up in the local store.
TEST_P(LwFelsparkHttps, PostsOnlyToAVerifiedServer)
{
   const ServerCase& c = GetParam();
   StatsTest::TestCertificate certificate;
   ASSERT_TRUE(StatsTest::makeTestCertificate(mFolder.path(), "server", c.serverAltName, certificate));
   StatsTest::TlsTestServer server;
   ASSERT_TRUE(server.start(certificate, c.status)) << server.error();

   ServerSettings settings;
   settings.url = server.url();
   settings.caFile = c.trustServer ? certificate.certFile : "";
   // The space, & and = must arrive as %20, %26 and %3D; sent raw, they would break up the form
   // fields of the request body.
   settings.userToken = "secret token&=";
   setServer(settings);

   EXPECT_EQ(Initialize(cachePath().c_str(), 17), c.init);
   EXPECT_EQ(SetValuePair(3, 1.0f), c.set);
   float value = 0.0f;
   EXPECT_EQ(GetValuePair(3, value), SuccessGettingValue) << "the local store keeps the value either way";
   // Waits for the server thread to end, so the failure count and the bodies are final when they
   // are checked.
   server.stop();

   // The HTTP status plays no part here: with 403 or 500 the server is still verified, and both
   // posts are expected, the set even after a refused hello.
   const bool verified = c.trustServer && std::string(c.serverAltName) == "IP:127.0.0.1";
   if (verified) {
      EXPECT_EQ(server.handshakeFailures(), 0);
      EXPECT_EQ(server.bodies(), (std::vector<std::string>{"user=secret%20token%26%3D&action=hello",
                                                           "user=secret%20token%26%3D&action=set&id=3&value=1"}));
   }
   else {
      // The client may finish the handshake before it checks the name, but sends nothing.
      EXPECT_TRUE(server.bodies().empty());
      EXPECT_TRUE(mConsole.containsText("could not be reached"));
   }
   // Searching for the first word alone catches the token both raw and percent-encoded.
   EXPECT_FALSE(mConsole.containsText("secret")) << "the token never reaches the console";
}

// A 500 answer gives the same start-up result as a server that failed verification, while 403 is
// reported as a refused user. In all cases but the first, the set succeeds locally only.
INSTANTIATE_TEST_SUITE_P(Servers, LwFelsparkHttps,
                         ::testing::Values(ServerCase{"Trusted", "IP:127.0.0.1", true, 200, SuccessInitialize,
                                                      SuccessSetValuePairLocalAndServer},
                                           ServerCase{"UntrustedCertificate", "IP:127.0.0.1", false, 200,
                                                      ErrorInitCouldNotContactServer, SuccessSetValuePairLocalOnly},
                                           ServerCase{"WrongHostName", "DNS:stats.example.invalid", true, 200,
                                                      ErrorInitCouldNotContactServer, SuccessSetValuePairLocalOnly},
                                           ServerCase{"UserRefused", "IP:127.0.0.1", true, 403, ErrorServerBadUser,
                                                      SuccessSetValuePairLocalOnly},
                                           ServerCase{"ServerError", "IP:127.0.0.1", true, 500,
                                                      ErrorInitCouldNotContactServer, SuccessSetValuePairLocalOnly}),
                         [](const auto& info) { return std::string(info.param.name); });

// An http URL is treated like an unreachable server: Initialize reports that, yet the store is
// open and the set succeeds locally.
TEST_F(LwFelsparkStore, PlainHttpIsNeverUsed)
{
   ServerSettings settings;
   settings.url = "http://127.0.0.1:1/stats";
   setServer(settings);
   EXPECT_EQ(Initialize(cachePath().c_str(), 17), ErrorInitCouldNotContactServer);
   EXPECT_EQ(SetValuePair(3, 1.0f), SuccessSetValuePairLocalOnly);
}

} // namespace
