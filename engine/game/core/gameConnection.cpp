/*
 * Carries one player's moves from client to server, and the control object's state back, over a
 * network connection. On the client, moves are recorded with rising ids, predicted through
 * getMoveList and clearMoves, sent by writePacket and kept until the server acknowledges them. On
 * the server, readPacket queues them, tick credit limits how many run, and the id of the last
 * processed one returns in the next packet. The same methods serve both ends and branch on
 * isConnectionToServer. Each write method and its read counterpart must agree bit for bit.
 */
#include "game/core/gameConnection.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/core/processList.h"
#include "net/bitStream.h"
#include "net/netInterface.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_CONOBJECT(GameConnection);

// Shared by all connections: input is gathered here and collectAndRecordMove copies it, leaving it
// unchanged.
Move GameConnection::sNextMove;

namespace {
// Six bits count to 63, so kMaxMoveQueueSize must not grow beyond that without widening this on
// both ends.
constexpr std::uint32_t kMoveCountBits = 6; // up to kMaxMoveQueueSize per packet
}

GameConnection::GameConnection() = default;

GameConnection::~GameConnection()
{
   // Another connection may have taken the object over, so it is released only if it still names
   // this one.
   if (NetObject* control = getControlObject())
      if (control->getControllingConnection() == this)
         control->setControllingConnection(nullptr);
}

void GameConnection::onRemove()
{
   if (NetObject* control = getControlObject())
      if (control->getControllingConnection() == this)
         control->setControllingConnection(nullptr);
   // The pointers are cleared here, so the destructor later finds no control object to release.
   mControlObject = nullptr;
   mCameraObject = nullptr;
   Parent::onRemove();
}

GameConnection* GameConnection::getConnectionToServer()
{
   // The cast gives null both when there is no such connection and when it is of another class, so
   // callers must test the result.
   return dynamic_cast<GameConnection*>(NetConnection::getConnectionToServer());
}

GameConnection* GameConnection::getLocalClientConnection()
{
   return dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
}

// --- connect request ------------------------------------------------------------------------

bool GameConnection::setConnectArgs(std::uint32_t argc, const char** argv)
{
   // Too many arguments leave the earlier list untouched, since the test comes before the clear.
   // Null entries are stored as empty strings, because a std::string cannot be built from null.
   if (argc > kMaxConnectArgs) {
      Con::printError("GameConnection::setConnectArgs - at most %u arguments, %u given.", kMaxConnectArgs, argc);
      return false;
   }
   mConnectArgs.clear();
   for (std::uint32_t i = 0; i < argc; ++i)
      mConnectArgs.emplace_back(argv[i] ? argv[i] : "");
   return true;
}

// The order here is the wire format that readConnectRequest follows: game string, current and
// minimum protocol, password, argument count, arguments.
void GameConnection::writeConnectRequest(BitStream* stream)
{
   Parent::writeConnectRequest(stream);
   stream->writeString(kGameString);
   stream->write(kCurrentProtocolVersion);
   stream->write(kMinProtocolVersion);
   stream->writeString(mJoinPassword);
   stream->write(std::uint32_t(mConnectArgs.size()));
   for (const std::string& arg : mConnectArgs)
      stream->writeString(arg);
}

