#pragma once
// NetInterface: the receiving end of the loopback device and the owner of the connection
// list. The game object hands every packet event to processPacketReceiveEvent, which sends
// it to the connection whose peer slot sent it, or treats it as a connect request, accept
// or reject. The main loop flushes the server's connections to their clients, then the
// client's connection to the server, and checks time-outs once per pass.
//
// Lifetimes: one shared instance (GNetInterface) for the program; connections add and remove
// themselves as they are registered and unregistered. Threads: main thread only.
// Failures: unknown, truncated or corrupt datagrams are dropped with a console line.

#include "platformSDL/gameEvent.h"

#include <cstdint>
#include <vector>

class NetConnection;
class BitStream;

class NetInterface {
public:
   static constexpr std::uint32_t kConnectRetryMs = 1000;
   static constexpr std::uint32_t kConnectTries = 4;
   static constexpr std::uint32_t kConnectionTimeoutMs = 30000;

   // Hands one received datagram to its connection.
   void processPacketReceiveEvent(const PacketReceiveEvent* event);
   // Sends pending packets of every server-side connection.
   void flushConnectionsToClients();
   // Sends pending packets of the connection to the server.
   void flushConnectionsToServer();
   // Repeats unanswered connect requests, gives up after kConnectTries and drops connections
   // silent for kConnectionTimeoutMs.
   void checkConnectTimeouts();

   // Accepting connect requests opens the listening slot; refusing closes it.
   void setAllowsConnections(bool allow);
   bool doesAllowConnections() const { return mAllowConnections; }

   void addConnection(NetConnection* conn);
   void removeConnection(NetConnection* conn);
   const std::vector<NetConnection*>& getConnections() const { return mConnections; }
   // The connection whose peer sends through slot; null when none.
   NetConnection* findConnectionByPeerSlot(std::int32_t slot) const;

   // The clock connections use (Platform real time unless a test sets one; 0 restores it).
   std::uint32_t getTimeMs() const;
   void setTimeSourceForTests(std::uint32_t (*timeFn)());

   // Sends a reject with reason to the client slot through the listening slot.
   void sendConnectReject(std::uint32_t connectSequence, const char* reason);

private:
   void handleConnectRequest(std::int32_t sourceSlot, BitStream* stream);
   void handleConnectResponse(std::uint8_t type, std::int32_t sourceSlot, BitStream* stream);

   std::vector<NetConnection*> mConnections;
   bool mAllowConnections = false;
   std::int32_t mListenSlot = -1;
   std::uint32_t (*mTimeFn)() = nullptr;
};

extern NetInterface* GNetInterface;
