#pragma once
// A running console, simulation and loopback device per test, a game object that hands
// packet events to the network interface, and helpers that connect a client to the server
// and pump frames the way the main loop does.

#include "../console/consoleFixture.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "platformSDL/platformNet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Records every packet event, then hands it to the network interface (unless told not to).
class LoopbackGame : public GameInterface {
public:
   struct Packet {
      std::uint16_t size;
      NetAddress source;
      std::vector<std::uint8_t> data;
   };
   void processPacketReceiveEvent(const PacketReceiveEvent* e) override
   {
      packets.push_back({e->size, e->sourceAddress,
                         std::vector<std::uint8_t>(e->data, e->data + (e->size - PacketReceiveEvent::kHeaderSize))});
      if (forward)
         GNetInterface->processPacketReceiveEvent(e);
   }
   std::vector<Packet> packets;
   bool forward = true;
};

class NetTest : public ::testing::Test {
protected:
   static inline std::uint32_t sNowMs = 1000;
   static std::uint32_t now() { return sNowMs; }

   void SetUp() override
   {
      Con::init();
      Sim::init();
      ASSERT_TRUE(Net::init());
      NetStringTable::create();
      sNowMs = 1000;
      GNetInterface->setTimeSourceForTests(&now);
      mGame = std::make_unique<LoopbackGame>();
      Con::addOutputConsumer(&ConsoleCapture::consume);
      ConsoleCapture::get().take();
   }
   void TearDown() override
   {
      Con::removeOutputConsumer(&ConsoleCapture::consume);
      Sim::shutdown();
      GNetInterface->setAllowsConnections(false);
      GNetInterface->setTimeSourceForTests(nullptr);
      mGame.reset();
      Net::shutdown();
      NetStringTable::destroy();
      Con::setVariable("Pref::Server::Password", "");
   }

   // Delivers what is queued (events of one pass).
   void deliver()
   {
      Net::process();
      mGame->processEvents();
   }
   // One frame: the server flushes to its clients, the client to the server.
   void pump(int frames = 1)
   {
      for (int i = 0; i < frames; ++i) {
         sNowMs += 16;
         GNetInterface->flushConnectionsToClients();
         deliver();
         GNetInterface->flushConnectionsToServer();
         deliver();
      }
   }
   // Makes a client connection, lets the server accept it and answers the server's side.
   GameConnection* connectClient()
   {
      GNetInterface->setAllowsConnections(true);
      mClient = new GameConnection;
      EXPECT_TRUE(adopt(mClient));
      EXPECT_TRUE(mClient->connect("loopback"));
      deliver(); // request reaches the server
      deliver(); // accept reaches the client
      mServer = GameConnection::getLocalClientConnection();
      EXPECT_NE(mServer, nullptr);
      EXPECT_TRUE(mClient->isEstablished());
      return mServer;
   }
   // Registers obj and puts it in the root group, so that the simulation's shutdown deletes it.
   static bool adopt(SimObject* obj)
   {
      if (!obj->registerObject())
         return false;
      Sim::getRootGroup()->addObject(obj);
      return true;
   }
   static std::vector<std::string> lines()
   {
      std::vector<std::string> out;
      for (const CapturedLine& l : ConsoleCapture::get().take())
         out.push_back(l.text);
      return out;
   }
   static bool printed(const std::string& part)
   {
      for (const CapturedLine& l : ConsoleCapture::get().take())
         if (l.text.find(part) != std::string::npos)
            return true;
      return false;
   }

   std::unique_ptr<LoopbackGame> mGame;
   GameConnection* mClient = nullptr;
   GameConnection* mServer = nullptr;
};
