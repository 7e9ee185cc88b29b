#pragma once
// BillboardedObject: a placed 3-D shape, ghosted and always in scope; the ghost holds the
// shape instance (with its own copy of the material list) and draws it without animating it.
// The clamp fields travel with the object but do not change the drawing.
//
// Lifetimes: the ghost's instance lives until the shape name changes or the ghost goes. Main
// thread only. Failures: a shape name that loads no shape leaves no instance; nothing draws.

#include "sim/sceneObject.h"

#include <cstdint>
#include <memory>

class TSShapeInstance;

class BillboardedObject : public SceneObject {
   typedef SceneObject Parent;

public:
   static constexpr std::uint32_t kStaticShapeTypeBit = 0x2000;
   static constexpr std::uint32_t kCategoryBit = 0x2000;
   static constexpr std::uint32_t FieldsMask = 1u << 8;

   BillboardedObject();
   ~BillboardedObject() override;
   DECLARE_CONOBJECT(BillboardedObject);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* fieldName) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;

   // Replaces the instance by one of shapeName (none for an empty or unknown name).
   void loadShape();

   TSShapeInstance* getShapeInstance() const { return mShapeInstance.get(); }
   StringTableEntry getShapeName() const { return mShapeName; }
   bool isClampX() const { return mClampX; }
   bool isClampY() const { return mClampY; }
   bool isClampZ() const { return mClampZ; }
   bool isTranslucent() const { return mTranslucent; }

private:
   StringTableEntry mShapeName;
   bool mClampX = false;
   bool mClampY = false;
   bool mClampZ = false;
   bool mTranslucent = false;

   std::unique_ptr<TSShapeInstance> mShapeInstance;
   SceneRenderQueue* mLastQueue = nullptr;
};
