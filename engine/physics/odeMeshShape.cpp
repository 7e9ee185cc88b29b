/*
 * Turns the collision details of a shape into ODE triangle meshes gathered in one private space.
 * build drops the old geometry, then walks details, objects and meshes; each usable primitive
 * becomes a piece with its own geometry and category. The vertex and index copies that ODE points
 * into are held in the nodes and must outlive the pieces. Later calls only move the pieces or
 * change their category. Teardown waits for the end of a running collision pass.
 */
#include "physics/odeMeshShape.h"

#include "console/console.h"
#include "physics/physicsDebugDraw.h"
#include "physics/physicsMath.h"
#include "physics/physicsOwner.h"
#include "physics/physicsWorld.h"

#include <climits>
#include <cmath>
#include <strings.h>

using Physics::CollisionMesh;
using Physics::CollisionMeshPrimitive;
using Physics::CollisionMeshSource;

namespace {

constexpr const char kCollisionDetailPrefix[] = "collision-";

bool isCollisionDetail(const char* name)
{
   // The size less one leaves out the terminating zero, so ten characters are compared, case
   // ignored: "Collision-1" matches, "collision" without the dash does not.
   return name && strncasecmp(name, kCollisionDetailPrefix, sizeof kCollisionDetailPrefix - 1) == 0;
}

bool hasStripOrFan(const CollisionMesh& mesh)
{
   // One strip or fan makes buildSpace skip the whole mesh, since addMesh reads indices as
   // separate triples.
   for (const CollisionMeshPrimitive& p : mesh.primitives)
      if (p.material & Physics::kPrimitiveStripOrFan)
         return true;
   return false;
}

bool hasNonFiniteVertex(const CollisionMesh& mesh)
{
   for (const Point3F& v : mesh.vertices)
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
         return true;
   return false;
}

// The whole triangles of p, or 0 (warning) when p cannot be used.
std::uint32_t usableIndexCount(const CollisionMesh& mesh, const CollisionMeshPrimitive& p, std::size_t vertexCount)
{
   if (p.count < 3) {
      Con::printWarning("OdeMeshShape: a primitive of %u indices is skipped.", p.count);
      return 0;
   }
   // The sum of start and count could wrap in 32 bits, so count is compared with what is left
   // after start. With 10 indices, start 8 and count 3, only 2 are left and the primitive is
   // skipped. The first test keeps the subtraction from going below zero.
   if (p.start > mesh.indices.size() || p.count > mesh.indices.size() - p.start) {
      Con::printWarning("OdeMeshShape: a primitive reaching past the %zu indices is skipped.", mesh.indices.size());
      return 0;
   }
   // A trailing part of a triangle is dropped and its indices are not checked: 8 indices give 6.
   // One bad index among the whole triangles costs the entire primitive.
   const std::uint32_t whole = p.count - p.count % 3;
   for (std::uint32_t i = 0; i < whole; ++i)
      if (mesh.indices[p.start + i] >= vertexCount) {
         Con::printWarning("OdeMeshShape: a primitive naming vertex %u of %zu is skipped.",
                           unsigned(mesh.indices[p.start + i]), vertexCount);
         return 0;
      }
   return whole;
}

// A triangle without a normal: ODE's checks abort on its contacts. Also nearly flat ones,
// whose normal a different rounding could lose.
bool isDegenerate(const std::vector<Point3F>& v, std::uint16_t a, std::uint16_t b, std::uint16_t c)
{
   // The coordinates are widened before subtracting, so that small edges far from the origin are
   // not rounded again in float.
   const double e1[3] = {double(v[b].x) - v[a].x, double(v[b].y) - v[a].y, double(v[b].z) - v[a].z};
   const double e2[3] = {double(v[c].x) - v[a].x, double(v[c].y) - v[a].y, double(v[c].z) - v[a].z};
   const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
   const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
   const double l1 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
   const double l2 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
   // nn is the squared length of the cross product, which equals l1 * l2 times the squared sine of
   // the angle between the edges. The limit therefore means a sine of about 1e-12, whatever the
   // triangle's size. Edges (1,0,0) and (0,1,0) give nn 1 and pass; (1,0,0) and (2,0,0) give 0 and
   // fail, as does a repeated vertex, which makes an edge zero.
   return !(nn > 1e-24 * l1 * l2) || !(nn > 0.0);
}

// Destroys geometries, then their mesh data, then the copies and the space.
void destroyMeshStorage(std::vector<OdeMeshNode>& nodes, dSpaceID space)
{
   for (OdeMeshNode& node : nodes)
      for (auto& mesh : node.meshes)
         for (OdeMeshPiece& piece : mesh->pieces) {
            dGeomDestroy(piece.geom);
            dGeomTriMeshDataDestroy(piece.meshData);
         }
   // ODE's mesh data points into these vertex and index arrays instead of copying them, so they
   // are freed only now that no geometry or mesh data uses them.
   nodes.clear();
   if (space)
      dSpaceDestroy(space);
}

} // namespace

