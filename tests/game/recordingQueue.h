#pragma once
// A render queue that keeps the images objects insert, under a state key and a visibility a
// test sets.

#include "sim/sceneGraphSeam.h"

#include <cstdint>
#include <vector>

class RecordingQueue : public SceneRenderQueue {
public:
   void insertRenderImage(const SceneRenderImage& image) override { images.push_back(image); }
   std::uint32_t getStateKey() const override { return key; }
   bool isObjectVisible(const Box3F&) const override { return visible; }
   void setupBaseProjection() const override {}
   void setupObjectProjection(const SceneObject&) const override {}

   std::vector<SceneRenderImage> images;
   std::uint32_t key = 1;
   bool visible = true;
};
