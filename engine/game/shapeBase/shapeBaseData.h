#pragma once
// ShapeBaseData: the data block of every shape object. It names the ".dts" shape (loaded at
// preload through the resource manager, with its "eye", "cam" and "mount%d" nodes found),
// the mass, shadow switches and camera limits, and a "Combat" group tying the object to its
// level-stat records (character type, starting experience, a fixed level, initiative
// values). The "Combat" group stays on the server: the wire format does not carry it.
//
// Failures: a shape that does not load fills the preload error and the data block does not
// load. Lifetimes: the Sim layer's; the shape resource is held until the data block goes.
// Main thread only.

#include "game/world/gameBase.h"

#include <cstdint>

class TSShape;

class ShapeBaseData : public GameBaseData {
   typedef GameBaseData Parent;

public:
   static constexpr int kMaxMountPoints = 32;

   ShapeBaseData();
   ~ShapeBaseData() override;
   ShapeBaseData(const ShapeBaseData&) = delete;
   ShapeBaseData& operator=(const ShapeBaseData&) = delete;
   DECLARE_CONOBJECT(ShapeBaseData);
   static void initPersistFields();

   bool preload(bool server, char errorBuffer[256]) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // The loaded shape; null without one.
   const TSShape* getShape() const { return mShape; }
   // True when the shape's bounds, shrunk to 0.9 about their centre and placed at transform,
   // hold no polygon of a static shape or interior on the server; false without a shape.
   bool checkDeployPos(const MatrixF& transform) const;
   // The frame at position whose z axis is the normalised normal.
   static MatrixF getDeployTransform(const Point3F& position, Point3F normal);

   // Shadows
   bool shadowEnable = false;
   bool shadowCanMove = false;
   bool shadowCanAnimate = false;
   // Render
   StringTableEntry shapeFile = nullptr;
   // Physics
   float mass = 1.0f;
   // Combat
   std::int32_t startingXP = 0;
   std::int32_t level = 0;
   StringTableEntry characterType = nullptr;
   float initiativeRate = 0.5f;
   float readyInitiativeLevel = 1.0f;
   // Camera
   float cameraMaxDist = 0.0f;
   float cameraMinDist = 0.2f;
   float cameraDefaultFov = 64.0f;
   float cameraMinFov = 5.0f;
   float cameraMaxFov = 90.0f;
   bool firstPersonOnly = false;
   bool useEyePoint = false;
   // Presentation
   std::int32_t displayStringID = 0;
   std::int32_t tooltipStringID = 0;
   StringTableEntry iconBitmap = nullptr;

   // Resolved at preload.
   std::int32_t eyeNode = -1;
   std::int32_t cameraNode = -1;
   std::int32_t mountPointNode[kMaxMountPoints];

private:
   void releaseShape();
   TSShape* mShape = nullptr;
};