void OdeMeshShape::build(PhysicsOwner* owner, const CollisionMeshSource* instance, bool keepInstance,
                         bool materialMode)
{
   // release clears mOwner, so it has to run before the members are set; buildSpace then relies on
   // all three.
   release();
   mMaterialMode = materialMode;
   // In material mode this starts at 0 and addMesh adds the surface bit of each piece.
   mCategory = materialMode || !owner ? 0 : owner->getCollisionCategory();
   mOwner = owner;
   buildSpace(instance, keepInstance);
}

MatrixF OdeMeshShape::nodeWorldTransform(const CollisionMeshSource& source, int object) const
{
   const MatrixF node = source.getObjectNodeTransform(object);
   // The node transform is relative to the owner: an unrotated, unscaled owner at x 10 with a node
   // at x 2 gives x 12. Without an owner the node transform is taken as the world transform.
   return mOwner ? mOwner->getPhysicsTransform() * node : node;
}

void OdeMeshShape::buildSpace(const CollisionMeshSource* instance, bool keepInstance)
{
   if (!instance)
      return;
   mSpace = dSimpleSpaceCreate(nullptr);
   // The shape destroys its pieces itself, before their mesh data.
   dSpaceSetCleanup(mSpace, 0);
   const dGeomID spaceGeom = reinterpret_cast<dGeomID>(mSpace);
   setGeomOwner(spaceGeom, mOwner);
   // ODE gives a new geometry all bits set, and a space is a geometry too. Its category starts
   // empty and grows in addMesh to the union of its pieces. Collide bits stay 0, so a pair is
   // tested only if the other side's collide bits ask for it.
   dGeomSetCategoryBits(spaceGeom, 0);
   dGeomSetCollideBits(spaceGeom, 0);

   for (int d = 0; d < instance->getDetailCount(); ++d) {
      if (!isCollisionDetail(instance->getDetailName(d)))
         continue;
      for (int i = 0; i < instance->getDetailObjectCount(d); ++i) {
         OdeMeshNode node;
         node.objectIndex = instance->getDetailObject(d, i);
         node.worldTransform = nodeWorldTransform(*instance, node.objectIndex);
         for (int m = 0; m < instance->getObjectMeshCount(node.objectIndex); ++m) {
            const CollisionMesh* mesh = instance->getObjectMesh(node.objectIndex, m);
            if (!mesh || mesh->type != Physics::kStandardMeshType || hasStripOrFan(*mesh))
               continue;
            if (hasNonFiniteVertex(*mesh)) {
               Con::printWarning("OdeMeshShape: a mesh of object %d with a non-finite vertex is skipped.",
                                 node.objectIndex);
               continue;
            }
            addMesh(node, *mesh, *instance);
         }
         mNodes.push_back(std::move(node));
      }
   }
   // The space is filed after the loops, when its category bits cover every piece. Until then it
   // lies in no other space.
   Physics::assignCollisionSpace(spaceGeom);
   // The source is borrowed, not owned. When kept, it has to live until release or the next build,
   // as syncTransform reads it; when not kept, the pieces stay where they were built.
   mInstance = keepInstance ? instance : nullptr;
}

