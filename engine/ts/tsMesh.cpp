/*
 * Reads, checks and writes a shape's triangle meshes, casts rays against them and blends skinned
 * vertices. readGeometry handles the part both mesh kinds share and refuses primitives and indices
 * that point outside their arrays, because the triangle and ray code indexes without checks. The
 * skin mesh's read continues with bones and influences and drops influences that are out of range,
 * on which skin relies in the same way. Primitives stay stored as lists, strips and fans and are
 * unrolled into index triples when triangles are needed. The write methods follow the layout of
 * the reads, so both must change together.
 */
#include "ts/tsMesh.h"

#include "console/console.h"
#include "ts/tsByteIO.h"
#include "ts/tsRenderContext.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::uint32_t kMaxVerts = 65536; // indices are 16 bits
constexpr std::uint32_t kMaxBones = 65536;

std::string meshLabel(const TSMeshReadContext& ctx)
{
   return "mesh " + std::to_string(ctx.meshNumber);
}

} // namespace

std::int32_t TSMesh::nextMeshIndex()
{
   static std::int32_t sNext = 0;
   return ++sNext;
}

bool TSMesh::read(TS::ByteReader& in, const TSMeshReadContext& ctx)
{
   return readGeometry(in, ctx);
}

bool TSMesh::readGeometry(TS::ByteReader& in, const TSMeshReadContext& ctx)
{
   const std::string label = meshLabel(ctx);
   std::int32_t radiusWhole = 0;
   if (!in.s32(numFrames, "mesh frame count") || !in.s32(numMatFrames, "mesh material frame count") ||
       !in.s32(parentMesh, "mesh parent") || !in.box(bounds, "mesh bounds") || !in.point3(center, "mesh centre") ||
       !in.s32(radiusWhole, "mesh radius"))
      return false;
   radius = float(radiusWhole);
   // The rest of the code treats verts as a single frame, with no frame offset, so other counts
   // are refused.
   if (numFrames != 1 || numMatFrames != 1)
      return in.fail(label + " has " + std::to_string(numFrames) + " frames and " + std::to_string(numMatFrames) +
                     " material frames; only one of each is supported");
   const TSMesh* parent = nullptr;
   // Only a mesh read earlier can be a parent. The range test stands first because the number
   // indexes ctx.earlier, and an empty slot is refused before its type is asked.
   if (parentMesh != -1) {
      if (parentMesh < 0 || parentMesh >= ctx.meshNumber || !ctx.earlier[parentMesh] ||
          ctx.earlier[parentMesh]->getMeshType() != StandardMeshType || getMeshType() != StandardMeshType)
         return in.fail(label + " names parent mesh " + std::to_string(parentMesh) + ", which is not an earlier standard mesh");
      parent = ctx.earlier[parentMesh].get();
   }
   const bool own = parent == nullptr;

   std::uint32_t vertCount = 0;
   // A child stores the count but no vertices after it, hence the element size 0.
   if (!in.count(vertCount, own ? 12 : 0, "vertex count", kMaxVerts))
      return false;
   if (own) {
      verts.resize(vertCount);
      for (Point3F& v : verts)
         if (!in.point3(v, "vertices"))
            return false;
   }
   std::uint32_t tvertCount = 0;
   if (!in.count(tvertCount, own ? 8 : 0, "texture coordinate count", kMaxVerts))
      return false;
   if (own) {
      tverts.resize(tvertCount);
      for (Point2F& t : tverts)
         if (!in.point2(t, "texture coordinates"))
            return false;
      norms.resize(vertCount);
      for (Point3F& n : norms)
         if (!in.point3(n, "normals"))
            return false;
      // Encoded normals are read only to move past them; the bytes are not kept.
      if (ctx.version >= 22) {
         std::vector<std::uint8_t> encoded(vertCount);
         if (!in.bytes(vertCount, encoded.data(), "encoded normals"))
            return false;
      }
   }
   std::uint32_t colorCount = 0;
   if (ctx.version >= 26) {
      if (!in.count(colorCount, own ? 4 : 0, "colour count", kMaxVerts))
         return false;
      if (own) {
         colors.resize(colorCount);
         for (std::uint32_t& c : colors)
            if (!in.u32(c, "colours"))
               return false;
      }
   }
   // The child gets full copies, so it is used like any other mesh. A parent that is itself a
   // child works too, since its arrays were filled when it was read.
   if (parent) {
      verts = parent->verts;
      tverts = parent->tverts;
      norms = parent->norms;
      colors = ctx.version >= 26 ? parent->colors : std::vector<std::uint32_t>();
   }
   // This holds by construction for a mesh with its own data; it catches a child whose stored
   // counts differ from the arrays it copied.
   if (verts.size() != vertCount || tverts.size() != tvertCount || (ctx.version >= 26 && colors.size() != colorCount))
      return in.fail(label + " counts differ from those of its parent mesh");
   // Vertices, texture coordinates and colours are matched by one index; of these only the colours
   // may be absent.
   if (tverts.size() != verts.size())
      return in.fail(label + " has " + std::to_string(tverts.size()) + " texture coordinates for " +
                     std::to_string(verts.size()) + " vertices");
   if (!colors.empty() && colors.size() != verts.size())
      return in.fail(label + " has " + std::to_string(colors.size()) + " colours for " + std::to_string(verts.size()) +
                     " vertices");

   std::uint32_t primCount = 0;
   if (!in.count(primCount, 8, "primitive count"))
      return false;
   primitives.resize(primCount);
   for (TSDrawPrimitive& p : primitives)
      if (!in.u16(p.start, "primitives") || !in.u16(p.numElements, "primitives") || !in.u32(p.matIndex, "primitives"))
         return false;
   std::uint32_t indexCount = 0;
   if (!in.count(indexCount, 2, "index count"))
      return false;
   indices.resize(indexCount);
   for (std::uint16_t& i : indices)
      if (!in.u16(i, "indices"))
         return false;
   std::uint32_t mergeCount = 0;
   if (!in.count(mergeCount, 2, "merge index count"))
      return false;
   mergeIndices.resize(mergeCount);
   for (std::uint16_t& i : mergeIndices)
      if (!in.u16(i, "merge indices"))
         return false;
   std::uint32_t flags = 0;
   if (!in.s32(vertsPerFrame, "vertices per frame") || !in.u32(flags, "mesh flags"))
      return false;
   // The type bits must agree with the type this object already has. The whole word is then kept
   // in mMeshType, so that writeGeometry can put the other bits back too.
   if ((flags & TypeMask) != getMeshType())
      return in.fail(label + " flags give type " + std::to_string(flags & TypeMask) + " after type " +
                     std::to_string(getMeshType()));
   mMeshType = flags;

   for (std::size_t i = 0; i < primitives.size(); ++i) {
      const TSDrawPrimitive& p = primitives[i];
      // The sum is made in 32 bits: start 65000 with 1000 elements is 66000, where 16 bits would
      // wrap to 464 and could pass.
      if (std::uint32_t(p.start) + p.numElements > indices.size())
         return in.fail(label + " primitive " + std::to_string(i) + " runs past the indices");
      if (!(p.matIndex & TSDrawPrimitive::NoMaterial) && (p.matIndex & TSDrawPrimitive::MaterialMask) >= ctx.materialCount)
         return in.fail(label + " primitive " + std::to_string(i) + " names material " +
                        std::to_string(p.matIndex & TSDrawPrimitive::MaterialMask) + " of " +
                        std::to_string(ctx.materialCount));
   }
   for (std::uint16_t i : indices)
      if (i >= verts.size())
         return in.fail(label + " has vertex index " + std::to_string(i) + " of " + std::to_string(verts.size()));
   for (std::uint16_t i : mergeIndices)
      if (i >= verts.size())
         return in.fail(label + " has merge index " + std::to_string(i) + " of " + std::to_string(verts.size()));
   return true;
}

