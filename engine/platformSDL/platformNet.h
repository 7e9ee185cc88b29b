#pragma once
// The platform's network layer: an in-process loopback device instead of sockets. Every
// datagram sent through an open port slot joins one first-in, first-out queue; Net::process
// (once per main-loop pass) turns every queued datagram into a packet GameEvent posted to
// the game object, whose handler passes it on to the network interface. Every address is
// the loopback address; a packet event's source address carries the port slot the datagram
// was sent through, so the receiver can tell its connections apart.
//
// Lifetimes: Net::init makes the record pool, Net::shutdown frees it with anything still
// queued. Threads: main thread only; nothing here is locked.
// Failures: sends answer a Net::Error code; a datagram larger than a packet event can carry
// is refused with a console warning (never posted with a wrapped size).

#include "platformSDL/gameEvent.h"

#include <cstddef>
#include <cstdint>

namespace Net {

enum Error : std::int32_t {
   NoError = 0,
   WrongProtocolType = 1,
   InvalidPacketProtocol = 2,
   WouldBlock = 3,
   NotASocket = 4, // closed or out-of-range port slot
   UnknownError = 5,
};

constexpr std::int32_t kPortSlotCount = 16;
// Port slot state words.
constexpr std::uint32_t kSlotOpened = 0;
constexpr std::uint32_t kSlotConnected = 2;
// Records in the pool after start-up.
constexpr std::uint32_t kInitialRecords = 16;
// The largest datagram a packet event holds.
constexpr std::size_t kMaxDatagramSize = PacketReceiveEvent::kMaxDataSize;

// Clears the port table and fills the free pool; true.
bool init();
// Frees every queued and pooled record and clears the port table.
void shutdown();
// Posts every queued datagram, oldest first, as a packet event to the game object (dropped
// when there is none).
void process();

// Accepts any port number; true.
bool openPort(std::int32_t port);
// The first free slot, remembered as the listening slot; -1 when all are taken.
std::int32_t openListenPort();
// The slot listened on; -1 when none.
std::int32_t getListenPort();
// The first free slot, marked connected to the (loopback) address; -1 for a null text or
// when every slot is taken.
std::int32_t openConnectTo(const char* addressText);
// Closes a slot: NoError, or NotASocket for a slot above 15 or not open.
Error closeConnectTo(std::int32_t slot);
Error closePort(std::int32_t slot);
bool isSlotOpen(std::int32_t slot);
// State word of a slot (kSlotOpened, kSlotConnected); 0 for a closed or bad slot.
std::uint32_t getSlotState(std::int32_t slot);

// Records made so far (kInitialRecords after init, one more whenever the pool ran dry).
std::uint32_t getRecordCount();
// Datagrams waiting for the next Net::process.
std::uint32_t getQueuedCount();

} // namespace Net

// Queues a datagram through the slot named by address.port: NoError; WrongProtocolType for a
// non-loopback address; NotASocket for a closed or bad slot (nothing is sent);
// InvalidPacketProtocol (with a console warning) for a datagram longer than
// Net::kMaxDatagramSize.
Net::Error netSendTo(const NetAddress& address, const void* data, std::size_t length);
// Any text gives the loopback address (type 2, everything else 0); false only for null.
bool netStringToAddress(const char* text, NetAddress* address);
// "loopback"; the text is static.
const char* netAddressToString(const NetAddress& address);
// True whenever both addresses are given.
bool netAddressesMatch(const NetAddress* a, const NetAddress* b);
