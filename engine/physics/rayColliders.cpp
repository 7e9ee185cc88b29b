/*
 * Intersects rays with spheres and capsules in double precision. The ray becomes a start, a unit
 * direction and a length; the shape becomes one or more intervals of distance along the ray's
 * line, and reportHit picks the entry or exit among them and fills the contact. Since distances
 * are measured along a unit direction, the chosen value is directly the contact's depth.
 */
#include "physics/rayColliders.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Physics {

namespace {

struct Vec {
   double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The distances at which a line enters and leaves a shape. The defaults are reversed and so mean a
// miss; the negated test makes NaN ends a miss too. A line that just touches has in equal to out
// and counts as a hit.
struct Interval {
   double in = std::numeric_limits<double>::infinity();
   double out = -std::numeric_limits<double>::infinity();
   bool empty() const { return !(in <= out); }
};

// Where the line o + t·d (d unit) is inside a sphere.
Interval sphereInterval(Vec o, Vec d, Vec centre, double radius)
{
   const Vec m = o - centre;
   // Distance to the closest approach. For a start at (-10, 3, 0) heading along +x and a sphere of
   // radius 5 at the origin, t0 is 10, h2 is 9 and k is 4, so the interval is 6 to 14.
   const double t0 = -dot(m, d);
   const Vec closest = m + d * t0; // straight from the closest approach, not |m|² − t0²
   const double h2 = dot(closest, closest);
   const double r2 = radius * radius;
   if (h2 > r2)
      return {};
   const double k = std::sqrt(r2 - h2);
   return {t0 - k, t0 + k};
}

// Where the line is inside the cylinder of the radius about z, between z = ±half.
Interval cylinderInterval(Vec o, Vec d, double radius, double half)
{
   Interval result{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
   const double a = d.x * d.x + d.y * d.y;
   const double r2 = radius * radius;
   // A line parallel to the axis never crosses the side, and dividing by a would blow up. Such a
   // line is within the radius everywhere or nowhere, so only the ends limit it.
   if (a < 1e-24) {
      if (o.x * o.x + o.y * o.y > r2)
         return {};
   }
   else {
      const double t0 = -(o.x * d.x + o.y * d.y) / a;
      const double cx = o.x + d.x * t0, cy = o.y + d.y * t0;
      const double h2 = cx * cx + cy * cy;
      if (h2 > r2)
         return {};
      // Dividing by a turns a distance across the axis into one along the line: with d = (0.6, 0,
      // 0.8), radius 3 and a line through the axis, k is 3 / 0.6 = 5.
      const double k = std::sqrt((r2 - h2) / a);
      result = {t0 - k, t0 + k};
   }
   if (std::fabs(d.z) < 1e-12) {
      if (std::fabs(o.z) > half)
         return {};
      return result;
   }
   double z1 = (-half - o.z) / d.z, z2 = (half - o.z) / d.z;
   // A line heading down z meets the upper end first; the swap keeps z1 as the entry. If the two
   // ranges do not overlap, the result has in above out and is empty.
   if (z1 > z2)
      std::swap(z1, z2);
   return {std::max(result.in, z1), std::min(result.out, z2)};
}

struct RayParams {
   Vec start, dir;
   double length;
};

RayParams rayOf(dGeomID ray)
{
   dVector3 start, dir;
   dGeomRayGet(ray, start, dir);
   Vec d{dir[0], dir[1], dir[2]};
   const double len = std::sqrt(dot(d, d));
   if (len > 0)
      d = d * (1.0 / len);
   return {{start[0], start[1], start[2]}, d, dGeomRayGetLength(ray)};
}

// The contact of the nearest entry, or of the exit for a start inside (any interval holding 0).
// normalAt gives the outward normal direction at a point (not normalised).
template <typename NormalAt>
int reportHit(const Interval* pieces, int count, const RayParams& r, dGeomID ray, dGeomID geom, NormalAt normalAt,
              dContactGeom* contact)
{
   bool inside = false;
   for (int i = 0; i < count; ++i)
      inside = inside || (!pieces[i].empty() && pieces[i].in <= 0 && pieces[i].out >= 0);
   // Both starting values fail the range test below, so no contact is made unless some piece
   // replaces them.
   double t = inside ? -1.0 : std::numeric_limits<double>::infinity();
   for (int i = 0; i < count; ++i) {
      if (pieces[i].empty())
         continue;
      // From inside, the farthest exit counts, as the pieces overlap. In a capsule of radius 1 and
      // half 2, a ray from the centre along +z leaves the cylinder at 2 but the end sphere at 3,
      // so t is 3.
      if (inside && pieces[i].out >= 0)
         t = std::max(t, pieces[i].out);
      else if (!inside && pieces[i].in >= 0)
         t = std::min(t, pieces[i].in);
   }
   if (!(t >= 0 && t <= r.length))
      return 0;
   const Vec pos = r.start + r.dir * t;
   Vec n = normalAt(pos);
   const double len = std::sqrt(dot(n, n));
   // A hit point on the centre or axis has no outward direction, so the normal is set straight
   // against the ray. At an exit the outward normal points along the ray and is turned round,
   // because chooseRayContact drops contacts that do not face the ray.
   n = len > 0 ? n * (1.0 / len) : r.dir * -1.0;
   if (inside && len > 0)
      n = n * -1.0;
   contact->pos[0] = pos.x;
   contact->pos[1] = pos.y;
   contact->pos[2] = pos.z;
   contact->normal[0] = n.x;
   contact->normal[1] = n.y;
   contact->normal[2] = n.z;
   contact->depth = t;
   contact->g1 = ray;
   contact->g2 = geom;
   contact->side1 = -1;
   contact->side2 = -1;
   return 1;
}

} // namespace

int collideRaySphere(dGeomID ray, dGeomID sphere, int, dContactGeom* contact, int)
{
   const RayParams r = rayOf(ray);
   const dReal* c = dGeomGetPosition(sphere);
   const Vec centre{c[0], c[1], c[2]};
   const Interval piece = sphereInterval(r.start, r.dir, centre, dGeomSphereGetRadius(sphere));
   return reportHit(&piece, 1, r, ray, sphere, [&](Vec p) { return p - centre; }, contact);
}

int collideRayCapsule(dGeomID ray, dGeomID capsule, int, dContactGeom* contact, int)
{
   const RayParams r = rayOf(ray);
   dReal radius = 0, length = 0;
   dGeomCapsuleGetParams(capsule, &radius, &length);
   // ODE's capsule length leaves out the round ends, so ±half are the centres of the end spheres.
   const double half = length * 0.5;
   const dReal* p = dGeomGetPosition(capsule);
   const dReal* R = dGeomGetRotation(capsule);
   const Vec centre{p[0], p[1], p[2]};
   // Into the capsule's frame: the columns of R are its axes.
   const auto toLocal = [R](Vec v) {
      return Vec{R[0] * v.x + R[4] * v.y + R[8] * v.z, R[1] * v.x + R[5] * v.y + R[9] * v.z,
                 R[2] * v.x + R[6] * v.y + R[10] * v.z};
   };
   // Only the start is moved by the centre; a direction is just rotated. Rotation keeps lengths,
   // so distances found in this frame hold for the world ray given to reportHit.
   const Vec o = toLocal(r.start - centre);
   const Vec d = toLocal(r.dir);
   const Interval pieces[3] = {cylinderInterval(o, d, radius, half), sphereInterval(o, d, {0, 0, -half}, radius),
                               sphereInterval(o, d, {0, 0, half}, radius)};
   const auto normalAt = [&](Vec world) {
      const Vec local = toLocal(world - centre);
      // The nearest point of the axis segment: beside the cylinder the normal is purely radial,
      // past an end it points away from that sphere's centre.
      const Vec axis{0, 0, std::clamp(local.z, -half, half)};
      const Vec n = local - axis;
      // Back to the world: rows of R.
      return Vec{R[0] * n.x + R[1] * n.y + R[2] * n.z, R[4] * n.x + R[5] * n.y + R[6] * n.z,
                 R[8] * n.x + R[9] * n.y + R[10] * n.z};
   };
   return reportHit(pieces, 3, r, ray, capsule, normalAt, contact);
}

// Overrides are set per pair of classes, so rays against other shapes still use ODE's own
// colliders.
void installRayColliders()
{
   dSetColliderOverride(dRayClass, dSphereClass, &collideRaySphere);
   dSetColliderOverride(dRayClass, dCapsuleClass, &collideRayCapsule);
}

} // namespace Physics
