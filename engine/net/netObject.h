#pragma once
// NetObject: a Sim object that a server-side connection mirrors ("ghosts") onto the client
// side. The server object records what changed as dirty mask bits; each packet the
// connection asks it to write the dirty parts (packUpdate) and the client's copy, the ghost,
// reads them back (unpackUpdate) in the same order. A ghost is made on the client by its
// network class id, so every ghosted class registers with IMPLEMENT_CO_NETOBJECT_V1.
//
// Client and server share one process, so a ghost keeps a self-clearing pointer to the
// server object it mirrors (null once that object is deleted, or for a remote server).
//
// Lifetimes: server objects are owned by the Sim; ghosts by their client connection (a
// SimGroup), deleted with it or when the server's object is deleted or leaves scope.
// Threads: main thread only. Failures: a ghost that cannot read its update calls
// NetConnection::setLastError; the connection reports it and drops the rest of the packet.

#include "console/sim/simBase.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"

#include <cstdint>

class BitStream;
class NetObject;
class NetConnection;
class GameConnection;
struct GhostInfo;

// What a connection's scope pass knows of the viewer.
struct CameraScopeQuery {
   NetObject* camera = nullptr;
   Point3F pos;
   Point3F orientation{0.0f, 1.0f, 0.0f};
   float fov = 1.5707963f; // radians
   float sinFov = 1.0f;
   float cosFov = 0.0f;
   float visibleDistance = 1000.0f;
};

class NetObject : public SimObject {
   typedef SimObject Parent;

public:
   enum NetFlag : std::uint32_t {
      IsGhost = 1u << 1,
      ScopeAlways = 1u << 6,
      Ghostable = 1u << 8,
   };
   // Set only in the first update a ghost receives (whose mask carries every bit).
   static constexpr std::uint32_t InitialUpdateMask = 1u << 31;

   NetObject();
   ~NetObject() override;
   DECLARE_CONOBJECT(NetObject);

   bool onAdd() override;
   void onRemove() override;

   // --- side -----------------------------------------------------------------------------
   bool isGhost() const { return (mNetFlags & IsGhost) != 0; }
   bool isClientObject() const { return isGhost(); }
   bool isServerObject() const { return !isGhost(); }
   bool isGhostable() const { return (mNetFlags & Ghostable) != 0; }
   bool isScopeAlways() const { return (mNetFlags & ScopeAlways) != 0; }
   std::uint32_t getNetFlags() const { return mNetFlags; }
   void setGhostable(bool on);
   // An always-in-scope server object is ghosted to every connection that ghosts.
   void setScopeAlways(bool on);

   // The server object this ghost mirrors in the same process; null for a server object,
   // a ghost of a remote server or once the server object is gone.
   NetObject* getServerObject() const { return static_cast<NetObject*>(mServerObject); }

   // --- dirty state ----------------------------------------------------------------------
   // Marks bits for sending on every connection that ghosts this object (server only).
   void setMaskBits(std::uint32_t bits);
   // Takes bits back from every connection's pending mask.
   void clearMaskBits(std::uint32_t bits);
   // The same as setMaskBits, under the name classes use for data changes.
   void setDirtyBits(std::uint32_t bits) { setMaskBits(bits); }

   // Writes the parts of mask this object sends; answers the bits to keep dirty (sent again
   // with the next packet).
   virtual std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream);
   // Reads what packUpdate wrote; bad values go to conn->setLastError.
   virtual void unpackUpdate(NetConnection* conn, BitStream* stream);
   // Ghost priority in a full packet: higher goes first. The base grows with skipped packets.
   virtual float getUpdatePriority(CameraScopeQuery* query, std::uint32_t updateMask, std::int32_t updateSkips);
   // A control object puts what its viewer sees in scope (NetConnection::objectInScope).
   virtual void onCameraScopeQuery(NetConnection* conn, CameraScopeQuery* query);

   // --- control --------------------------------------------------------------------------
   // The connection that controls this object (null: none); game objects override.
   virtual void setControllingConnection(GameConnection* conn) { mControllingConnection = conn; }
   GameConnection* getControllingConnection() const { return mControllingConnection; }
   // Extra state of the control object sent with every packet to its controlling client.
   virtual void writePacketData(GameConnection* conn, BitStream* stream) {}
   virtual void readPacketData(GameConnection* conn, BitStream* stream) {}

   // --- viewing (overridden by shapes) ---------------------------------------------------
   // The eye transform at time dt ahead; false when the object cannot be viewed from.
   virtual bool getCameraTransform(float dt, MatrixF* transform);
   virtual Point3F getVelocity() const { return Point3F(); }
   virtual float getCameraFov() const { return 90.0f; }
   virtual bool isValidCameraFov(float fov) const { return false; }
   virtual void setCameraFov(float fov) {}

private:
   friend class NetConnection;
   friend struct GhostInfo;

   std::uint32_t mNetFlags = 0;
   SimObject* mServerObject = nullptr;   // registered pointer; clears itself
   GhostInfo* mFirstObjectRef = nullptr; // this object's ghost records, one per connection
   GameConnection* mControllingConnection = nullptr;
};
