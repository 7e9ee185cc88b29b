/*
 * Carries datagrams from netSendTo to the game object within the process. A slot is first claimed
 * by openListenPort or openConnectTo; netSendTo then copies the bytes into a pooled record and
 * queues it, and process copies each record into a shared event, returns the record to the pool
 * and posts the event. All of this state sits in gDevice. init begins with shutdown, so calling it
 * again closes open slots and discards queued datagrams.
 */
#include "platformSDL/platformNet.h"

#include "platformSDL/eventSink.h"
#include "services/print.h"

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

struct PacketRecord {
   std::uint32_t sourceState = 0;
   std::int32_t sourceSlot = -1;
   std::vector<std::uint8_t> data;
};

struct PortSlot {
   bool open = false;
   // 0 is also kSlotOpened, so the open flag, not this word, tells a free slot from a newly opened
   // one.
   std::uint32_t state = 0;
};

// A record belongs to freePool or sendQueue, or to a local pointer while it moves between them;
// recordCount covers them all, wherever they are.
struct LoopbackDevice {
   PortSlot slots[Net::kPortSlotCount];
   std::int32_t listenSlot = -1;
   std::deque<std::unique_ptr<PacketRecord>> freePool;
   std::deque<std::unique_ptr<PacketRecord>> sendQueue;
   std::uint32_t recordCount = 0;
   // One event buffer reused by every pass.
   std::unique_ptr<PacketReceiveEvent> event;
};

LoopbackDevice gDevice;

bool validOpenSlot(std::int32_t slot)
{
   // The range is tested before the array is indexed, so callers may pass any number, including
   // the -1 of a failed open.
   return slot >= 0 && slot < Net::kPortSlotCount && gDevice.slots[slot].open;
}

std::int32_t takeFreeSlot()
{
   // The lowest free slot wins, so closed numbers are reused: with 0 and 2 open, the next caller
   // gets 1.
   for (std::int32_t i = 0; i < Net::kPortSlotCount; ++i)
      if (!gDevice.slots[i].open) {
         gDevice.slots[i].open = true;
         gDevice.slots[i].state = Net::kSlotOpened;
         return i;
      }
   return -1;
}

} // namespace

namespace Net {

bool init()
{
   shutdown();
   for (std::uint32_t i = 0; i < kInitialRecords; ++i)
      gDevice.freePool.push_back(std::make_unique<PacketRecord>());
   gDevice.recordCount = kInitialRecords;
   return true;
}

void shutdown()
{
   gDevice.sendQueue.clear();
   gDevice.freePool.clear();
   gDevice.recordCount = 0;
   for (PortSlot& s : gDevice.slots)
      s = PortSlot{};
   gDevice.listenSlot = -1;
   gDevice.event.reset();
}

void process()
{
   if (!gDevice.event)
      gDevice.event = std::make_unique<PacketReceiveEvent>();
   PacketReceiveEvent& event = *gDevice.event;
   // The live queue is tested each time round, so a datagram queued while an event is being posted
   // still goes out in this pass.
   while (!gDevice.sendQueue.empty()) {
      std::unique_ptr<PacketRecord> record = std::move(gDevice.sendQueue.front());
      gDevice.sendQueue.pop_front();
      const std::size_t length = record->data.size();
      // Sends refuse anything larger; this guards the 16-bit size field regardless.
      if (length > 0 && length <= kMaxDatagramSize) {
         std::memcpy(event.data, record->data.data(), length);
         event.sourceAddress = NetAddress{};
         event.sourceAddress.port = std::uint16_t(record->sourceSlot);
      }
      // The length was saved above because clearing sets the size to 0; the vector keeps its
      // capacity for the next send. The record is pooled before the post, so a send made during it
      // can reuse the record.
      record->data.clear();
      gDevice.freePool.push_back(std::move(record));
      if (length == 0 || length > kMaxDatagramSize)
         continue;
      // The size covers header and payload: 100 bytes of data give kHeaderSize + 100.
      event.size = std::uint16_t(PacketReceiveEvent::kHeaderSize + length);
      Platform::postEvent(event);
   }
}

bool openPort(std::int32_t)
{
   return true;
}

std::int32_t openListenPort()
{
   const std::int32_t slot = takeFreeSlot();
   // A second call moves the listening role to the new slot and leaves the earlier one open. When
   // no slot is free, -1 is stored and getListenPort answers -1.
   gDevice.listenSlot = slot;
   return slot;
}

std::int32_t getListenPort()
{
   return validOpenSlot(gDevice.listenSlot) ? gDevice.listenSlot : -1;
}

std::int32_t openConnectTo(const char* addressText)
{
   if (!addressText)
      return -1;
   const std::int32_t slot = takeFreeSlot();
   if (slot < 0)
      return -1;
   NetAddress address;
   // The slot is already claimed at this point, so a failed conversion has to give it back.
   if (!netStringToAddress(addressText, &address)) {
      closeConnectTo(slot);
      return -1;
   }
   gDevice.slots[slot].state = kSlotConnected;
   return slot;
}

Error closeConnectTo(std::int32_t slot)
{
   if (!validOpenSlot(slot))
      return NotASocket;
   gDevice.slots[slot] = PortSlot{};
   // Without this, getListenPort would report the slot as listening again once another connection
   // reused its number.
   if (gDevice.listenSlot == slot)
      gDevice.listenSlot = -1;
   return NoError;
}

Error closePort(std::int32_t slot)
{
   return closeConnectTo(slot);
}

bool isSlotOpen(std::int32_t slot)
{
   return validOpenSlot(slot);
}

std::uint32_t getSlotState(std::int32_t slot)
{
   return validOpenSlot(slot) ? gDevice.slots[slot].state : 0;
}

std::uint32_t getRecordCount()
{
   return gDevice.recordCount;
}

std::uint32_t getQueuedCount()
{
   return std::uint32_t(gDevice.sendQueue.size());
}

} // namespace Net

Net::Error netSendTo(const NetAddress& address, const void* data, std::size_t length)
{
   if (address.type != NetAddress::LoopbackType)
      return Net::WrongProtocolType;
   const std::int32_t slot = address.port;
   if (!validOpenSlot(slot))
      return Net::NotASocket;
   if (length > Net::kMaxDatagramSize) {
      Print::warning("Net: a datagram of %zu bytes exceeds the %zu bytes of a packet event and was dropped.", length,
                     Net::kMaxDatagramSize);
      return Net::InvalidPacketProtocol;
   }
   std::unique_ptr<PacketRecord> record;
   // The pool grows on demand: after init, a 17th datagram queued before the next process call
   // makes a new record, which later joins the pool, and the count stays at 17.
   if (gDevice.freePool.empty()) {
      record = std::make_unique<PacketRecord>();
      ++gDevice.recordCount;
   }
   else {
      record = std::move(gDevice.freePool.front());
      gDevice.freePool.pop_front();
   }
   record->sourceState = gDevice.slots[slot].state;
   record->sourceSlot = slot;
   const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
   // Null data is stored as an empty record whatever the length; the send still answers NoError,
   // and process recycles the record without posting an event.
   record->data.assign(bytes, bytes + (data ? length : 0));
   gDevice.sendQueue.push_back(std::move(record));
   return Net::NoError;
}

bool netStringToAddress(const char* text, NetAddress* address)
{
   if (!text || !address)
      return false;
   *address = NetAddress{};
   return true;
}

const char* netAddressToString(const NetAddress&)
{
   return "loopback";
}

bool netAddressesMatch(const NetAddress* a, const NetAddress* b)
{
   return a && b;
}
