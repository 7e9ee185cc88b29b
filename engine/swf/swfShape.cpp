/*
 * Reads shape records into outlines, turns the outlines into triangles and draws them.
 * read_shape_records fills a shape_def with styles and paths; tessellate later makes one
 * flash_mesh for each fill that has an outline, and hit_test and displayFlashMesh work on such
 * meshes. Style indexes count from 1 throughout, with 0 for none. Larger meshes get vertex buffers
 * at their first draw, and device event callbacks that hold the mesh's address release and rebuild
 * them, so a mesh has to unregister before it goes away.
 */
#include "dgl/device/deviceEvents.h"
#include "swf/swfBits.h"
#include "swf/swfMovieDef.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <utility>

namespace gameswf {

namespace {

// Appends to the shape's style arrays instead of replacing them, because a shape can bring further
// tables midway and earlier paths still index the old entries. Colours carry alpha from version 3
// on.
bool read_styles(BitReader& r, int version, shape_def& shape, std::string& error)
{
   int fills = r.u8();
   // From version 2 on, 0xFF means that a 16-bit count follows; in version 1 it is a plain count
   // of 255.
   if (fills == 0xFF && version >= 2)
      fills = r.u16();
   for (int i = 0; i < fills && r.ok(); ++i) {
      fill_style fs;
      const int type = r.u8();
      if (type == 0x00) {
         fs.type = fill_style::SOLID;
         fs.color = version >= 3 ? r.read_rgba() : r.read_rgb();
      } else if (type == 0x10 || type == 0x12 || type == 0x13) {
         // Gradients are drawn in their first colour.
         r.read_matrix();
         const int count = r.u8() & 0x0F;
         // All entries are read although one colour is kept, since the next style starts right
         // after them.
         for (int g = 0; g < count; ++g) {
            r.u8();
            const rgba c = version >= 3 ? r.read_rgba() : r.read_rgb();
            if (g == 0)
               fs.color = c;
         }
         // Type 0x13 has 16 more bits after its colours, which must be skipped to stay in step.
         if (type == 0x13)
            r.u16();
         fs.type = fill_style::SOLID;
         fs.bitmap_id = 0xFFFE; // marks a gradient for the warning
      } else if (type >= 0x40 && type <= 0x43) {
         // Odd types clamp and even ones repeat: 0x41 and 0x43 clamp, 0x40 and 0x42 repeat.
         fs.type = (type & 1) ? fill_style::BITMAP_CLAMP : fill_style::BITMAP_REPEAT;
         fs.bitmap_id = r.u16();
         // Kept inverted, so that it leads from shape coordinates to the bitmap.
         fs.bitmap_matrix = r.read_matrix().inverse();
      } else {
         // The length of an unknown style is unknown too, so nothing after it could be read.
         error = "fill style type " + std::to_string(type) + " unknown";
         return false;
      }
      shape.fills.push_back(fs);
   }
   int lines = r.u8();
   if (lines == 0xFF && version >= 2)
      lines = r.u16();
   for (int i = 0; i < lines && r.ok(); ++i) {
      line_style ls;
      ls.width = r.u16();
      ls.color = version >= 3 ? r.read_rgba() : r.read_rgb();
      shape.lines.push_back(ls);
   }
   return r.ok();
}

// Splits a quadratic curve into enough lines that no point strays more than a few twips.
void flatten_curve(std::vector<point>& out, point p0, point c, point p1)
{
   // (dx, dy) is the gap between the curve's middle and the middle of the chord p0-p1. Cutting the
   // curve into n equal steps divides that gap by n squared, hence the square root below: a gap of
   // 100 twips gives sqrt(100 / 4) = 5 steps, each off by 100 / 25 = 4. The cap of 32 steps holds
   // that limit up to a gap of 4096.
   const float dx = (p0.x - 2 * c.x + p1.x) * 0.25f;
   const float dy = (p0.y - 2 * c.y + p1.y) * 0.25f;
   const float deviation = std::sqrt(dx * dx + dy * dy);
   const int steps = std::clamp(int(std::ceil(std::sqrt(deviation / 4.0f))), 1, 32);
   // Starts at 1 because the caller already has p0 in the list. The last step has t = 1 and lands
   // exactly on p1, which build_loops needs to match run ends.
   for (int i = 1; i <= steps; ++i) {
      const float t = float(i) / float(steps);
      const float u = 1 - t;
      out.push_back({u * u * p0.x + 2 * u * t * c.x + t * t * p1.x, u * u * p0.y + 2 * u * t * c.y + t * t * p1.y});
   }
}

} // namespace

// Returns false with error untouched when the data ran out, and with a text in error for content
// it rejects. Without with_styles neither bounds nor styles are read, and the style arrays stay as
// the caller left them.
bool read_shape_records(BitReader& r, int version, bool with_styles, shape_def& shape, std::string& error)
{
   if (with_styles) {
      shape.bounds = r.read_rect();
      if (!read_styles(r, version, shape, error))
         return false;
   }
   r.align();
   int fillBits = int(r.ubits(4));
   int lineBits = int(r.ubits(4));
   // Added to the indexes read from records, which count from the start of the newest style table.
   int fillBase = 0, lineBase = 0;
   path current;
   point pen;
   std::size_t totalPoints = 0;
   // Stores the run drawn so far and starts the next at the pen. A run of one point has no segment
   // and is dropped.
   auto flush = [&]() {
      if (current.points.size() >= 2) {
         totalPoints += current.points.size();
         shape.paths.push_back(current);
      }
      current.points.clear();
      current.points.push_back(pen);
   };
   current.points.push_back(pen);
   for (;;) {
      if (!r.ok())
         return false;
      // Checked before each record; one curve can add up to 32 points, so the total may pass the
      // limit by that much before the loop stops.
      if (totalPoints + current.points.size() > limits::max_shape_points) {
         error = "more than " + std::to_string(limits::max_shape_points) + " outline points";
         return false;
      }
      if (!r.flag()) {
         const std::uint32_t flags = r.ubits(5);
         if (flags == 0)
            break;
         const path styles = current;
         // A path has a single set of styles, so a style change ends the run even when the pen
         // stays put.
         flush();
         current.fill0 = styles.fill0;
         current.fill1 = styles.fill1;
         current.line = styles.line;
         if (flags & 0x01) {
            const int n = int(r.ubits(5));
            // A move is given from the shape's origin, not from the pen, and replaces the start
            // point that flush just set.
            pen.x = float(r.sbits(n));
            pen.y = float(r.sbits(n));
            current.points.assign(1, pen);
         }
         auto style = [&](int bits, int base) {
            const int v = int(r.ubits(bits));
            // Zero means no style and must not be shifted. With 3 fills from earlier tables, index
            // 1 becomes 4.
            return v == 0 ? 0 : v + base;
         };
         if (flags & 0x02)
            current.fill0 = style(fillBits, fillBase);
         if (flags & 0x04)
            current.fill1 = style(fillBits, fillBase);
         if (flags & 0x08)
            current.line = style(lineBits, lineBase);
         if (flags & 0x10) {
            if (!with_styles || version < 2) {
               error = "new styles in a shape that cannot have them";
               return false;
            }
            // Taken before read_styles appends, so that index 1 of the new table lands on its
            // first entry.
            fillBase = int(shape.fills.size());
            lineBase = int(shape.lines.size());
            if (!read_styles(r, version, shape, error))
               return false;
            // The new tables bring their own index widths for the records that follow.
            fillBits = int(r.ubits(4));
            lineBits = int(r.ubits(4));
            current.fill0 = current.fill1 = current.line = 0;
         }
         continue;
      }
      const bool straight = r.flag();
      // Stored two lower than the real width, so deltas are 2 to 17 bits wide.
      const int n = int(r.ubits(4)) + 2;
      if (straight) {
         float dx = 0, dy = 0;
         // The first flag announces both deltas; without it a second flag picks vertical (1) or
         // horizontal (0).
         if (r.flag()) {
            dx = float(r.sbits(n));
            dy = float(r.sbits(n));
         } else if (r.flag()) {
            dy = float(r.sbits(n));
         } else {
            dx = float(r.sbits(n));
         }
         pen.x += dx;
         pen.y += dy;
         current.points.push_back(pen);
      } else {
         const point p0 = pen;
         // The control point is relative to the pen and the end point to the control point. Braces
         // make the x read come before the y read, as the stream has them.
         const point c{pen.x + float(r.sbits(n)), pen.y + float(r.sbits(n))};
         const point p1{c.x + float(r.sbits(n)), c.y + float(r.sbits(n))};
         flatten_curve(current.points, p0, c, p1);
         pen = p1;
      }
   }
   // The end record does not store the last run by itself.
   flush();
   // Styles that point past the arrays draw nothing.
   for (path& p : shape.paths) {
      // Indexes count from 1, so one equal to the size is still valid.
      if (p.fill0 > int(shape.fills.size()))
         p.fill0 = 0;
      if (p.fill1 > int(shape.fills.size()))
         p.fill1 = 0;
      if (p.line > int(shape.lines.size()))
         p.line = 0;
   }
   return r.ok();
}

namespace {

// Working data of one polygon, handed to the callbacks as their user pointer. extra is a deque
// because the tessellator keeps pointers to its entries, which push_back on a deque does not move.
struct tess_state {
   std::vector<float>* out = nullptr;
   std::deque<std::array<GLdouble, 3>> extra;
   bool failed = false;
};

void GLAPIENTRY tess_vertex(void* data, void* user)
{
   const GLdouble* v = static_cast<const GLdouble*>(data);
   auto* st = static_cast<tess_state*>(user);
   st->out->push_back(float(v[0]));
   st->out->push_back(float(v[1]));
}

// Called where edges cross or points coincide. The new vertex has to stay in place until
// gluTessEndPolygon returns.
void GLAPIENTRY tess_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user)
{
   auto* st = static_cast<tess_state*>(user);
   st->extra.push_back({coords[0], coords[1], 0});
   *out = st->extra.back().data();
}

// Does nothing, but having an edge flag callback makes GLU emit separate triangles only, never
// fans or strips; the mesh list and hit_test rely on that.
void GLAPIENTRY tess_edge_flag(GLboolean, void*) {}

void GLAPIENTRY tess_error(GLenum, void* user) { static_cast<tess_state*>(user)->failed = true; }

// Compares exactly, without tolerance: runs join only where their end points are equal.
struct point_key {
   float x, y;
   bool operator<(const point_key& o) const { return x < o.x || (x == o.x && y < o.y); }
};

// Chains the outline runs of one fill into closed loops.
std::vector<std::vector<point>> build_loops(const std::vector<const path*>& runs)
{
   std::vector<std::vector<point>> loops;
   // Runs are indexed by both ends because a run with the fill on its other side may go round the
   // opposite way.
   std::multimap<point_key, std::size_t> byStart, byEnd;
   for (std::size_t i = 0; i < runs.size(); ++i) {
      byStart.insert({{runs[i]->points.front().x, runs[i]->points.front().y}, i});
      byEnd.insert({{runs[i]->points.back().x, runs[i]->points.back().y}, i});
   }
   std::vector<bool> used(runs.size(), false);
   // Gives the first unused run at that point, or -1.
   auto take = [&](std::multimap<point_key, std::size_t>& m, point p) -> long {
      auto range = m.equal_range({p.x, p.y});
      for (auto it = range.first; it != range.second; ++it)
         if (!used[it->second])
            return long(it->second);
      return -1;
   };
   for (std::size_t i = 0; i < runs.size(); ++i) {
      if (used[i])
         continue;
      used[i] = true;
      std::vector<point> loop = runs[i]->points;
      // Each pass joins one unused run, so the loop ends within runs.size() passes.
      for (std::size_t guard = 0; guard < runs.size(); ++guard) {
         const point end = loop.back();
         // A run that is closed by itself, such as a rectangle of five points, stops here at once.
         if (loop.size() > 2 && end.x == loop.front().x && end.y == loop.front().y)
            break;
         long next = take(byStart, end);
         bool reversed = false;
         // Runs in the same direction come first; only then is one taken by its end and walked
         // backwards. With A-B-C and A-D-C, the end C matches the second run's end, and the loop
         // becomes A-B-C-D-A.
         if (next < 0) {
            next = take(byEnd, end);
            reversed = true;
         }
         if (next < 0)
            break;
         used[std::size_t(next)] = true;
         const auto& pts = runs[std::size_t(next)]->points;
         // Skips the joint, which the loop already holds.
         if (reversed)
            loop.insert(loop.end(), pts.rbegin() + 1, pts.rend());
         else
            loop.insert(loop.end(), pts.begin() + 1, pts.end());
      }
      // Fewer than three points enclose nothing. A loop left open is kept, as GLU closes contours
      // itself.
      if (loop.size() >= 3)
         loops.push_back(std::move(loop));
   }
   return loops;
}

} // namespace