void TSMesh::write(TS::ByteWriter& out, std::uint32_t version) const
{
   writeGeometry(out, version);
}

void TSMesh::writeGeometry(TS::ByteWriter& out, std::uint32_t version) const
{
   // A child writes its counts but not its arrays, which is the form readGeometry expects when
   // parentMesh is not -1.
   const bool own = parentMesh == -1;
   out.s32(numFrames);
   out.s32(numMatFrames);
   out.s32(parentMesh);
   out.box(bounds);
   out.point3(center);
   // The record keeps the radius as a whole number; rounding up keeps the sphere around the mesh.
   const double whole = std::ceil(double(radius));
   // 2.25 is written as 3. The inverted test also sends a NaN to 0, and the cap comes before the
   // cast because converting a double beyond the int32 range is undefined.
   out.s32(!(whole > 0.0) ? 0 : whole > 2147483647.0 ? 2147483647 : std::int32_t(whole));
   out.u32(std::uint32_t(verts.size()));
   if (own)
      for (const Point3F& v : verts)
         out.point3(v);
   out.u32(std::uint32_t(tverts.size()));
   if (own) {
      for (const Point2F& t : tverts)
         out.point2(t);
      for (const Point3F& n : norms)
         out.point3(n);
      if (version >= 22)
         for (std::size_t i = 0; i < norms.size(); ++i)
            out.u8(0); // encoded normals are not used
   }
   if (version >= 26) {
      out.u32(std::uint32_t(colors.size()));
      if (own)
         for (std::uint32_t c : colors)
            out.u32(c);
   }
   out.u32(std::uint32_t(primitives.size()));
   for (const TSDrawPrimitive& p : primitives) {
      out.u16(p.start);
      out.u16(p.numElements);
      out.u32(p.matIndex);
   }
   out.u32(std::uint32_t(indices.size()));
   for (std::uint16_t i : indices)
      out.u16(i);
   out.u32(std::uint32_t(mergeIndices.size()));
   for (std::uint16_t i : mergeIndices)
      out.u16(i);
   out.s32(vertsPerFrame);
   out.u32(mMeshType);
}

