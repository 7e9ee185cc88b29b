/*
 * Routes received datagrams to connections and drives their periodic work. A datagram is matched
 * first by the slot it came from; one without a match can still open a connection (request) or
 * finish one this side began (accept or reject). Both handlers write the connection's private
 * slots, state and times directly, then call its virtual callbacks. The flush and time-out passes
 * walk the same mConnections list and compare against the same clock, getTimeMs.
 */
#include "net/netInterface.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/sim/consoleObject.h"
#include "net/bitStream.h"
#include "net/netConnection.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformNet.h"

#include <algorithm>

namespace {
NetInterface gNetInterfaceInstance;
}

NetInterface* GNetInterface = &gNetInterfaceInstance;

std::uint32_t NetInterface::getTimeMs() const
{
   return mTimeFn ? mTimeFn() : Platform::getRealTimeMs();
}

void NetInterface::setTimeSourceForTests(std::uint32_t (*timeFn)())
{
   mTimeFn = timeFn;
}

void NetInterface::addConnection(NetConnection* conn)
{
   // A connection listed twice would be flushed twice per pass, so a repeated add is ignored.
   if (std::find(mConnections.begin(), mConnections.end(), conn) == mConnections.end())
      mConnections.push_back(conn);
}

void NetInterface::removeConnection(NetConnection* conn)
{
   mConnections.erase(std::remove(mConnections.begin(), mConnections.end(), conn), mConnections.end());
}

NetConnection* NetInterface::findConnectionByPeerSlot(std::int32_t slot) const
{
   // Disconnected entries are passed over, so one still in the list cannot capture traffic from a
   // peer that now uses the same slot.
   for (NetConnection* c : mConnections)
      if (c->mPeerSlot == slot && c->mState != NetConnection::Disconnected)
         return c;
   return nullptr;
}

void NetInterface::setAllowsConnections(bool allow)
{
   mAllowConnections = allow;
   // Allowing again while the slot is open keeps that slot. Refusing closes only the listening
   // slot; accepted connections send through slots of their own.
   if (allow && !Net::isSlotOpen(mListenSlot))
      mListenSlot = Net::openListenPort();
   else if (!allow && mListenSlot >= 0) {
      Net::closePort(mListenSlot);
      mListenSlot = -1;
   }
}

void NetInterface::processPacketReceiveEvent(const PacketReceiveEvent* event)
{
   // At least the type byte must follow the header, otherwise the datagram is ignored.
   if (!event || event->size < PacketReceiveEvent::kHeaderSize + 1)
      return;
   const std::uint32_t length = std::uint32_t(event->size - PacketReceiveEvent::kHeaderSize);
   const std::int32_t sourceSlot = event->sourceAddress.port;
   // The stream only reads; the event stays untouched.
   BitStream stream(const_cast<std::uint8_t*>(event->data), length);
   std::uint8_t type = 0;
   stream.read(&type);

   // A client still waiting for its answer has peer slot -1 and is not found here, so its accept
   // or reject reaches the switch below.
   if (NetConnection* conn = findConnectionByPeerSlot(sourceSlot)) {
      if (type == NetConnection::ConnectRequestPacket && !conn->isConnectionToServer()) {
         // A repeated request of a client we already took: answer again.
         handleConnectRequest(sourceSlot, &stream);
         return;
      }
      conn->processPacket(NetConnection::PacketType(type), &stream, getTimeMs());
      return;
   }
   switch (type) {
   case NetConnection::ConnectRequestPacket:
      handleConnectRequest(sourceSlot, &stream);
      break;
   case NetConnection::ConnectAcceptPacket:
   case NetConnection::ConnectRejectPacket:
      handleConnectResponse(type, sourceSlot, &stream);
      break;
   default:
      // Data for a connection that is gone: nothing to do.
      break;
   }
}