bool shape_def::tessellate()
{
   if (tessellated)
      return !meshes.empty() || paths.empty() || fills.empty();
   // Set before the work, so a failed attempt is not repeated at each draw or hit test.
   tessellated = true;
   GLUtesselator* tess = gluNewTess();
   if (!tess)
      return false;
   gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(tess_vertex));
   gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(tess_combine));
   gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(tess_edge_flag));
   gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(tess_error));
   // Odd winding makes holes independent of direction, which build_loops does not settle.
   gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
   gluTessNormal(tess, 0, 0, 1);
   for (int f = 1; f <= int(fills.size()); ++f) {
      std::vector<const path*> runs;
      // Only edges with the fill on exactly one side bound it; an edge with fill 2 on both sides
      // lies inside fill 2.
      for (const path& p : paths)
         if ((p.fill0 == f) != (p.fill1 == f))
            runs.push_back(&p);
      if (runs.empty())
         continue;
      const auto loops = build_loops(runs);
      // The tessellator holds pointers to these until the polygon ends, so they need a container
      // that does not move them.
      std::deque<std::array<GLdouble, 3>> coords;
      flash_mesh mesh;
      mesh.fill = f;
      tess_state st;
      st.out = &mesh.list;
      gluTessBeginPolygon(tess, &st);
      for (const auto& loop : loops) {
         gluTessBeginContour(tess);
         for (const point& p : loop) {
            coords.push_back({p.x, p.y, 0});
            gluTessVertex(tess, coords.back().data(), coords.back().data());
         }
         gluTessEndContour(tess);
      }
      gluTessEndPolygon(tess);
      // Three vertices of two floats make a triangle; after an error or with a broken triangle,
      // the fill is dropped whole.
      if (st.failed || mesh.list.size() % 6 != 0)
         mesh.list.clear();
      if (!mesh.list.empty())
         meshes.push_back(std::move(mesh));
   }
   gluDeleteTess(tess);
   return true;
}

