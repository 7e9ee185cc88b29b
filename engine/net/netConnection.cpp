/*
 * Carries one peer-to-peer link over unreliable datagrams: a connect handshake, then numbered data
 * packets holding data block messages, subclass state and ghost updates, in that order.
 * checkPacketSend builds a packet and processPacket reads it back through the mirrored read
 * methods, so each write and its read must change together. On the serving side, GhostInfo records
 * track which objects the peer knows and what is still to be sent; on the client side,
 * mLocalGhosts maps the same indices to local copies. Sent strings and received data blocks are
 * remembered per connection.
 */
#include "net/netConnection.h"

#include "console/console.h"
#include "console/sim/consoleObject.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "platformSDL/platformNet.h"

#include <algorithm>
#include <cstdio>

IMPLEMENT_CONOBJECT(NetConnection);

NetConnection* NetConnection::sConnectionToServer = nullptr;

namespace {

enum MessageKind : std::uint32_t { DataBlockMessage = 0 };
// Two bits leave room for four message kinds; readMessages rejects a packet with a kind other than
// 0.
constexpr std::uint32_t kMessageKindBits = 2;

// The width comes from the local class tables, so both ends read the same layout only if their
// class counts agree, which readConnectRequest checks. The floor of 1 keeps the width valid for
// writeInt, which takes 1 to 32 bits.
std::uint32_t classIdBits(NetClassType type)
{
   return std::max<std::uint32_t>(1, AbstractClassRep::getNetClassBitSize(NetClassGroupGame, type));
}

// Connect sequences tell a client's attempts apart; any changing value serves.
std::uint32_t nextConnectSequence()
{
   // Static, so all connections in the process draw from one sequence and a retry on a new
   // connection also gets a different number. Zero is replaced by 1 on return.
   static std::uint32_t sSequence = 0x2F1Au;
   sSequence = sSequence * 1664525u + 1013904223u;
   return sSequence ? sSequence : 1;
}

// Writes a length field ahead of a block and patches it once the block is written.
class LengthPatch {
public:
   // Writes zeros as a placeholder and remembers where the field and the payload begin; the
   // payload must follow directly, since the length is measured from mStart.
   LengthPatch(BitStream* stream, std::uint32_t bits) : mStream(stream), mBits(bits)
   {
      mFieldPos = stream->getBitPosition();
      stream->writeInt(0, bits);
      mStart = stream->getBitPosition();
   }
   std::uint32_t length() const { return mStream->getBitPosition() - mStart; }
   // With 11 bits, for example, the longest payload that fits is 2047 bits. The test for 32 comes
   // first because shifting a 32-bit 1 by 32 is undefined.
   bool fits() const { return mBits >= 32 || length() < (1u << mBits); }
   // Goes back to overwrite the placeholder, then returns to the end so that writing resumes after
   // the payload. Call it only when fits() holds, or the high bits of the length are lost.
   void patch()
   {
      const std::uint32_t end = mStream->getBitPosition();
      mStream->setBitPosition(mFieldPos);
      mStream->writeInt(end - mStart, mBits);
      mStream->setBitPosition(end);
   }

private:
   BitStream* mStream;
   std::uint32_t mBits;
   std::uint32_t mFieldPos = 0;
   std::uint32_t mStart = 0;
};

} // namespace

NetConnection::NetConnection() = default;

// Repeats the clean-up of onRemove for a connection that is deleted without having been removed
// from the Sim. If onRemove did run, the lists are already empty and the loops do nothing.
NetConnection::~NetConnection()
{
   if (sConnectionToServer == this)
      sConnectionToServer = nullptr;
   // freeGhostInfo shrinks mGhostList by one on each call, so taking the back element until the
   // list is empty ends the loop without index bookkeeping.
   while (!mGhostList.empty())
      freeGhostInfo(mGhostList.back());
   clearClientGhosts();
   clearReceivedDataBlocks();
   GNetInterface->removeConnection(this);
}

bool NetConnection::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Only a registered connection is known to GNetInterface, which is why connect() refuses to
   // start before registration.
   GNetInterface->addConnection(this);
   return true;
}

void NetConnection::onRemove()
{
   // Comes before the rest of the clean-up because the goodbye datagram still needs the open send
   // slot and the peer address.
   if (mState == Connected || mState == AwaitingConnectResponse)
      disconnect("Connection deleted");
   while (!mGhostList.empty())
      freeGhostInfo(mGhostList.back());
   clearClientGhosts();
   clearReceivedDataBlocks();
   GNetInterface->removeConnection(this);
   if (sConnectionToServer == this)
      sConnectionToServer = nullptr;
   Parent::onRemove();
}

// Gives the first established connection in the interface's list that was accepted from a client,
// or null if there is none.
NetConnection* NetConnection::getLocalClientConnection()
{
   for (NetConnection* c : GNetInterface->getConnections())
      if (!c->isConnectionToServer() && c->isEstablished())
         return c;
   return nullptr;
}

// The newest caller takes over sConnectionToServer; an earlier connection keeps its own flag but
// is no longer the one found through the static.
void NetConnection::setConnectionToServer()
{
   mIsConnectionToServer = true;
   sConnectionToServer = this;
}

const char* NetConnection::getAddressString() const
{
   return netAddressToString(mAddress);
}

// --- connecting -----------------------------------------------------------------------------

