/*
 * Checks how a GameConnection judges a connect request, first by feeding hand-built bytes to
 * readConnectRequest, then by connecting a client over the loopback. Three console methods play
 * the script's part and record their calls in the statics of ScriptSide, which SetUp clears before
 * each test. The password the server expects comes from the console variable
 * Pref::Server::Password, so a test has to set it before the request is read.
 */
#include "netFixture.h"

#include "console/consoleRegistration.h"
#include "net/bitStream.h"

#include <string>
#include <vector>

namespace {

// What the native "onConnectRequest" saw and answers.
struct ScriptSide {
   // An empty answer lets the connection in; other text becomes the reason for refusing it.
   static inline std::string answer;
   // Holds the whole argument vector, with the method name and the object's id in front.
   static inline std::vector<std::string> args;
   static inline int calls = 0;
   static inline std::string rejectedWith;
   // Stays empty until setLagIcon is called, which tells "never called" apart from "0".
   static inline std::string lagIcon;
   static void reset()
   {
      answer.clear();
      args.clear();
      calls = 0;
      rejectedWith.clear();
      lagIcon.clear();
   }
};

} // namespace

// The maximum of 0 leaves the number of arguments open, as a request can bring up to 16 of its
// own.
ConsoleMethod(GameConnection, onConnectRequest, const char*, 2, 0, "(address, args...)")
{
   ++ScriptSide::calls;
   ScriptSide::args.assign(argv, argv + argc);
   // The caller gets a pointer into the static string, which outlives this call; a local string
   // would be gone by then.
   return ScriptSide::answer.c_str();
}

ConsoleMethod(GameConnection, onConnectRequestRejected, void, 3, 3, "(reason)")
{
   // argv[0] is the method name and argv[1] the object, so the first real argument is argv[2].
   ScriptSide::rejectedWith = argv[2];
}

ConsoleMethod(GameConnection, setLagIcon, void, 3, 3, "(on)")
{
   ScriptSide::lagIcon = argv[2];
}

