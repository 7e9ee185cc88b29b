/*
 * Feeds synthetic SDL events into input code and turns the resulting game events into strings a
 * test can compare. The builders return filled-in SDL_Event values and leave SDL's own queue
 * alone. Whatever is posted to CapturingGame passes through describeEvent into posted, and input
 * events are also kept whole in inputs for checks on single fields. take() empties both lists, so
 * read inputs before calling it.
 */
#pragma once
// A game object that keeps every posted input and mouse-move event as a short text, and
// builders of synthetic SDL events.

#include "game/core/gameInterface.h"
#include "platformSDL/gameEvent.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

// "dev/inst type:objType obj:objInst act:action val:value mod:modifier" (+ " ch:ascii" when set)
// for input events, "move x,y mod:m" for mouse moves.
inline std::string describeEvent(const GameEvent& event)
{
   char text[160];
   if (event.type == InputEventType) {
      const auto& e = static_cast<const InputEvent&>(event);
      // %#x prints zero as a plain 0, so an event without modifiers ends in "mod:0" while 16 gives
      // "mod:0x10"; %g shortens 1.0 to "val:1".
      std::snprintf(text, sizeof text, "%u/%u type:%#x obj:%#x act:%u val:%g mod:%#x", unsigned(e.deviceType),
                    unsigned(e.deviceInst), unsigned(e.objType), unsigned(e.objInst), unsigned(e.action),
                    double(e.fValue), unsigned(e.modifier));
      std::string s = text;
      // The character appears as its number: 'k' gives " ch:107".
      if (e.ascii)
         s += " ch:" + std::to_string(e.ascii);
      return s;
   }
   if (event.type == MouseMoveEventType) {
      const auto& e = static_cast<const MouseMoveEvent&>(event);
      std::snprintf(text, sizeof text, "move %d,%d mod:%#x", int(e.xPos), int(e.yPos), unsigned(e.modifier));
      return text;
   }
   return "kind " + std::to_string(event.type);
}

class CapturingGame : public GameInterface {
public:
   void postEvent(const GameEvent& event) override
   {
      // The base class's postEvent is not called, so this class by itself records events without
      // passing them on.
      posted.push_back(describeEvent(event));
      if (event.type == InputEventType)
         inputs.push_back(static_cast<const InputEvent&>(event));
   }
   // The texts posted since the last call.
   std::vector<std::string> take()
   {
      std::vector<std::string> out;
      // Swapping with the empty local returns the texts without copying them and leaves posted
      // empty for the next round.
      out.swap(posted);
      inputs.clear();
      return out;
   }
   std::vector<std::string> posted;
   std::vector<InputEvent> inputs;
};

namespace sdlEvent {

inline SDL_Event key(bool down, SDLKey sym, Uint16 unicode = 0)
{
   SDL_Event e{};
   e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
   e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
   e.key.keysym.sym = sym;
   // SDL 1.2 supplies a character only for presses, so releases normally keep the default 0.
   e.key.keysym.unicode = unicode;
   return e;
}
inline SDL_Event button(bool down, Uint8 number)
{
   SDL_Event e{};
   e.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
   e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
   e.button.button = number;
   return e;
}
inline SDL_Event motion(Uint16 x, Uint16 y, Sint16 dx, Sint16 dy)
{
   SDL_Event e{};
   e.motion.type = SDL_MOUSEMOTION;
   e.motion.x = x;
   e.motion.y = y;
   e.motion.xrel = dx;
   e.motion.yrel = dy;
   return e;
}
inline SDL_Event axis(Uint8 stick, Uint8 number, Sint16 value)
{
   SDL_Event e{};
   e.jaxis.type = SDL_JOYAXISMOTION;
   e.jaxis.which = stick;
   e.jaxis.axis = number;
   e.jaxis.value = value;
   return e;
}
inline SDL_Event joyButton(bool down, Uint8 stick, Uint8 number)
{
   SDL_Event e{};
   e.jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
   e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
   e.jbutton.which = stick;
   e.jbutton.button = number;
   return e;
}

} // namespace sdlEvent
