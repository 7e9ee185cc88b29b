/*
 * Files scene objects into wrapped bins and answers box, radius and segment queries from them.
 * addObject puts an object on the member list and links it into the bins its world box covers;
 * checkBins repeats the filing after a move and removeObject undoes both. Because places 1024
 * units apart share a bin, bins only supply candidates, and type, collision flag and real geometry
 * are tested afterwards. findObjects carries buildPolyList and the radius search, while castRay
 * walks the bins itself. Radius results stay in the container, so initRadiusSearch must come
 * before the calls that read them, and a new search replaces the old one.
 */
#include "sim/sceneContainer.h"

#include "console/console.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// 16 × 16 = 256: the slot just after the last bin (255), and so also the number of ordinary bins.
constexpr std::uint32_t kOverflow = SceneContainer::kBinsPerAxis * SceneContainer::kBinsPerAxis;
// Matches no real span, whose first is at most 15 and last at most 30.
constexpr std::uint32_t kNoBin = 0xFFFFFFFFu;
// Beyond this many bin steps a coordinate is treated as unplaceable (it would not fit an
// integer); such boxes cover every bin.
constexpr double kMostBinSteps = 1e15;

// Addresses are printed by their low 32 bits.
unsigned int low32(const void* p)
{
   return unsigned(std::uintptr_t(p) & 0xffffffffu);
}

// The bin step of a coordinate (floor of coordinate / 64); false when it has none.
bool binStep(float coordinate, std::int64_t& step)
{
   const double s = std::floor(double(coordinate) / double(SceneContainer::kBinSize));
   // The negated comparison also turns away NaN, which fails every comparison, before the cast to
   // an integer.
   if (!(std::fabs(s) < kMostBinSteps))
      return false;
   step = std::int64_t(s);
   return true;
}

std::uint32_t wrapStep(std::int64_t step)
{
   const std::int64_t n = SceneContainer::kBinsPerAxis;
   // The C++ remainder keeps the sign of the step, hence the second round: step -1 gives -1, then
   // 15; step 16 gives 0.
   return std::uint32_t(((step % n) + n) % n);
}

// Takes bins past 15, as spans produce them: (17, 2) becomes 2 × 16 + 1 = 33.
std::uint32_t binIndex(std::uint32_t x, std::uint32_t y)
{
   return (y % SceneContainer::kBinsPerAxis) * SceneContainer::kBinsPerAxis + (x % SceneContainer::kBinsPerAxis);
}

} // namespace

std::uint32_t SceneContainer::binOf(float coordinate)
{
   std::int64_t step = 0;
   return binStep(coordinate, step) ? wrapStep(step) : 0;
}

// Keeps last unwrapped so that callers can simply count from first to last. For 1000 .. 1100 the
// steps are 15 and 17, giving first 15 and last 17, which stand for bins 15, 0 and 1. A reversed
// range falls back to the single bin of min.
BinSpan SceneContainer::spanOf(float min, float max)
{
   BinSpan span;
   std::int64_t lo = 0, hi = 0;
   const bool placeable = binStep(min, lo) && binStep(max, hi);
   span.first = placeable ? wrapStep(lo) : binOf(min);
   // Steps rather than wrapped coordinates: a box just short of 1024 units that ends in the
   // bin it starts in still covers every bin.
   if (!placeable || hi - lo >= std::int64_t(kBinsPerAxis) - 1 || !(max - min < kWrapSize))
      span.last = span.first + kBinsPerAxis - 1;
   else
      span.last = span.first + std::uint32_t(std::max<std::int64_t>(hi - lo, 0));
   return span;
}

SceneContainer::~SceneContainer()
{
   // A free reference has a null object, so what is left belongs to objects still filed. Their
   // class names are read here, so those objects must still be alive.
   for (const auto& block : mBlocks)
      for (std::uint32_t i = 0; i < kRefsPerBlock; ++i)
         if (const SceneObject* object = block[i].object)
            Con::printError("Error, a %s (%x) isn't properly out of the bins!", object->getClassName(), low32(object));
   for (SceneObject* o = mFirst; o;) {
      SceneObject* next = o->mNextContainerObject;
      o->mContainer = nullptr;
      o->mNextContainerObject = o->mPrevContainerObject = nullptr;
      o->mBinRefs = nullptr;
      o = next;
   }
}

