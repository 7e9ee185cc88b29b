/*
 * Keeps an object's place in the ghost-always set and its chain of ghost records in step with its
 * flags and lifetime. The chain starting at mFirstObjectRef holds a record for each connection
 * ghosting the object, so a change is marked, and later cleared, per connection. The update, scope
 * and camera methods here are neutral defaults.
 */
#include "net/netObject.h"

#include "net/bitStream.h"
#include "net/netConnection.h"

IMPLEMENT_CONOBJECT(NetObject);

NetObject::NetObject() = default;

NetObject::~NetObject()
{
   // A ghost deleted by anyone but its connection leaves the connection's table through the
   // registered pointer; the server link is dropped here.
   if (mServerObject)
      mServerObject->unregisterPointer(&mServerObject);
   // Ends only because detachObject unlinks the record, moving mFirstObjectRef on.
   while (mFirstObjectRef)
      mFirstObjectRef->connection->detachObject(mFirstObjectRef);
}

bool NetObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (isServerObject() && isScopeAlways() && isGhostable())
      if (SimSet* always = Sim::getGhostAlwaysSet())
         always->addObject(this);
   return true;
}

void NetObject::onRemove()
{
   if (SimSet* always = Sim::getGhostAlwaysSet())
      if (always->isMember(this))
         always->removeObject(this);
   while (mFirstObjectRef)
      mFirstObjectRef->connection->detachObject(mFirstObjectRef);
   Parent::onRemove();
}

void NetObject::setGhostable(bool on)
{
   on ? mNetFlags |= Ghostable : mNetFlags &= ~Ghostable;
   // Membership in the set depends on both flags, so it is worked out again.
   setScopeAlways(isScopeAlways());
}

void NetObject::setScopeAlways(bool on)
{
   on ? mNetFlags |= ScopeAlways : mNetFlags &= ~ScopeAlways;
   // Before registration only the flag is stored; onAdd joins the set later.
   if (!isProperlyAdded() || isGhost())
      return;
   SimSet* always = Sim::getGhostAlwaysSet();
   if (!always)
      return;
   const bool wanted = isScopeAlways() && isGhostable();
   if (wanted && !always->isMember(this))
      always->addObject(this);
   else if (!wanted && always->isMember(this))
      always->removeObject(this);
}

void NetObject::setMaskBits(std::uint32_t bits)
{
   // Callers cannot request an initial update through this call.
   bits &= ~InitialUpdateMask;
   for (GhostInfo* info = mFirstObjectRef; info; info = info->nextObjectRef)
      info->updateMask |= bits;
}

void NetObject::clearMaskBits(std::uint32_t bits)
{
   for (GhostInfo* info = mFirstObjectRef; info; info = info->nextObjectRef)
      info->updateMask &= ~bits;
}

std::uint32_t NetObject::packUpdate(NetConnection*, std::uint32_t, BitStream*)
{
   return 0;
}

void NetObject::unpackUpdate(NetConnection*, BitStream*) {}

float NetObject::getUpdatePriority(CameraScopeQuery*, std::uint32_t, std::int32_t updateSkips)
{
   // Priority grows with waiting: 10 skipped updates give 1.0.
   return float(updateSkips) * 0.1f;
}

void NetObject::onCameraScopeQuery(NetConnection*, CameraScopeQuery*) {}

bool NetObject::getCameraTransform(float, MatrixF*)
{
   return false;
}
