#pragma once
// Stand-ins for the services the camera view functions and the sound emitter need from
// subsystems still to come; each answers as the game does without that subsystem: the
// presentation manager lets the world render. The client scene graph and the control player
// are their layers' own answers.
//
// Main thread only. Tests may name the control player through setControlPlayerSource.

#include <cstdint>
#include <functional>

class SceneObject;

namespace GameViewSeams {

// True while the presentation manager lets the 3-D world render.
bool isRenderWorldEnabled();
// Draws the client scene graph's objects of the given types (nothing before the graph exists).
void renderClientSceneGraph(std::uint32_t typeMask);
// The Player the local client's connection controls, else the default player; null when none.
SceneObject* getControlPlayer();
// Replaces the answer of getControlPlayer (null puts "none" back).
void setControlPlayerSource(std::function<SceneObject*()> source);

} // namespace GameViewSeams
