/*
 * Plays a loaded movie: clips build display lists from frame tags, and the root steps them, feeds
 * mouse and key input to buttons and draws the result. advance() is the main path: it runs waiting
 * scripts, turns the mouse state into button events, then plays the frames that are due. Scripts
 * met while tags run or buttons fire are queued first, so they do not change a display list that
 * is being walked. Clips are queued by weak reference and buttons remembered by uid, because a
 * frame change can destroy either.
 */
#include "swf/swfPlayer.h"

#include "console/console.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace gameswf {

// ---- clips ----

sprite_instance::sprite_instance(movie_root& root, const timeline& frames, sprite_instance* parent, std::string name)
    : m_root(root), m_frames(frames), m_parent(parent), m_name(std::move(name)), m_object(std::make_shared<as_object>())
{
   // The root has nesting 0 and each child one more than its parent; place() uses this to stop
   // endless nesting.
   m_nesting = parent ? parent->m_nesting + 1 : 0;
   m_object->clip = this;
}

// Script values may still share the object after the clip is gone. A null clip tells their users,
// such as run_queued_actions(), that nothing is left to act on.
sprite_instance::~sprite_instance() { m_object->clip = nullptr; }

void sprite_instance::start()
{
   m_current = 0;
   m_list.clear();
   run_frame_tags(0, true);
}

// The map is ordered by depth, so of several clips with one name the lowest is returned. The name
// compared is that of the display object, which a later placement can change.
sprite_instance* sprite_instance::find_child(const std::string& name)
{
   for (auto& [depth, obj] : m_list)
      if (obj.sprite && obj.name == name)
         return obj.sprite.get();
   return nullptr;
}

// Applies one placement to the object at p.depth: adds a new one, swaps its character or changes
// the given properties. Properties that the tag lacks keep their value. A move to an empty depth
// and a new placement of an unknown character do nothing.
void sprite_instance::place(const place_info& p)
{
   auto it = m_list.find(p.depth);
   if (p.move && it == m_list.end())
      return;
   if (!p.move || p.has_character) {
      character_def* def = p.has_character ? m_root.def().get_character(p.character_id) : nullptr;
      if (!def && !p.move)
         return;
      // Placing the same character again at its depth without the move flag keeps the object, so a
      // child clip there plays on instead of restarting and the uid stays the same.
      const bool keep = it != m_list.end() && it->second.character_id == p.character_id && !p.move;
      if (def && !keep) {
         display_object obj;
         // A move that names a character replaces the object but inherits matrix, color transform,
         // name and clip depth; the ratio starts afresh. The new uid makes the button code treat
         // it as another object.
         if (it != m_list.end() && p.move) {
            obj.m = it->second.m;
            obj.cx = it->second.cx;
            obj.name = it->second.name;
            obj.clip_depth = it->second.clip_depth;
         }
         obj.uid = m_root.next_uid();
         obj.depth = p.depth;
         obj.character_id = p.character_id;
         obj.def = def;
         m_list[p.depth] = std::move(obj);
         it = m_list.find(p.depth);
      }
   }
   display_object& obj = it->second;
   if (p.has_matrix)
      obj.m = p.m;
   if (p.has_cxform)
      obj.cx = p.cx;
   if (p.has_ratio)
      obj.ratio = p.ratio;
   if (p.has_name)
      obj.name = p.name;
   if (p.has_clip)
      obj.clip_depth = p.clip_depth;
   // This must follow the name update above, because the clip copies its name when it is built. A
   // kept or merely moved object already has its clip and is not started again.
   if (obj.def->kind == character_kind::sprite && !obj.sprite) {
      // A sprite that places itself would nest without end.
      if (m_nesting >= 16) {
         m_root.def().warn_once("nesting", "sprites nest deeper than 16; the deeper ones stay empty");
         return;
      }
      obj.sprite = std::make_unique<sprite_instance>(m_root, static_cast<sprite_def*>(obj.def)->frames, this, obj.name);
      obj.sprite->start();
   }
}

