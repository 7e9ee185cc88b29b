// Random collision meshes built into mesh shapes, random primitive shapes, and random rays
// (NaN, infinities, equal ends) cast and stepped against them: no abort, no crash.
#include "console/console.h"
#include "physics/collisionMeshSource.h"
#include "physics/odeCollisionShape.h"
#include "physics/odeGeomShape.h"
#include "physics/odeMeshShape.h"
#include "physics/physicsOwner.h"
#include "physics/physicsWorld.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

// Reads little-endian values from the front; zeros once the data runs out.
class Reader {
public:
   Reader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
   template <typename T>
   T read()
   {
      // A value cut off by the end of the data keeps the bytes it got: 34 12 read as 32 bits gives
      // 0x1234.
      T value{};
      std::uint8_t bytes[sizeof(T)] = {};
      for (std::size_t i = 0; i < sizeof(T) && mPos < mSize; ++i)
         bytes[i] = mData[mPos++];
      std::memcpy(&value, bytes, sizeof(T));
      return value;
   }
   std::uint8_t byte() { return read<std::uint8_t>(); }
   float number() { return read<float>(); }
   // The braces matter: they fix the evaluation order, so the bytes go to x, then y, then z.
   Point3F point() { return {number(), number(), number()}; }
   MatrixF transform()
   {
      // Angles come before the position, 24 bytes in all, and neither is filtered, so the matrix
      // may hold NaN or infinities.
      const Point3F angles = point();
      MatrixF m(EulerF(angles.x, angles.y, angles.z));
      m.setPosition(point());
      return m;
   }

private:
   const std::uint8_t* mData;
   std::size_t mSize;
   std::size_t mPos = 0;
};

class FuzzOwner final : public PhysicsOwner {
public:
   std::uint32_t category = 0, mask = 0;
   bool registered = false;
   MatrixF transform;
   Point3F scale{1, 1, 1};
   Box3F box{-1, -1, -1, 1, 1, 1};
   Box3F worldBox;
   // Refuses or re-files itself from inside contacts, as game objects may.
   OdeCollisionShape* body = nullptr;
   // Bit 0 makes a contact flip the mask and re-file the body, bit 1 makes it refuse the contact,
   // and 3 does both.
   std::uint8_t contactMode = 0;

   std::uint32_t getCollisionCategory() const override { return category; }
   std::uint32_t getCollisionMask() const override { return mask; }
   bool isPhysicsEnabled() const override { return true; }
   bool isPhysicsRegistered() const override { return registered; }
   void setPhysicsRegistered(bool r) override { registered = r; }
   void onPhysicsStep(float) override {}
   void onPhysicsPostStep(float) override {}
   bool onPhysicsContact(dContact&, dGeomID, bool) override
   {
      if (body && (contactMode & 1)) {
         // Flipping the low eight bits means a second contact restores the mask, so the body keeps
         // changing what it collides with during a step. Only the owner whose body is set gets
         // here; the others can merely refuse.
         mask ^= 0xff;
         body->applyMask();
         body->syncTransform();
      }
      return !(contactMode & 2);
   }
   const MatrixF& getPhysicsTransform() const override { return transform; }
   const Point3F& getPhysicsScale() const override { return scale; }
   const Box3F& getPhysicsObjectBox() const override { return box; }
   const Box3F& getPhysicsWorldBox() const override { return worldBox; }
   const char* getPhysicsName() const override { return "fuzz"; }
   const char* getPhysicsClassName() const override { return "FuzzOwner"; }
   std::uint32_t getPhysicsId() const override { return 1; }
   bool isPhysicsClientGhost() const override { return false; }
};

// Serves the mesh builder from plain vectors. The getters do no range check, so a caller must keep
// each index below the matching count.
class FuzzSource final : public Physics::CollisionMeshSource {
public:
   struct Mesh {
      int type = 0;
      std::vector<Point3F> vertices;
      std::vector<std::uint16_t> indices;
      std::vector<Physics::CollisionMeshPrimitive> primitives;
      Physics::CollisionMesh view;
   };
   struct Object {
      MatrixF node;
      std::vector<Mesh> meshes;
   };
   std::vector<std::pair<std::string, std::vector<int>>> details;
   std::vector<Object> objects;
   std::vector<std::string> materials;

   int getDetailCount() const override { return int(details.size()); }
   const char* getDetailName(int d) const override { return details[std::size_t(d)].first.c_str(); }
   int getDetailObjectCount(int d) const override { return int(details[std::size_t(d)].second.size()); }
   int getDetailObject(int d, int i) const override { return details[std::size_t(d)].second[std::size_t(i)]; }
   MatrixF getObjectNodeTransform(int o) const override { return objects[std::size_t(o)].node; }
   int getObjectMeshCount(int o) const override { return int(objects[std::size_t(o)].meshes.size()); }
   const Physics::CollisionMesh* getObjectMesh(int o, int m) const override
   {
      return &objects[std::size_t(o)].meshes[std::size_t(m)].view;
   }
   int getMaterialCount() const override { return int(materials.size()); }
   const char* getMaterialName(int m) const override { return materials[std::size_t(m)].c_str(); }
};

const char* const kDetailNames[] = {"collision-1", "COLLISION-2", "detail-1", "collision"};