namespace {

// One primitive's triangles as index triples; strips alternate their winding so that every
// triangle faces the same way.
void unrollPrimitive(const TSDrawPrimitive& p, const std::uint16_t* all, std::vector<std::uint32_t>& out)
{
   const std::uint16_t* idx = all + p.start;
   const std::uint32_t n = p.numElements;
   switch (p.matIndex & TSDrawPrimitive::TypeMask) {
   case TSDrawPrimitive::Triangles:
      // i + 2 < n avoids n - 2, which would wrap for n below 2. Leftover indices are ignored: 7
      // indices give two triangles.
      for (std::uint32_t i = 0; i + 2 < n; i += 3)
         out.insert(out.end(), {idx[i], idx[i + 1], idx[i + 2]});
      break;
   case TSDrawPrimitive::Strip:
      // Each index from the third on closes a triangle: 0 1 2 3 gives (0, 1, 2) and (2, 1, 3).
      for (std::uint32_t i = 0; i + 2 < n; ++i) {
         if (i & 1)
            out.insert(out.end(), {idx[i + 1], idx[i], idx[i + 2]});
         else
            out.insert(out.end(), {idx[i], idx[i + 1], idx[i + 2]});
      }
      break;
   case TSDrawPrimitive::Fan:
      // All triangles share the first index: 0 1 2 3 gives (0, 1, 2) and (0, 2, 3).
      for (std::uint32_t i = 1; i + 1 < n; ++i)
         out.insert(out.end(), {idx[0], idx[i], idx[i + 1]});
      break;
   default: // points have no surface
      break;
   }
}

} // namespace

void TSMesh::appendTriangles(std::vector<std::uint32_t>& out) const
{
   // Triples are added after what out already holds, and their indices count from the start of
   // this mesh's own verts. A caller that gathers several meshes has to keep them apart or offset
   // them.
   for (const TSDrawPrimitive& p : primitives)
      unrollPrimitive(p, indices.data(), out);
}

bool TSMesh::castRay(const Point3F& start, const Point3F& end, TSRayInfo& info) const
{
   // dir keeps its full length, so the value found below is a fraction of the segment: a hit 4
   // units along a 10 unit ray gives 0.4.
   const Point3F dir = end - start;
   bool hit = false;
   float best = std::numeric_limits<float>::max();
   std::vector<std::uint32_t> tris;
   for (const TSDrawPrimitive& p : primitives) {
      tris.clear();
      unrollPrimitive(p, indices.data(), tris);
      for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
         const Point3F& a = verts[tris[t]];
         const Point3F e1 = verts[tris[t + 1]] - a;
         const Point3F e2 = verts[tris[t + 2]] - a;
         const Point3F pv = mCross(dir, e2);
         const float det = mDot(e1, pv);
         // A determinant near zero means that the ray runs parallel to the triangle or that the
         // triangle has no area, and it cannot be divided by. Testing the absolute value lets hits
         // from either side count.
         if (std::fabs(det) < 1e-12f)
            continue;
         const float inv = 1.0f / det;
         const Point3F tv = start - a;
         // u and v place the hit at a + u * e1 + v * e2. u = 0.25 with v = 0.5 lies inside; u =
         // 0.75 with v = 0.5 sums to 1.25 and lies outside.
         const float u = mDot(tv, pv) * inv;
         if (u < 0.0f || u > 1.0f)
            continue;
         const Point3F qv = mCross(tv, e1);
         const float v = mDot(dir, qv) * inv;
         if (v < 0.0f || u + v > 1.0f)
            continue;
         const float at = mDot(e2, qv) * inv;
         // Hits behind the start or past the end are refused, and of two at the same distance the
         // first one found stays.
         if (at < 0.0f || at > 1.0f || at >= best)
            continue;
         best = at;
         hit = true;
         Point3F n = mCross(e1, e2);
         n.normalize();
         // The normal is turned against the ray, whichever way the triangle is wound.
         if (mDot(n, dir) > 0.0f)
            n = -n;
         // info is written only for a hit nearer than the last, so it ends up with the nearest one
         // and is left untouched when the method answers false.
         info.t = at;
         info.normal = n;
         info.material =
             (p.matIndex & TSDrawPrimitive::NoMaterial) ? -1 : std::int32_t(p.matIndex & TSDrawPrimitive::MaterialMask);
      }
   }
   return hit;
}