bool NetConnection::connect(const char* addressText)
{
   // An address starts a new attempt with fresh counters and a new connect sequence. Null repeats
   // the request of the attempt under way, with its sequence unchanged, and is refused in any
   // state other than AwaitingConnectResponse.
   if (addressText) {
      if (!isProperlyAdded()) {
         Con::printError("%s::connect - the connection must be registered first.", getClassName());
         return false;
      }
      // Calling connect() again with an address must give back the slot of the earlier attempt, or
      // that slot would stay taken.
      if (mSendSlot >= 0)
         Net::closeConnectTo(mSendSlot);
      mSendSlot = Net::openConnectTo(addressText);
      if (mSendSlot < 0) {
         Con::printError("%s::connect - no free port slot for \"%s\".", getClassName(), addressText);
         mState = NotConnected;
         return false;
      }
      netStringToAddress(addressText, &mAddress);
      mAddress.port = std::uint16_t(mSendSlot);
      mPeerSlot = -1;
      mConnectSequence = nextConnectSequence();
      mConnectTries = 0;
      // Both counters return to 0, and checkPacketSend increments before writing, so the first
      // data packet is number 1 and passes the receiver's "greater than last" test.
      mLastReceivedSequence = 0;
      mSendSequence = 0;
      setConnectionToServer();
      mState = AwaitingConnectResponse;
   }
   else if (mState != AwaitingConnectResponse) {
      return false;
   }

   mPacketBuffer.resize(kMaxPacketSize);
   BitStream stream(mPacketBuffer.data(), kMaxPacketSize);
   // The order is packet type, connect sequence, class name, then whatever writeConnectRequest
   // adds. A subclass that extends the request must read its fields back in the same order.
   stream.write(std::uint8_t(ConnectRequestPacket));
   stream.write(mConnectSequence);
   stream.writeString(getClassName());
   writeConnectRequest(&stream);
   if (!stream.isValid()) {
      Con::printError("%s::connect - the connect request does not fit a packet.", getClassName());
      return false;
   }
   mConnectSendMs = GNetInterface->getTimeMs();
   ++mConnectTries;
   return sendDatagram(mPacketBuffer.data(), stream.getBytePosition());
}

// Sends the class group and then one class count per network class type, which is what
// readConnectRequest compares with its own tables.
void NetConnection::writeConnectRequest(BitStream* stream)
{
   stream->write(std::uint32_t(NetClassGroupGame));
   for (std::uint32_t t = 0; t < NetClassTypesCount; ++t)
      stream->write(AbstractClassRep::getNetClassCount(NetClassGroupGame, NetClassType(t)));
}

bool NetConnection::readConnectRequest(BitStream* stream, const char** errorString)
{
   std::uint32_t group = 0;
   stream->read(&group);
   bool match = group == NetClassGroupGame;
   for (std::uint32_t t = 0; t < NetClassTypesCount; ++t) {
      std::uint32_t count = 0;
      stream->read(&count);
      // Class ids travel as plain indices in a width derived from these counts, so a differing
      // count would make later packets unreadable. The loop goes on after a mismatch, and the
      // result is judged once at the end.
      match = match && count == AbstractClassRep::getNetClassCount(NetClassGroupGame, NetClassType(t));
   }
   // A truncated request fails here too, because the stream's error flag stays set after the first
   // failed read.
   if (!stream->isValid() || !match) {
      *errorString = "CHR_INVALID";
      return false;
   }
   return true;
}

// The two ends get different script callbacks: the side that called connect() gets
// onConnectionAccepted, the accepting side gets onConnect.
void NetConnection::onConnectionEstablished(bool isInitiator)
{
   Con::callMethod(this, isInitiator ? "onConnectionAccepted" : "onConnect");
}

void NetConnection::onConnectionRejected(const char* reason)
{
   Con::callMethod(this, "onConnectRequestRejected", {reason});
}

void NetConnection::onConnectTimedOut()
{
   Con::callMethod(this, "onConnectRequestTimedOut");
}

void NetConnection::onConnectionTimedOut()
{
   Con::callMethod(this, "onConnectionTimedOut");
}

void NetConnection::onConnectionDropped(const char* reason)
{
   Con::callMethod(this, "onConnectionDropped", {reason});
}

// Tells the peer if a link or attempt is live, then closes the slot. A second call finds the state
// Disconnected and no slot, so it sends nothing and closes nothing. No script callback runs from
// here.
void NetConnection::disconnect(const char* reason)
{
   if ((mState == Connected || mState == AwaitingConnectResponse) && mSendSlot >= 0) {
      // The text is cut to 255 characters, so the datagram takes at most 1 type byte, 1 length
      // byte and 255 text bytes: 257 of the 300.
      std::uint8_t buffer[300];
      BitStream stream(buffer, sizeof(buffer));
      stream.write(std::uint8_t(DisconnectPacket));
      stream.writeString(reason ? reason : "");
      sendDatagram(buffer, stream.getBytePosition());
   }
   if (mSendSlot >= 0)
      Net::closeConnectTo(mSendSlot);
   mSendSlot = -1;
   mPeerSlot = -1;
   mState = Disconnected;
   mGhosting = false;
}

// The port field of the address carries the local send slot, or 0xFFFF when no slot is open. The
// traffic counters grow only when the send succeeds.
bool NetConnection::sendDatagram(const void* data, std::uint32_t length)
{
   NetAddress address = mAddress;
   address.port = std::uint16_t(mSendSlot < 0 ? 0xFFFF : mSendSlot);
   const Net::Error err = netSendTo(address, data, length);
   if (err != Net::NoError) {
      Con::printError("%s %u: send failed (error %d).", getClassName(), getId(), int(err));
      return false;
   }
   mBytesSent += length;
   ++mPacketsSent;
   return true;
}