bool GameConnection::readConnectRequest(BitStream* stream, const char** errorString)
{
   if (!Parent::readConnectRequest(stream, errorString))
      return false;

   char text[256];
   stream->readString(text, sizeof(text));
   if (std::strcmp(text, kGameString) != 0) {
      *errorString = "CHR_GAME";
      return false;
   }
   std::uint32_t currentProtocol = 0;
   std::uint32_t minProtocol = 0;
   stream->read(&currentProtocol);
   stream->read(&minProtocol);
   char joinPassword[256];
   stream->readString(joinPassword, sizeof(joinPassword));
   // One validity test covers all the reads since the game string, so a truncated request is
   // rejected before its values are compared.
   if (!stream->isValid()) {
      *errorString = "CHR_INVALID";
      return false;
   }
   // The client's current version must be at least ours and its minimum no higher than ours. If
   // ours were 12, a client at 11 would be too old, one at 14 with minimum 12 would pass, and one
   // with minimum 13 would be refused.
   if (currentProtocol < kCurrentProtocolVersion) {
      *errorString = "CHR_PROTOCOL_LESS";
      return false;
   }
   if (minProtocol > kCurrentProtocolVersion) {
      *errorString = "CHR_PROTOCOL_GREATER";
      return false;
   }
   mProtocolVersion = kCurrentProtocolVersion;

   // Exact comparison; the password never reaches a console line.
   const char* serverPassword = Con::getVariable("Pref::Server::Password");
   // An unset or empty server password admits every client, whatever it sent.
   if (serverPassword && *serverPassword && std::strcmp(serverPassword, joinPassword) != 0) {
      *errorString = "CHR_PASSWORD";
      return false;
   }

   std::uint32_t argc = 0;
   stream->read(&argc);
   // The count is bounded before the loop, so a request cannot make the list grow past
   // kMaxConnectArgs.
   if (!stream->isValid() || argc > kMaxConnectArgs) {
      *errorString = "CR_INVALID_ARGS";
      return false;
   }
   // A repeated request replaces the arguments of the earlier one.
   mConnectArgs.clear();
   for (std::uint32_t i = 0; i < argc; ++i) {
      stream->readString(text, sizeof(text));
      mConnectArgs.emplace_back(text);
   }
   if (!stream->isValid()) {
      // A request that breaks off midway leaves no partial argument list behind.
      mConnectArgs.clear();
      *errorString = "CR_INVALID_ARGS";
      return false;
   }

   std::vector<const char*> argv;
   // The three extra entries are the method name, the id slot and the address.
   argv.reserve(argc + 3);
   argv.push_back("onConnectRequest");
   argv.push_back(""); // the object's id goes here
   argv.push_back(getAddressString());
   for (const std::string& arg : mConnectArgs)
      argv.push_back(arg.c_str());
   const char* answer = Con::execute(this, int(argv.size()), argv.data());
   if (answer && *answer) {
      // Copied into a member so that the pointer handed out does not depend on the console's own
      // storage.
      mRejectReason = answer;
      *errorString = mRejectReason.c_str();
      return false;
   }
   return true;
}

void GameConnection::onConnectionEstablished(bool isInitiator)
{
   // The side that asked for the connection leaves the rest to the parent. The accepting side
   // calls the script's onConnect with the arguments kept from the request.
   if (isInitiator) {
      Parent::onConnectionEstablished(true);
      return;
   }
   std::vector<const char*> argv;
   argv.push_back("onConnect");
   argv.push_back("");
   for (const std::string& arg : mConnectArgs)
      argv.push_back(arg.c_str());
   Con::execute(this, int(argv.size()), argv.data());
}

// --- control and view -----------------------------------------------------------------------

void GameConnection::setControlObject(NetObject* obj)
{
   NetObject* old = getControlObject();
   if (old == obj)
      return;
   // The old object is released only while it still names this connection, so a controller set by
   // someone else is not wiped.
   if (old && old->getControllingConnection() == this) {
      old->setControllingConnection(nullptr);
      setControlFlag(old, false);
   }
   if (obj) {
      // An object has one controller: take it from the previous one.
      if (GameConnection* previous = obj->getControllingConnection(); previous && previous != this)
         previous->setControlObject(nullptr);
      // The previous controller is found through the object itself, so this must follow its
      // release. Done earlier, the lookup would return this connection and the other would keep
      // its pointer.
      obj->setControllingConnection(this);
      // The process lists run this connection's moves on it only while it carries the flag.
      setControlFlag(obj, true);
   }
   mControlObject = obj;
}

void GameConnection::setControlFlag(NetObject* obj, bool on)
{
   // A network object that is not ticked has no flag to carry and is passed over.
   if (auto* ticked = dynamic_cast<ProcessObject*>(obj))
      ticked->setControlFlag(on);
}

void GameConnection::setClientControlObject(NetObject* ghost)
{
   setControlObject(ghost);
}