// Runs the tags of one frame in file order. With with_actions false, as for frames passed over by
// a seek, the display list and background still change but this frame's scripts and sounds are
// left out.
void sprite_instance::run_frame_tags(int frame, bool with_actions)
{
   if (frame < 0 || frame >= frame_count())
      return;
   for (const control_tag& tag : m_frames.frames[std::size_t(frame)]) {
      switch (tag.kind) {
      case control_tag::PLACE:
         place(tag.place);
         break;
      case control_tag::REMOVE:
         // Erasing the entry also destroys its child clip, so blocks still queued for that clip
         // are dropped when their turn comes.
         m_list.erase(tag.depth);
         break;
      case control_tag::ACTION:
         if (with_actions)
            m_root.queue_actions(*this, tag.code);
         break;
      case control_tag::START_SOUND:
         if (with_actions)
            m_root.start_sound(tag);
         break;
      case control_tag::BACKGROUND:
         if (!m_parent)
            m_root.set_background(tag.color);
         break;
      }
   }
}

// Rebuilds the display list as it stands at the target frame. Going from 2 to 5 applies 3 and 4
// silently, then 5 with its actions; going from 5 to 2 clears the list and applies 0 and 1 before
// 2. A goto to the current frame or out of range does nothing.
void sprite_instance::goto_frame(int frame, bool run_now)
{
   if (frame < 0 || frame >= frame_count() || frame == m_current)
      return;
   if (frame < m_current) {
      // Frame tags hold changes, not whole states, and cannot be undone, so going back means
      // starting again from an empty list.
      m_list.clear();
      for (int f = 0; f < frame; ++f)
         run_frame_tags(f, false);
   } else {
      for (int f = m_current + 1; f < frame; ++f)
         run_frame_tags(f, false);
   }
   m_current = frame;
   run_frame_tags(frame, true);
   if (run_now)
      m_root.run_queued_actions();
}

void sprite_instance::step_frame()
{
   if (m_state == PLAY) {
      // The last frame wraps to 0, which goto_frame() handles as a backward seek with a fresh
      // list. In a clip of one frame next equals m_current, so its actions do not run again on
      // each step.
      const int next = m_current + 1 >= frame_count() ? 0 : m_current + 1;
      if (next != m_current)
         goto_frame(next, false);
   }
   // Children placed by this frame step from the next one on.
   std::vector<std::weak_ptr<as_object>> children;
   for (auto& [depth, obj] : m_list)
      if (obj.sprite)
         children.push_back(obj.sprite->object());
   // Children step even when this clip is stopped. Holding weak references instead of walking
   // m_list keeps the loop valid should a step destroy a clip; such a clip is skipped.
   for (auto& w : children) {
      auto o = w.lock();
      if (o && o->clip)
         o->clip->step_frame();
   }
}

// ---- movie root ----

movie_root::movie_root(movie_def_impl* def) : m_def(def), m_mouse(std::make_shared<as_object>())
{
   m_mouse->builtin = as_object::MOUSE;
   // Set before start(), so that a background tag in frame 0 can still override it.
   m_background = def->background();
   m_viewport[2] = def->get_width_pixels();
   m_viewport[3] = def->get_height_pixels();
   m_root = std::make_unique<sprite_instance>(*this, def->root_timeline(), nullptr, "_root");
   // This only queues the scripts of frame 0; they wait for the first call that runs the queue,
   // normally advance().
   m_root->start();
}

movie_root::~movie_root()
{
   // Another root may have become current since, and it must stay so.
   if (get_current_root() == this)
      set_current_root(nullptr);
}

// The block shares ownership of the bytecode, so the code outlives the clip or button that queued
// it. Missing or empty code is not queued.
void movie_root::queue_actions(sprite_instance& target, std::shared_ptr<const std::vector<std::uint8_t>> code)
{
   if (code && !code->empty())
      m_queue.push_back({target.object(), std::move(code)});
}

// Runs queued blocks in order. At most 64 passes are made, so scripts that keep queueing each
// other cannot hang the call; what is left then stays queued for the next call.
void movie_root::run_queued_actions()
{
   // Actions may queue more (a goto inside a frame); each pass runs what was queued before it.
   for (int pass = 0; pass < 64 && !m_queue.empty(); ++pass) {
      std::vector<queued_block> blocks;
      // Swapping empties m_queue before the blocks run, so a block that queues another does not
      // grow the vector being iterated.
      blocks.swap(m_queue);
      for (const queued_block& b : blocks) {
         auto o = b.target.lock();
         if (!o || !o->clip)
            continue;
         run_block(o->clip, b.code, 0, b.code->size(), nullptr, {}, 0);
      }
   }
}