namespace {

// The defaults describe a request that is accepted when the server has no password. The cases
// below fill the fields by position, so a new field belongs at the end.
struct Request {
   const char* game = GameConnection::kGameString;
   std::uint32_t current = 12;
   std::uint32_t minimum = 12;
   const char* password = "";
   std::uint32_t argCount = 0;
};

std::vector<std::uint8_t> buildRequest(const Request& r)
{
   std::vector<std::uint8_t> bytes(8192, 0);
   BitStream s(bytes.data(), std::uint32_t(bytes.size()));
   GameConnection writer;
   // The qualified call writes just the base class's part. The game's fields follow by hand, in
   // the order readConnectRequest takes them, so that a test can put wrong values into them.
   writer.NetConnection::writeConnectRequest(&s);
   s.writeString(r.game);
   s.write(r.current);
   s.write(r.minimum);
   s.writeString(r.password);
   s.write(r.argCount);
   for (std::uint32_t i = 0; i < r.argCount; ++i)
      s.writeString(("arg" + std::to_string(i)).c_str());
   // Cutting off the unused zeros makes the end of the buffer the end of the request, which the
   // truncation test depends on.
   bytes.resize(s.getBytePosition());
   return bytes;
}

class ConnectRequest : public NetTest {
protected:
   void SetUp() override
   {
      NetTest::SetUp();
      ScriptSide::reset();
      mConn = new GameConnection;
      ASSERT_TRUE(adopt(mConn));
   }
   // The verdict: "" for accepted, else the reason.
   std::string read(const std::vector<std::uint8_t>& bytes)
   {
      std::vector<std::uint8_t> copy = bytes;
      BitStream s(copy.data(), std::uint32_t(copy.size()));
      const char* reason = "";
      const bool ok = mConn->readConnectRequest(&s, &reason);
      // The result and the reason must agree: a refusal with an empty reason would look like an
      // acceptance to the tests, which compare the text alone.
      EXPECT_EQ(ok, *reason == 0);
      return ok ? "" : reason;
   }
   GameConnection* mConn = nullptr;
};

// An empty verdict means accepted. The name becomes part of the test's name, so it must be unique
// and free of spaces and punctuation.
struct VerdictCase {
   const char* name;
   Request request;
   const char* serverPassword;
   const char* verdict;
};

// ConnectRequest already brings in the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class ConnectVerdict : public ConnectRequest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(ConnectVerdict, RefusesWithTheReasonOrAccepts)
{
   const VerdictCase& c = GetParam();
   Con::setVariable("Pref::Server::Password", c.serverPassword);
   EXPECT_EQ(read(buildRequest(c.request)), c.verdict);
   if (*c.verdict == 0) {
      EXPECT_EQ(mConn->getProtocolVersion(), 12u);
   }
   // The password never reaches the console.
   for (const std::string& line : lines())
      EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// The version cases turn on whether 12 lies between the peer's minimum and current version: 10 to
// 11 is too old, 13 to 14 too new, and 11 to 14 settles on 12. Passwords must match in full and in
// case, and are ignored when the server has none. Sixteen arguments are the most a request may
// carry.
INSTANTIATE_TEST_SUITE_P(
    Reasons, ConnectVerdict,
    ::testing::Values(
        VerdictCase{"plain", {}, "", ""}, VerdictCase{"otherGame", {"ZEB YOLVERN 2"}, "", "CHR_GAME"},
        VerdictCase{"caseOfGame", {"zeb yolvern"}, "", "CHR_GAME"},
        VerdictCase{"olderPeer", {GameConnection::kGameString, 11, 10}, "", "CHR_PROTOCOL_LESS"},
        VerdictCase{"newerPeer", {GameConnection::kGameString, 14, 13}, "", "CHR_PROTOCOL_GREATER"},
        VerdictCase{"wideRange", {GameConnection::kGameString, 14, 11}, "", ""},
        VerdictCase{"anyPasswordWithoutOne", {GameConnection::kGameString, 12, 12, "whatever"}, "", ""},
        VerdictCase{"rightPassword", {GameConnection::kGameString, 12, 12, "s3cret"}, "s3cret", ""},
        VerdictCase{"wrongPassword", {GameConnection::kGameString, 12, 12, "guess"}, "s3cret", "CHR_PASSWORD"},
        VerdictCase{"passwordCase", {GameConnection::kGameString, 12, 12, "S3CRET"}, "s3cret", "CHR_PASSWORD"},
        VerdictCase{"passwordPrefix", {GameConnection::kGameString, 12, 12, "s3cre"}, "s3cret", "CHR_PASSWORD"},
        VerdictCase{"emptyPassword", {GameConnection::kGameString, 12, 12, ""}, "s3cret", "CHR_PASSWORD"},
        VerdictCase{"sixteenArgs", {GameConnection::kGameString, 12, 12, "", 16}, "", ""},
        VerdictCase{"seventeenArgs", {GameConnection::kGameString, 12, 12, "", 17}, "", "CR_INVALID_ARGS"}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

TEST_F(ConnectRequest, SixteenArgumentsReachTheScriptAsNineteenEntries)
{
   Request r;
   r.argCount = 16;
   EXPECT_EQ(read(buildRequest(r)), "");
   ASSERT_EQ(ScriptSide::calls, 1);
   // The method name, the connection's id and the address come before the 16 arguments, so arg15
   // sits at index 3 + 15 = 18.
   ASSERT_EQ(ScriptSide::args.size(), 19u);
   EXPECT_EQ(ScriptSide::args[0], "onConnectRequest");
   EXPECT_EQ(ScriptSide::args[1], mConn->getIdString());
   EXPECT_EQ(ScriptSide::args[2], "loopback");
   EXPECT_EQ(ScriptSide::args[3], "arg0");
   EXPECT_EQ(ScriptSide::args[18], "arg15");
   EXPECT_EQ(mConn->getConnectArgs().size(), 16u);
}

TEST_F(ConnectRequest, TheScriptsAnswerIsTheRejectionReason)
{
   ScriptSide::answer = "CR_SERVERFULL";
   EXPECT_EQ(read(buildRequest({})), "CR_SERVERFULL");
}

TEST_F(ConnectRequest, ARepeatedRequestReplacesTheArguments)
{
   Request r;
   r.argCount = 3;
   read(buildRequest(r));
   // The second request is shorter on purpose: leftovers from the first would show as extra
   // entries.
   r.argCount = 1;
   read(buildRequest(r));
   ASSERT_EQ(mConn->getConnectArgs().size(), 1u);
   EXPECT_EQ(mConn->getConnectArgs()[0], "arg0");
}

TEST_F(ConnectRequest, TruncatedRequestsAreRefusedAtEveryLength)
{
   Request r;
   r.password = "pw";
   r.argCount = 2;
   const std::vector<std::uint8_t> whole = buildRequest(r);
   // Tries each proper prefix, from no bytes to all but the last. The script must not be asked
   // about any of them, so the whole request has to be parsed before the callback.
   for (std::size_t len = 0; len < whole.size(); ++len) {
      std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(len));
      EXPECT_NE(read(cut), "") << "length " << len;
   }
   EXPECT_EQ(ScriptSide::calls, 0);
}

TEST_F(ConnectRequest, AcceptedOverTheLoopbackWithArgumentsAndPassword)
{
   Con::setVariable("Pref::Server::Password", "s3cret");
   GNetInterface->setAllowsConnections(true);
   auto* client = new GameConnection;
   ASSERT_TRUE(adopt(client));
   const char* args[] = {"Ruvi", "hero"};
   client->setConnectArgs(2, args);
   client->setJoinPassword("s3cret");
   ASSERT_TRUE(client->connect("loopback"));
   EXPECT_EQ(client->getState(), NetConnection::AwaitingConnectResponse);
   // The first pass brings the request to the server's side, the second brings the answer back to
   // the client.
   deliver();
   deliver();
   EXPECT_TRUE(client->isEstablished());
   GameConnection* server = GameConnection::getLocalClientConnection();
   ASSERT_NE(server, nullptr);
   EXPECT_EQ(server->getConnectArgs(), (std::vector<std::string>{"Ruvi", "hero"}));
   EXPECT_TRUE(Sim::getClientGroup()->isMember(server));
   EXPECT_EQ(GameConnection::getConnectionToServer(), client);
}

TEST_F(ConnectRequest, RejectionReachesTheClientsScript)
{
   Con::setVariable("Pref::Server::Password", "s3cret");
   GNetInterface->setAllowsConnections(true);
   auto* client = new GameConnection;
   ASSERT_TRUE(adopt(client));
   client->setJoinPassword("nope");
   ASSERT_TRUE(client->connect("loopback"));
   deliver();
   deliver();
   EXPECT_EQ(ScriptSide::rejectedWith, "CHR_PASSWORD");
   EXPECT_EQ(client->getState(), NetConnection::Disconnected);
   // The refused connection must not stay behind as the local client.
   EXPECT_EQ(GameConnection::getLocalClientConnection(), nullptr);
}

TEST_F(ConnectRequest, UnansweredRequestsAreRepeatedThenTimeOut)
{
   auto* client = new GameConnection; // nobody listens
   ASSERT_TRUE(adopt(client));
   ASSERT_TRUE(client->connect("loopback"));
   for (int i = 0; i < 10; ++i) {
      // The clock is moved by hand, one retry interval per round, so the test never waits. Ten
      // rounds are enough to use up the tries, and the packet count shows that none was sent
      // beyond kConnectTries.
      sNowMs += NetInterface::kConnectRetryMs;
      GNetInterface->checkConnectTimeouts();
      deliver();
   }
   EXPECT_EQ(client->getState(), NetConnection::Disconnected);
   EXPECT_EQ(client->getPacketsSent(), NetInterface::kConnectTries);
}

TEST_F(ConnectRequest, LagIconFollowsSilenceFromTheServer)
{
   connectClient();
   mClient->updateLagIcon();
   // No lag yet means no call at all, not a call with "0": the script hears of changes only.
   EXPECT_EQ(ScriptSide::lagIcon, "");
   sNowMs += GameConnection::kLagThresholdMs + 1;
   mClient->updateLagIcon();
   EXPECT_EQ(ScriptSide::lagIcon, "1");
   pump(); // the server's keep-alive arrives
   mClient->updateLagIcon();
   EXPECT_EQ(ScriptSide::lagIcon, "0");
}

} // namespace
