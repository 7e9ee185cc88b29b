/*
 * Passes the process lists' requests on to one GameConnection and keeps the pointer and count that
 * its getMoveList returned. getMoveCount starts a walk by reading the list anew, getMove serves
 * entries from that cached list, and the calls that change moves or credit drop it, since the
 * connection's list is valid only until its next move call.
 */
#include "game/core/gameConnectionMoves.h"

#include "game/core/gameConnection.h"
#include "net/netInterface.h"

ProcessObject* GameConnectionMoves::getControlObject() const
{
   return dynamic_cast<ProcessObject*>(mConnection.getControlObject());
}

void GameConnectionMoves::refresh() const
{
   if (mFresh)
      return;
   mConnection.getMoveList(&mMoves, &mCount);
   mFresh = true;
}

std::uint32_t GameConnectionMoves::getMoveCount() const
{
   mFresh = false; // a new walk over the queue starts here
   refresh();
   return mCount;
}

const Move* GameConnectionMoves::getMove(std::uint32_t index) const
{
   refresh();
   return index < mCount ? mMoves + index : nullptr;
}

void GameConnectionMoves::clearMoves(std::uint32_t count)
{
   mFresh = false;
   mConnection.clearMoves(count);
}

void GameConnectionMoves::addMoveCredit(std::uint32_t ticks)
{
   // More credit can make more received moves due, so the cached count is stale.
   mFresh = false;
   mConnection.addMoveCredit(ticks);
}

bool GameConnectionMoves::isMoveQueueFull() const
{
   return mConnection.isMoveQueueFull();
}

void GameConnectionMoves::collectAndRecordMove()
{
   mFresh = false;
   mConnection.collectAndRecordMove(); // a full queue records nothing; the list checks first
}

MoveConnection* GameConnectionSource::getServerConnection()
{
   GameConnection* conn = GameConnection::getConnectionToServer();
   return conn ? conn->getMoveConnection() : nullptr;
}

void GameConnectionSource::getClientConnections(std::vector<MoveConnection*>& out)
{
   // Cleared before the interface check, so without a network interface the caller gets an empty
   // list.
   out.clear();
   if (!GNetInterface)
      return;
   for (NetConnection* c : GNetInterface->getConnections())
      if (!c->isConnectionToServer())
         if (auto* game = dynamic_cast<GameConnection*>(c))
            out.push_back(game->getMoveConnection());
}
