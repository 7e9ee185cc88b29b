#pragma once
// ShowTSShape: the shape viewer's scene object. It holds one shape instance with its threads
// (play flag and time scale each), a transform, the focus point (bounds centre moved with the
// transform) and the root-motion switch. It joins the client scene, the client container and
// the "showSet" set while registered and draws itself as one translucent image.
//
// Lifetime: owned by the Sim layer (root group). The instance and its threads die with it.
// Main thread only. Failure: a shape that does not load leaves the object without an instance,
// and registering it then fails.

#include "math/mMatrix.h"
#include "math/mPoint3.h"
#include "sim/sceneObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class TSAnimThread;
class TSShapeInstance;

class ShowTSShape : public SceneObject {
   typedef SceneObject Parent;

public:
   explicit ShowTSShape(const char* shapeName);
   ~ShowTSShape() override;

   bool onAdd() override;
   void onRemove() override;
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;

   TSShapeInstance* getInstance() const { return mInstance.get(); }
   const char* getShapeName() const { return mShapeName; }
   void setPosition(const Point3F& at);
   void applyTransform(const MatrixF& m);
   const Point3F& getFocusPoint() const { return mFocusPoint; }

   void newThread();
   void deleteThread(std::int32_t index);
   void deleteAllThreads();
   std::int32_t getThreadCount() const { return std::int32_t(mThreads.size()); }
   TSAnimThread* getThread(std::int32_t index) const;
   bool getPlay(std::int32_t index) const;
   void setPlay(std::int32_t index, bool play);
   float getThreadScale(std::int32_t index) const;
   void setThreadScale(std::int32_t index, float scale);
   // Removes every sequence of the shape and clears its constructed flag.
   void clearSequences();
   // Advances the playing threads by dt milliseconds, applies root motion, animates.
   void advance(std::uint32_t ms);
   void renderShape();

   bool rootMotion = false;
   bool stick = true;
   float globalTimeScale = 1.0f;

private:
   std::unique_ptr<TSShapeInstance> mInstance;
   char mShapeName[256] = {};
   std::vector<TSAnimThread*> mThreads;
   std::vector<std::uint8_t> mPlay;
   std::vector<float> mScales;
   MatrixF mTransform;
   Point3F mFocusPoint{0, 0, 0};
   Point3F mCenter{0, 0, 0};
   std::uint32_t mLastStateKey = 0;
   const void* mLastState = nullptr;
};