void readSource(Reader& in, FuzzSource& source)
{
   // Up to 8 names of up to 255 arbitrary bytes. A name may contain a NUL, and getMaterialName
   // then shows only the part before it.
   for (int m = in.byte() % 9; m > 0; --m) {
      std::string name;
      for (int n = in.byte(); n > 0; --n)
         name.push_back(char(in.byte()));
      source.materials.push_back(name);
   }
   for (int d = in.byte() % 4; d > 0; --d) {
      std::vector<int> members;
      const char* name = kDetailNames[in.byte() % 4];
      for (int o = in.byte() % 4; o > 0; --o) {
         FuzzSource::Object object;
         object.node = in.transform();
         for (int k = in.byte() % 3; k > 0; --k) {
            FuzzSource::Mesh mesh;
            // One byte value in three gives type 1, the rest type 0.
            mesh.type = in.byte() % 3 == 0 ? 1 : 0;
            mesh.vertices.resize(in.read<std::uint16_t>() % 257);
            for (Point3F& v : mesh.vertices)
               v = in.point();
            // Up to 768 indices, each any 16-bit value and not tied to the vertex count: 65535 can
            // occur in a mesh of 3 vertices.
            mesh.indices.resize(in.read<std::uint16_t>() % 769);
            for (std::uint16_t& i : mesh.indices)
               i = in.read<std::uint16_t>();
            mesh.primitives.resize(in.byte() % 17);
            for (auto& p : mesh.primitives) {
               // Start and count are raw 32-bit values, so a primitive may reach far past the
               // indices, and its material past the material list.
               p.start = in.read<std::uint32_t>();
               p.count = in.read<std::uint32_t>();
               p.material = in.read<std::uint32_t>();
            }
            object.meshes.push_back(std::move(mesh));
         }
         source.objects.push_back(std::move(object));
         // Objects of every detail share one flat list, and a detail keeps their positions in it.
         // If the first detail has 2 objects, they are 0 and 1, and the next detail starts at 2.
         members.push_back(int(source.objects.size()) - 1);
      }
      source.details.emplace_back(name, std::move(members));
   }
   // Views are filled in last, when the object list has stopped growing and the meshes no longer
   // move.
   for (FuzzSource::Object& object : source.objects)
      for (FuzzSource::Mesh& mesh : object.meshes)
         mesh.view = {mesh.type, mesh.vertices, mesh.indices, mesh.primitives};
}

void readOwner(Reader& in, FuzzOwner& owner)
{
   owner.category = in.read<std::uint32_t>();
   owner.mask = in.read<std::uint32_t>();
   owner.transform = in.transform();
   owner.scale = in.point();
   // The corners are read independently, so the first may lie beyond the second.
   owner.box.set(in.point(), in.point());
   // The world box ignores scale and object box: it reaches 1 to each side of the position, so x =
   // 10 gives 9 to 11.
   owner.worldBox.set(owner.transform.getPosition() - Point3F(1), owner.transform.getPosition() + Point3F(1));
   owner.contactMode = in.byte();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   // The physics world is made once and outlives each input, so whatever a run registers has to be
   // taken out again before it returns.
   static const bool ready = [] {
      Con::init();
      Con::setBoolVariable("$Con::logBufferEnabled", false);
      Con::addOutputConsumer(&quiet);
      Physics::initPhysicsWorld();
      return true;
   }();
   (void)ready;

   Reader in(data, size);
   const std::uint8_t flags = in.byte();
   FuzzSource source;
   // Owners and source are declared outside the inner block, so they outlive the shapes that are
   // given pointers to them.
   FuzzOwner meshOwner, geomOwner, bodyOwner;
   readOwner(in, meshOwner);
   readOwner(in, geomOwner);
   readOwner(in, bodyOwner);
   readSource(in, source);
   {
      OdeMeshShape mesh;
      OdeGeomShape geom;
      OdeCollisionShape body;
      // Bit 2 of flags decides between an owner and none; bits 1 and 0 go in as the last two
      // arguments. With flags 5 the call gets the owner, false and true. The calls below follow
      // whatever build made of the mesh.
      mesh.build((flags & 4) ? &meshOwner : nullptr, &source, flags & 2, flags & 1);
      mesh.syncTransform();
      mesh.applyCategory();
      geom.create(&geomOwner, in.byte() % 3);
      body.create(&bodyOwner, in.byte() % 4, in.number());
      // Set before registration, so the first step's contacts can already re-file the body.
      bodyOwner.body = &body;
      Physics::registerPhysicsObject(&bodyOwner);

      for (int r = in.byte() % 17; r > 0; --r) {
         const Point3F start = in.point();
         // About half the rays have equal ends; these take no bytes for a second point.
         const Point3F end = (in.byte() & 1) ? start : in.point();
         Physics::PhysicsRayHit hit;
         // A reported hit must name the geom it struck; a miss is accepted as it is.
         if (Physics::odeCastRay(hit, start, end, in.read<std::uint32_t>(), nullptr) && !hit.geom)
            __builtin_trap();
      }
      for (int s = in.byte() % 4; s > 0; --s)
         Physics::stepPhysicsWorld(in.number());
      body.applyScale(in.number());
      // Unregistered while the body still exists, since the shapes are destroyed at the closing
      // brace.
      Physics::unregisterPhysicsObject(&bodyOwner);
   }
   return 0;
}
