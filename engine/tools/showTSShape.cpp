/*
 * Loads a shape, plays its animation threads and draws it for the viewer. The constructor runs the
 * companion script, loads the shape and starts one thread; onAdd then enters the object in the
 * scene, the container, the set and the viewer, and onRemove takes it out again. advance moves the
 * threads and can pass ground motion through applyTransform to setPosition, which keeps the focus
 * point and world transform in step. For drawing, prepRenderImage queues an image, renderObject
 * sets the matrix, and renderShape chooses the detail level and draws. Threads, play flags and
 * scales are parallel vectors and must change together.
 */
#include "tools/showTSShape.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "console/stringTable.h"
#include "core/resourceFacade.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "gui/core/guiControl.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneContainer.h"
#include "tools/shapeViewer.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kStaticObjectType = 1;

// The "showSet" set, made and named on demand in the root group.
SimSet* showSet(bool create)
{
   // An object of that name that is not a SimSet counts as missing because the cast gives null.
   if (auto* set = dynamic_cast<SimSet*>(Sim::findObjectByPath("showSet")))
      return set;
   if (!create)
      return nullptr;
   auto* set = new SimSet();
   // A set that could not be registered has no other owner yet, so it is deleted here.
   if (!set->registerObjectWithName("showSet")) {
      delete set;
      return nullptr;
   }
   if (SimGroup* root = Sim::getRootGroup())
      root->addObject(set);
   return set;
}

} // namespace

ShowTSShape::ShowTSShape(const char* shapeName)
{
   mTypeMask = kStaticObjectType;
   // A null name becomes an empty one, and a name longer than 255 characters is cut to fit the
   // buffer.
   std::snprintf(mShapeName, sizeof(mShapeName), "%s", shapeName ? shapeName : "");
   // A shape "x.dts" brings its constructor script "x.cs" along.
   const std::string name = mShapeName;
   // The search is case-sensitive and stops at the first match: "a/b.dts" runs "a/b.cs", and a
   // name without ".dts" runs no script.
   const std::size_t dts = name.find(".dts");
   if (dts != std::string::npos) {
      const std::string script = name.substr(0, dts) + ".cs";
      const char* argv[] = {"exec", script.c_str()};
      Con::executeArgv(2, argv);
   }
   // A failed load and a resource of another type both end as null, which leaves mInstance empty
   // and the thread list at zero.
   auto* shape = dynamic_cast<TSShape*>(ResourceFacade::load(mShapeName));
   if (!shape)
      return;
   mInstance = std::make_unique<TSShapeInstance>(shape, true);
   newThread();
   shape->center = shape->bounds.getCenter();
   mCenter = shape->center;
   mTransform = MatrixF();
   // This comes last because setPosition needs the instance, mCenter and a fresh mTransform.
   setPosition(ShapeViewer::get().cameraPosition);
}

ShowTSShape::~ShowTSShape()
{
   // The thread pointers belong to the instance, so they are dropped before it is destroyed.
   mThreads.clear();
   mInstance.reset();
}

TSAnimThread* ShowTSShape::getThread(std::int32_t index) const
{
   return index >= 0 && index < getThreadCount() ? mThreads[std::size_t(index)] : nullptr;
}

bool ShowTSShape::getPlay(std::int32_t index) const
{
   return index >= 0 && index < getThreadCount() && mPlay[std::size_t(index)];
}

void ShowTSShape::setPlay(std::int32_t index, bool play)
{
   if (index >= 0 && index < getThreadCount())
      mPlay[std::size_t(index)] = play ? 1 : 0;
}

float ShowTSShape::getThreadScale(std::int32_t index) const
{
   return index >= 0 && index < getThreadCount() ? mScales[std::size_t(index)] : 0.0f;
}

void ShowTSShape::setThreadScale(std::int32_t index, float scale)
{
   if (index >= 0 && index < getThreadCount())
      mScales[std::size_t(index)] = scale;
}

