#pragma once
// NetConnection: one end of a connection over the loopback device. A client-side connection
// (to the server) and a server-side connection (to one client) exchange datagrams through
// Net; the network interface routes each received datagram to the connection whose peer
// slot sent it. The server side ghosts the objects in scope to the client side, sends data
// blocks and tagged strings; subclasses (GameConnection) add their own state per packet.
//
// Datagram: one type byte, then bits. Data packets carry a 32-bit sequence number, then the
// messages (data blocks, tagged strings), the subclass part and the ghost updates. The
// loopback device neither loses nor reorders datagrams, so what was sent counts as
// delivered; a packet that arrives out of order is dropped with an error.
//
// Lifetimes: a connection is a SimGroup; on the client it owns the ghosts it made. Server
// connections are made by the network interface when a connect request is accepted and
// deleted by scripts or on disconnect. Threads: main thread only.
// Failures: a corrupt or truncated packet never reads past its buffer; the first error
// (setLastError, or a read past the end) is printed and the rest of the packet dropped.

#include "console/sim/simBase.h"
#include "net/netObject.h"
#include "net/netStringTable.h"
#include "platformSDL/gameEvent.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class BitStream;

// A server object's ghost record on one connection.
struct GhostInfo {
   enum Flag : std::uint32_t {
      InScope = 1u << 0,
      NotYetGhosted = 1u << 1,
      KillGhost = 1u << 2,
      ScopeLocalAlways = 1u << 3,
   };
   NetObject* obj = nullptr; // null once the object is gone (a kill is pending)
   NetConnection* connection = nullptr;
   std::uint32_t index = 0;
   std::uint32_t updateMask = 0;
   std::uint32_t flags = 0;
   std::int32_t updateSkips = 0;
   float priority = 0.0f;
   std::uint32_t listIndex = 0;        // place in the connection's record list
   GhostInfo* nextObjectRef = nullptr; // the object's next record (another connection)
   GhostInfo* prevObjectRef = nullptr;
};

class NetConnection : public SimGroup {
   typedef SimGroup Parent;

public:
   // Datagram type byte.
   enum PacketType : std::uint8_t {
      ConnectRequestPacket = 0,
      ConnectAcceptPacket = 1,
      ConnectRejectPacket = 2,
      DisconnectPacket = 3,
      DataPacket = 4,
   };
   enum State : std::uint8_t { NotConnected, AwaitingConnectResponse, Connected, Disconnected };

   static constexpr std::uint32_t kMaxPacketSize = 32768; // bytes
   static constexpr std::uint32_t kGhostIndexBitSize = 12;
   static constexpr std::uint32_t kMaxGhostCount = 1u << kGhostIndexBitSize;
   static constexpr std::uint32_t kGhostUpdateLengthBits = 16; // bits of one update, at most 65535
   static constexpr std::uint32_t kDataBlockLengthBits = 24;
   static constexpr std::uint32_t kKeepAliveMs = 500;

   NetConnection();
   ~NetConnection() override;
   DECLARE_CONOBJECT(NetConnection);

   bool onAdd() override;
   void onRemove() override;

   // --- connecting -----------------------------------------------------------------------
   // Client side: opens a slot to addressText and sends the connect request. False (and a
   // console error) when no slot is free.
   bool connect(const char* addressText);
   // The engine's own connect-request fields (class tables); subclasses append theirs.
   virtual void writeConnectRequest(BitStream* stream);
   // False with a reason when the peer cannot talk to this program.
   virtual bool readConnectRequest(BitStream* stream, const char** errorString);
   // Server side, after an accepted request; client side, after the accept arrived.
   virtual void onConnectionEstablished(bool isInitiator);
   virtual void onConnectionRejected(const char* reason);
   virtual void onConnectTimedOut();
   virtual void onConnectionTimedOut();
   virtual void onConnectionDropped(const char* reason);
   // Sends a disconnect with reason to the peer and closes the slot.
   void disconnect(const char* reason);

   State getState() const { return mState; }
   bool isConnectionToServer() const { return mIsConnectionToServer; }
   bool isEstablished() const { return mState == Connected; }
   // The address as text ("loopback").
   const char* getAddressString() const;
   const NetAddress& getNetAddress() const { return mAddress; }
   std::int32_t getSendSlot() const { return mSendSlot; }
   std::int32_t getPeerSlot() const { return mPeerSlot; }
   std::uint32_t getConnectSequence() const { return mConnectSequence; }

   // --- packets --------------------------------------------------------------------------
   // Builds and sends one data packet when there is something to send (or a keep-alive is
   // due, or force is set).
   void checkPacketSend(bool force, std::uint32_t nowMs);
   // Handles a received datagram of this connection (type byte already read).
   void processPacket(PacketType type, BitStream* stream, std::uint32_t nowMs);
   // Marks the packet being read as bad; the first reason wins. The packet is dropped.
   void setLastError(const char* text);
   const char* getLastError() const { return mLastError.c_str(); }
   // Packets that failed to read, for tests and diagnostics.
   std::uint32_t getPacketErrorCount() const { return mPacketErrors; }
   std::uint32_t getLastReceiveTime() const { return mLastReceiveMs; }
   std::uint32_t getBytesSent() const { return mBytesSent; }
   std::uint32_t getPacketsSent() const { return mPacketsSent; }