void NetInterface::sendConnectReject(std::uint32_t connectSequence, const char* reason)
{
   // A refused client has no connection slot to answer through, so the reject leaves by the
   // listening slot; once that is closed, nothing is sent.
   if (!Net::isSlotOpen(mListenSlot))
      return;
   std::uint8_t buffer[512];
   BitStream out(buffer, sizeof(buffer));
   out.write(std::uint8_t(NetConnection::ConnectRejectPacket));
   out.write(connectSequence);
   out.writeString(reason);
   NetAddress address;
   address.port = std::uint16_t(mListenSlot);
   netSendTo(address, buffer, out.getBytePosition());
}

// Reads the sequence number and class name; the stream then stands at the fields
// readConnectRequest expects.
void NetInterface::handleConnectRequest(std::int32_t sourceSlot, BitStream* stream)
{
   if (!mAllowConnections)
      return;
   std::uint32_t connectSequence = 0;
   stream->read(&connectSequence);
   char className[256];
   stream->readString(className, sizeof(className));
   // Checked before anything is changed, so a truncated request cannot displace an existing
   // connection.
   if (!stream->isValid()) {
      Con::printError("NetInterface: truncated connect request dropped.");
      return;
   }

   if (NetConnection* existing = findConnectionByPeerSlot(sourceSlot)) {
      // The sequence tells a repeat from a new attempt. If 7 was accepted, another 7 just gets the
      // accept again, while 8 drops the old connection and goes on to build a new one.
      if (existing->mConnectSequence == connectSequence && existing->isEstablished()) {
         std::uint8_t buffer[16];
         BitStream out(buffer, sizeof(buffer));
         out.write(std::uint8_t(NetConnection::ConnectAcceptPacket));
         out.write(connectSequence);
         existing->sendDatagram(buffer, out.getBytePosition());
         return;
      }
      // A new attempt from the same slot replaces the old connection.
      existing->disconnect("Reconnecting");
      existing->deleteObject();
   }

   ConsoleObject* made = AbstractClassRep::createByName(className);
   // The name comes from the peer and may belong to a class that isn't a connection, or to none;
   // both give null here, and the object made, if there is one, is deleted.
   NetConnection* conn = dynamic_cast<NetConnection*>(made);
   if (!conn) {
      delete made;
      Con::printError("NetInterface: connect request for unknown connection class \"%s\" dropped.", className);
      sendConnectReject(connectSequence, "CHR_INVALID");
      return;
   }
   conn->mPeerSlot = sourceSlot;
   conn->mConnectSequence = connectSequence;
   if (!conn->registerObject()) {
      // Registration failed, so plain delete is used; the later failure paths have a registered
      // object and go through deleteObject.
      delete conn;
      sendConnectReject(connectSequence, "CHR_INVALID");
      return;
   }
   const char* reason = "";
   if (!conn->readConnectRequest(stream, &reason)) {
      sendConnectReject(connectSequence, reason && *reason ? reason : "CHR_INVALID");
      // Clearing the peer slot first stops findConnectionByPeerSlot from returning this connection
      // while it is going away.
      conn->mPeerSlot = -1;
      conn->deleteObject();
      return;
   }
   // The sending slot is opened only once the request has been accepted, so a request refused
   // earlier uses none.
   conn->mSendSlot = Net::openConnectTo("loopback");
   if (conn->mSendSlot < 0) {
      Con::printError("NetInterface: no free port slot for a new connection.");
      sendConnectReject(connectSequence, "CHR_SERVER_FULL");
      conn->mPeerSlot = -1;
      conn->deleteObject();
      return;
   }
   conn->mAddress.port = std::uint16_t(conn->mSendSlot);
   conn->mState = NetConnection::Connected;
   // The silence count starts now. Left at 0 with the clock at 40000, the next
   // checkConnectTimeouts would see more than 30000 ms and drop the new connection.
   conn->mLastReceiveMs = getTimeMs();
   conn->mLastSendMs = conn->mLastReceiveMs;

   std::uint8_t buffer[16];
   BitStream out(buffer, sizeof(buffer));
   out.write(std::uint8_t(NetConnection::ConnectAcceptPacket));
   out.write(connectSequence);
   // The accept must go out before onConnectionEstablished, which may send. The client learns its
   // peer slot from the accept and would discard data arriving ahead of it.
   conn->sendDatagram(buffer, out.getBytePosition());
   if (SimGroup* clients = Sim::getClientGroup())
      clients->addObject(conn);
   conn->onConnectionEstablished(false);
}