// Free references form a stack chained through nextOfObject. Blocks are kept until the container
// goes, so the allocated count never falls.
BinRef* SceneContainer::allocRef()
{
   if (!mFreeRefs) {
      auto block = std::make_unique<BinRef[]>(kRefsPerBlock);
      for (std::uint32_t i = 0; i + 1 < kRefsPerBlock; ++i)
         block[i].nextOfObject = &block[i + 1];
      // Moving the owning pointer into mBlocks leaves the array where it is, so links into it stay
      // good when the vector grows.
      mFreeRefs = &block[0];
      mBlocks.push_back(std::move(block));
   }
   BinRef* ref = mFreeRefs;
   mFreeRefs = ref->nextOfObject;
   *ref = BinRef{};
   ++mRefsInUse;
   return ref;
}

// The caller must have taken the reference out of its bin and read nextOfObject first, as both are
// overwritten here.
void SceneContainer::freeRef(BinRef* ref)
{
   *ref = BinRef{};
   ref->nextOfObject = mFreeRefs;
   mFreeRefs = ref;
   --mRefsInUse;
}

// Inserts right behind the sentinel head, so a linked reference always has a prevInBin and unbin
// needs no case for the first in a bin.
void SceneContainer::linkInto(BinRef& head, SceneObject* object)
{
   BinRef* ref = allocRef();
   ref->object = object;
   ref->prevInBin = &head;
   ref->nextInBin = head.nextInBin;
   if (head.nextInBin)
      head.nextInBin->prevInBin = ref;
   head.nextInBin = ref;
   ref->nextOfObject = object->mBinRefs;
   object->mBinRefs = ref;
}

void SceneContainer::unbin(SceneObject* object)
{
   for (BinRef* ref = object->mBinRefs; ref;) {
      // Read before freeRef, which turns nextOfObject into a link of the free chain.
      BinRef* next = ref->nextOfObject;
      ref->prevInBin->nextInBin = ref->nextInBin;
      if (ref->nextInBin)
         ref->nextInBin->prevInBin = ref->prevInBin;
      freeRef(ref);
      ref = next;
   }
   object->mBinRefs = nullptr;
   object->mBinMinX = object->mBinMaxX = object->mBinMinY = object->mBinMaxY = kNoBin;
}

void SceneContainer::bin(SceneObject* object, const BinSpan& x, const BinSpan& y)
{
   // The span is recorded for overflow objects too, since checkBins compares against it whichever
   // list holds the object.
   object->mBinMinX = x.first;
   object->mBinMaxX = x.last;
   object->mBinMinY = y.first;
   object->mBinMaxY = y.last;
   // Global bounds cover the whole world whatever the box says, so every query must see them.
   if (object->isGlobalBounds() || (x.coversAll() && y.coversAll())) {
      // Both axes must be covered: a long thin box of 16 × 1 bins is still filed as 16 references.
      linkInto(mBins[kOverflow], object);
      return;
   }
   // A span never exceeds 16 bins, so no bin gets the object twice. x 15 .. 17 with y 3 goes to
   // indices 63, 48 and 49.
   for (std::uint32_t by = y.first; by <= y.last; ++by)
      for (std::uint32_t bx = x.first; bx <= x.last; ++bx)
         linkInto(mBins[binIndex(bx, by)], object);
}

bool SceneContainer::addObject(SceneObject* object)
{
   if (!object || object->mContainer)
      return false;
   // mContainer is the mark of membership that addObject, removeObject and checkBins test, so it
   // must change together with the list links.
   object->mContainer = this;
   object->mPrevContainerObject = mLast;
   object->mNextContainerObject = nullptr;
   (mLast ? mLast->mNextContainerObject : mFirst) = object;
   mLast = object;
   ++mObjectCount;
   const Box3F& box = object->getWorldBox();
   bin(object, spanOf(box.minExtents.x, box.maxExtents.x), spanOf(box.minExtents.y, box.maxExtents.y));
   return true;
}

bool SceneContainer::removeObject(SceneObject* object)
{
   if (!object || object->mContainer != this)
      return false;
   unbin(object);
   (object->mPrevContainerObject ? object->mPrevContainerObject->mNextContainerObject : mFirst) =
       object->mNextContainerObject;
   (object->mNextContainerObject ? object->mNextContainerObject->mPrevContainerObject : mLast) =
       object->mPrevContainerObject;
   object->mNextContainerObject = object->mPrevContainerObject = nullptr;
   object->mContainer = nullptr;
   --mObjectCount;
   return true;
}

