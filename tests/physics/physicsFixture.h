/*
 * Lets physics tests run against plain in-memory data and read back what the physics code did. A
 * test sets the public fields of an owner, places it and creates a shape for it; the world then
 * asks the owner for its answers and reports steps and contacts, which the owner stores. Mesh
 * shapes get their triangles from a source that goes from details to objects to meshes by index,
 * and debug drawing ends up as lines of text. The fixture starts the console before the world and
 * shuts the world down after the test body, so shapes held in local variables are gone by then.
 */
#pragma once
// Small owners, an in-memory mesh source, a recording debug device and a fixture that gives
// each test a fresh physics world and a console capture.

#include "console/console.h"
#include "physics/collisionMeshSource.h"
#include "physics/physicsDebugDraw.h"
#include "physics/physicsOwner.h"
#include "physics/physicsWorld.h"
#include "support/consoleCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// An owner whose answers a test sets; it records the world's calls.
class TestOwner : public PhysicsOwner {
public:
   // Keeps the geometry's handle, not the contact, so it can be compared with other handles but
   // must not be used once that geometry is destroyed.
   struct OfferedContact {
      dGeomID other;
      bool isFirst;
   };

   // With both left at 0 a shape lands in the Ignored space, where ray casts don't find it.
   std::uint32_t category = 0;
   std::uint32_t mask = 0;
   bool enabled = true;
   bool registered = false;
   MatrixF transform;
   Point3F scale{1.0f, 1.0f, 1.0f};
   // Unscaled and in object space, a unit cube about the origin.
   Box3F objectBox{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
   // Stored, not worked out on demand: after a direct change to the transform, scale or object
   // box, call updateWorldBox() or the world is given the old box.
   Box3F worldBox{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
   std::string name = "owner";
   // The dump test expects this default in its output.
   std::uint32_t id = 4099;
   bool ghost = false;

   std::vector<float> steps;
   std::vector<float> postSteps;
   std::vector<OfferedContact> contacts;
   // Answers each offered contact; accepts when unset.
   std::function<bool(dContact&, dGeomID, bool)> onContact;
   // Runs after the step is recorded, so the callback already finds its own step in the vector and
   // the journal.
   std::function<void(float)> onStep;
   // Appended to on every call, for order checks across owners.
   std::vector<std::string>* journal = nullptr;

   TestOwner() = default;
   TestOwner(std::uint32_t cat, std::uint32_t collide) : category(cat), mask(collide) {}

   // Places the object at p with its box recomputed (rotation kept).
   void place(const Point3F& p)
   {
      transform.setPosition(p);
      updateWorldBox();
   }
   // Takes the extremes of the eight transformed corners, because under a rotation the two extreme
   // corners of the object box need not be those of the world box. At (1, 2, 3) with scale 2 and
   // no rotation, the unit cube gives (0, 1, 2) to (2, 3, 4).
   void updateWorldBox()
   {
      // Starting from the old world box instead would keep the place the object has left.
      Box3F box = Box3F::invalid();
      for (int corner = 0; corner < 8; ++corner) {
         // Each bit of the corner number picks the maximum or minimum of one axis: corner 5
         // (binary 101) is maximum x, minimum y, maximum z. The scale is applied here, ahead of
         // rotation and position.
         const Point3F local((corner & 1 ? objectBox.maxExtents.x : objectBox.minExtents.x) * scale.x,
                             (corner & 2 ? objectBox.maxExtents.y : objectBox.minExtents.y) * scale.y,
                             (corner & 4 ? objectBox.maxExtents.z : objectBox.minExtents.z) * scale.z);
         const Point3F w = transform.transformPoint(local);
         box.minExtents.setMin(w);
         box.maxExtents.setMax(w);
      }
      worldBox = box;
   }

   std::uint32_t getCollisionCategory() const override { return category; }
   std::uint32_t getCollisionMask() const override { return mask; }
   bool isPhysicsEnabled() const override { return enabled; }
   bool isPhysicsRegistered() const override { return registered; }
   void setPhysicsRegistered(bool r) override { registered = r; }
   void onPhysicsStep(float s) override
   {
      steps.push_back(s);
      if (journal)
         journal->push_back(name + ".step");
      if (onStep)
         onStep(s);
   }
   void onPhysicsPostStep(float s) override
   {
      postSteps.push_back(s);
      if (journal)
         journal->push_back(name + ".post");
   }
   // Records the offer before answering, so refused contacts are in the list too.
   bool onPhysicsContact(dContact& contact, dGeomID other, bool isFirst) override
   {
      contacts.push_back({other, isFirst});
      if (journal)
         journal->push_back(name + ".contact");
      return onContact ? onContact(contact, other, isFirst) : true;
   }
   const MatrixF& getPhysicsTransform() const override { return transform; }
   const Point3F& getPhysicsScale() const override { return scale; }
   const Box3F& getPhysicsObjectBox() const override { return objectBox; }
   const Box3F& getPhysicsWorldBox() const override { return worldBox; }
   // The pointer holds until the name is next changed.
   const char* getPhysicsName() const override { return name.c_str(); }
   const char* getPhysicsClassName() const override { return "TestOwner"; }
   std::uint32_t getPhysicsId() const override { return id; }
   bool isPhysicsClientGhost() const override { return ghost; }
};

// A shape instance built in memory: details of objects, each object its meshes.
class MemoryMeshSource : public Physics::CollisionMeshSource {
public:
   struct Mesh {
      int type = Physics::kStandardMeshType;
      std::vector<Point3F> vertices;
      std::vector<std::uint16_t> indices;
      std::vector<Physics::CollisionMeshPrimitive> primitives;
   };
   struct Object {
      MatrixF nodeTransform;
      std::vector<Mesh> meshes;
   };
   // Its numbers are indices into the source's one list of objects, so two details may share an
   // object.
   struct Detail {
      std::string name;
      std::vector<int> objects;
   };

   std::vector<Detail> details;
   std::vector<Object> objects;
   std::vector<std::string> materials;

   // One "collision-1" detail with one object holding mesh; the object's index.
   int addCollisionObject(Mesh mesh, const MatrixF& node = MatrixF())
   {
      // Later calls add to the first detail, whatever its name, and don't make a new one. Two
      // calls on an empty source return 0 and 1, both in that detail.
      if (details.empty())
         details.push_back({"Collision-1", {}});
      objects.push_back({node, {std::move(mesh)}});
      details.front().objects.push_back(int(objects.size()) - 1);
      return int(objects.size()) - 1;
   }

   int getDetailCount() const override { return int(details.size()); }
   // As in the other lookups here, the index isn't checked: callers stay below the matching count.
   const char* getDetailName(int d) const override { return details[std::size_t(d)].name.c_str(); }
   int getDetailObjectCount(int d) const override { return int(details[std::size_t(d)].objects.size()); }
   int getDetailObject(int d, int i) const override { return details[std::size_t(d)].objects[std::size_t(i)]; }
   MatrixF getObjectNodeTransform(int o) const override { return objects[std::size_t(o)].nodeTransform; }
   int getObjectMeshCount(int o) const override { return int(objects[std::size_t(o)].meshes.size()); }
   // Every call refills the same view and returns its address, so a caller must be done with one
   // mesh before asking for the next.
   const Physics::CollisionMesh* getObjectMesh(int o, int m) const override
   {
      const Mesh& mesh = objects[std::size_t(o)].meshes[std::size_t(m)];
      mView = {mesh.type, mesh.vertices, mesh.indices, mesh.primitives};
      return &mView;
   }
   int getMaterialCount() const override { return int(materials.size()); }
   const char* getMaterialName(int m) const override { return materials[std::size_t(m)].c_str(); }

private:
   // Mutable because the const lookup above has to fill it.
   mutable Physics::CollisionMesh mView;
};

// A square floor of half size h at height z, its triangles stored clockwise seen from above
// (the shapes' front-face order), one triangle-list primitive of material 0.
inline MemoryMeshSource::Mesh makeFloorMesh(float h, float z, std::uint32_t material = 0)
{
   MemoryMeshSource::Mesh mesh;
   mesh.vertices = {{-h, -h, z}, {h, -h, z}, {-h, h, z}, {h, h, z}};
   // Both triangles share the edge from vertex 1 to 2. Swapping two indices of one would turn it
   // to face down.
   mesh.indices = {0, 2, 1, 1, 2, 3};
   // The primitive starts at index 0 and covers all six.
   mesh.primitives = {{0, 6, material}};
   return mesh;
}

// Records the device calls as text lines.
class RecordingDebugDevice : public Physics::PhysicsDebugDevice {
public:
   std::vector<std::string> calls;

   void pushState() override { calls.push_back("pushState"); }
   void popState() override { calls.push_back("popState"); }
   void setTextureMode(int m) override { add("textureMode %d", m); }
   void setDepthFunc(int f) override { add("depthFunc %d", f); }
   void setCullMode(int m) override { add("cullMode %d", m); }
   // %g drops trailing zeros, so expected text reads "lineWidth 1" for 1.0 and "lineWidth 1.5" for
   // 1.5.
   void setLineWidth(float w) override { add("lineWidth %g", w); }
   void setFillMode(int m) override { add("fillMode %d", m); }
   void setBlendMode(int m) override { add("blendMode %d", m); }
   void pushMatrix(int s) override { add("pushMatrix %d", s); }
   void popMatrix(int s) override { add("popMatrix %d", s); }
   // Writes out only the translation column; a wrong rotation wouldn't show in the text.
   void multMatrix(int s, const MatrixF& m) override { add("multMatrix %d at %g %g %g", s, m(0, 3), m(1, 3), m(2, 3)); }
   void translate(int s, float x, float y, float z) override { add("translate %d %g %g %g", s, x, y, z); }
   void begin() override { calls.push_back("begin"); }
   void color4f(float r, float g, float b, float a) override { add("color %g %g %g %g", r, g, b, a); }
   void vertex3f(float x, float y, float z) override { add("vertex %g %g %g", x, y, z); }
   void end() override { calls.push_back("end"); }
   // Of the colour only red is kept, here and in the sphere and cylinder, so colours that differ
   // in green or blue alone look equal.
   void drawWireBox(const Point3F& a, const Point3F& b, const ColorF& c) override
   {
      add("wireBox %g %g %g %g %g %g colour %g", a.x, a.y, a.z, b.x, b.y, b.z, c.red);
   }
   void drawSphere(float r, const ColorF& c) override { add("sphere %g colour %g", r, c.red); }
   void drawCylinder(float r, float z0, float z1, const ColorF& c) override
   {
      add("cylinder %g %g %g colour %g", r, z0, z1, c.red);
   }

private:
   // Floats reach snprintf as doubles, which suits %g; integers need %d. Text beyond 159
   // characters would be cut, not overrun.
   template <typename... Args>
   void add(const char* fmt, Args... args)
   {
      char text[160];
      std::snprintf(text, sizeof text, fmt, args...);
      calls.emplace_back(text);
   }
};

// A fresh world per test; shapes made in a test must be released before TearDown.
class PhysicsWorldTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      Con::init();
      Physics::initPhysicsWorld();
   }
   void TearDown() override { Physics::shutdownPhysicsWorld(); }

   static dSpaceID space(Physics::CollisionSpace s) { return Physics::getCollisionSpace(s); }

   // Constructed before SetUp runs, so it can hold lines from the start of the world. Tests that
   // compare whole outputs clear it first.
   TestSupport::ConsoleCapture console;
};
