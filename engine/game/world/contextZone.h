#pragma once
// ContextZone: a game object that is nothing but a polyhedral region and its contexts, a
// place in a scene that the cursor picks and clicks like any object (its default box physics
// shape in the Contexts space is what the picking ray hits). Shown in the editor as a
// translucent polyhedron. Its ghost carries the whole shape with every update.
//
// Script callbacks on the zone itself: "onAdd" and "onRemove" (the zone's id).
// Lifetimes: the Sim layer's. Main thread only.

#include "game/world/gameBase.h"
#include "game/world/polyhedronRegion.h"

class ContextZone : public GameBase {
   typedef GameBase Parent;

public:
   // Set by every transform change on the server: any update re-sends the whole zone.
   static constexpr std::uint32_t kShapeMask = 1u << 0;

   ContextZone();
   DECLARE_CONOBJECT(ContextZone);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onEditorEnable() override;
   void onEditorDisable() override;
   void setWorldTransform(const MatrixF& transform) override;

   // Stores the polyhedron; the object box, transform and clip list follow.
   void setPolyhedron(const TriggerPolyhedron& polyhedron);
   const TriggerPolyhedron& getPolyhedron() const { return mPolyhedron; }
   const PolyhedronRegion& getRegion() const { return mRegion; }
   // The engine's convex query: one box convex of the zone when queryBox (world) meets it.
   void buildConvex(const Box3F& queryBox, ConvexWorkingList& list);
   bool isShown() const { return mShown; }
   bool getContextIconsOnMouse() const { return mContextIconsOnMouse; }

   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;

   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;

private:
   TriggerPolyhedron mPolyhedron;
   bool mContextIconsOnMouse = false;
   PolyhedronRegion mRegion{mPolyhedron};
   bool mShown = false;
};
