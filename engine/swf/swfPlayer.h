#pragma once
// The playing side of a movie: movie_root (the instance the game holds), its clips
// (sprite_instance: the root timeline and every placed sprite) with their display lists,
// and the ActionScript engine that runs frame and button actions.
//
// Time: advance steps whole frames at the movie's rate; a clip's frame actions run after its
// display list reached the frame. One advance runs at most action_budget actions, then the
// rest wait (with one warning). Script calls nest at most max_call_depth deep.

#include "swf/swfMovieDef.h"
#include "swf/swfValue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gameswf {

class movie_root;

struct display_object {
   std::uint32_t uid = 0;
   int depth = 0;
   int character_id = 0;
   character_def* def = nullptr;
   matrix m;
   cxform cx;
   float ratio = 0;
   std::string name;
   int clip_depth = 0;
   std::unique_ptr<sprite_instance> sprite; // for sprite characters
   enum button_state { UP, OVER, DOWN };
   button_state state = UP;
};

class sprite_instance {
public:
   sprite_instance(movie_root& root, const timeline& frames, sprite_instance* parent, std::string name);
   ~sprite_instance();
   sprite_instance(const sprite_instance&) = delete;
   sprite_instance& operator=(const sprite_instance&) = delete;

   movie_root& root() const { return m_root; }
   sprite_instance* parent() const { return m_parent; }
   const std::string& name() const { return m_name; }
   const std::shared_ptr<as_object>& object() const { return m_object; }
   int current_frame() const { return m_current; }
   int frame_count() const { return int(m_frames.frames.size()); }
   play_state state() const { return m_state; }
   void set_state(play_state s) { m_state = s; }
   std::map<int, display_object>& display_list() { return m_list; }
   const timeline& frames() const { return m_frames; }

   // Builds frame 0 and queues its actions.
   void start();
   // Moves to frame (display tags of the frames between, actions of the target only);
   // run_now runs those actions at once, else they wait for the next advance.
   void goto_frame(int frame, bool run_now);
   // One frame of time: the next frame while playing (the last wraps to 0), then the
   // clips on the stage step too.
   void step_frame();
   // A child clip by instance name; null when none.
   sprite_instance* find_child(const std::string& name);

private:
   void run_frame_tags(int frame, bool with_actions);
   void place(const place_info& p);

   movie_root& m_root;
   const timeline& m_frames;
   sprite_instance* m_parent;
   std::string m_name;
   int m_nesting = 0; // clips above this one
   std::shared_ptr<as_object> m_object;
   std::map<int, display_object> m_list;
   int m_current = 0;
   play_state m_state = PLAY;
};

class movie_root : public movie_interface {
public:
   static constexpr int action_budget = 100000;
   static constexpr int max_call_depth = 64;
   static constexpr std::size_t max_stack = 10000;

   explicit movie_root(movie_def_impl* def);
   ~movie_root() override;

   // movie_interface
   movie_definition* get_movie_definition() const override { return m_def.get(); }
   void advance(float delta_seconds) override;
   void display() override;
   int get_current_frame() const override { return m_root->current_frame(); }
   void goto_frame(int frame, bool run_now, play_state after) override;
   bool goto_labeled_frame(const char* label, bool run_now, play_state after) override;
   play_state get_play_state() const override { return m_root->state(); }
   void set_play_state(play_state s) override { m_root->set_state(s); }
   void set_background_alpha(float alpha) override { m_background_alpha = alpha; }
   float get_background_alpha() const override { return m_background_alpha; }
   void set_display_viewport(float x, float y, float width, float height) override;
   void notify_mouse_state(int x, int y, int buttons) override;
   void notify_key_event(int flash_key_code, bool pressed) override;
   const char* get_variable(const char* path) override;
   void set_variable(const char* path, const char* value) override;
   const char* call_method(const char* method, const char* format, const char* const* args, int arg_count) override;

   movie_def_impl& def() const { return *m_def; }
   sprite_instance& root_clip() const { return *m_root; }
   int version() const { return m_def->get_version(); }
   std::uint32_t next_uid() { return ++m_uid; }
   rgba background() const { return m_background; }
   void set_background(rgba c) { m_background = c; }

   // Queues a block of actions to run on a clip at the next action pass.
   void queue_actions(sprite_instance& target, std::shared_ptr<const std::vector<std::uint8_t>> code);
   // Runs everything queued (bounded by the advance's budget).
   void run_queued_actions();
   void start_sound(const control_tag& tag);

   // The engine (swfAction.cpp).
   as_value run_block(sprite_instance* target, const std::shared_ptr<const std::vector<std::uint8_t>>& code,
                      std::size_t start, std::size_t length, std::map<std::string, as_value>* locals,
                      std::vector<std::string> pool, int depth);
   as_value call_function(const as_value& fn, const std::vector<as_value>& args, sprite_instance* target, int depth);
   as_value get_path_value(sprite_instance* target, const std::string& path,
                           std::map<std::string, as_value>* locals);
   void set_path_value(sprite_instance* target, const std::string& path, const as_value& v,
                       std::map<std::string, as_value>* locals);
   as_value clip_value(sprite_instance* clip) const;
   const std::shared_ptr<as_object>& mouse_object() const { return m_mouse; }

private:
   struct queued_block {
      std::weak_ptr<as_object> target;
      std::shared_ptr<const std::vector<std::uint8_t>> code;
   };
   void update_buttons();
   display_object* find_button(std::uint32_t uid);
   display_object* hit_button(float x_twips, float y_twips);
   void fire_button(display_object& button, sprite_instance& owner, std::uint16_t condition);

   smart_ptr<movie_def_impl> m_def;
   std::unique_ptr<sprite_instance> m_root;
   std::shared_ptr<as_object> m_mouse;
   std::vector<queued_block> m_queue;
   float m_time = 0;
   float m_background_alpha = 1;
   rgba m_background;
   float m_viewport[4] = {0, 0, 0, 0};
   int m_mouse_x = 0, m_mouse_y = 0, m_mouse_buttons = 0;
   int m_prev_buttons = 0;
   std::uint32_t m_hover_uid = 0, m_pressed_uid = 0;
   std::uint32_t m_uid = 0;
   int m_budget = action_budget;
   bool m_budget_warned = false;
   std::string m_result;
};

} // namespace gameswf