// Most small moves end at the comparison: a box going from x 10 .. 20 to 30 .. 40 stays in step 0
// and keeps its references.
void SceneContainer::checkBins(SceneObject* object)
{
   if (!object || object->mContainer != this)
      return;
   const Box3F& box = object->getWorldBox();
   const BinSpan x = spanOf(box.minExtents.x, box.maxExtents.x);
   const BinSpan y = spanOf(box.minExtents.y, box.maxExtents.y);
   if (x.first == object->mBinMinX && x.last == object->mBinMaxX && y.first == object->mBinMinY &&
       y.last == object->mBinMaxY)
      return;
   unbin(object);
   bin(object, x, y);
}

std::uint32_t SceneContainer::nextStamp()
{
   // Zero is kept out of use as a query stamp, so that it can mean "not visited" after the reset.
   if (++mStamp == 0) {
      // After a wrap no object may still hold a stamp that a new query could match.
      for (SceneObject* o = mFirst; o; o = o->mNextContainerObject)
         o->mQueryStamp = 0;
      mStamp = 1;
   }
   return mStamp;
}

template <typename Visit>
void SceneContainer::visitSpan(const BinSpan& x, const BinSpan& y, std::uint32_t stamp, Visit&& visit)
{
   auto walk = [&](const BinRef& head) {
      for (BinRef* ref = head.nextInBin; ref; ref = ref->nextInBin) {
         SceneObject* object = ref->object;
         if (object->mQueryStamp == stamp)
            continue;
         // Set before the visit and whatever the visitor decides, so a rejected object is not
         // tested again in its other bins.
         object->mQueryStamp = stamp;
         visit(object);
      }
   };
   // Objects in the overflow list are in no ordinary bin, so the span alone would miss them.
   walk(mBins[kOverflow]);
   for (std::uint32_t by = y.first; by <= y.last; ++by)
      for (std::uint32_t bx = x.first; bx <= x.last; ++bx)
         walk(mBins[binIndex(bx, by)]);
}

void SceneContainer::findObjects(const Box3F& box, std::uint32_t mask, const ObjectCallback& callback)
{
   const std::uint32_t stamp = nextStamp();
   std::vector<SceneObject*> found;
   visitSpan(spanOf(box.minExtents.x, box.maxExtents.x), spanOf(box.minExtents.y, box.maxExtents.y), stamp,
             [&](SceneObject* object) {
                if ((object->getType() & mask) && object->isCollisionEnabled() &&
                    (object->isGlobalBounds() || object->getWorldBox().isOverlapped(box)))
                   found.push_back(object);
             });
   // Called after the walk: a callback may then move the objects it is told about.
   for (SceneObject* object : found)
      callback(object);
}

bool SceneContainer::buildPolyList(const Box3F& box, std::uint32_t mask, ScenePolyList* list)
{
   // Gathered first because findObjects cannot be stopped from its callback, while the loop below
   // can end as soon as the list is done.
   std::vector<SceneObject*> found;
   findObjects(box, mask, [&](SceneObject* object) { found.push_back(object); });
   // The sphere around the box: a 2 × 2 × 2 box gives half its diagonal, about 1.73.
   const SphereF sphere(box.getCenter(), (box.maxExtents - box.getCenter()).len());
   bool any = false;
   for (SceneObject* object : found) {
      if (list->done())
         break;
      // With |= the call still runs once any is true, so later objects add their polygons as well.
      any |= object->buildPolyList(list, box, sphere);
   }
   return any;
}

namespace {
constexpr float kRayBoxMargin = 0.01f; // world units
} // namespace