// A camera object, when set, takes the place of the control object for all the view queries below.
// With neither, they return false and leave their output untouched.
NetObject* GameConnection::getViewObject() const
{
   NetObject* camera = getCameraObject();
   return camera ? camera : getControlObject();
}

bool GameConnection::getViewTransform(float dt, MatrixF* transform) const
{
   NetObject* view = getViewObject();
   return view && view->getCameraTransform(dt, transform);
}

bool GameConnection::getCameraVelocity(Point3F* velocity) const
{
   NetObject* view = getViewObject();
   if (!view)
      return false;
   *velocity = view->getVelocity();
   return true;
}

bool GameConnection::getViewFov(float* fov) const
{
   NetObject* view = getViewObject();
   if (!view)
      return false;
   *fov = view->getCameraFov();
   return true;
}

bool GameConnection::isValidCameraFov(float fov) const
{
   NetObject* view = getViewObject();
   return view && view->isValidCameraFov(fov);
}

bool GameConnection::setCameraFov(float fov)
{
   NetObject* view = getViewObject();
   if (!view)
      return false;
   view->setCameraFov(fov);
   return true;
}

// --- moves ----------------------------------------------------------------------------------

void GameConnection::addMoveCredit(std::uint32_t ticks)
{
   // Credit is capped at the queue size, so a client that was silent for long cannot save up an
   // unlimited burst of moves.
   mMoveCredit = std::min(mMoveCredit + ticks, kMaxMoveQueueSize);
}

bool GameConnection::isMoveQueueFull() const
{
   return mMoveList.size() >= kMaxMoveQueueSize;
}

bool GameConnection::collectAndRecordMove()
{
   // A full queue returns before an id is taken. Ids therefore stay consecutive, which matters
   // because a packet carries only the first one.
   if (isMoveQueueFull())
      return false;
   Move move = sNextMove;
   // Both conversions run before queueing, so local prediction and the packet use the move in the
   // same form.
   move.clamp();
   move.unclamp();
   move.id = mNextMoveId++;
   mMoveList.push_back(move);
   return true;
}

// On the client, moves already predicted stay queued until acknowledged and are skipped: with 5
// queued and mFirstUnprocessed at 3, the last 2 are returned. On the server, credit sets the
// limit: 5 queued with a credit of 2 gives the first 2.
void GameConnection::getMoveList(const Move** moves, std::uint32_t* count)
{
   std::uint32_t first = 0;
   std::uint32_t n = 0;
   if (isConnectionToServer()) {
      first = std::min<std::uint32_t>(mFirstUnprocessed, std::uint32_t(mMoveList.size()));
      n = std::uint32_t(mMoveList.size()) - first;
   }
   else {
      n = std::min<std::uint32_t>(std::uint32_t(mMoveList.size()), mMoveCredit);
   }
   // The caller needs one contiguous array, so the moves are copied. The pointer holds only until
   // the next call refills the scratch list.
   mMoveScratch.assign(mMoveList.begin() + first, mMoveList.begin() + first + n);
   *moves = mMoveScratch.data();
   *count = n;
}

void GameConnection::clearMoves(std::uint32_t count)
{
   if (isConnectionToServer()) {
      // The client only advances its mark; the moves themselves are removed in readPacket when the
      // acknowledgement arrives.
      mFirstUnprocessed = std::min<std::uint32_t>(mFirstUnprocessed + count, std::uint32_t(mMoveList.size()));
      return;
   }
   count = std::min<std::uint32_t>(count, std::uint32_t(mMoveList.size()));
   for (std::uint32_t i = 0; i < count; ++i) {
      mLastProcessedMoveId = mMoveList.front().id;
      mMoveList.pop_front();
   }
   // The subtraction is limited to what is there, as an unsigned credit would otherwise wrap to a
   // huge value.
   mMoveCredit -= std::min(mMoveCredit, count);
}

// --- packets --------------------------------------------------------------------------------