void ShowTSShape::setPosition(const Point3F& at)
{
   if (!mInstance)
      return;
   // The focus point is the bounds centre shifted by the position: centre (0,0,1) at (5,0,0) gives
   // (5,0,1).
   mFocusPoint = mCenter + at;
   mTransform.setPosition(at);
   setWorldTransform(mTransform);
}

void ShowTSShape::applyTransform(const MatrixF& m)
{
   mTransform = mTransform * m;
   // Going through setPosition with the new position refreshes the focus point and the world
   // transform, which the product alone would leave behind.
   setPosition(mTransform.getPosition());
}

bool ShowTSShape::onAdd()
{
   // Refusing before the parent's onAdd means there is nothing to undo for a shape that did not
   // load.
   if (!mInstance)
      return false;
   if (!Parent::onAdd())
      return false;
   ShapeViewer& v = ShapeViewer::get();
   v.orbitDistance = mInstance->getShape()->radius;
   v.minDistance = 1.0f;
   setOrbitCentre(mFocusPoint, true);
   SceneContainers::client().addObject(this);
   if (gClientSceneGraph)
      gClientSceneGraph->addObjectToScene(this);
   mObjBox = mInstance->getShape()->bounds;
   updateWorldBox();
   if (SimSet* set = showSet(true))
      set->addObject(this);
   v.currentShape = this;
   return true;
}

void ShowTSShape::onRemove()
{
   // Passing false keeps removal from creating the set just to take something out of it.
   if (SimSet* set = showSet(false))
      set->removeObject(this);
   if (gClientSceneGraph)
      gClientSceneGraph->removeObjectFromScene(this);
   SceneContainers::client().removeObject(this);
   ShapeViewer& v = ShapeViewer::get();
   // The controls are updated while currentShape still points here; the pointer is cleared
   // afterwards.
   if (v.currentShape == this)
      updateThreadControls();
   if (v.currentShape == this)
      v.currentShape = nullptr;
   // The viewer holds plain pointers, so both are reset to keep them from outliving this object.
   if (v.loadedShape == this)
      v.loadedShape = nullptr;
   Parent::onRemove();
}

void ShowTSShape::newThread()
{
   if (!mInstance)
      return;
   TSAnimThread* thread = mInstance->addThread();
   // Returning before the three pushes keeps the vectors equal in length when no thread is made.
   if (!thread)
      return;
   mThreads.push_back(thread);
   mPlay.push_back(1);
   mScales.push_back(1.0f);
}

void ShowTSShape::deleteThread(std::int32_t index)
{
   if (index < 0 || index >= getThreadCount())
      return;
   // The thread is destroyed while its pointer is still at hand, then the same index is erased
   // from all three vectors. Later threads move down: after deleting 1, the former thread 2
   // answers to index 1.
   mInstance->destroyThread(mThreads[std::size_t(index)]);
   mThreads.erase(mThreads.begin() + index);
   mPlay.erase(mPlay.begin() + index);
   mScales.erase(mScales.begin() + index);
}

void ShowTSShape::deleteAllThreads()
{
   // Index 0 is valid while a thread remains, so each pass shortens the list and the loop ends.
   while (getThreadCount() > 0)
      deleteThread(0);
}

void ShowTSShape::clearSequences()
{
   if (!mInstance)
      return;
   // The sequences belong to the TSShape and not to the instance, so this edits the shape itself.
   TSShape* shape = mInstance->getShape();
   while (!shape->sequences.empty())
      shape->sequences.erase(shape->sequences.begin());
   shape->clearTriggers();
   shape->sequencesConstructed = false;
}

void ShowTSShape::advance(std::uint32_t ms)
{
   if (!mInstance)
      return;
   // Milliseconds become scaled seconds: 50 ms at a global scale of 2 is 0.1 s, and a thread scale
   // of 0.5 then advances that thread by 0.05 s.
   const float seconds = globalTimeScale * 0.001f * float(ms);
   for (std::int32_t i = 0; i < getThreadCount(); ++i)
      if (mPlay[std::size_t(i)])
         mInstance->advanceThreadTime(mThreads[std::size_t(i)], mScales[std::size_t(i)] * seconds);
   if (rootMotion) {
      // The ground transform is refreshed after the threads have moved, so it reflects this step's
      // motion.
      mInstance->updateGroundTransform();
      applyTransform(mInstance->getGroundTransform());
   }
   mInstance->animateCurrentDetail();
}