void SceneContainer::testRayObject(SceneObject* object, std::uint32_t mask, std::uint32_t stamp,
                                   const Point3F& start, const Point3F& end, SceneRayHit* best)
{
   if (object->mQueryStamp == stamp)
      return;
   object->mQueryStamp = stamp;
   if (!(object->getType() & mask) || !object->isCollisionEnabled())
      return;
   const Point3F& scale = object->getScale();
   // This must also stay ahead of the divisions by scale below.
   if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return; // a flat object has no inside to hit
   if (!object->isGlobalBounds()) {
      // The world box bounds what the object can be hit on (a little widened against rounding):
      // a segment that misses it, or meets it only beyond the best hit so far, cannot hit.
      Box3F box = object->getWorldBox();
      box.minExtents -= Point3F(kRayBoxMargin, kRayBoxMargin, kRayBoxMargin);
      box.maxExtents += Point3F(kRayBoxMargin, kRayBoxMargin, kRayBoxMargin);
      // enter and best->t are fractions of the same segment and compare directly. A box that is
      // not valid rejects nothing; the object's own castRay then decides.
      float enter = 0.0f;
      if (box.isValidBox() && (!box.collideLine(start, end, &enter) || enter > best->t))
         return;
   }
   // World points go into object space first and lose the scale second: with an x scale of 2, a
   // local x of 4 becomes 2. Such a mapping keeps fractions along the segment, so hit.t applies
   // unchanged to the world points below.
   Point3F localStart = object->getWorldTransform().transformPoint(start);
   Point3F localEnd = object->getWorldTransform().transformPoint(end);
   const Point3F inverseScale(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z);
   localStart.convolve(inverseScale);
   localEnd.convolve(inverseScale);
   SceneRayHit hit;
   // A NaN t fails the range test. On equal t the object tested first is kept.
   if (!object->castRay(localStart, localEnd, &hit) || !(hit.t >= 0.0f && hit.t <= 1.0f) || !(hit.t < best->t))
      return;
   Point3F n = hit.normal;
   n.convolve(inverseScale); // normals follow the inverse transpose
   n = object->getTransform().transformVector(n);
   // Removing the scale changes the length: with scale (2, 1, 1), a normal along (1, 1, 0) turns
   // to (0.5, 1, 0).
   n.normalize();
   best->object = object;
   best->t = hit.t;
   best->point = start + (end - start) * hit.t;
   best->normal = n;
}

bool SceneContainer::castRay(const Point3F& start, const Point3F& end, std::uint32_t mask, SceneRayHit* hit)
{
   const std::uint32_t stamp = nextStamp();
   SceneRayHit best;
   auto testBin = [&](std::uint32_t index) {
      for (BinRef* ref = mBins[index].nextInBin; ref; ref = ref->nextInBin)
         testRayObject(ref->object, mask, stamp, start, end, &best);
   };
   testBin(kOverflow);

   std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
   const bool placeable = binStep(start.x, x0) && binStep(start.y, y0) && binStep(end.x, x1) && binStep(end.y, y1);
   // One bin per border crossed, plus the first: from step (0, 0) to (3, 2) makes 6. Above 512, or
   // when an end has no step, testing all 256 bins once replaces the walk.
   const std::uint64_t cells = placeable ? std::uint64_t(std::llabs(x1 - x0) + std::llabs(y1 - y0)) + 1 : 0;
   if (!placeable || cells > 2 * kOverflow) {
      for (std::uint32_t i = 0; i < kOverflow; ++i)
         testBin(i);
   }
   else {
      // Walks the cells the segment crosses, in bin steps, start to end.
      const double bx0 = double(start.x) / kBinSize, by0 = double(start.y) / kBinSize;
      const double dx = double(end.x) / kBinSize - bx0, dy = double(end.y) / kBinSize - by0;
      const std::int64_t stepX = x1 > x0 ? 1 : -1, stepY = y1 > y0 ? 1 : -1;
      constexpr double inf = std::numeric_limits<double>::infinity();
      // tMax is the fraction of the segment at the next border on that axis, tDelta the fraction
      // between borders. From x 96 to 352 (1.5 to 5.5 bins) the first border is at 0.5 / 4 = 0.125
      // and the others follow every 0.25. An axis without steps gets infinity, which also avoids
      // dividing by zero.
      double tMaxX = x1 == x0 ? inf : (stepX > 0 ? double(x0 + 1) - bx0 : bx0 - double(x0)) / std::fabs(dx);
      double tMaxY = y1 == y0 ? inf : (stepY > 0 ? double(y0 + 1) - by0 : by0 - double(y0)) / std::fabs(dy);
      const double tDeltaX = x1 == x0 ? inf : 1.0 / std::fabs(dx);
      const double tDeltaY = y1 == y0 ? inf : 1.0 / std::fabs(dy);
      std::int64_t cx = x0, cy = y0;
      for (std::uint64_t visited = 0; visited < cells; ++visited) {
         // The walk goes on after a hit, as an object in a later bin may be hit nearer than one
         // filed across several bins. On long segments the same bin can come round again; the
         // stamp then skips its objects.
         testBin(binIndex(wrapStep(cx), wrapStep(cy)));
         if (cx == x1 && cy == y1)
            break;
         // An axis that has reached its end step is not advanced again, so rounding in tMax cannot
         // lead the walk past the last cell.
         if (cx != x1 && (cy == y1 || tMaxX < tMaxY)) {
            cx += stepX;
            tMaxX += tDeltaX;
         }
         else {
            cy += stepY;
            tMaxY += tDeltaY;
         }
      }
   }
   // On a miss the caller's hit is left as it was.
   if (!best.object)
      return false;
   *hit = best;
   return true;
}

