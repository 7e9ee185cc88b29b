#pragma once
// AttackDebugRenderer: shows in the world the outline of the area an attack covers, while
// attacks are tuned. The server object is shown by attackTrigger (the attack builds the
// outline, three points per triangle, in the renderer's own frame at the attacker) and its
// ghost draws it as one triangle list in ObjColor.
//
// Lifetimes: the Sim layer's; the ghost is in the scene only while visible. Main thread only.
// A ghost update is outside data: a point count beyond kMaxPoints or a short stream leaves
// the ghost hidden.

#include "math/mColor.h"
#include "sim/sceneObject.h"

#include <vector>

class Attack;
class Player;

class AttackDebugRenderer : public SceneObject {
   typedef SceneObject Parent;

public:
   static constexpr std::uint32_t StateMask = 1u << 1;
   static constexpr std::uint32_t kMaxPoints = 3 * 4096;

   AttackDebugRenderer();
   DECLARE_CONOBJECT(AttackDebugRenderer);
   static void initPersistFields();
   bool onAdd() override;
   void onRemove() override;
   void onInspectApplied() override;

   // At the attacker, with the attack's outline.
   void show(const Attack& attack, const Player& attacker);
   void hide();
   bool isVisible() const { return mVisible; }
   const std::vector<Point3F>& getPoints() const { return mPoints; }

   std::uint32_t packUpdate(NetConnection* connection, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;

   ColorI mColor{255, 0, 0, 255};

private:
   bool mVisible = false;
   std::vector<Point3F> mPoints;
   const SceneRenderQueue* mLastQueue = nullptr;
};