// --- packets --------------------------------------------------------------------------------

void NetConnection::checkPacketSend(bool force, std::uint32_t nowMs)
{
   if (mState != Connected)
      return;
   // A packet goes out when there is something to say, when the caller forces it, or when
   // kKeepAliveMs has passed since the last send. The initial packet counts as pending until one
   // has been built successfully.
   bool send = force || hasPendingSubclassData() || !mDataBlockQueue.empty() || !mSentInitialPacket ||
               nowMs - mLastSendMs >= kKeepAliveMs;
   // While ghosting, scope and update masks are only evaluated inside writeGhosts, so a packet has
   // to be built to find out whether anything changed. The list test keeps packets flowing after
   // resetGhosting until the remaining kill records are out.
   if (!send && !mIsConnectionToServer)
      send = mGhosting || !mGhostList.empty();
   if (!send)
      return;

   mPacketBuffer.resize(kMaxPacketSize);
   BitStream stream(mPacketBuffer.data(), kMaxPacketSize);
   stream.write(std::uint8_t(DataPacket));
   // The number is used up even if the packet is then abandoned. That does no harm, because the
   // receiver asks only for a larger number, not for the next one.
   stream.writeInt(++mSendSequence, 32);
   writeMessages(&stream);
   writePacket(&stream, !mSentInitialPacket);
   // This check must stand before writeGhosts, which clears the error flag when an update does not
   // fit; an overflow from writePacket would then go unnoticed and a damaged packet would be sent.
   if (!stream.isValid()) {
      Con::printError("%s %u: packet state does not fit a packet; nothing sent.", getClassName(), getId());
      return;
   }
   writeGhosts(&stream);
   if (!stream.isValid()) {
      Con::printError("%s %u: packet overflow; nothing sent.", getClassName(), getId());
      return;
   }
   // Set only once the packet is complete, so if building fails the next call again passes true to
   // writePacket as the initial packet.
   mSentInitialPacket = true;
   mLastSendMs = nowMs;
   sendDatagram(mPacketBuffer.data(), stream.getBytePosition());
}

// Keeps the first error of a packet, which is usually the cause of those that follow;
// processPacket clears it for each new data packet. Null or empty text becomes "unknown error", so
// a reported error is never stored as an empty string.
void NetConnection::setLastError(const char* text)
{
   if (mLastError.empty())
      mLastError = (text && *text) ? text : "unknown error";
}

void NetConnection::processPacket(PacketType type, BitStream* stream, std::uint32_t nowMs)
{
   mLastReceiveMs = nowMs;
   switch (type) {
   case DataPacket: {
      if (mState != Connected)
         return;
      const std::uint32_t sequence = stream->readInt(32);
      if (!stream->isValid()) {
         ++mPacketErrors;
         Con::printError("%s %u: truncated packet dropped.", getClassName(), getId());
         return;
      }
      // Drops duplicates and late arrivals but accepts gaps: after packet 7, packet 9 is read, and
      // packet 8 arriving later is dropped.
      if (sequence <= mLastReceivedSequence) {
         ++mPacketErrors;
         Con::printError("%s %u: out-of-order packet %u dropped (last %u).", getClassName(), getId(), sequence,
                         mLastReceivedSequence);
         return;
      }
      // Recorded before the contents are read, so a copy of a packet that fails to parse is not
      // tried again.
      mLastReceivedSequence = sequence;
      mLastError.clear();
      // The three reads follow the write order in checkPacketSend, and each starts where the
      // previous one stopped, so the first failure ends the packet. Data blocks and ghosts
      // completed before the failure stay in place.
      bool ok = readMessages(stream);
      if (ok) {
         readPacket(stream);
         ok = stream->isValid() && !isPacketError();
      }
      if (ok)
         ok = readGhosts(stream);
      if (!ok) {
         ++mPacketErrors;
         if (!isPacketError())
            setLastError("read past the end of the packet");
         Con::printError("%s %u: bad packet dropped: %s", getClassName(), getId(), mLastError.c_str());
      }
      return;
   }
   case DisconnectPacket: {
      char reason[256];
      stream->readString(reason, sizeof(reason));
      // Closes the slot directly instead of calling disconnect(), which would answer the peer's
      // goodbye with another one. The state is updated before the callback, so script sees the
      // connection as already closed.
      if (mSendSlot >= 0)
         Net::closeConnectTo(mSendSlot);
      mSendSlot = -1;
      mPeerSlot = -1;
      mState = Disconnected;
      mGhosting = false;
      onConnectionDropped(reason);
      return;
   }
   case ConnectAcceptPacket:
   case ConnectRejectPacket:
   case ConnectRequestPacket:
      return; // repeats of the handshake
   }
   ++mPacketErrors;
   Con::printError("%s %u: packet of unknown type %u dropped.", getClassName(), getId(), unsigned(type));
}

void NetConnection::writePacket(BitStream*, bool) {}

void NetConnection::readPacket(BitStream*) {}

// --- messages: data blocks ------------------------------------------------------------------