// Starts or stops a sound of the movie. Without a sound handler, for an id that is no sound, and
// for ADPCM data it does nothing.
void movie_root::start_sound(const control_tag& tag)
{
   sound_handler* sh = get_sound_handler();
   auto* sound = dynamic_cast<sound_def*>(m_def->get_character(tag.sound_id));
   if (!sh || !sound || sound->format == sound_handler::FORMAT_ADPCM)
      return;
   // The handler's sound is made at first use and its id kept in the definition. It is made again
   // when another handler is installed, since ids belong to the handler that gave them, and tried
   // again after a failure.
   if (sound->handler != sh || sound->handler_id < 0) {
      sound->handler = sh;
      sound->handler_id = sh->create_sound(sound->data.data(), int(sound->data.size()), sound->sample_count,
                                           sound->format, sound->rate, sound->stereo);
   }
   if (sound->handler_id < 0)
      return;
   if (tag.sound_stop)
      sh->stop_sound(sound->handler_id);
   else
      sh->play_sound(sound->handler_id, tag.sound_loops);
}

void movie_root::advance(float delta_seconds)
{
   // The budget is renewed once per call, so all frames of a long step draw on the same amount.
   m_budget = action_budget;
   m_budget_warned = false;
   run_queued_actions();
   update_buttons();
   run_queued_actions();
   // Scripts and buttons have been served by now, so a zero step still handles input. The negated
   // test also turns away NaN, which would otherwise spoil m_time for good.
   if (!(delta_seconds > 0))
      return;
   const float frameTime = 1.0f / m_def->get_frame_rate();
   // At 12 frames per second a step of 10 s makes 120 frames due. The loop plays 32 of them, and
   // fmod cuts the remaining 7.33 s to less than one frame, so the backlog does not carry over to
   // the next call.
   m_time += std::min(delta_seconds, 10.0f);
   // A long step plays a bounded number of frames; the rest of the time is dropped.
   for (int steps = 0; m_time >= frameTime && steps < 32; ++steps) {
      m_time -= frameTime;
      m_root->step_frame();
      run_queued_actions();
   }
   if (m_time >= frameTime)
      m_time = std::fmod(m_time, frameTime);
}

void movie_root::goto_frame(int frame, bool run_now, play_state after)
{
   if (frame < 0 || frame >= m_root->frame_count())
      return;
   m_root->goto_frame(frame, run_now);
   // Set last, so the caller's state wins over one chosen by scripts that ran during the goto. A
   // frame out of range leaves the state alone too.
   m_root->set_state(after);
}

bool movie_root::goto_labeled_frame(const char* label, bool run_now, play_state after)
{
   if (!label)
      return false;
   const auto& labels = m_def->root_timeline().labels;
   const auto it = labels.find(label);
   if (it == labels.end())
      return false;
   goto_frame(it->second, run_now, after);
   return true;
}

void movie_root::set_display_viewport(float x, float y, float width, float height)
{
   m_viewport[0] = x;
   m_viewport[1] = y;
   m_viewport[2] = width;
   m_viewport[3] = height;
}

void movie_root::notify_mouse_state(int x, int y, int buttons)
{
   m_mouse_x = x;
   m_mouse_y = y;
   m_mouse_buttons = buttons;
}

// ---- drawing ----