void TSMesh::computeBounds(const MatrixF& transform, Box3F& box) const
{
   // The box is only grown and not reset, so the caller must give it a start value; updateBounds
   // starts from Box3F::invalid().
   for (const Point3F& v : verts) {
      const Point3F p = transform.transformPoint(v);
      box.minExtents.setMin(p);
      box.maxExtents.setMax(p);
   }
}

void TSMesh::updateBounds()
{
   bounds = Box3F::invalid();
   computeBounds(MatrixF::Identity, bounds);
   // Without vertices nothing replaces the invalid extents, so a default box is used.
   if (verts.empty())
      bounds = Box3F();
   // The sphere is centred on the box and reaches the farthest vertex: (0, 0, 0) and (4, 0, 0)
   // give centre (2, 0, 0) and radius 2.
   center = bounds.getCenter();
   radius = 0.0f;
   for (const Point3F& v : verts)
      radius = std::max(radius, (v - center).len());
}

bool TSSkinMesh::read(TS::ByteReader& in, const TSMeshReadContext& ctx)
{
   if (!readGeometry(in, ctx))
      return false;
   const std::string label = meshLabel(ctx);
   if (parentMesh != -1)
      return in.fail(label + " is a skin mesh with a parent mesh");
   std::uint32_t boneCount = 0;
   if (!in.count(boneCount, 64, "skin transform count", kMaxBones))
      return false;
   initialTransforms.resize(boneCount);
   for (MatrixF& m : initialTransforms)
      if (!in.matrix(m, "skin transforms"))
         return false;
   // The file's own bind-pose copies are skipped: the mesh's vertices and normals are the rest pose.
   for (const char* what : {"skin vertices", "skin normals"}) {
      // Each block is a count and 12 bytes per entry. It must be consumed even though it is not
      // used, because the influence count follows.
      std::uint32_t n = 0;
      if (!in.count(n, 12, what, kMaxVerts))
         return false;
      std::vector<std::uint8_t> skip(std::size_t(n) * 12);
      if (!in.bytes(skip.size(), skip.data(), what))
         return false;
   }
   std::uint32_t influenceCount = 0, count = 0;
   // An influence is spread over three parallel arrays with 4 bytes in each, hence the 12. Entry i
   // lets bone boneIndex[i] move vertex vertexIndex[i] with weight[i].
   if (!in.count(influenceCount, 12, "skin influence count"))
      return false;
   vertexIndex.resize(influenceCount);
   boneIndex.resize(influenceCount);
   weight.resize(influenceCount);
   for (std::int32_t& v : vertexIndex)
      if (!in.s32(v, "skin vertex indices"))
         return false;
   if (!in.count(count, 4, "skin bone index count"))
      return false;
   if (count != influenceCount)
      return in.fail(label + " has " + std::to_string(count) + " bone indices for " + std::to_string(influenceCount) +
                     " influences");
   for (std::int32_t& b : boneIndex)
      if (!in.s32(b, "skin bone indices"))
         return false;
   if (!in.count(count, 4, "skin weight count"))
      return false;
   if (count != influenceCount)
      return in.fail(label + " has " + std::to_string(count) + " weights for " + std::to_string(influenceCount) +
                     " influences");
   for (float& w : weight)
      if (!in.f32(w, "skin weights"))
         return false;
   if (!in.count(count, 4, "skin node count", kMaxBones))
      return false;
   // Bone b pairs initialTransforms[b] with the shape node nodeIndex[b], so both arrays need the
   // same length.
   if (count != boneCount)
      return in.fail(label + " has " + std::to_string(count) + " bone nodes for " + std::to_string(boneCount) +
                     " bone transforms");
   nodeIndex.resize(count);
   for (std::int32_t& n : nodeIndex)
      if (!in.s32(n, "skin node indices"))
         return false;

   // Influences that point outside the mesh, its bones or the shape's nodes are dropped.
   std::size_t kept = 0;
   // Good entries slide down in place; kept does not pass i, so nothing is overwritten before it
   // is read. With entry 1 of four bad, 2 moves to 1, 3 moves to 2 and kept ends at 3.
   for (std::size_t i = 0; i < vertexIndex.size(); ++i) {
      const std::int32_t v = vertexIndex[i], b = boneIndex[i];
      // b must be tested before it is used to index nodeIndex.
      const bool ok = v >= 0 && std::size_t(v) < verts.size() && b >= 0 && std::uint32_t(b) < boneCount &&
                      nodeIndex[b] >= 0 && std::uint32_t(nodeIndex[b]) < ctx.nodeCount;
      if (ok) {
         vertexIndex[kept] = v;
         boneIndex[kept] = b;
         weight[kept] = weight[i];
         ++kept;
      }
   }
   // The three arrays are cut together to stay parallel. The bones themselves all stay, so the
   // bone numbers in the remaining influences still fit.
   if (kept != vertexIndex.size()) {
      Con::printWarning("%s: skin mesh %d: dropped %zu influences whose vertex, bone or node index is out of range",
                        ctx.shapeName.c_str(), ctx.meshNumber, vertexIndex.size() - kept);
      vertexIndex.resize(kept);
      boneIndex.resize(kept);
      weight.resize(kept);
   }
   return true;
}