bool ShowTSShape::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   // The same queue with the same key means the image is already in, and a second insert would
   // draw the shape twice.
   if (mLastState == &queue && mLastStateKey == stateKey)
      return false;
   mLastState = &queue;
   mLastStateKey = stateKey;
   SceneRenderImage image;
   image.object = this;
   image.isTranslucent = true;
   image.sortKind = 5;
   queue.insertRenderImage(image);
   // The result is false even after queuing; the image reaches the renderer through the queue, not
   // through the return value.
   return false;
}

void ShowTSShape::renderObject(const SceneRenderImage&)
{
   gfxPushState();
   gfxPushMatrix(kGfxWorld);
   // The transform goes on before the scale, so vertices are scaled in object space first and then
   // placed in the world.
   gfxMultMatrix(kGfxWorld, &getRenderTransform());
   gfxScale(kGfxWorld, getScale().x, getScale().y, getScale().z);
   renderShape();
   gfxPopMatrix(kGfxWorld);
   gfxPopState();
}

void ShowTSShape::renderShape()
{
   if (!mInstance)
      return;
   SimObject* slider = Sim::findObjectByPath("showDetailSlider");
   if (Con::getBoolVariable("$showAutoDetail", false)) {
      mInstance->selectCurrentDetail();
      auto* control = dynamic_cast<GuiControl*>(slider);
      if (control && control->isAwake()) {
         char text[32];
         // The slider shows level and blend as one number: level 2 with an intra-detail of 0.25
         // reads 2.75.
         std::snprintf(text, sizeof(text), "%g",
                       double(float(mInstance->getCurrentDetail()) + 1.0f - mInstance->getCurrentIntraDetail()));
         slider->writeField(StringTable::insert("value"), nullptr, text);
      }
   }
   else if (slider) {
      const float v = float(std::atof(slider->readField(StringTable::insert("value"))));
      // This reverses the slider formula: 2.75 splits into level 2 and an intra-detail of 1 - 0.75
      // = 0.25, while exactly 2 gives an intra-detail of 1.
      const float level = std::floor(v);
      mInstance->setCurrentDetail(std::int32_t(level), 1.0f - (v - level));
   }
   SimObject* info1 = Sim::findObjectByPath("showDetailInfoText1");
   SimObject* info2 = Sim::findObjectByPath("showDetailInfoText2");
   if (info1 && info2) {
      const TSShape& shape = *mInstance->getShape();
      const std::int32_t dl = mInstance->getCurrentDetail();
      // The current detail may lie outside the table; size and polygon count are then shown as 0
      // instead of being looked up.
      const bool level = dl >= 0 && std::size_t(dl) < shape.details.size();
      const float distance = (ShapeViewer::get().cameraPosition - mFocusPoint).len();
      char text[128];
      std::snprintf(text, sizeof(text), "detail level: %i, detail size: %i", int(dl),
                    level ? int(shape.details[std::size_t(dl)].size) : 0);
      info1->writeField(StringTable::insert("text"), nullptr, text);
      std::snprintf(text, sizeof(text), "size: %g, polys: %i, dist: %g",
                    double(GSurface::projectRadius(std::max(distance, 0.0001f), shape.radius) * GSurface::getPixelScale()),
                    level ? int(shapePolyCount(shape, dl)) : 0, double(distance));
      info2->writeField(StringTable::insert("text"), nullptr, text);
   }
   // The detail level may have just changed above, so the nodes are animated again for the level
   // about to be drawn.
   mInstance->animateCurrentDetail();
   if (ShapeViewer::get().loadedShape == this && ShapeViewer::get().renderSkeleton)
      mInstance->renderNodeAxes(MatrixF(), getScale());
   else
      mInstance->render();
}