// Takes the point in the shape's own coordinates. The bounds come first, so that a miss there
// costs no tessellation.
bool shape_def::hit_test(float x, float y)
{
   if (x < bounds.x_min || x > bounds.x_max || y < bounds.y_min || y > bounds.y_max)
      return false;
   tessellate();
   auto inside = [&](const float* t) {
      // Each value tells by its sign on which side of an edge the point lies. Mixed signs mean
      // outside, whichever way the triangle turns; a zero, on an edge, counts as inside.
      const float d1 = (x - t[2]) * (t[1] - t[3]) - (t[0] - t[2]) * (y - t[3]);
      const float d2 = (x - t[4]) * (t[3] - t[5]) - (t[2] - t[4]) * (y - t[5]);
      const float d3 = (x - t[0]) * (t[5] - t[1]) - (t[4] - t[0]) * (y - t[1]);
      const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
      const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
      return !(neg && pos);
   };
   for (const flash_mesh& m : meshes)
      for (std::size_t i = 0; i + 6 <= m.list.size(); i += 6)
         if (inside(&m.list[i]))
            return true;
   return false;
}

// The assignment first clears this mesh, so its buffer and event members need their initial values
// by then.
flash_mesh::flash_mesh(flash_mesh&& o) noexcept { *this = std::move(o); }