void NetConnection::transmitDataBlocks()
{
   SimDataBlockGroup* group = Sim::getDataBlockGroup();
   if (!group)
      return;
   std::vector<SimObjectId> ids;
   for (SimObject* obj : *group)
      if (dynamic_cast<SimDataBlock*>(obj))
         ids.push_back(obj->getId());
   std::sort(ids.begin(), ids.end());
   mDataBlockQueue.insert(mDataBlockQueue.end(), ids.begin(), ids.end());
}

// Sends as many queued data blocks as fit, each as a flag, kind, class id, id offset, payload
// length and payload; a false flag ends the list. At the end, sent counts the entries dealt with,
// whether written or skipped, and those are erased from the queue.
void NetConnection::writeMessages(BitStream* stream)
{
   // Leave room for the end flag and the rest of the packet.
   const std::uint32_t limit = stream->getBitLimit();
   stream->setBitLimit(limit - 64 * 8);
   std::size_t sent = 0;
   const std::uint32_t bits = classIdBits(NetClassTypeDataBlock);
   for (; sent < mDataBlockQueue.size(); ++sent) {
      SimDataBlock* db = dynamic_cast<SimDataBlock*>(Sim::findObjectById(mDataBlockQueue[sent]));
      if (!db || !SimDataBlock::isDataBlockId(db->getId()))
         continue;
      const std::int32_t classId = db->getClassRep() ? db->getClassRep()->getNetClassId(NetClassGroupGame) : -1;
      if (classId < 0 || db->getClassRep()->getNetClassType() != NetClassTypeDataBlock) {
         Con::printError("%s: data block %u (%s) is not a network data block class; not sent.", getClassName(),
                         db->getId(), db->getClassName());
         continue;
      }
      const std::uint32_t start = stream->getBitPosition();
      stream->writeFlag(true);
      stream->writeInt(DataBlockMessage, kMessageKindBits);
      stream->writeInt(std::uint32_t(classId), bits);
      // Ids are sent relative to DataBlockObjectIdFirst so that they fit the small field; the
      // isDataBlockId test above keeps other ids out, and readMessages adds the base back.
      stream->writeInt(db->getId() - DataBlockObjectIdFirst, DataBlockObjectIdBitSize);
      LengthPatch length(stream, kDataBlockLengthBits);
      db->packData(stream);
      if (stream->isValid() && length.fits()) {
         length.patch();
         continue;
      }
      // Rewinds to the start of the record so that no half-written block remains and the end flag
      // can follow directly.
      stream->clearError();
      stream->setBitPosition(start);
      // The packet type and sequence take 8 + 32 bits, so the first record starts at bit 40. A
      // block that fails there had the most room it can get and is dropped with an error; one that
      // fails further on stays queued and is tried first in the next packet.
      if (start > 64) // not the first thing in the packet: try again in the next one
         break;
      Con::printError("%s: data block %u (%s) is too large for a packet; not sent.", getClassName(), db->getId(),
                      db->getClassName());
   }
   mDataBlockQueue.erase(mDataBlockQueue.begin(), mDataBlockQueue.begin() + std::ptrdiff_t(sent));
   stream->setBitLimit(limit);
   stream->writeFlag(false);
}

// Reads data block records until the false flag. Each is unpacked into the copy already held for
// that id if the class matches, otherwise into a new object that replaces the old copy only after
// it has been read completely.
bool NetConnection::readMessages(BitStream* stream)
{
   const std::uint32_t bits = classIdBits(NetClassTypeDataBlock);
   while (stream->readFlag()) {
      const std::uint32_t kind = stream->readInt(kMessageKindBits);
      if (!stream->isValid())
         return false;
      if (kind != DataBlockMessage) {
         setLastError("unknown message kind");
         return false;
      }
      const std::uint32_t classId = stream->readInt(bits);
      const SimObjectId id = stream->readInt(DataBlockObjectIdBitSize) + DataBlockObjectIdFirst;
      const std::uint32_t length = stream->readInt(kDataBlockLengthBits);
      // The length is checked against the bits left before it is used to narrow the read limit
      // below.
      if (!stream->isValid() || length > stream->getBitsLeft()) {
         setLastError("truncated data block");
         return false;
      }
      const std::uint32_t start = stream->getBitPosition();

      SimDataBlock* db = nullptr;
      bool fresh = false;
      SimDataBlock* existing = findReceivedDataBlock(id);
      AbstractClassRep* rep = AbstractClassRep::findClassRep(NetClassGroupGame, NetClassTypeDataBlock, classId);
      if (existing && existing->getClassRep() == rep) {
         db = existing;
      }
      else {
         ConsoleObject* made = rep ? rep->create() : nullptr;
         db = dynamic_cast<SimDataBlock*>(made);
         if (!db) {
            delete made;
            char text[96];
            std::snprintf(text, sizeof(text), "unknown data block class %u", classId);
            setLastError(text);
            return false;
         }
         fresh = true;
      }

      const std::uint32_t limit = stream->getBitLimit();
      // Confines unpackData to its own record. With a start at bit 300 and a length of 120, reads
      // stop at 420, and the position must be exactly 420 afterwards; reading less is an error
      // too, since it means the two ends disagree on the layout.
      stream->setBitLimit(start + length);
      db->unpackData(stream);
      const bool read = stream->isValid() && stream->getBitPosition() == start + length && !isPacketError();
      stream->setBitLimit(limit);
      if (!read) {
         char text[160];
         std::snprintf(text, sizeof(text), "Invalid packet %s::unpackData() for data block %u", db->getClassName(), id);
         // Only an object made for this record is deleted; a reused copy still belongs to
         // mOwnedDataBlocks or the Sim.
         if (fresh)
            delete db;
         stream->clearError();
         setLastError(text);
         return false;
      }
      stream->setBitPosition(start + length);

      if (fresh) {
         // The old copy has to go before the lookup below, which would otherwise find it and take
         // the id for one held by somebody else.
         forgetReceivedDataBlock(id);
         if (!Sim::findObjectById(id)) {
            // A remote server: the copy takes the server's id so that references resolve.
            if (!db->registerObjectWithId(id)) {
               Con::printError("%s: data block %u (%s) refused registration.", getClassName(), id, db->getClassName());
               delete db;
               continue;
            }
            mRegisteredDataBlocks.insert(id);
         }
         else {
            // The id is already taken in this process, as when client and server share it, so the
            // copy stays unregistered and this connection owns and deletes it.
            mOwnedDataBlocks[id] = db;
         }
      }
      char errorBuffer[256] = "";
      // A failed preload is only reported; the block is kept and the rest of the packet is still
      // read. Reused copies are preloaded again, since their contents have just changed.
      if (!db->preload(false, errorBuffer))
         Con::printError("%s: preload of data block %u (%s) failed: %s", getClassName(), id, db->getClassName(),
                         errorBuffer);
      else
         db->onPreloaded();
   }
   // readFlag also gives false past the end of the data, so the loop ends the same way for a
   // proper end flag and for a cut packet; only the error flag tells them apart.
   return stream->isValid();
}

