#pragma once
// The process lists' view of the game's connections. GameConnectionMoves presents one
// GameConnection as a MoveConnection (its control object, move queue and move credit), and
// GameConnectionSource finds the connections through the network interface: the client's
// connection to the server and every server-side game connection.
//
// Lifetimes: each GameConnection owns its GameConnectionMoves, so a pointer handed to a
// process list lives as long as the connection. The source keeps nothing between calls.
// Threads: main thread only. Failures: a control object that is not a process object reads
// as none.

#include "game/core/processList.h"

#include <cstdint>
#include <vector>

class GameConnection;

class GameConnectionMoves final : public MoveConnection {
public:
   explicit GameConnectionMoves(GameConnection& connection) : mConnection(connection) {}
   GameConnectionMoves(const GameConnectionMoves&) = delete;
   GameConnectionMoves& operator=(const GameConnectionMoves&) = delete;

   // Null when there is none or it is not a process object.
   ProcessObject* getControlObject() const override;
   std::uint32_t getMoveCount() const override;
   // Null past the end.
   const Move* getMove(std::uint32_t index) const override;
   void clearMoves(std::uint32_t count) override;
   void addMoveCredit(std::uint32_t ticks) override;
   bool isMoveQueueFull() const override;
   void collectAndRecordMove() override;

private:
   // Reads the connection's move list when the cached one was spent.
   void refresh() const;

   GameConnection& mConnection;
   mutable const Move* mMoves = nullptr; // the connection's list, valid until the next move call
   mutable std::uint32_t mCount = 0;
   mutable bool mFresh = false;
};

class GameConnectionSource final : public ConnectionSource {
public:
   // The client's connection to the server when it is a game connection; else null.
   MoveConnection* getServerConnection() override;
   // Replaces out with the server-side game connections.
   void getClientConnections(std::vector<MoveConnection*>& out) override;
};