void OdeMeshShape::addMesh(OdeMeshNode& node, const CollisionMesh& mesh, const CollisionMeshSource& source)
{
   // The data has its own heap block, so the arrays ODE points into stay put when the node is
   // moved into mNodes.
   auto data = std::make_unique<OdeMeshData>();
   // More vertices than an int can count cannot be named by 16-bit indices anyway.
   const std::size_t vertexCount = std::min<std::size_t>(mesh.vertices.size(), INT_MAX);
   data->vertices.assign(mesh.vertices.begin(), mesh.vertices.begin() + std::ptrdiff_t(vertexCount));
   data->vertexCount = std::int32_t(vertexCount);

   // The index copy is built whole before ODE sees it; it never grows afterwards.
   struct Usable {
      const CollisionMeshPrimitive* primitive;
      std::uint32_t first;
      std::uint32_t count;
   };
   // Until the copy loop below, count is the number of source indices; after it, first and count
   // describe the range in the copy.
   std::vector<Usable> usable;
   std::size_t total = 0;
   for (const CollisionMeshPrimitive& p : mesh.primitives)
      if (const std::uint32_t count = usableIndexCount(mesh, p, vertexCount)) {
         usable.push_back({&p, 0, count});
         total += count;
      }
   data->indices.reserve(total);
   // Flat triangles drop out here, so the ranges can shrink. Primitives of 6 and 4 indices reserve
   // 6 + 3 = 9; if one triangle of the first is flat, the ranges become first 0, count 3 and first
   // 3, count 3.
   for (Usable& u : usable) {
      u.first = std::uint32_t(data->indices.size());
      for (std::uint32_t t = 0; t < u.count; t += 3) {
         // The second and third corners are swapped, which turns the triangle's normal round: 0,
         // 1, 2 is stored as 0, 2, 1. The debug drawing uses the same swapped order.
         const std::uint16_t* tri = &mesh.indices[u.primitive->start + t];
         if (!isDegenerate(data->vertices, tri[0], tri[2], tri[1]))
            data->indices.insert(data->indices.end(), {tri[0], tri[2], tri[1]});
      }
      u.count = std::uint32_t(data->indices.size()) - u.first;
   }
   // An emptied primitive at the end would have its first index one past the copy, and taking its
   // address below would reach outside the vector.
   std::erase_if(usable, [](const Usable& u) { return u.count == 0; });
   data->indexCount = std::int32_t(data->indices.size());

   // A negative count would turn into a huge unsigned number and let every material index through,
   // so it is raised to 0 first.
   const std::uint32_t materialCount = std::uint32_t(std::max(source.getMaterialCount(), 0));
   for (const Usable& u : usable) {
      OdeMeshPiece piece;
      piece.firstIndex = std::int32_t(u.first);
      piece.indexCount = std::int32_t(u.count);
      if (mMaterialMode) {
         // The upper five bits are cut off before the range check: 0x10000002 gives material 2. An
         // index past the material list falls back to the default surface.
         const std::uint32_t material = u.primitive->material & Physics::kPrimitiveMaterialMask;
         piece.category = material < materialCount
                              ? Physics::surfaceCategoryFromName(source.getMaterialName(int(material)))
                              : Physics::kDefaultSurfaceBit;
         mCategory |= piece.category;
      }
      else
         piece.category = mCategory;
      piece.debugColour = Physics::surfaceDebugColour(piece.category);

      piece.meshData = dGeomTriMeshDataCreate();
      // Vertices are read as floats with a stride of one Point3F, and triangles with a stride of
      // 12 bytes, three 32-bit indices. From here on neither array may be resized.
      dGeomTriMeshDataBuildSingle(piece.meshData, data->vertices.data(), int(sizeof(Point3F)), data->vertexCount,
                                  &data->indices[u.first], piece.indexCount, int(3 * sizeof(dTriIndex)));
      piece.geom = dCreateTriMesh(mSpace, piece.meshData, nullptr, nullptr, nullptr);
      setGeomOwner(piece.geom, mOwner);
      dGeomSetCategoryBits(piece.geom, piece.category);
      dGeomSetCollideBits(piece.geom, 0);
      const dGeomID spaceGeom = reinterpret_cast<dGeomID>(mSpace);
      // ODE tests the space's own bits before it looks inside, so a category absent here would
      // hide its pieces from whatever searches for it.
      dGeomSetCategoryBits(spaceGeom, dGeomGetCategoryBits(spaceGeom) | piece.category);
      Physics::setGeomTransform(piece.geom, node.worldTransform, node.worldTransform.getPosition());
      data->pieces.push_back(piece);
   }
   node.meshes.push_back(std::move(data));
}