SimDataBlock* NetConnection::findReceivedDataBlock(SimObjectId id) const
{
   if (auto it = mOwnedDataBlocks.find(id); it != mOwnedDataBlocks.end())
      return it->second;
   // Registered copies belong to the Sim and may be deleted there: look them up each time.
   if (mRegisteredDataBlocks.count(id))
      return dynamic_cast<SimDataBlock*>(Sim::findObjectById(id));
   return nullptr;
}

// Owned copies are deleted here directly, while registered ones go through the Sim, and only if
// they still exist there.
void NetConnection::forgetReceivedDataBlock(SimObjectId id)
{
   if (auto it = mOwnedDataBlocks.find(id); it != mOwnedDataBlocks.end()) {
      delete it->second;
      mOwnedDataBlocks.erase(it);
   }
   if (mRegisteredDataBlocks.erase(id))
      if (SimObject* old = Sim::findObjectById(id))
         old->deleteObject();
}

void NetConnection::clearReceivedDataBlocks()
{
   for (auto& [id, db] : mOwnedDataBlocks)
      delete db;
   mOwnedDataBlocks.clear();
   // Registered copies stay with the Sim (the DataBlockGroup).
   mRegisteredDataBlocks.clear();
}

// --- tagged strings -------------------------------------------------------------------------

void NetConnection::packNetStringHandle(BitStream* stream, const NetStringHandle& handle)
{
   if (!stream->writeFlag(!handle.isNull()))
      return;
   const std::uint32_t id = handle.getIndex();
   stream->writeInt(id, NetStringTable::kIdBitSize);
   // mSentStrings is kept sorted for this search, and the iterator doubles as the insertion point:
   // with 3 and 9 stored, id 5 finds 9 and is inserted before it.
   auto it = std::lower_bound(mSentStrings.begin(), mSentStrings.end(), id);
   const bool known = it != mSentStrings.end() && *it == id;
   if (!stream->writeFlag(!known))
      return;
   stream->writeString(handle.getString());
   mSentStrings.insert(it, id);
}

// Maps the sender's id to a local handle, as ids differ between the two string tables. Text that
// comes with an id replaces the earlier entry; an id without text that was never seen gives a null
// handle.
NetStringHandle NetConnection::unpackNetStringHandle(BitStream* stream)
{
   if (!stream->readFlag())
      return {};
   const std::uint32_t remoteId = stream->readInt(NetStringTable::kIdBitSize);
   if (stream->readFlag()) {
      char text[256];
      stream->readString(text, sizeof(text));
      if (!stream->isValid())
         return {};
      mRemoteStrings[remoteId] = NetStringHandle(text);
   }
   auto it = mRemoteStrings.find(remoteId);
   return it == mRemoteStrings.end() ? NetStringHandle() : it->second;
}

// --- ghosting: server side ------------------------------------------------------------------

void NetConnection::activateGhosting()
{
   if (mIsConnectionToServer)
      return;
   mGhosting = true;
   // The index pool is built once. On a later activation some indices may still belong to ghosts
   // waiting for their kill record, and refilling the pool would hand those out twice.
   if (mGhostArray.empty()) {
      mGhostArray.assign(kMaxGhostCount, nullptr);
      mFreeGhostIndices.clear();
      // Pushed from high to low because indices are taken from the back, so index 0 is given out
      // first.
      for (std::uint32_t i = kMaxGhostCount; i-- > 0;)
         mFreeGhostIndices.push_back(i);
   }
}

// Objects the client has not heard of are forgotten at once. The others are marked, and
// writeGhosts still sends their kill records although mGhosting is now false.
void NetConnection::resetGhosting()
{
   mGhosting = false;
   // Runs backwards because freeGhostInfo moves the last entry into the freed place; going down,
   // that entry has already been visited.
   for (std::size_t i = mGhostList.size(); i-- > 0;) {
      GhostInfo* info = mGhostList[i];
      if (info->flags & GhostInfo::NotYetGhosted)
         freeGhostInfo(info);
      else
         info->flags |= GhostInfo::KillGhost;
   }
}

