/*
 * Keeps the drawing state in one function-local static, which set overwrites field by field and
 * clear replaces with a default-built value; a null transform array forces the node count to zero.
 */
#include "ts/tsRenderContext.h"

TSRenderContext& TSRenderContext::current()
{
   static TSRenderContext sContext;
   return sContext;
}

void TSRenderContext::set(std::int32_t detail, float intraDetail, const MatrixF* nodeTransforms, std::int32_t nodeCount,
                          float scale)
{
   TSRenderContext& c = current();
   c.detail = detail;
   c.intraDetail = intraDetail;
   c.nodeTransforms = nodeTransforms;
   c.nodeCount = nodeTransforms ? nodeCount : 0;
   c.scale = scale;
   c.currentNodeTransform = nullptr;
}

void TSRenderContext::clear()
{
   current() = TSRenderContext();
}
