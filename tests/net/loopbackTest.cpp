/*
 * Exercises the transport that stands in for sockets inside one process. A send through an open
 * port slot only queues the packet, and deliver() later hands it to mGame as an event, which the
 * tests inspect in mGame->packets. Slots, queue and record pool are shared state behind the Net
 * functions, so what one step leaves open or queued shows in the next.
 */
#include "netFixture.h"

#include <cstring>

namespace {

class Loopback : public NetTest {
protected:
   // On this transport the port field carries the slot number to send through.
   static NetAddress through(std::int32_t slot)
   {
      NetAddress a;
      a.port = std::uint16_t(slot);
      return a;
   }
   void TearDown() override
   {
      // Closes all slots, open or not, and ignores the errors for the unopened ones. A slot left
      // open would shift the numbers the next test expects.
      for (std::int32_t i = 0; i < Net::kPortSlotCount; ++i)
         Net::closePort(i);
      NetTest::TearDown();
   }
};

TEST_F(Loopback, SlotsAreTakenLowestFirstAndReusedAfterClosing)
{
   EXPECT_EQ(Net::openListenPort(), 0);
   EXPECT_EQ(Net::getListenPort(), 0);
   EXPECT_EQ(Net::openConnectTo("anything"), 1);
   EXPECT_EQ(Net::getSlotState(1), Net::kSlotConnected);
   EXPECT_EQ(Net::getSlotState(0), Net::kSlotOpened);
   // A null address takes no slot, while any text does.
   EXPECT_EQ(Net::openConnectTo(nullptr), -1);
   EXPECT_EQ(Net::closeConnectTo(0), Net::NoError);
   EXPECT_EQ(Net::getListenPort(), -1);
   // Slot 0 is free again and comes before the untouched slots above 1. With 0 and 1 taken, the
   // loop from 2 fills the table and the next two opens fail.
   EXPECT_EQ(Net::openConnectTo("loopback"), 0);
   for (std::int32_t i = 2; i < Net::kPortSlotCount; ++i)
      EXPECT_EQ(Net::openConnectTo("loopback"), i);
   EXPECT_EQ(Net::openConnectTo("loopback"), -1);
   EXPECT_EQ(Net::openListenPort(), -1);
}

TEST_F(Loopback, ClosingABadSlotReportsErrorFour)
{
   EXPECT_EQ(Net::closePort(16), Net::NotASocket);
   EXPECT_EQ(Net::closePort(-1), Net::NotASocket);
   EXPECT_EQ(Net::closeConnectTo(3), Net::NotASocket); // never opened
   // Pins the number itself, which comparing names would not notice changing.
   EXPECT_EQ(int(Net::NotASocket), 4);
   EXPECT_TRUE(Net::openPort(28000));
}

TEST_F(Loopback, PacketsArriveInSendingOrderAsSizedEventsFromLoopback)
{
   const std::int32_t slot = Net::openConnectTo("loopback");
   mGame->forward = false;
   const char first[] = "first";
   const std::vector<std::uint8_t> second(300, 0xAB);
   EXPECT_EQ(netSendTo(through(slot), first, 5), Net::NoError);
   EXPECT_EQ(netSendTo(through(slot), second.data(), second.size()), Net::NoError);
   EXPECT_EQ(netSendTo(through(slot), nullptr, 0), Net::NoError); // empty: never posted
   // Sending does not call the receiver; packets wait until deliver().
   EXPECT_TRUE(mGame->packets.empty());
   deliver();
   ASSERT_EQ(mGame->packets.size(), 2u);
   // The event's size counts 20 bytes ahead of the data, so 5 bytes of data give 25 and 300 give
   // 320.
   EXPECT_EQ(mGame->packets[0].size, 20 + 5);
   EXPECT_EQ(std::string(mGame->packets[0].data.begin(), mGame->packets[0].data.end()), "first");
   EXPECT_EQ(mGame->packets[1].size, 20 + 300);
   EXPECT_EQ(mGame->packets[1].data, second);
   for (const auto& p : mGame->packets) {
      EXPECT_EQ(p.source.type, NetAddress::LoopbackType);
      EXPECT_EQ(p.source.port, slot);
      EXPECT_STREQ(netAddressToString(p.source), "loopback");
   }
   EXPECT_EQ(Net::getQueuedCount(), 0u);
}

TEST_F(Loopback, SendThroughAClosedSlotIsAnErrorAndNothingArrives)
{
   mGame->forward = false;
   const char data[] = "lost";
   // Slot 5 exists but was never opened and 99 lies outside the table; both give the same error. A
   // wrong address type gets an error of its own.
   EXPECT_EQ(netSendTo(through(5), data, 4), Net::NotASocket);
   EXPECT_EQ(netSendTo(through(99), data, 4), Net::NotASocket);
   NetAddress other;
   other.type = 1;
   EXPECT_EQ(netSendTo(other, data, 4), Net::WrongProtocolType);
   deliver();
   EXPECT_TRUE(mGame->packets.empty());
}

TEST_F(Loopback, ADatagramTooLargeForAnEventIsDroppedWithAWarning)
{
   const std::int32_t slot = Net::openConnectTo("loopback");
   mGame->forward = false;
   // One byte over the limit is refused; taking one off then tests the limit itself.
   std::vector<std::uint8_t> big(Net::kMaxDatagramSize + 1, 1);
   EXPECT_EQ(netSendTo(through(slot), big.data(), big.size()), Net::InvalidPacketProtocol);
   EXPECT_TRUE(printed("exceeds"));
   big.pop_back(); // the largest that fits
   EXPECT_EQ(netSendTo(through(slot), big.data(), big.size()), Net::NoError);
   deliver();
   ASSERT_EQ(mGame->packets.size(), 1u);
   EXPECT_EQ(mGame->packets[0].size, 20 + Net::kMaxDatagramSize);
}

TEST_F(Loopback, ThePoolGrowsOnlyWhenItRunsDry)
{
   const std::int32_t slot = Net::openConnectTo("loopback");
   mGame->forward = false;
   EXPECT_EQ(Net::getRecordCount(), Net::kInitialRecords);
   const char data[] = "x";
   // Nothing is delivered during the loop, so each packet holds a record and the pool has to add
   // three.
   for (std::uint32_t i = 0; i < Net::kInitialRecords + 3; ++i)
      netSendTo(through(slot), data, 1);
   EXPECT_EQ(Net::getRecordCount(), Net::kInitialRecords + 3);
   deliver();
   // deliver() returned the records, so this burst reuses them and the pool stays the same size.
   // Its packets are still queued, which is why the count below covers the first burst alone.
   for (std::uint32_t i = 0; i < Net::kInitialRecords; ++i)
      netSendTo(through(slot), data, 1);
   EXPECT_EQ(Net::getRecordCount(), Net::kInitialRecords + 3);
   EXPECT_EQ(mGame->packets.size(), Net::kInitialRecords + 3);
}

TEST_F(Loopback, EveryTextIsTheLoopbackAddressAndAllAddressesMatch)
{
   NetAddress a;
   a.port = 7;
   // The text is not parsed: the port in it is ignored, and the 7 set before becomes 0.
   EXPECT_TRUE(netStringToAddress("IP:192.168.0.1:28000", &a));
   EXPECT_EQ(a.type, NetAddress::LoopbackType);
   EXPECT_EQ(a.port, 0);
   EXPECT_FALSE(netStringToAddress(nullptr, &a));
   NetAddress b;
   b.port = 9;
   // The ports are 0 and 9, yet the addresses match; only a null pointer does not.
   EXPECT_TRUE(netAddressesMatch(&a, &b));
   EXPECT_FALSE(netAddressesMatch(&a, nullptr));
}

TEST_F(Loopback, ShutdownFreesQueuedPackets)
{
   const std::int32_t slot = Net::openConnectTo("loopback");
   const char data[] = "pending";
   netSendTo(through(slot), data, 7);
   Net::shutdown();
   EXPECT_EQ(Net::getQueuedCount(), 0u);
   EXPECT_FALSE(Net::isSlotOpen(slot));
   // Starting the layer again lets deliver() show that the packet queued before the shutdown did
   // not survive it.
   ASSERT_TRUE(Net::init());
   deliver();
   EXPECT_TRUE(mGame->packets.empty());
}

} // namespace