namespace {

// State passed down one drawing pass. rh is not null, as display() returns early without a
// handler; depth counts the sprites entered so far and limits the recursion.
struct draw_context {
   render_handler* rh;
   movie_def_impl& def;
   int depth = 0;
};

void draw_shape(draw_context& dc, shape_def& shape, const matrix& m, const cxform& cx)
{
   dc.rh->set_matrix(m);
   dc.rh->set_cxform(cx);
   // Meshes are made at the first draw and kept in the shared definition, so other instances reuse
   // them. Shapes whose meshes came from a cache do not count as tessellated here.
   if (!shape.tessellated) {
      shape.tessellate();
      dc.def.count_tessellation();
   }
   // Fill numbers start at 1, so fill 1 is fills[0]. Meshes with fill 0 or a number past the list
   // are not drawn.
   for (flash_mesh& mesh : shape.meshes)
      if (mesh.fill >= 1 && mesh.fill <= int(shape.fills.size()))
         displayFlashMesh(mesh, shape.fills[std::size_t(mesh.fill - 1)], dc.def, 0);
   std::vector<std::int16_t> coords;
   for (const path& p : shape.paths) {
      if (p.line <= 0)
         continue;
      const line_style& ls = shape.lines[std::size_t(p.line - 1)];
      coords.clear();
      for (const point& pt : p.points) {
         // The line strip takes 16-bit coordinates; converting a float outside that range would be
         // undefined, so far points are pinned to the limit.
         coords.push_back(std::int16_t(std::clamp(pt.x, -32768.0f, 32767.0f)));
         coords.push_back(std::int16_t(std::clamp(pt.y, -32768.0f, 32767.0f)));
      }
      dc.rh->line_style_color(ls.color);
      dc.rh->line_style_width(float(ls.width));
      dc.rh->draw_line_strip(coords.data(), int(coords.size() / 2));
   }
}

void draw_list(draw_context& dc, std::map<int, display_object>& list, const matrix& m, const cxform& cx);

// Draws each glyph as a shape scaled from font units to the record's height and moved to its x on
// the record's baseline. All glyphs of a record share one plain color. Unknown fonts and glyph
// indices out of range are skipped.
void draw_text(draw_context& dc, const text_def& text, const matrix& m, const cxform& cx)
{
   const matrix base = m.concatenate(text.m);
   for (const text_record& rec : text.records) {
      auto* font = dynamic_cast<font_def*>(dc.def.get_character(rec.font_id));
      if (!font)
         continue;
      const float scale = rec.height * font->glyph_scale();
      fill_style style;
      style.color = rec.color;
      for (const text_glyph& g : rec.glyphs) {
         if (g.index >= font->glyphs.size())
            continue;
         matrix place;
         place.m[0][0] = scale;
         place.m[1][1] = scale;
         place.m[0][2] = g.x;
         place.m[1][2] = rec.y;
         shape_def& glyph = *font->glyphs[g.index];
         dc.rh->set_matrix(base.concatenate(place));
         dc.rh->set_cxform(cx);
         if (!glyph.tessellated) {
            glyph.tessellate();
            dc.def.count_tessellation();
         }
         for (flash_mesh& mesh : glyph.meshes)
            displayFlashMesh(mesh, style, dc.def, 0);
      }
   }
}

void draw_object(draw_context& dc, display_object& obj, const matrix& parent, const cxform& pcx)
{
   const matrix m = parent.concatenate(obj.m);
   const cxform cx = pcx.concatenate(obj.cx);
   switch (obj.def->kind) {
   case character_kind::shape:
      draw_shape(dc, *static_cast<shape_def*>(obj.def), m, cx);
      break;
   case character_kind::text:
      draw_text(dc, *static_cast<text_def*>(obj.def), m, cx);
      break;
   case character_kind::sprite:
      if (obj.sprite && dc.depth < 32) {
         ++dc.depth;
         draw_list(dc, obj.sprite->display_list(), m, cx);
         --dc.depth;
      }
      break;
   case character_kind::button: {
      auto& button = *static_cast<button_def*>(obj.def);
      // Exactly one state bit is chosen, and a record is drawn when its mask contains it; one
      // record can therefore serve several states.
      const std::uint8_t bit = obj.state == display_object::DOWN   ? button_record::DOWN
                               : obj.state == display_object::OVER ? button_record::OVER
                                                                   : button_record::UP;
      std::vector<const button_record*> recs;
      for (const button_record& r : button.records)
         if (r.states & bit)
            recs.push_back(&r);
      // Records are drawn from low to high depth; the stable sort keeps file order among equal
      // depths.
      std::stable_sort(recs.begin(), recs.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
      for (const button_record* r : recs) {
         character_def* c = dc.def.get_character(r->character_id);
         // Parts are temporary objects without a running clip, so sprites could not be drawn;
         // leaving out buttons also ends the recursion after one level.
         if (!c || c->kind == character_kind::button || c->kind == character_kind::sprite)
            continue;
         display_object part;
         part.def = c;
         part.m = r->m;
         part.cx = r->cx;
         draw_object(dc, part, m, cx);
      }
      break;
   }
   default:
      break;
   }
}

// Draws a list from low to high depth. An object with a clip depth is drawn into the mask instead
// of the picture: one at depth 2 with clip depth 5 masks depths 3 to 5, and the mask ends before
// depth 6. A new mask replaces the one still active.
void draw_list(draw_context& dc, std::map<int, display_object>& list, const matrix& m, const cxform& cx)
{
   int maskEnd = -1;
   for (auto& [depth, obj] : list) {
      if (maskEnd >= 0 && depth > maskEnd) {
         dc.rh->disable_mask();
         maskEnd = -1;
      }
      if (obj.clip_depth > 0) {
         if (maskEnd >= 0)
            dc.rh->disable_mask();
         dc.rh->begin_submit_mask();
         draw_object(dc, obj, m, cx);
         dc.rh->end_submit_mask();
         maskEnd = obj.clip_depth;
         continue;
      }
      draw_object(dc, obj, m, cx);
   }
   // A mask that reaches past the last object must be closed here, or it would also cut what is
   // drawn after this list.
   if (maskEnd >= 0)
      dc.rh->disable_mask();
}

} // namespace

void movie_root::display()
{
   render_handler* rh = get_render_handler();
   if (!rh)
      return;
   const rect& f = m_def->frame_size();
   rgba bg = m_background;
   // The movie's own background alpha is replaced by the value set on the root; 0.5 gives 127, as
   // the fraction is cut off.
   bg.a = std::uint8_t(std::clamp(m_background_alpha, 0.0f, 1.0f) * 255.0f);
   rh->begin_display(bg, m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3], f.x_min, f.x_max, f.y_min,
                     f.y_max);
   draw_context dc{rh, *m_def};
   draw_list(dc, m_root->display_list(), matrix::identity(), cxform::identity());
   rh->end_display();
}