// Walks the object's own list, which holds a record for each connection that tracks it, so the
// cost grows with the connections and not with the ghosts.
GhostInfo* NetConnection::ghostInfoFor(NetObject* obj) const
{
   for (GhostInfo* info = obj->mFirstObjectRef; info; info = info->nextObjectRef)
      if (info->connection == this)
         return info;
   return nullptr;
}

// Takes a free index and links the record in three places: the front of the object's list,
// mGhostArray by index, and mGhostList for iteration. Returns null when no index is free; the
// warning appears once per process.
GhostInfo* NetConnection::addGhostInfo(NetObject* obj)
{
   if (mFreeGhostIndices.empty()) {
      static bool sWarned = false;
      if (!sWarned)
         Con::printWarning("%s: all %u ghost indices are taken; more objects are not ghosted.", getClassName(),
                           kMaxGhostCount);
      sWarned = true;
      return nullptr;
   }
   GhostInfo* info = new GhostInfo;
   info->obj = obj;
   info->connection = this;
   info->index = mFreeGhostIndices.back();
   mFreeGhostIndices.pop_back();
   info->flags = GhostInfo::NotYetGhosted;
   info->updateMask = 0xFFFFFFFFu;
   info->nextObjectRef = obj->mFirstObjectRef;
   if (obj->mFirstObjectRef)
      obj->mFirstObjectRef->prevObjectRef = info;
   obj->mFirstObjectRef = info;
   mGhostArray[info->index] = info;
   // Remembering the place in mGhostList lets freeGhostInfo remove the record without a search.
   info->listIndex = std::uint32_t(mGhostList.size());
   mGhostList.push_back(info);
   return info;
}

void NetConnection::freeGhostInfo(GhostInfo* info)
{
   // A record that went through detachObject has no object and is already out of the object's
   // list, so there is nothing to unlink.
   if (info->obj) {
      if (info->prevObjectRef)
         info->prevObjectRef->nextObjectRef = info->nextObjectRef;
      else
         info->obj->mFirstObjectRef = info->nextObjectRef;
      if (info->nextObjectRef)
         info->nextObjectRef->prevObjectRef = info->prevObjectRef;
   }
   if (info->index < mGhostArray.size() && mGhostArray[info->index] == info) {
      mGhostArray[info->index] = nullptr;
      mFreeGhostIndices.push_back(info->index);
   }
   // The last entry fills the gap and has its listIndex corrected: freeing A from A, B, C leaves
   // C, B. The order of mGhostList therefore carries no meaning.
   GhostInfo* last = mGhostList.back();
   mGhostList[info->listIndex] = last;
   last->listIndex = info->listIndex;
   mGhostList.pop_back();
   delete info;
}

// Cuts the tie to an object while the client may still hold its ghost. The record lives on with a
// null obj and KillGhost set, keeping its index reserved until writeGhosts has written the kill
// record.
void NetConnection::detachObject(GhostInfo* info)
{
   if (info->flags & GhostInfo::NotYetGhosted) {
      freeGhostInfo(info);
      return;
   }
   if (info->prevObjectRef)
      info->prevObjectRef->nextObjectRef = info->nextObjectRef;
   else if (info->obj)
      info->obj->mFirstObjectRef = info->nextObjectRef;
   if (info->nextObjectRef)
      info->nextObjectRef->prevObjectRef = info->prevObjectRef;
   info->nextObjectRef = info->prevObjectRef = nullptr;
   info->obj = nullptr;
   info->flags |= GhostInfo::KillGhost;
}

void NetConnection::objectInScope(NetObject* obj)
{
   if (!mGhosting || !obj || !obj->isGhostable() || obj->isGhost() || !obj->isProperlyAdded() || obj->isRemoved())
      return;
   GhostInfo* info = ghostInfoFor(obj);
   if (!info)
      info = addGhostInfo(obj);
   if (!info)
      return;
   // Clearing KillGhost lets an object that comes back into scope before its kill was written keep
   // its index and ghost. A detached record cannot be revived this way, as it is no longer in any
   // object's list.
   info->flags = (info->flags | GhostInfo::InScope) & ~GhostInfo::KillGhost;
}

NetObject* NetConnection::getScopeObject() const
{
   return nullptr;
}

// Clears the InScope marks, lets the always-ghosted set and the camera query set them again
// through objectInScope, then drops what stayed unmarked. The client is told only about objects it
// already has.
void NetConnection::scopeObjects()
{
   for (GhostInfo* info : mGhostList)
      info->flags &= ~GhostInfo::InScope;
   if (SimSet* always = Sim::getGhostAlwaysSet())
      for (SimObject* member : *always)
         if (NetObject* obj = dynamic_cast<NetObject*>(member))
            objectInScope(obj);
   if (NetObject* scopeObject = getScopeObject()) {
      CameraScopeQuery query;
      query.camera = scopeObject;
      objectInScope(scopeObject);
      scopeObject->onCameraScopeQuery(this, &query);
   }
   for (std::size_t i = mGhostList.size(); i-- > 0;) {
      GhostInfo* info = mGhostList[i];
      if (!(info->flags & GhostInfo::InScope) && info->obj) {
         if (info->flags & GhostInfo::NotYetGhosted)
            freeGhostInfo(info);
         else
            info->flags |= GhostInfo::KillGhost;
      }
   }
}