void OdeMeshShape::release()
{
   mOwner = nullptr;
   mInstance = nullptr;
   if (!mSpace) {
      mNodes.clear();
      return;
   }
   // With no pass running nothing can be iterating the space, so everything is destroyed on the
   // spot.
   if (!Physics::isInCollisionPass()) {
      destroyMeshStorage(mNodes, mSpace);
      mSpace = nullptr;
      return;
   }
   // A pass may be iterating the private space: the pieces leave now and die after it.
   const dGeomID spaceGeom = reinterpret_cast<dGeomID>(mSpace);
   for (OdeMeshNode& node : mNodes)
      for (auto& mesh : node.meshes)
         for (OdeMeshPiece& piece : mesh->pieces) {
            // ODE skips disabled geometries, and clearing the owner keeps the rest of the pass
            // from reaching an object that may be gone before the pieces are.
            dGeomDisable(piece.geom);
            setGeomOwner(piece.geom, nullptr);
         }
   dGeomDisable(spaceGeom);
   setGeomOwner(spaceGeom, nullptr);
   // Moving the vector leaves its elements where they are, so ODE's pointers stay good. The shared
   // pointer keeps the callback copyable and the arrays alive until it has run.
   auto nodes = std::make_shared<std::vector<OdeMeshNode>>(std::move(mNodes));
   mNodes.clear();
   Physics::deferUntilSpacesUnlocked([nodes, space = mSpace] { destroyMeshStorage(*nodes, space); });
   // The callback holds the old space now, so a build during the same pass can start with a new
   // one.
   mSpace = nullptr;
}

void OdeMeshShape::syncTransform()
{
   if (!mInstance)
      return;
   for (OdeMeshNode& node : mNodes) {
      // The node is read again from the source, so the pieces follow an animated node as well as a
      // moving owner. The stored transform, which the debug drawing uses, changes at once; the
      // geometries follow through the callback.
      node.worldTransform = nodeWorldTransform(*mInstance, node.objectIndex);
      for (auto& mesh : node.meshes)
         for (OdeMeshPiece& piece : mesh->pieces)
            Physics::whenSpacesUnlocked([geom = piece.geom, transform = node.worldTransform] {
               Physics::setGeomTransform(geom, transform, transform.getPosition());
            });
   }
}

void OdeMeshShape::applyCategory()
{
   // In material mode the categories come from the surface names, and the owner's must not
   // overwrite them.
   if (mMaterialMode || !mOwner)
      return;
   const std::uint32_t category = mOwner->getCollisionCategory();
   for (OdeMeshNode& node : mNodes)
      for (auto& mesh : node.meshes)
         for (OdeMeshPiece& piece : mesh->pieces) {
            piece.category = category;
            Physics::setGeomCategoryBits(piece.geom, category);
         }
}

void OdeMeshShape::renderDebug(const ColorF& colour, bool fill, const ColorF& fillColour) const
{
   if (!mSpace)
      return;
   using Device = Physics::PhysicsDebugDevice;
   Device& d = Physics::debugDevice();
   d.pushState();
   d.setBlendMode(Device::kBlendOff);
   d.setTextureMode(Device::kUntextured);
   d.setCullMode(Device::kCullNone);
   // The outline is drawn after the fill with the same vertices; accepting equal depth lets its
   // lines show on top of the filled triangles.
   d.setDepthFunc(Device::kDepthLessEqual);
   d.setLineWidth(3.0f);
   const auto drawTriangles = [&d](const OdeMeshData& mesh, const OdeMeshPiece& piece, const ColorF& c) {
      d.begin();
      d.color4f(c.red, c.green, c.blue, c.alpha);
      for (std::int32_t i = 0; i < piece.indexCount; ++i) {
         // firstIndex selects the piece's range in the index copy its mesh shares with the other
         // pieces. The vertices are in node space, and the matrix pushed below takes them to the
         // world.
         const Point3F& v = mesh.vertices[mesh.indices[std::size_t(piece.firstIndex + i)]];
         d.vertex3f(v.x, v.y, v.z);
      }
      d.end();
   };
   for (const OdeMeshNode& node : mNodes) {
      d.pushMatrix(Device::kWorldMatrixStack);
      d.multMatrix(Device::kWorldMatrixStack, node.worldTransform);
      for (const auto& mesh : node.meshes)
         for (const OdeMeshPiece& piece : mesh->pieces) {
            if (fill) {
               const Physics::DebugColour& c = piece.debugColour;
               // In material mode the fill shows the surface type, with byte colours scaled to
               // 0..1, so 51 becomes 0.2; the caller's fill colour is then ignored.
               const ColorF pieceColour = mMaterialMode ? ColorF(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f)
                                                        : fillColour;
               d.setFillMode(Device::kFillSolid);
               drawTriangles(*mesh, piece, pieceColour);
            }
            d.setFillMode(Device::kFillLines);
            drawTriangles(*mesh, piece, colour);
         }
      d.popMatrix(Device::kWorldMatrixStack);
   }
   d.popState();
}
