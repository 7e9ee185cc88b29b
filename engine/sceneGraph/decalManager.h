#pragma once
// DecalManager: the client's placed decals. Each decal is a quad of four world corners laid
// on a surface, with its data block, birth time, colour and opacity; the manager ages them in
// game time (full opacity for three quarters of the life, then a linear fade, removal once the
// life is over), grows them towards the data's scaleOverTime, evicts the least important one
// at 256 and draws them as one translucent render image (sort kind 6), sorted by data so that
// texture and blend changes happen only between kinds.
//
// Records come from blocks of 256 on a free list; blocks are freed only with the manager.
// gDecalManager is the client's one manager, made and deleted by the scene subsystem.
// Main thread only. No add call fails visibly: a quad that cannot be formed adds nothing.

#include "math/mPoint3.h"
#include "sim/sceneObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DecalData;

struct DecalInstance {
   DecalData* data = nullptr;
   Point3F point[4];                // P0 .. P3, world space
   std::uint32_t birthTime = 0;     // game-time milliseconds
   float fade = 1.0f;
   float scale = 1.0f;
   float red = 1.0f, green = 1.0f, blue = 1.0f;
   float opacity = 1.0f;
   DecalInstance* next = nullptr;   // free-list link
};

class DecalManager final : public SceneObject {
   typedef SceneObject Parent;

public:
   static constexpr std::uint32_t kTypeBit = 0x200;
   static constexpr std::uint32_t kMaxDecals = 256;
   static constexpr std::uint32_t kBlockSize = 256;
   static constexpr float kWorldExtent = 10000000.0f;

   DecalManager();
   ~DecalManager() override;
   DECLARE_CONOBJECT(DecalManager);

   // Adds a decal (see the header comment); nothing when the quad cannot be formed.
   void addDecal(const Point3F& position, const Point3F& direction, Point3F normal, const Point3F& scale,
                 DecalData* data, float red, float green, float blue, float opacity);
   void addDecalUnscaled(const Point3F& position, const Point3F& direction, const Point3F& normal, DecalData* data,
                         float red, float green, float blue, float opacity);
   // In-plane axes from the world axes, with the data's size variance.
   void addDecalAlongNormal(const Point3F& position, Point3F normal, DecalData* data, float red, float green,
                            float blue, float opacity);
   // Frees the lowest-priority decal, among equals the one with the least life left.
   void freeLeastImportantDecal();
   void clear();
   // Frees every decal of data.
   void dataDeleted(const DecalData* data);

   // Ages, fades, grows and sorts the decals, and queues the one image while any exist.
   bool prepRenderImage(SceneRenderQueue& state, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;
   // The decals' quads in array order (texture and blend switches between kinds).
   void renderDecals();

   const std::vector<DecalInstance*>& getDecals() const { return mDecals; }
   std::uint32_t getBlockCount() const { return std::uint32_t(mBlocks.size()); }

private:
   DecalInstance* allocDecal();
   void freeDecal(DecalInstance* decal);
   // Stores a new decal's corners from its centre and in-plane half axes.
   void placeDecal(DecalInstance* decal, const Point3F& centre, const Point3F& side, const Point3F& up);
   // A decal record with data, birth time and colour, after eviction at the limit.
   DecalInstance* startDecal(DecalData* data, float red, float green, float blue, float opacity);

   DecalInstance* mFreeList = nullptr;
   std::vector<std::unique_ptr<DecalInstance[]>> mBlocks;
   std::vector<DecalInstance*> mDecals;
   const SceneRenderQueue* mLastState = nullptr;
   std::uint32_t mLastStateKey = 0;
   bool mNeedsSort = false;
};

// The client's decal manager (null outside game start-up and shutdown).
extern DecalManager* gDecalManager;
