#pragma once
// RectI and RectF: axis-aligned rectangles held as a corner point and an extent (width,
// height). A rectangle covers [point, point + extent): the far edges are outside, so two
// rectangles that only touch do not overlap. A rectangle with a non-positive extent is empty
// (isValidRect false); empty rectangles contain nothing and overlap nothing.
// Plain values: no heap, safe to copy between threads.

#include "math/mPoint2.h"

class RectI {
public:
   Point2I point;
   Point2I extent;

   constexpr RectI() = default;
   constexpr RectI(const Point2I& p, const Point2I& e) : point(p), extent(e) {}
   constexpr RectI(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) : point(x, y), extent(w, h) {}

   constexpr void set(const Point2I& p, const Point2I& e)
   {
      point = p;
      extent = e;
   }
   constexpr void set(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
   {
      point.set(x, y);
      extent.set(w, h);
   }
   constexpr bool isValidRect() const { return extent.x > 0 && extent.y > 0; }
   constexpr std::int32_t len_x() const { return extent.x; }
   constexpr std::int32_t len_y() const { return extent.y; }
   // The far corner (outside the rectangle by one unit on each axis).
   constexpr Point2I farCorner() const { return point + extent; }
   constexpr Point2I center() const { return {point.x + extent.x / 2, point.y + extent.y / 2}; }

   // True when p lies inside (near edges included, far edges not).
   constexpr bool pointInRect(const Point2I& p) const
   {
      return p.x >= point.x && p.x < point.x + extent.x && p.y >= point.y && p.y < point.y + extent.y;
   }
   // True when the two rectangles share at least one unit of area.
   constexpr bool overlaps(const RectI& o) const
   {
      return isValidRect() && o.isValidRect() && point.x < o.point.x + o.extent.x && o.point.x < point.x + extent.x &&
             point.y < o.point.y + o.extent.y && o.point.y < point.y + extent.y;
   }
   // True when o lies wholly inside this rectangle.
   constexpr bool contains(const RectI& o) const
   {
      return o.point.x >= point.x && o.point.y >= point.y && o.point.x + o.extent.x <= point.x + extent.x &&
             o.point.y + o.extent.y <= point.y + extent.y;
   }
   // Clips this rectangle to `clip`; false (and an empty extent) when they do not overlap.
   constexpr bool intersect(const RectI& clip)
   {
      const std::int32_t x0 = point.x > clip.point.x ? point.x : clip.point.x;
      const std::int32_t y0 = point.y > clip.point.y ? point.y : clip.point.y;
      const Point2I a = farCorner(), b = clip.farCorner();
      const std::int32_t x1 = a.x < b.x ? a.x : b.x;
      const std::int32_t y1 = a.y < b.y ? a.y : b.y;
      point.set(x0, y0);
      if (x1 <= x0 || y1 <= y0 || !clip.isValidRect()) {
         extent.set(0, 0);
         return false;
      }
      extent.set(x1 - x0, y1 - y0);
      return true;
   }
   // Grows this rectangle to cover o as well; an empty side is ignored.
   constexpr void unionRects(const RectI& o)
   {
      if (!o.isValidRect())
         return;
      if (!isValidRect()) {
         *this = o;
         return;
      }
      Point2I lo = point, hi = farCorner();
      lo.setMin(o.point);
      hi.setMax(o.farCorner());
      set(lo, hi - lo);
   }
   // Moves every edge inward by (dx, dy); a negative amount grows the rectangle.
   constexpr void inset(std::int32_t dx, std::int32_t dy)
   {
      point += Point2I(dx, dy);
      extent -= Point2I(2 * dx, 2 * dy);
   }
   constexpr bool operator==(const RectI&) const = default;
};

class RectF {
public:
   Point2F point;
   Point2F extent;

   constexpr RectF() = default;
   constexpr RectF(const Point2F& p, const Point2F& e) : point(p), extent(e) {}
   constexpr RectF(float x, float y, float w, float h) : point(x, y), extent(w, h) {}
   constexpr explicit RectF(const RectI& r) : point(r.point), extent(r.extent) {}

   constexpr void set(const Point2F& p, const Point2F& e)
   {
      point = p;
      extent = e;
   }
   constexpr void set(float x, float y, float w, float h)
   {
      point.set(x, y);
      extent.set(w, h);
   }
   constexpr bool isValidRect() const { return extent.x > 0.0f && extent.y > 0.0f; }
   constexpr float len_x() const { return extent.x; }
   constexpr float len_y() const { return extent.y; }
   constexpr Point2F farCorner() const { return point + extent; }
   constexpr Point2F center() const { return {point.x + extent.x * 0.5f, point.y + extent.y * 0.5f}; }

   // True when p lies inside (near edges included, far edges not).
   constexpr bool pointInRect(const Point2F& p) const
   {
      return p.x >= point.x && p.x < point.x + extent.x && p.y >= point.y && p.y < point.y + extent.y;
   }
   // True when the two rectangles share some area.
   constexpr bool overlaps(const RectF& o) const
   {
      return isValidRect() && o.isValidRect() && point.x < o.point.x + o.extent.x && o.point.x < point.x + extent.x &&
             point.y < o.point.y + o.extent.y && o.point.y < point.y + extent.y;
   }
   // True when o lies wholly inside this rectangle.
   constexpr bool contains(const RectF& o) const
   {
      return o.point.x >= point.x && o.point.y >= point.y && o.point.x + o.extent.x <= point.x + extent.x &&
             o.point.y + o.extent.y <= point.y + extent.y;
   }
   // Clips this rectangle to `clip`; false (and an empty extent) when they do not overlap.
   constexpr bool intersect(const RectF& clip)
   {
      Point2F lo = point, hi = farCorner();
      lo.setMax(clip.point);
      hi.setMin(clip.farCorner());
      point = lo;
      if (!(hi.x > lo.x && hi.y > lo.y) || !clip.isValidRect()) {
         extent.set(0.0f, 0.0f);
         return false;
      }
      extent = hi - lo;
      return true;
   }
   // Grows this rectangle to cover o as well; an empty side is ignored.
   constexpr void unionRects(const RectF& o)
   {
      if (!o.isValidRect())
         return;
      if (!isValidRect()) {
         *this = o;
         return;
      }
      Point2F lo = point, hi = farCorner();
      lo.setMin(o.point);
      hi.setMax(o.farCorner());
      set(lo, hi - lo);
   }
   // Moves every edge inward by (dx, dy); a negative amount grows the rectangle.
   constexpr void inset(float dx, float dy)
   {
      point += Point2F(dx, dy);
      extent -= Point2F(2.0f * dx, 2.0f * dy);
   }
   // Cut toward zero on each coordinate.
   RectI toRectI() const { return {point.toPoint2I(), extent.toPoint2I()}; }
   constexpr bool operator==(const RectF&) const = default;
};