flash_mesh& flash_mesh::operator=(flash_mesh&& o) noexcept
{
   if (this == &o)
      return *this;
   // Releases this mesh's own buffers and callbacks while their ids are still known.
   destroyFlashMesh(*this);
   fill = o.fill;
   strip = std::move(o.strip);
   list = std::move(o.list);
   use_vertex_buffer = o.use_vertex_buffer;
   // Buffers stay with the source: their device registrations point at it.
   return *this;
}

flash_mesh::~flash_mesh() { destroyFlashMesh(*this); }

// Resets each id as it goes, so a second call finds nothing to do. Without a render handler the
// buffer ids are just forgotten.
void destroyFlashMesh(flash_mesh& mesh)
{
   render_handler* rh = get_render_handler();
   if (mesh.strip_buffer) {
      if (rh)
         rh->destroy_vertex_buffer(mesh.strip_buffer);
      mesh.strip_buffer = 0;
   }
   if (mesh.strip_event >= 0) {
      unregisterDeviceEventCallback(mesh.strip_event);
      mesh.strip_event = -1;
   }
   if (mesh.list_buffer) {
      if (rh)
         rh->destroy_vertex_buffer(mesh.list_buffer);
      mesh.list_buffer = 0;
   }
   if (mesh.list_event >= 0) {
      unregisterDeviceEventCallback(mesh.list_event);
      mesh.list_event = -1;
   }
   mesh.strip.clear();
   mesh.list.clear();
}

