#pragma once
// Markers and paths. BaseMarker is an invisible placed point, shown only in the editor as a
// small wire tetrahedron in its colour; it is in the scene (container, scene graph, physics)
// only while the editor is on. Marker is a knot of a Path: a group of markers that it turns,
// by sequence number, into an entry of the path manager.
//
// Lifetimes: registered Sim objects; a Path's entry lives in the path manager until
// clearPaths, after which the next rebuild takes a new one. Main thread only.

#include "console/sim/simBase.h"
#include "sim/sceneObject.h"

#include <cstdint>
#include <string>

class BaseMarker : public SceneObject {
   typedef SceneObject Parent;

public:
   static constexpr std::uint32_t kMarkerTypeBit = 0x40;
   static constexpr std::uint32_t kMarkerCategoryBit = 0x40000;
   static constexpr std::uint32_t kEditMask = 1u << 8;
   static constexpr float kHalfSize = 0.25f;

   BaseMarker();
   DECLARE_CONOBJECT(BaseMarker);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onEditorEnable() override;
   void onEditorDisable() override;
   void onStaticModified(const char* fieldName) override;
   void onInspectApplied() override;

   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;

   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;
   // The wire tetrahedron at the render transform, in the colour (alpha 1).
   void renderShape() const;

   const ColorF& getColour() const { return mColour; }

   // True while the console variable "editingMission" is set.
   static bool isEditingMission();

protected:
   ColorF mColour{1.0f, 0.0f, 0.0f, 1.0f};
};

class Marker : public BaseMarker {
   typedef BaseMarker Parent;

public:
   enum KnotType : std::int32_t { Normal = 0, PositionOnly = 1, Kink = 2 };
   enum Smoothing : std::int32_t { Linear = 0, Spline = 1 };

   DECLARE_CONOBJECT(Marker);
   static void initPersistFields();

   void onGroupAdd() override;
   void onInspectApplied() override;

   std::int32_t mSeqNum = 0;
   std::int32_t mKnotType = Normal;
   std::int32_t mMSToNext = 1000;
   std::int32_t mSmoothingType = Spline;
   bool mMeleeAttackProtected = false;
   bool mRangedAttackProtected = false;
   std::int32_t mDelayTimeMS = 0;
   std::int32_t mDelayTimeVarianceMS = 0;
   StringTableEntry mAnimationName = nullptr;

   // DelayTimeMS + (draw mod (2 × variance + 1)) − variance, not below 0; a variance below 0
   // counts as 0. Computed in 64 bits.
   static std::int64_t delayFromDraw(std::int32_t delayMs, std::int32_t varianceMs, std::uint32_t draw);
};

class Path : public SimGroup {
   typedef SimGroup Parent;

public:
   DECLARE_CONOBJECT(Path);
   static void initPersistFields();

   void addObject(SimObject* object) override;
   void removeObject(SimObject* object) override;

   // Sorts the members by seqNum and hands the markers to the path manager as knots; every
   // call draws new delays. Nothing without a path manager.
   void rebuildFromMarkers();
   // The path manager's entry; −1 until the first rebuild.
   std::int32_t getPathIndex() const { return mPathIndex; }
   bool isLooping() const { return mIsLooping; }

private:
   bool mIsLooping = true;
   std::int32_t mPathIndex = -1;
   std::uint32_t mPathGeneration = 0; // the manager's generation mPathIndex came from
};

// Rebuilds every Path in "MissionGroup" and the groups nested in it, breadth first.
void pathOnMissionLoadDone();