void NetInterface::handleConnectResponse(std::uint8_t type, std::int32_t sourceSlot, BitStream* stream)
{
   std::uint32_t connectSequence = 0;
   stream->read(&connectSequence);
   char reason[256] = "";
   if (type == NetConnection::ConnectRejectPacket)
      stream->readString(reason, sizeof(reason));
   if (!stream->isValid()) {
      Con::printError("NetInterface: truncated connect response dropped.");
      return;
   }
   // Only a waiting connection with the same sequence takes the answer, so a late reply to an
   // earlier attempt changes nothing.
   for (NetConnection* conn : mConnections) {
      if (!conn->isConnectionToServer() || conn->mState != NetConnection::AwaitingConnectResponse ||
          conn->mConnectSequence != connectSequence)
         continue;
      if (type == NetConnection::ConnectAcceptPacket) {
         // From here on, datagrams from this slot go straight to the connection.
         conn->mPeerSlot = sourceSlot;
         conn->mState = NetConnection::Connected;
         conn->mLastReceiveMs = getTimeMs();
         conn->onConnectionEstablished(true);
      }
      else {
         conn->mState = NetConnection::Disconnected;
         Net::closeConnectTo(conn->mSendSlot);
         conn->mSendSlot = -1;
         conn->onConnectionRejected(reason);
      }
      // Leaving at once matters: the callback may have changed mConnections, which would
      // invalidate the loop's iterator.
      return;
   }
}

void NetInterface::flushConnectionsToClients()
{
   const std::uint32_t now = getTimeMs();
   // Walking by index and rereading the size keeps the loop valid if sending changes the list.
   for (std::size_t i = 0; i < mConnections.size(); ++i) {
      NetConnection* c = mConnections[i];
      if (!c->isConnectionToServer() && c->isEstablished())
         c->checkPacketSend(false, now);
   }
}

void NetInterface::flushConnectionsToServer()
{
   const std::uint32_t now = getTimeMs();
   for (std::size_t i = 0; i < mConnections.size(); ++i) {
      NetConnection* c = mConnections[i];
      if (c->isConnectionToServer() && c->isEstablished())
         c->checkPacketSend(false, now);
   }
}

void NetInterface::checkConnectTimeouts()
{
   const std::uint32_t now = getTimeMs();
   // Callbacks may delete connections: walk a copy and check membership.
   const std::vector<NetConnection*> snapshot = mConnections;
   for (NetConnection* c : snapshot) {
      if (std::find(mConnections.begin(), mConnections.end(), c) == mConnections.end())
         continue;
      if (c->mState == NetConnection::AwaitingConnectResponse) {
         // Unsigned subtraction survives clock wrap: sent at 4294967000 and now 704 gives 1000, so
         // the retry is due.
         if (now - c->mConnectSendMs < kConnectRetryMs)
            continue;
         if (c->mConnectTries >= kConnectTries) {
            // State and slot are settled before the callback, so it sees a closed connection.
            c->mState = NetConnection::Disconnected;
            Net::closeConnectTo(c->mSendSlot);
            c->mSendSlot = -1;
            c->onConnectTimedOut();
         }
         else {
            c->connect(nullptr); // resend
         }
      }
      else if (c->mState == NetConnection::Connected && now - c->mLastReceiveMs > kConnectionTimeoutMs) {
         c->disconnect("Timed out");
         c->onConnectionTimedOut();
      }
   }
}

ConsoleFunction(allowConnections, void, 2, 2, "(bool allow)")
{
   GNetInterface->setAllowsConnections(Con::readBool(argv[1]));
}
