#pragma once
// GameConnection: the game's connection between the client and the server side. It adds to
// NetConnection the game's connect request (the game string "ZEB YOLVERN", protocol 12,
// the join password and up to 16 script arguments, answered by the script method
// "onConnectRequest"), the control object the client drives, and the move queue: the
// client records one 64-byte Move per tick and sends it, the server processes it on the
// control object as its process list gives move credit.
//
// Lifetimes: as NetConnection. The control and camera objects are self-clearing references.
// Threads: main thread only. Failures: rejections are reason texts ("CHR_GAME",
// "CHR_PROTOCOL_LESS", "CHR_PROTOCOL_GREATER", "CHR_PASSWORD", "CR_INVALID_ARGS" or what
// the script answered); the join password is never printed.

#include "game/core/gameConnectionMoves.h"
#include "game/core/move.h"
#include "net/netConnection.h"

#include <deque>
#include <string>
#include <vector>

class GameConnection : public NetConnection {
   typedef NetConnection Parent;

public:
   static constexpr const char* kGameString = "ZEB YOLVERN";
   static constexpr std::uint32_t kCurrentProtocolVersion = 12;
   static constexpr std::uint32_t kMinProtocolVersion = 12;
   static constexpr std::uint32_t kMaxConnectArgs = 16;
   static constexpr std::uint32_t kMaxMoveQueueSize = 30;
   static constexpr std::uint32_t kLagThresholdMs = 1500;

   GameConnection();
   ~GameConnection() override;
   DECLARE_CONOBJECT(GameConnection);

   void onRemove() override;

   // --- connect request ------------------------------------------------------------------
   void writeConnectRequest(BitStream* stream) override;
   bool readConnectRequest(BitStream* stream, const char** errorString) override;
   void onConnectionEstablished(bool isInitiator) override;
   // Arguments sent with the connect request; more than 16 are refused (console error).
   bool setConnectArgs(std::uint32_t argc, const char** argv);
   const std::vector<std::string>& getConnectArgs() const { return mConnectArgs; }
   void setJoinPassword(const char* password) { mJoinPassword = password ? password : ""; }
   // 12 once a request was accepted; 0 before.
   std::uint32_t getProtocolVersion() const { return mProtocolVersion; }

   // --- control and view -----------------------------------------------------------------
   // Server side: the object this client drives (null: none); sent to the client's side.
   void setControlObject(NetObject* obj);
   NetObject* getControlObject() const { return mControlObject; }
   // True when this connection drives obj.
   bool controlsObject(const NetObject* obj) const { return obj && obj == getControlObject(); }
   void assignCameraObject(NetObject* obj) { mCameraObject = obj; }
   NetObject* getCameraObject() const { return mCameraObject; }
   // The camera when set, else the control object.
   NetObject* getViewObject() const;
   // View queries answered by the view object; false without one.
   bool getViewTransform(float dt, MatrixF* transform) const;
   bool getCameraVelocity(Point3F* velocity) const;
   bool getViewFov(float* fov) const;
   bool isValidCameraFov(float fov) const;
   bool setCameraFov(float fov);

   // --- screen effects -------------------------------------------------------------------
   // Client side: how far the screen is washed out white, flashed by damage or faded to black
   // (0 none, 1 full); the game view draws nothing while one of them is full.
   float getWhiteOut() const { return mWhiteOut; }
   float getDamageFlash() const { return mDamageFlash; }
   float getBlackOut() const { return mBlackOut; }
   void setWhiteOut(float level) { mWhiteOut = level; }
   void setDamageFlash(float level) { mDamageFlash = level; }
   void setBlackOut(float level) { mBlackOut = level; }

   // --- moves ----------------------------------------------------------------------------
   // Server side: ticks the process list ran, as credit for processing queued moves.
   void addMoveCredit(std::uint32_t ticks);
   std::uint32_t getMoveCredit() const { return mMoveCredit; }
   // Client side: true when the queue cannot take another move.
   bool isMoveQueueFull() const;
   // Client side: records the next move for this tick; false when the queue is full.
   bool collectAndRecordMove();
   // The moves to process now: on the server those received and covered by credit, on the
   // client those recorded but not yet processed locally. Valid until the next move call.
   void getMoveList(const Move** moves, std::uint32_t* count);
   // Marks the first count moves of getMoveList as processed.
   void clearMoves(std::uint32_t count);
   std::uint32_t getMoveQueueSize() const { return std::uint32_t(mMoveList.size()); }
   // The input the next recorded move takes (the input layer fills it).
   static void setNextMove(const Move& move) { sNextMove = move; }
   // This connection as the process lists see it; lives as long as the connection.
   MoveConnection* getMoveConnection() { return &mMoveView; }

   // --- lag ------------------------------------------------------------------------------
   // Client side: raises "setLagIcon" ("1"/"0") on this connection when packets stop or
   // start arriving again.
   void updateLagIcon();
   bool isLagging() const { return mLagging; }

   // The client's connection to the server, when it is a GameConnection.
   static GameConnection* getConnectionToServer();
   // The server's connection to the local client, when it is a GameConnection.
   static GameConnection* getLocalClientConnection();

protected:
   void writePacket(BitStream* stream, bool isInitialPacket) override;
   void readPacket(BitStream* stream) override;
   bool hasPendingSubclassData() const override;
   NetObject* getScopeObject() const override { return getControlObject(); }

private:
   void setClientControlObject(NetObject* ghost);
   static void setControlFlag(NetObject* obj, bool on);

   std::vector<std::string> mConnectArgs;
   std::string mJoinPassword;
   std::string mRejectReason; // keeps a script's answer alive for the caller
   std::uint32_t mProtocolVersion = 0;

   SimObjectPtr<NetObject> mControlObject;
   SimObjectPtr<NetObject> mCameraObject;
   std::int32_t mSentControlIndex = -1;

   std::deque<Move> mMoveList;
   std::vector<Move> mMoveScratch;
   std::uint32_t mFirstUnprocessed = 0;    // client: moves of the list already run locally
   std::uint32_t mNextMoveId = 1;          // client
   std::uint32_t mLastSentMoveId = 0;      // client
   std::uint32_t mLastReceivedMoveId = 0;  // server
   std::uint32_t mLastProcessedMoveId = 0; // server; acknowledged to the client
   std::uint32_t mMoveCredit = 0;          // server
   bool mLagging = false;
   float mWhiteOut = 0.0f;
   float mDamageFlash = 0.0f;
   float mBlackOut = 0.0f;
   GameConnectionMoves mMoveView{*this};

   static Move sNextMove;
};
