#pragma once
// What the camera view functions and the sound emitter ask of other layers: the client scene
// graph and the control player, each their layer's own answer.
//
// Main thread only. Tests may name the control player through setControlPlayerSource.

#include <cstdint>
#include <functional>

class SceneObject;

namespace GameViewSeams {

// Draws the client scene graph's objects of the given types (nothing before the graph exists).
void renderClientSceneGraph(std::uint32_t typeMask);
// The Player the local client's connection controls, else the default player; null when none.
SceneObject* getControlPlayer();
// Replaces the answer of getControlPlayer (null puts "none" back).
void setControlPlayerSource(std::function<SceneObject*()> source);

} // namespace GameViewSeams