// ---- buttons ----

namespace {

// Tests a point in stage twips against the records marked HIT, which need not be the ones drawn.
// The inverse of the full matrix takes the point into each shape's own space.
bool object_hit(movie_def_impl& def, display_object& obj, const matrix& world, float x, float y, int depth)
{
   if (depth > 32)
      return false;
   const matrix m = world.concatenate(obj.m);
   if (obj.def->kind == character_kind::button) {
      for (const button_record& r : static_cast<button_def*>(obj.def)->records) {
         if (!(r.states & button_record::HIT))
            continue;
         auto* shape = dynamic_cast<shape_def*>(def.get_character(r.character_id));
         if (!shape)
            continue;
         float lx, ly;
         m.concatenate(r.m).inverse().transform(x, y, lx, ly);
         if (shape->hit_test(lx, ly))
            return true;
      }
   }
   return false;
}

} // namespace

// Finds an object again by its uid, where 0 stands for none. The pointer is good until the display
// lists change, so callers keep the uid between updates.
display_object* movie_root::find_button(std::uint32_t uid)
{
   if (!uid)
      return nullptr;
   display_object* found = nullptr;
   auto walk = [&](auto& self, sprite_instance& clip, int depth) -> void {
      if (depth > 32 || found)
         return;
      for (auto& [d, obj] : clip.display_list()) {
         if (obj.uid == uid) {
            found = &obj;
            return;
         }
         if (obj.sprite)
            self(self, *obj.sprite, depth + 1);
      }
   };
   walk(walk, *m_root, 0);
   return found;
}

display_object* movie_root::hit_button(float x, float y)
{
   display_object* hit = nullptr;
   auto walk = [&](auto& self, sprite_instance& clip, const matrix& world, int depth) -> void {
      if (depth > 32)
         return;
      // Later (higher) depths lie on top: the last hit wins.
      for (auto& [d, obj] : clip.display_list()) {
         if (obj.def->kind == character_kind::button && object_hit(*m_def, obj, world, x, y, depth))
            hit = &obj;
         else if (obj.sprite)
            self(self, *obj.sprite, world.concatenate(obj.m), depth + 1);
      }
   };
   walk(walk, *m_root, matrix::identity(), 0);
   return hit;
}