   // --- ghosting -------------------------------------------------------------------------
   // Server side: starts ghosting the objects in scope to this client.
   void activateGhosting();
   // Server side: kills every ghost and stops ghosting.
   void resetGhosting();
   bool isGhosting() const { return mGhosting; }
   // Puts obj in scope for this packet (from a control object's scope query).
   void objectInScope(NetObject* obj);
   // Server side: the ghost index of obj on this connection; -1 when it is not ghosted yet.
   std::int32_t findGhostIndex(NetObject* obj) const;
   // Server side: the object behind a ghost index, or null.
   NetObject* resolveObjectFromGhostIndex(std::int32_t index) const;
   // Client side: the ghost of a ghost index, or null.
   NetObject* getGhostObject(std::int32_t index) const;
   // Client side: the ghost index of one of this connection's ghosts; -1 for others.
   std::int32_t getGhostIndex(NetObject* ghost) const;
   // Ghosts made on the client side (alive now).
   std::uint32_t getGhostCount() const;

   // --- data blocks ----------------------------------------------------------------------
   // Server side: queues every data block of the DataBlockGroup, in id order.
   void transmitDataBlocks();
   // Client side: the copy made from a received data block of that id, or null. A copy
   // whose id is free in this process is registered under it; otherwise (server and client
   // share the Sim) it stays owned by the connection.
   SimDataBlock* findReceivedDataBlock(SimObjectId id) const;
   std::uint32_t getDataBlocksPending() const { return std::uint32_t(mDataBlockQueue.size()); }

   // --- tagged strings -------------------------------------------------------------------
   // Writes a handle: the id, with the text the first time this connection sends it.
   void packNetStringHandle(BitStream* stream, const NetStringHandle& handle);
   // Reads one; an id whose text never arrived gives an empty handle.
   NetStringHandle unpackNetStringHandle(BitStream* stream);

   // --- demo (not recorded by this port) -------------------------------------------------
   bool isPlayingBack() const { return false; }
   // Reads the next demo block; always false (no demo).
   bool readNextDemoBlock() { return false; }

   // Called when a ghosted server object goes away.
   void detachObject(GhostInfo* info);

   // The client-side connection to the server, or null.
   static NetConnection* getConnectionToServer() { return sConnectionToServer; }
   // The server-side connection to the local client (the first one), or null.
   static NetConnection* getLocalClientConnection();

protected:
   // Subclass state in each data packet, after the messages and before the ghosts.
   virtual void writePacket(BitStream* stream, bool isInitialPacket);
   virtual void readPacket(BitStream* stream);
   // The object whose viewer decides what is in scope (the control object); null: only the
   // always-in-scope objects are ghosted.
   virtual NetObject* getScopeObject() const;
   // True when the subclass has something to send now.
   virtual bool hasPendingSubclassData() const { return false; }

   // Sends a raw datagram through this connection's slot; false on a send error.
   bool sendDatagram(const void* data, std::uint32_t length);
   void setState(State s) { mState = s; }
   void setConnectionToServer();

   bool mIsConnectionToServer = false;

private:
   friend class NetInterface;

   void writeMessages(BitStream* stream);
   bool readMessages(BitStream* stream);
   void writeGhosts(BitStream* stream);
   bool readGhosts(BitStream* stream);
   void scopeObjects();
   GhostInfo* ghostInfoFor(NetObject* obj) const;
   GhostInfo* addGhostInfo(NetObject* obj);
   void freeGhostInfo(GhostInfo* info);
   void clearClientGhosts();
   void clearReceivedDataBlocks();
   void forgetReceivedDataBlock(SimObjectId id);
   bool isPacketError() const { return !mLastError.empty(); }

   State mState = NotConnected;
   NetAddress mAddress;
   std::int32_t mSendSlot = -1;
   std::int32_t mPeerSlot = -1;
   std::uint32_t mConnectSequence = 0;
   std::uint32_t mSendSequence = 0;
   std::uint32_t mLastReceivedSequence = 0;
   std::uint32_t mLastReceiveMs = 0;
   std::uint32_t mLastSendMs = 0;
   std::uint32_t mConnectSendMs = 0;
   std::uint32_t mConnectTries = 0;
   std::uint32_t mPacketErrors = 0;
   std::uint32_t mBytesSent = 0;
   std::uint32_t mPacketsSent = 0;
   std::string mLastError;
   bool mSentInitialPacket = false;

   // Server side: ghosting.
   bool mGhosting = false;
   std::vector<GhostInfo*> mGhostArray; // by ghost index, null for a free index
   std::vector<std::uint32_t> mFreeGhostIndices;
   std::vector<GhostInfo*> mGhostList; // every record, in no order
   std::vector<SimObjectId> mDataBlockQueue;
   std::vector<std::uint32_t> mSentStrings; // string ids this peer knows (sorted)

   // Client side.
   std::vector<SimObject*> mLocalGhosts;                            // by ghost index; registered pointers
   std::unordered_map<SimObjectId, SimDataBlock*> mOwnedDataBlocks; // copies whose id was taken
   std::unordered_set<SimObjectId> mRegisteredDataBlocks;           // copies registered under their id
   std::unordered_map<std::uint32_t, NetStringHandle> mRemoteStrings;

   std::vector<std::uint8_t> mPacketBuffer;

   static NetConnection* sConnectionToServer;
};