// Gives -1 until the object's first update has been written and again once a kill is pending, so
// an index handed out here refers to a ghost the client is meant to have.
std::int32_t NetConnection::findGhostIndex(NetObject* obj) const
{
   if (!obj)
      return -1;
   const GhostInfo* info = ghostInfoFor(obj);
   if (!info || (info->flags & (GhostInfo::NotYetGhosted | GhostInfo::KillGhost)))
      return -1;
   return std::int32_t(info->index);
}

NetObject* NetConnection::resolveObjectFromGhostIndex(std::int32_t index) const
{
   if (index < 0 || std::uint32_t(index) >= mGhostArray.size() || !mGhostArray[index])
      return nullptr;
   return mGhostArray[index]->obj;
}

// Collects the records with something to send, sorts them by priority and writes until the packet
// is full; the rest wait. A client end sends only the false flag that readGhosts on the other side
// expects.
void NetConnection::writeGhosts(BitStream* stream)
{
   if (mIsConnectionToServer) {
      stream->writeFlag(false);
      return;
   }
   if (mGhosting)
      scopeObjects();

   std::vector<GhostInfo*> pending;
   pending.reserve(mGhostList.size());
   CameraScopeQuery query;
   for (GhostInfo* info : mGhostList) {
      if (info->flags & GhostInfo::KillGhost)
         info->priority = 1e9f;
      else if (!mGhosting)
         continue;
      else if (info->flags & GhostInfo::NotYetGhosted)
         info->priority = 1e6f + info->obj->getUpdatePriority(&query, info->updateMask, info->updateSkips);
      else if (info->updateMask)
         info->priority = info->obj->getUpdatePriority(&query, info->updateMask, info->updateSkips);
      else
         continue;
      pending.push_back(info);
   }
   std::sort(pending.begin(), pending.end(), [](const GhostInfo* a, const GhostInfo* b) {
      // Equal priorities fall back to the index, which gives a fixed order regardless of how
      // mGhostList was shuffled.
      return a->priority != b->priority ? a->priority > b->priority : a->index < b->index;
   });

   const std::uint32_t limit = stream->getBitLimit();
   stream->setBitLimit(limit - 8); // room for the end flag
   const std::uint32_t classBits = classIdBits(NetClassTypeObject);
   std::size_t written = 0;
   for (; written < pending.size(); ++written) {
      GhostInfo* info = pending[written];
      const std::uint32_t start = stream->getBitPosition();
      stream->writeFlag(true);
      stream->writeInt(info->index, kGhostIndexBitSize);
      if (stream->writeFlag((info->flags & GhostInfo::KillGhost) != 0)) {
         if (!stream->isValid())
            break;
         // Freeing here is possible because the loop runs over pending, not mGhostList, and the
         // skip count below starts at written, past every freed record.
         freeGhostInfo(info);
         continue;
      }
      const bool isNew = (info->flags & GhostInfo::NotYetGhosted) != 0;
      NetObject* obj = info->obj;
      if (stream->writeFlag(isNew)) {
         const std::int32_t classId = obj->getClassRep() ? obj->getClassRep()->getNetClassId(NetClassGroupGame) : -1;
         if (classId < 0 || obj->getClassRep()->getNetClassType() != NetClassTypeObject) {
            Con::printError("%s: %s %u is ghostable but not a network object class; not ghosted.", getClassName(),
                            obj->getClassName(), obj->getId());
            obj->setGhostable(false);
            stream->setBitPosition(start);
            freeGhostInfo(info);
            continue;
         }
         stream->writeInt(std::uint32_t(classId), classBits);
      }
      // A new ghost gets all bits, including InitialUpdateMask; later updates carry only what has
      // changed.
      const std::uint32_t mask = isNew ? 0xFFFFFFFFu : info->updateMask;
      LengthPatch length(stream, kGhostUpdateLengthBits);
      const std::uint32_t keep = obj->packUpdate(this, mask, stream);
      if (!stream->isValid()) {
         stream->clearError();
         stream->setBitPosition(start);
         break; // full: the rest waits for the next packet
      }
      if (!length.fits()) {
         Con::printError("%s: the update of %s %u exceeds %u bits and was dropped.", getClassName(),
                         obj->getClassName(), obj->getId(), (1u << kGhostUpdateLengthBits) - 1);
         stream->setBitPosition(start);
         // Without this the same oversized update would be packed and dropped again in each
         // packet; it is offered again once new bits are set.
         info->updateMask = 0;
         continue;
      }
      length.patch();
      info->flags &= ~GhostInfo::NotYetGhosted;
      // packUpdate returns the bits it could not send. If it was given 6 and returns 4, bit 4 goes
      // out in a later packet. The initial bit is removed so that it is seen only with a new
      // ghost.
      info->updateMask = keep & ~NetObject::InitialUpdateMask;
      info->updateSkips = 0;
   }
   // Records left out gain a skip, which getUpdatePriority receives next time so that waiting can
   // raise their priority.
   for (std::size_t i = written; i < pending.size(); ++i)
      ++pending[i]->updateSkips;
   stream->setBitLimit(limit);
   stream->writeFlag(false);
}

// --- ghosting: client side ------------------------------------------------------------------