// Queues each action whose condition bits include the event. The target is the clip that holds the
// button, so its scripts run in that clip's scope.
void movie_root::fire_button(display_object& button, sprite_instance& owner, std::uint16_t condition)
{
   for (const button_action& a : static_cast<button_def*>(button.def)->actions)
      if (a.conditions & condition)
         queue_actions(owner, a.code);
}

// Compares the mouse with its state at the last update and fires the transitions between them. A
// pressed button captures the mouse: until release no other button gets events.
void movie_root::update_buttons()
{
   // Mouse positions are movie pixels and shapes use twips, 20 to a pixel. With x_min at 0, pixel
   // 10 becomes 200.
   const float x = float(m_mouse_x) * 20.0f + m_def->frame_size().x_min;
   const float y = float(m_mouse_y) * 20.0f + m_def->frame_size().y_min;
   const bool down = m_mouse_buttons & 1;
   const bool wasDown = m_prev_buttons & 1;
   m_prev_buttons = m_mouse_buttons;
   display_object* hit = hit_button(x, y);
   const std::uint32_t hitUid = hit ? hit->uid : 0;
   auto owner = [&](std::uint32_t uid) -> sprite_instance* {
      sprite_instance* result = nullptr;
      auto walk = [&](auto& self, sprite_instance& clip, int depth) -> void {
         if (depth > 32 || result)
            return;
         for (auto& [d, obj] : clip.display_list()) {
            if (obj.uid == uid)
               result = &clip;
            else if (obj.sprite)
               self(self, *obj.sprite, depth + 1);
         }
      };
      walk(walk, *m_root, 0);
      return result;
   };
   auto fire = [&](std::uint32_t uid, std::uint16_t condition, display_object::button_state state) {
      display_object* b = find_button(uid);
      sprite_instance* o = owner(uid);
      if (!b || !o)
         return;
      b->state = state;
      fire_button(*b, *o, condition);
   };

   if (m_pressed_uid) {
      display_object* pressed = find_button(m_pressed_uid);
      // The pressed button left the stage, so the capture ends without an event and normal hover
      // handling goes on below.
      if (!pressed) {
         m_pressed_uid = 0;
      } else if (!down) {
         if (hitUid == m_pressed_uid)
            fire(m_pressed_uid, button_def::OVER_DOWN_TO_OVER_UP, display_object::OVER);
         else
            fire(m_pressed_uid, button_def::OUT_DOWN_TO_IDLE, display_object::UP);
         // Released outside, no button counts as hovered; one under the mouse gets its roll-over
         // at the next update.
         m_hover_uid = hitUid == m_pressed_uid ? hitUid : 0;
         m_pressed_uid = 0;
         return;
      } else {
         const bool inside = hitUid == m_pressed_uid;
         // During a capture the button's state doubles as memory: DOWN means the mouse was inside,
         // OVER that it was dragged out. Events fire when this changes, not on every update.
         const bool wasInside = pressed->state == display_object::DOWN;
         if (inside != wasInside)
            fire(m_pressed_uid, inside ? button_def::OUT_DOWN_TO_OVER_DOWN : button_def::OVER_DOWN_TO_OUT_DOWN,
                 inside ? display_object::DOWN : display_object::OVER);
         return;
      }
   }
   // The old button is left before the new one is entered. This comes before the press test, so
   // moving onto a button and pressing within one update fires roll-over, then press.
   if (hitUid != m_hover_uid) {
      if (m_hover_uid)
         fire(m_hover_uid, button_def::OVER_UP_TO_IDLE, display_object::UP);
      if (hitUid)
         fire(hitUid, button_def::IDLE_TO_OVER_UP, display_object::OVER);
      m_hover_uid = hitUid;
   }
   // Only a fresh press counts; dragging onto a button with the mouse already down does not press
   // it.
   if (down && !wasDown && hitUid) {
      fire(hitUid, button_def::OVER_UP_TO_OVER_DOWN, display_object::DOWN);
      m_pressed_uid = hitUid;
   }
}