bool GameConnection::hasPendingSubclassData() const
{
   // The client has something to send when its newest move has not gone out yet; the server, when
   // the control object's ghost index differs from the one last sent.
   if (isConnectionToServer())
      return !mMoveList.empty() && mMoveList.back().id > mLastSentMoveId;
   return findGhostIndex(getControlObject()) != mSentControlIndex;
}

void GameConnection::writePacket(BitStream* stream, bool isInitialPacket)
{
   Parent::writePacket(stream, isInitialPacket);
   if (isConnectionToServer()) {
      std::uint32_t count = 0;
      std::size_t first = 0;
      // Moves sent earlier are passed over. With ids 10 to 14 queued and 12 last sent, first
      // becomes 3 and the packet holds 2 moves starting at id 13.
      while (first < mMoveList.size() && mMoveList[first].id <= mLastSentMoveId)
         ++first;
      count = std::uint32_t(std::min<std::size_t>(mMoveList.size() - first, kMaxMoveQueueSize));
      stream->writeInt(count, kMoveCountBits);
      if (count) {
         stream->writeInt(mMoveList[first].id, 32);
         for (std::uint32_t i = 0; i < count; ++i)
            mMoveList[first + i].pack(stream);
         mLastSentMoveId = mMoveList[first + count - 1].id;
      }
      return;
   }

   // Written in every packet to the client, so it can drop the moves the server has finished with.
   stream->writeInt(mLastProcessedMoveId, 32);
   NetObject* control = getControlObject();
   const std::int32_t index = findGhostIndex(control);
   // The index goes out once the control object's ghost exists on the client.
   const bool changed = index != mSentControlIndex && (index >= 0 || !control);
   // The first flag says whether the control object changed and the second whether there is one
   // now; a change to none sends no index and the client releases its object.
   if (stream->writeFlag(changed)) {
      if (stream->writeFlag(index >= 0))
         stream->writeInt(std::uint32_t(index), kGhostIndexBitSize);
      mSentControlIndex = index;
   }
   // State is sent only when the client has been told this same index, in this packet or before,
   // so the matching object reads it there.
   if (stream->writeFlag(control && index >= 0 && index == mSentControlIndex))
      control->writePacketData(this, stream);
}

void GameConnection::readPacket(BitStream* stream)
{
   Parent::readPacket(stream);
   if (!isConnectionToServer()) {
      const std::uint32_t count = stream->readInt(kMoveCountBits);
      if (count == 0)
         return;
      // The 6-bit field can hold more than the queue allows, so the count is checked before any
      // move is read.
      if (count > kMaxMoveQueueSize) {
         setLastError("too many moves");
         return;
      }
      const std::uint32_t firstId = stream->readInt(32);
      for (std::uint32_t i = 0; i < count; ++i) {
         Move move;
         move.unpack(stream);
         move.id = firstId + i;
         if (!stream->isValid())
            return;
         // A move already received is skipped only after it was unpacked, since its bits must be
         // consumed to reach the next one.
         if (move.id <= mLastReceivedMoveId)
            continue;
         mLastReceivedMoveId = move.id;
         if (!getControlObject()) {
            // Nothing to drive: the move counts as processed.
            mLastProcessedMoveId = move.id;
            continue;
         }
         if (mMoveList.size() >= kMaxMoveQueueSize) {
            // When the queue is full the oldest move is given up but reported as processed, so the
            // client does not keep waiting for it.
            mLastProcessedMoveId = mMoveList.front().id;
            mMoveList.pop_front();
         }
         mMoveList.push_back(move);
      }
      return;
   }

   const std::uint32_t ack = stream->readInt(32);
   std::uint32_t dropped = 0;
   while (!mMoveList.empty() && mMoveList.front().id <= ack) {
      mMoveList.pop_front();
      ++dropped;
   }
   // The mark is an index, so it shifts with the removed front. With 3 moves predicted and 2
   // dropped it becomes 1 and still names the same move; dropping more than were predicted leaves
   // it at 0.
   mFirstUnprocessed -= std::min(mFirstUnprocessed, dropped);

   if (stream->readFlag()) {
      NetObject* ghost = nullptr;
      if (stream->readFlag()) {
         const std::int32_t index = std::int32_t(stream->readInt(kGhostIndexBitSize));
         ghost = getGhostObject(index);
         // Reading ends here because the data that may follow belongs to an object that cannot be
         // found.
         if (!ghost) {
            setLastError("control object is not a ghost of this connection");
            return;
         }
      }
      setClientControlObject(ghost);
   }
   if (stream->readFlag()) {
      NetObject* control = getControlObject();
      // Only the object knows how long its data is, so without one the rest of the packet cannot
      // be read.
      if (!control) {
         setLastError("control object data without a control object");
         return;
      }
      control->readPacketData(this, stream);
   }
}