// Refills only lists with a registered event, meaning those that had a buffer before. Both events
// of a mesh lead here with the same pointer; the checks for an existing buffer keep the second
// call from making another.
void rebuildMeshBuffers(void* user)
{
   auto* mesh = static_cast<flash_mesh*>(user);
   render_handler* rh = get_render_handler();
   if (!rh)
      return;
   if (!mesh->strip_buffer && mesh->strip_event >= 0 && mesh->strip.size() >= 2)
      mesh->strip_buffer = rh->create_vertex_buffer(mesh->strip.data(), int(mesh->strip.size() / 2));
   if (!mesh->list_buffer && mesh->list_event >= 0 && mesh->list.size() >= 2)
      mesh->list_buffer = rh->create_vertex_buffer(mesh->list.data(), int(mesh->list.size() / 2));
}

// Leaves the event ids and coordinates alone, since rebuildMeshBuffers needs both.
void releaseMeshBuffer(void* user)
{
   auto* mesh = static_cast<flash_mesh*>(user);
   render_handler* rh = get_render_handler();
   if (mesh->strip_buffer && rh)
      rh->destroy_vertex_buffer(mesh->strip_buffer);
   mesh->strip_buffer = 0;
   if (mesh->list_buffer && rh)
      rh->destroy_vertex_buffer(mesh->list_buffer);
   mesh->list_buffer = 0;
}

namespace {

// Needs a render handler, which displayFlashMesh has checked.
void apply_fill(const fill_style& style, const movie_def_impl& movie)
{
   render_handler* rh = get_render_handler();
   if (style.type == fill_style::SOLID) {
      if (style.bitmap_id == 0xFFFE)
         movie.warn_once("gradient", "gradient fills not supported; drawn in their first colour");
      rh->fill_style_color(0, style.color);
      return;
   }
   auto* bitmap = dynamic_cast<bitmap_def*>(movie.get_character(style.bitmap_id));
   bitmap_info* info = bitmap ? bitmap->get_info() : nullptr;
   // An id that yields no bitmap draws in white.
   if (!info) {
      rh->fill_style_color(0, rgba{255, 255, 255, 255});
      return;
   }
   rh->fill_style_bitmap(0, info, style.bitmap_matrix,
                         style.type == fill_style::BITMAP_CLAMP ? WRAP_CLAMP : WRAP_REPEAT);
}

} // namespace

void displayFlashMesh(flash_mesh& mesh, const fill_style& style, const movie_def_impl& movie, float)
{
   render_handler* rh = get_render_handler();
   if (!rh)
      return;
   // Below this the coordinates are sent anew at each draw: 42 triangles (126 vertices) go
   // directly, 43 (129) use a buffer.
   constexpr int kBufferedVertices = 128;
   auto draw = [&](std::vector<float>& coords, int& buffer, std::int32_t& event, bool strip) {
      if (coords.size() < 2)
         return;
      apply_fill(style, movie);
      const int n = int(coords.size() / 2);
      if (mesh.use_vertex_buffer && n >= kBufferedVertices) {
         if (!buffer) {
            buffer = rh->create_vertex_buffer(coords.data(), n);
            // Registered once; the event outlives a released buffer. It holds the mesh's address,
            // so the mesh must stay there until it unregisters.
            if (event < 0)
               event = registerDeviceEventCallback(rebuildMeshBuffers, releaseMeshBuffer, &mesh);
         }
         if (strip)
            rh->draw_mesh_strip_buffer(buffer, n);
         else
            rh->draw_triangle_list_buffer(buffer, n);
      } else if (strip) {
         rh->draw_mesh_strip_float(coords.data(), n);
      } else {
         rh->draw_triangle_list_float(coords.data(), n);
      }
   };
   draw(mesh.strip, mesh.strip_buffer, mesh.strip_event, true);
   draw(mesh.list, mesh.list_buffer, mesh.list_event, false);
}

} // namespace gameswf