void SceneContainer::initRadiusSearch(const Point3F& centre, float radius, std::uint32_t mask)
{
   mSearchList.clear();
   mSearchNext = 0;
   mSearchCurrent = kNoCurrent;
   mSearchCentre = centre;
   // The box encloses the sphere of the search; its corners reach further than radius, so the
   // callback measures the real distance.
   const Box3F box(centre - Point3F(radius), centre + Point3F(radius));
   findObjects(box, mask, [&](SceneObject* object) {
      if (object->isGlobalBounds() || object->getWorldBox().getDistanceToPoint(centre) < radius)
         mSearchList.push_back({object, (object->getBoxCenter() - centre).len()});
   });
   // The order is fixed here from the positions at this moment. Objects that move later keep their
   // place, and equal distances keep the order of discovery.
   std::stable_sort(mSearchList.begin(), mSearchList.end(),
                    [](const Found& a, const Found& b) { return a.distance < b.distance; });
}

SceneObject* SceneContainer::radiusSearchNext()
{
   while (mSearchNext < mSearchList.size()) {
      // Remembers the entry being answered for the distance functions; entries whose object has
      // gone are passed over.
      mSearchCurrent = mSearchNext++;
      if (SceneObject* object = mSearchList[mSearchCurrent].object)
         return object;
   }
   mSearchCurrent = kNoCurrent;
   return nullptr;
}

float SceneContainer::radiusSearchCurrDist() const
{
   // kNoCurrent is the largest size_t, so this one test covers no search, a finished search and an
   // empty list.
   if (mSearchCurrent >= mSearchList.size())
      return 0.0f;
   const SceneObject* object = mSearchList[mSearchCurrent].object;
   // Measured anew from where the object is now, so it can differ from the distance it was sorted
   // by.
   return object ? (object->getBoxCenter() - mSearchCentre).len() : 0.0f;
}

float SceneContainer::radiusSearchCurrRadiusDist() const
{
   if (mSearchCurrent >= mSearchList.size())
      return 0.0f;
   const SceneObject* object = mSearchList[mSearchCurrent].object;
   if (!object)
      return 0.0f;
   // The whole smallest extent is taken off: a centre 10 away with extent 2 gives 8, and one 1
   // away gives 0.
   const float d = (object->getBoxCenter() - mSearchCentre).len() - object->getWorldBox().getExtents().least();
   return d > 0.0f ? d : 0.0f;
}

// Coordinates wrap, so (16, 0) reads bin (0, 0). The latest filed comes first.
std::vector<SceneObject*> SceneContainer::objectsInBin(std::uint32_t x, std::uint32_t y) const
{
   std::vector<SceneObject*> out;
   for (BinRef* ref = mBins[binIndex(x, y)].nextInBin; ref; ref = ref->nextInBin)
      out.push_back(ref->object);
   return out;
}

std::vector<SceneObject*> SceneContainer::objectsInOverflow() const
{
   std::vector<SceneObject*> out;
   for (BinRef* ref = mBins[kOverflow].nextInBin; ref; ref = ref->nextInBin)
      out.push_back(ref->object);
   return out;
}

namespace SceneContainers {

SceneContainer& client()
{
   // Destroyed at program exit, when its destructor reports objects still filed; members should
   // have left before then.
   static SceneContainer sClient;
   return sClient;
}

SceneContainer& server()
{
   static SceneContainer sServer;
   return sServer;
}

} // namespace SceneContainers