void NetConnection::clearClientGhosts()
{
   for (SimObject*& slot : mLocalGhosts) {
      if (!slot)
         continue;
      SimObject* ghost = slot;
      // The registration of the slot's address is withdrawn before the ghost goes. A ghost no
      // longer registered with the Sim is deleted directly.
      ghost->unregisterPointer(&slot);
      slot = nullptr;
      if (ghost->isProperlyAdded())
         ghost->deleteObject();
      else
         delete ghost;
   }
}

NetObject* NetConnection::getGhostObject(std::int32_t index) const
{
   if (index < 0 || std::uint32_t(index) >= mLocalGhosts.size())
      return nullptr;
   // The cast holds because readGhosts stores only NetObject pointers in these slots.
   return static_cast<NetObject*>(mLocalGhosts[index]);
}

std::int32_t NetConnection::getGhostIndex(NetObject* ghost) const
{
   if (!ghost)
      return -1;
   for (std::size_t i = 0; i < mLocalGhosts.size(); ++i)
      if (mLocalGhosts[i] == ghost)
         return std::int32_t(i);
   return -1;
}

std::uint32_t NetConnection::getGhostCount() const
{
   return std::uint32_t(std::count_if(mLocalGhosts.begin(), mLocalGhosts.end(), [](SimObject* g) { return g; }));
}

// Mirrors writeGhosts: each record removes a ghost, creates one or updates one. An error ends the
// reading, but records handled before it keep their effect.
bool NetConnection::readGhosts(BitStream* stream)
{
   const std::uint32_t classBits = classIdBits(NetClassTypeObject);
   char text[200];
   while (stream->readFlag()) {
      const std::uint32_t index = stream->readInt(kGhostIndexBitSize);
      const bool kill = stream->readFlag();
      if (!stream->isValid())
         return false;
      // Sized once and not resized here, because ghosts hold the addresses of their slots through
      // registerPointer.
      if (mLocalGhosts.empty())
         mLocalGhosts.assign(kMaxGhostCount, nullptr);
      SimObject*& slot = mLocalGhosts[index];
      if (kill) {
         // A kill for an empty slot is accepted quietly; this happens when the ghost was refused
         // registration earlier.
         if (SimObject* ghost = slot) {
            ghost->unregisterPointer(&slot);
            slot = nullptr;
            ghost->deleteObject();
         }
         continue;
      }
      const bool isNew = stream->readFlag();
      std::uint32_t classId = 0;
      if (isNew)
         classId = stream->readInt(classBits);
      const std::uint32_t length = stream->readInt(kGhostUpdateLengthBits);
      if (!stream->isValid() || length > stream->getBitsLeft()) {
         setLastError("truncated ghost update");
         return false;
      }
      const std::uint32_t start = stream->getBitPosition();

      NetObject* ghost = nullptr;
      if (isNew) {
         if (slot) {
            std::snprintf(text, sizeof(text), "ghost index %u is already in use", index);
            setLastError(text);
            return false;
         }
         ConsoleObject* made = AbstractClassRep::createByNetId(NetClassGroupGame, NetClassTypeObject, classId);
         ghost = dynamic_cast<NetObject*>(made);
         if (!ghost) {
            delete made;
            std::snprintf(text, sizeof(text), "unknown ghost class %u", classId);
            setLastError(text);
            return false;
         }
         // Set before unpackUpdate and registerObject, so both already see the object as a ghost.
         ghost->mNetFlags |= NetObject::IsGhost;
         // Client and server share the process: link the ghost to the object it mirrors.
         if (NetConnection* server = GNetInterface->findConnectionByPeerSlot(mSendSlot))
            if (NetObject* source = server->resolveObjectFromGhostIndex(std::int32_t(index))) {
               ghost->mServerObject = source;
               source->registerPointer(&ghost->mServerObject);
            }
      }
      else {
         ghost = static_cast<NetObject*>(slot);
         if (!ghost) {
            std::snprintf(text, sizeof(text), "update for unknown ghost %u", index);
            setLastError(text);
            return false;
         }
      }

      const std::uint32_t limit = stream->getBitLimit();
      // Keeps unpackUpdate inside its record; it must also consume exactly length bits, or the
      // packet is rejected.
      stream->setBitLimit(start + length);
      ghost->unpackUpdate(this, stream);
      const bool read = stream->isValid() && stream->getBitPosition() == start + length && !isPacketError();
      stream->setBitLimit(limit);
      if (!read) {
         if (!isPacketError()) {
            std::snprintf(text, sizeof(text), "Invalid packet %s::unpackUpdate()", ghost->getClassName());
            setLastError(text);
         }
         // A new ghost is not yet in its slot or registered, so it can be deleted directly. An
         // existing one stays, with whatever the failed update already changed.
         if (isNew)
            delete ghost;
         return false;
      }
      stream->setBitPosition(start + length);

      if (isNew) {
         // Registration follows the unpacking, so the object enters the Sim with its first state
         // in place. If it is refused, the slot stays empty and reading goes on with the next
         // record.
         if (!ghost->registerObject()) {
            Con::printError("%s: ghost %u of class %s refused registration.", getClassName(), index,
                            ghost->getClassName());
            delete ghost;
            continue;
         }
         // The connection also becomes the ghost's container, while the slot gives access by
         // index.
         addObject(ghost);
         slot = ghost;
         ghost->registerPointer(&slot);
      }
   }
   // As in readMessages, a cut packet ends the loop like a false flag would, and only the error
   // flag shows the difference.
   return stream->isValid();
}
