#pragma once
// TSRenderContext: what one shape instance sets while it draws or is queried: the detail
// level, the intra-detail value, the instance's node transforms, the optional scale and the
// node transform currently multiplied onto the world matrix stack. One process-wide context,
// main thread only: one instance draws at a time. The pointed-to transforms belong to the
// instance and stay valid until it clears the context.

#include "math/mMatrix.h"

#include <cstdint>

struct TSRenderContext {
   std::int32_t detail = -1;
   float intraDetail = 0.0f;
   const MatrixF* nodeTransforms = nullptr;
   std::int32_t nodeCount = 0;
   float scale = 1.0f;
   const MatrixF* currentNodeTransform = nullptr; // none while no node transform is pushed

   // The process-wide context (all fields at rest when nobody draws).
   static TSRenderContext& current();
   // Fills the context for one instance; the current node transform starts as none.
   static void set(std::int32_t detail, float intraDetail, const MatrixF* nodeTransforms, std::int32_t nodeCount,
                   float scale);
   // Puts every field back at rest.
   static void clear();
};
