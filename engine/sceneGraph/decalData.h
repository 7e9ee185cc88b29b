#pragma once
// DecalData: the data block of one kind of decal (size, size variance, growth over its life,
// texture, self-illumination, life span, removal priority), sent to clients with the other
// data blocks. The client loads its texture at preload; deleting the data block first takes
// its decals off the client's decal manager.
//
// Lifetimes: the Sim layer's. Main thread only. Failure: preload fails with a reason (no
// texture name, a texture that does not load); negative sizes become 0 with a warning.

#include "console/consoleTypes.h"
#include "console/sim/simBase.h"
#include "dgl/texture/textureObject.h"

#include <cstdint>

class DecalData : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   enum Priority : std::int32_t { Low = 0, Medium = 1, High = 2 };

   DecalData() = default;
   ~DecalData() override;
   DECLARE_CONOBJECT(DecalData);
   static void initPersistFields();

   bool preload(bool server, char errorBuffer[256]) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   float sizeX = 1.0f;
   float sizeY = 1.0f;
   float sizeVariance = 0.0f;
   float scaleOverTime = 1.0f;
   float scaleOverTimeLifePCT = 1.0f;
   const char* textureName = ""; // interned
   bool selfIlluminated = false;
   std::int32_t lifeSpan = 5000; // milliseconds of game time, read as unsigned
   std::int32_t priority = Medium;

   TextureRef texture;
};

DeclareConsoleType(TypeDecalDataPtr)