// --- lag ------------------------------------------------------------------------------------

void GameConnection::updateLagIcon()
{
   if (!isConnectionToServer())
      return;
   const bool lagging = isEstablished() && GNetInterface->getTimeMs() - getLastReceiveTime() > kLagThresholdMs;
   // The script is called only when the state flips, not on each client pass.
   if (lagging == mLagging)
      return;
   mLagging = lagging;
   Con::callMethod(this, "setLagIcon", {lagging ? "1" : "0"});
}

// --- script methods -------------------------------------------------------------------------

ConsoleMethod(NetConnection, connect, bool, 3, 3, "(string address)")
{
   return object->connect(argv[2]);
}

ConsoleMethod(NetConnection, connectLocal, bool, 2, 2, "()")
{
   return object->connect("loopback");
}

ConsoleMethod(NetConnection, getAddress, const char*, 2, 2, "()")
{
   return object->getAddressString();
}

ConsoleMethod(NetConnection, transmitDataBlocks, void, 2, 2, "()")
{
   object->transmitDataBlocks();
}

ConsoleMethod(NetConnection, activateGhosting, void, 2, 2, "()")
{
   object->activateGhosting();
}

ConsoleMethod(NetConnection, resetGhosting, void, 2, 2, "()")
{
   object->resetGhosting();
}

ConsoleMethod(NetConnection, getGhostID, std::int32_t, 3, 3, "(object)")
{
   NetObject* obj = nullptr;
   if (!Sim::findObject(argv[2], obj))
      return -1;
   // A ghost is looked up by its own index on this connection; a server object by the index of the
   // ghost made from it.
   return obj->isGhost() ? object->getGhostIndex(obj) : object->findGhostIndex(obj);
}

ConsoleMethod(GameConnection, setConnectArgs, void, 2, 18, "(arg1, ..., arg16)")
{
   // The first two entries are the method name and the object, so 18 at most leaves 16 real
   // arguments.
   object->setConnectArgs(std::uint32_t(argc - 2), argv + 2);
}

ConsoleMethod(GameConnection, setJoinPassword, void, 3, 3, "(string password)")
{
   object->setJoinPassword(argv[2]);
}

ConsoleMethod(GameConnection, setControlObject, bool, 3, 3, "(object)")
{
   NetObject* obj = nullptr;
   // A name that finds nothing leaves the present control object in place, so this method cannot
   // be used to clear it.
   if (!Sim::findObject(argv[2], obj)) {
      Con::printError("GameConnection::setControlObject - \"%s\" is not a network object.", argv[2]);
      return false;
   }
   object->setControlObject(obj);
   return true;
}

ConsoleMethod(GameConnection, getControlObject, std::int32_t, 2, 2, "()")
{
   NetObject* obj = object->getControlObject();
   // Scripts get 0, not an error, when nothing is controlled.
   return obj ? std::int32_t(obj->getId()) : 0;
}

ConsoleMethod(GameConnection, setCameraObject, bool, 3, 3, "(object)")
{
   NetObject* obj = nullptr;
   // A failed lookup returns false without a console message and keeps the present camera.
   if (!Sim::findObject(argv[2], obj))
      return false;
   object->assignCameraObject(obj);
   return true;
}

ConsoleMethod(GameConnection, getCameraObject, std::int32_t, 2, 2, "()")
{
   NetObject* obj = object->getCameraObject();
   return obj ? std::int32_t(obj->getId()) : 0;
}