void TSSkinMesh::write(TS::ByteWriter& out, std::uint32_t version) const
{
   writeGeometry(out, version);
   out.u32(std::uint32_t(initialTransforms.size()));
   for (const MatrixF& m : initialTransforms)
      out.matrix(m);
   // Vertices and normals are written a second time because the layout has bind-pose copies here,
   // which read skips.
   out.u32(std::uint32_t(verts.size()));
   for (const Point3F& v : verts)
      out.point3(v);
   out.u32(std::uint32_t(norms.size()));
   for (const Point3F& n : norms)
      out.point3(n);
   out.u32(std::uint32_t(vertexIndex.size()));
   for (std::int32_t v : vertexIndex)
      out.s32(v);
   out.u32(std::uint32_t(boneIndex.size()));
   for (std::int32_t b : boneIndex)
      out.s32(b);
   out.u32(std::uint32_t(weight.size()));
   for (float w : weight)
      out.f32(w);
   out.u32(std::uint32_t(nodeIndex.size()));
   for (std::int32_t n : nodeIndex)
      out.s32(n);
}

void TSSkinMesh::skin(std::span<const MatrixF> nodeTransforms, std::span<Point3F> positions,
                      std::span<Point3F> normals) const
{
   const std::size_t n = verts.size();
   // Spans that are too short leave both outputs as they were, with no error.
   if (positions.size() < n || normals.size() < n)
      return;
   // The influences add to these sums, so they must start at zero; a vertex that no influence
   // names stays there.
   for (std::size_t i = 0; i < n; ++i) {
      positions[i].zero();
      normals[i].zero();
   }
   // Bone matrices for this pose; small meshes rarely have more than a few dozen bones.
   thread_local std::vector<MatrixF> boneMatrices;
   // The buffer keeps its memory between calls, and each thread has its own.
   boneMatrices.resize(initialTransforms.size());
   for (std::size_t b = 0; b < initialTransforms.size(); ++b) {
      const std::int32_t node = nodeIndex[b];
      // A bone can still name a node out of range, since read drops influences and not bones, and
      // nodeTransforms may be shorter than the shape's node list. Such a bone uses the identity,
      // which leaves what it moves in the rest pose.
      const bool posed = node >= 0 && std::size_t(node) < nodeTransforms.size();
      boneMatrices[b] = posed ? nodeTransforms[node] * initialTransforms[b] : MatrixF::Identity;
   }
   for (std::size_t i = 0; i < vertexIndex.size(); ++i) {
      const std::int32_t v = vertexIndex[i];
      const MatrixF& m = boneMatrices[boneIndex[i]];
      const float w = weight[i];
      // Weights are used as stored: bone results (4, 0, 0) at 0.75 and (0, 0, 0) at 0.25 add up to
      // (3, 0, 0). Normals are summed likewise and not brought back to unit length.
      positions[v] += m.transformPoint(verts[v]) * w;
      normals[v] += m.transformVector(norms[v]) * w;
   }
}

void TSSkinMesh::skinWithRenderContext(std::span<Point3F> positions, std::span<Point3F> normals) const
{
   // The current context must already hold the node transforms of the wanted pose; with a node
   // count of 0 every bone uses the identity.
   const TSRenderContext& ctx = TSRenderContext::current();
   skin(std::span<const MatrixF>(ctx.nodeTransforms, ctx.nodeCount), positions, normals);
}
