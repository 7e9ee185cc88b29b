// What a character's data block names of its face and markers: the hair pivot node with its
// callback, the face meshes of either profile, and the marker textures.
#include "game/player.h"

#include "game/playerData.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cstring>

namespace {

constexpr const char* kMarkerTexturePaths[Player::kMarkerTextureCount] = {
    "korub/data/ui/hud/Healthring_top.png", "korub/data/ui/hud/SelectRing.DDS", "korub/data/ui/hud/Healthring_bar.png",
    "korub/data/ui/hud/Healthring_select.png", "korub/data/ui/hud/SelectRing2.png"};

void onHairPivotNode(TSShapeInstance&, std::int32_t, MatrixF& transform, void* userData)
{
   static_cast<Player*>(userData)->applyFaceProfile(transform);
}

std::int32_t findMeshObjectIndex(TSShapeInstance& instance, const char* name)
{
   const TSShapeInstance::MeshObjectInstance* wanted = instance.findMeshObject(name);
   if (!wanted)
      return -1;
   for (std::int32_t i = 0; i < instance.getMeshObjectCount(); ++i)
      if (instance.getMeshObject(i) == wanted)
         return i;
   return -1;
}

} // namespace

void Player::bindFaceParts(TSShapeInstance* instance)
{
   mHairPivotNode = -1;
   mLeftFaceMeshCount = 0;
   mRightFaceMeshCount = 0;
   if (!instance || !mPlayerData)
      return;
   if (StringTableEntry pivot = mPlayerData->hairPivot; pivot && *pivot) {
      mHairPivotNode = instance->getShape()->findNode(pivot);
      if (mHairPivotNode >= 0) {
         instance->setNodeHandling(mHairPivotNode, TSShapeInstance::NodeCallback);
         // The instance is this object's own: it never outlives the pointer.
         instance->setNodeCallback(&onHairPivotNode, this);
      }
   }
   const auto collect = [&](const StringTableEntry* names, std::array<std::int32_t, kMaxFaceMeshes>& out,
                            std::int32_t& count) {
      for (int k = 0; k < PlayerData::kFaceParts && count < kMaxFaceMeshes; ++k)
         if (names[k] && *names[k])
            out[std::size_t(count++)] = findMeshObjectIndex(*instance, names[k]);
   };
   collect(mPlayerData->rightFacePart, mRightFaceMeshes, mRightFaceMeshCount);
   collect(mPlayerData->leftFacePart, mLeftFaceMeshes, mLeftFaceMeshCount);
}

void Player::loadMarkerTextures()
{
   for (int i = 0; i < kMarkerTextureCount; ++i)
      mMarkerTextures[std::size_t(i)].set(kMarkerTexturePaths[i], BitmapTexture, false);
}

void Player::applyFaceProfile(MatrixF&)
{
   // The profile turn belongs to the effects; nothing until they land.
}
