// Random world boxes (negative, huge, NaN, inverted) filed, moved, scaled and queried in a
// scene container, some with a default physics box: no crash, no abort, and every box query
// reports exactly the members whose boxes overlap it.
#include "console/console.h"
#include "physics/physicsWorld.h"
#include "sim/sceneContainer.h"
#include "sim/sceneObject.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace {

// Bytes of the input become a list of operations on sixteen pieces and one container, and the
// container's answers are compared with a plain scan over the pieces. Reader turns bytes into
// operation codes and numbers, and checkQuery does the comparing and traps on a difference. The
// console and the physics world are set up once per process, while the container and pieces are
// new for each input. At the end the pieces are taken out and the container must count no
// references in use.
void quiet(Con::ConsoleLogLevel, const char*) {}

// Reads little-endian values from the front; zeros once the data runs out.
class Reader {
public:
   Reader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
   bool more() const { return mPos < mSize; }
   std::uint8_t byte() { return mPos < mSize ? mData[mPos++] : 0; }
   // The top bit of the fourth byte picks the form. Set, the first two bytes are a signed count of
   // quarters: 08 00 00 80 gives 2.0 and F8 FF 00 80 gives -2.0. Clear, the four bytes are the
   // float's own bits, so NaN, infinity and huge values get through.
   float number()
   {
      std::uint8_t bytes[4] = {};
      for (auto& b : bytes)
         b = byte();
      // Half the numbers are small, so boxes meet and share bins often.
      if (bytes[3] & 0x80) {
         const std::int16_t small = std::int16_t(bytes[0] | (bytes[1] << 8));
         return float(small) * 0.25f;
      }
      float v;
      std::memcpy(&v, bytes, 4);
      return v;
   }
   Point3F point() { return {number(), number(), number()}; }
   // The corners are taken as they come, so a minimum may lie above its maximum.
   Box3F box() { return {point(), point()}; }

private:
   const std::uint8_t* mData;
   std::size_t mSize;
   std::size_t mPos = 0;
};

// A scene object that owns its physics box when asked; rays hit its object box.
class Piece final : public SceneObject {
public:
   bool castRay(const Point3F& start, const Point3F& end, SceneRayHit* hit) override
   {
      float t = 0.0f;
      // The comma expression sets hit->t only when the line hits.
      return mObjBox.collideLine(start, end, &t, &hit->normal) && ((hit->t = t), true);
   }
   void setType(std::uint32_t t) { mTypeMask = t; }
};

void checkQuery(SceneContainer& c, const std::array<std::unique_ptr<Piece>, 16>& pieces, const Box3F& box,
                std::uint32_t mask)
{
   // Multisets, so that a piece reported twice by the query counts as a difference too.
   std::multiset<const SceneObject*> found;
   c.findObjects(box, mask, [&](SceneObject* o) { found.insert(o); });
   std::multiset<const SceneObject*> expected;
   for (const auto& p : pieces)
      if (p->getContainer() == &c && (p->getType() & mask) && p->isCollisionEnabled() &&
          (p->isGlobalBounds() || p->getWorldBox().isOverlapped(box)))
         expected.insert(p.get());
   if (found != expected) {
      auto show = [](const char* what, const SceneObject* o) {
         const Box3F& b = o->getWorldBox();
         std::fprintf(stderr, "%s %p global %d box %g %g %g .. %g %g %g\n", what, static_cast<const void*>(o),
                      int(o->isGlobalBounds()), double(b.minExtents.x), double(b.minExtents.y),
                      double(b.minExtents.z), double(b.maxExtents.x), double(b.maxExtents.y),
                      double(b.maxExtents.z));
      };
      std::fprintf(stderr, "query %g %g %g .. %g %g %g\n", double(box.minExtents.x), double(box.minExtents.y),
                   double(box.minExtents.z), double(box.maxExtents.x), double(box.maxExtents.y),
                   double(box.maxExtents.z));
      for (const SceneObject* o : found)
         show("found", o);
      for (const SceneObject* o : expected)
         show("expected", o);
      __builtin_trap();
   }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static const bool ready = [] {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Physics::initPhysicsWorld();
      return true;
   }();
   (void)ready;

   Reader in(data, size);
   SceneContainer container;
   std::array<std::unique_ptr<Piece>, 16> pieces;
   for (auto& p : pieces) {
      p = std::make_unique<Piece>();
      // Types are 1, 2 or 4, so the mask 0x7 used below matches all pieces.
      p->setType(1u << (in.byte() % 3));
   }
   for (int steps = 0; steps < 256 && in.more(); ++steps) {
      const std::uint8_t op = in.byte();
      // The high four bits pick the piece and the whole byte modulo 10 the action: 0x23 is 35, so
      // piece 2 gets action 5, a new scale.
      Piece& p = *pieces[(op >> 4) % pieces.size()];
      switch (op % 10) {
      case 0: container.addObject(&p); break;
      case 1: container.removeObject(&p); break;
      case 2: p.setObjectBox(in.box()); break;
      case 3: {
         MatrixF m = MatrixF::fromAxisAngle(in.point(), in.number());
         m.setPosition(in.point());
         p.setWorldTransform(m);
         break;
      }
      case 4: {
         MatrixF raw;
         for (float& v : raw.m)
            v = in.number();
         // The matrix elements are unrelated numbers, so the transform need not be a rotation at
         // all.
         p.setWorldTransform(raw);
         break;
      }
      case 5: p.setObjectScale(in.point()); break;
      case 6:
         if (!p.isPhysicsCreated())
            p.createPhysics();
         else
            p.destroyPhysics();
         break;
      case 7: p.setGlobalBounds(!p.isGlobalBounds()); break;
      case 8: {
         SceneRayHit hit;
         const Point3F a = in.point(), b = in.point();
         container.castRay(a, b, 0x7, &hit);
         container.initRadiusSearch(a, in.number(), 0x7);
         while (container.radiusSearchNext())
            container.radiusSearchCurrRadiusDist();
         break;
      }
      // The mask runs from 1 to 7, so a query asks for at least one type.
      default: checkQuery(container, pieces, in.box(), 1u + in.byte() % 7); break;
      }
      Physics::stepPhysicsWorld(0.0f);
   }
   // Pieces are removed whether or not they are filed, and before the reference count is read.
   for (auto& p : pieces)
      container.removeObject(p.get());
   if (container.getRefsInUse() != 0)
      __builtin_trap();
   return 0;
}