// Translates a key press to the numbering used in button conditions and queues the matching
// actions of every button reached, wherever the mouse is. Releases and keys without a number are
// ignored.
void movie_root::notify_key_event(int key, bool pressed)
{
   if (!pressed)
      return;
   int swfKey = 0;
   switch (key) {
   case 37: swfKey = 1; break;
   case 39: swfKey = 2; break;
   case 36: swfKey = 3; break;
   case 35: swfKey = 4; break;
   case 45: swfKey = 5; break;
   case 46: swfKey = 6; break;
   case 8: swfKey = 8; break;
   case 13: swfKey = 13; break;
   case 38: swfKey = 14; break;
   case 40: swfKey = 15; break;
   case 33: swfKey = 16; break;
   case 34: swfKey = 17; break;
   case 9: swfKey = 18; break;
   case 27: swfKey = 19; break;
   default:
      // Other printable codes pass unchanged. The cases above take precedence, so 39 becomes 2
      // although it lies in this range.
      if (key >= 32 && key < 127)
         swfKey = key;
      break;
   }
   if (!swfKey)
      return;
   auto walk = [&](auto& self, sprite_instance& clip, int depth) -> void {
      if (depth > 32)
         return;
      for (auto& [d, obj] : clip.display_list()) {
         if (obj.def->kind == character_kind::button) {
            for (const button_action& a : static_cast<button_def*>(obj.def)->actions) {
               // Bits 9 to 15 hold the key, with 0 for none. Conditions of 0xC200 give 97, the
               // letter a, which also matches key 65, as case is ignored.
               const int k = (a.conditions >> 9) & 0x7F;
               if (k && (k == swfKey || std::tolower(k) == std::tolower(swfKey)))
                  queue_actions(clip, a.code);
            }
         } else if (obj.sprite) {
            self(self, *obj.sprite, depth + 1);
         }
      }
   };
   walk(walk, *m_root, 0);
}

// ---- variables ----

const char* movie_root::get_variable(const char* path)
{
   // The returned pointer refers to m_result and holds until the next get_variable() or
   // call_method(); callers that need the text longer must copy it. An undefined value gives an
   // empty string.
   m_result.clear();
   if (path && *path) {
      const as_value v = get_path_value(m_root.get(), path, nullptr);
      if (!v.is_undefined())
         m_result = v.to_string(version());
   }
   return m_result.c_str();
}

void movie_root::set_variable(const char* path, const char* value)
{
   if (!path || !*path)
      return;
   set_path_value(m_root.get(), path, as_value::from_string(value ? value : ""), nullptr);
}

// Calls a script function by path with arguments given as text, typed by the format. It returns
// the result as text, or an empty string when the path names no function or the arguments are
// refused.
const char* movie_root::call_method(const char* method, const char* format, const char* const* args, int arg_count)
{
   m_result.clear();
   if (!method || !*method)
      return m_result.c_str();
   std::vector<as_value> values;
   int named = 0;
   const char* fmt = format ? format : "";
   for (const char* p = fmt; *p; ++p) {
      if (*p != '%' || !p[1])
         continue;
      // The character after % is consumed whatever it is, so "%%s" names no argument, and neither
      // does "%5d", since widths are not understood.
      const char kind = *++p;
      if (kind != 's' && kind != 'd' && kind != 'f')
         continue;
      // Checked before anything is called, so the function never runs with part of its arguments.
      // Arguments beyond those the format names are ignored.
      if (named >= arg_count || !args || !args[named]) {
         Con::printWarning("SWF: %s: call_method(\"%s\"): the format \"%s\" names more arguments than the %d given; refused",
                           m_def->name().c_str(), method, fmt, arg_count);
         m_result.clear();
         return m_result.c_str();
      }
      double n = 0;
      if (kind == 's')
         values.push_back(as_value::from_string(args[named]));
      else
         values.push_back(as_value::from_number(flashStringToNumber(args[named], n) ? n : std::nan("")));
      ++named;
   }
   m_budget = action_budget;
   const as_value fn = get_path_value(m_root.get(), method, nullptr);
   if (fn.type != as_value::FUNCTION)
      return m_result.c_str();
   const as_value r = call_function(fn, values, m_root.get(), 0);
   // Runs what the function queued, such as actions of a frame it went to, before control returns
   // to the caller.
   run_queued_actions();
   if (!r.is_undefined())
      m_result = r.to_string(version());
   return m_result.c_str();
}

} // namespace gameswf
