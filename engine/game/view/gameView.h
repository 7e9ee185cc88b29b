#pragma once
// What the 3-D view asks of the game each frame: the camera it renders from, taken from the
// view object of the connection to the server with the camera effects on top, and the world
// drawing. The audio listener follows the same camera (installCameraListener).
//
// Main thread only. Failure: without a connection to the server or a view object that gives
// a camera, the queries answer false and leave their outputs untouched.

#include "math/mMatrix.h"
#include "math/mPoint3.h"

#include <cstdint>

struct CameraQuery;

namespace GameView {
inline constexpr float kNearPlane = 0.1f;
inline constexpr float kFarPlane = 1000.0f;
// The time step the view transform is asked for (one 32 ms tick).
inline constexpr float kViewTransformDt = 0.032f;
} // namespace GameView

// Fills query from the connection's view object: its transform times the camera effects'
// combined transform, the control object, near 0.1, far 1000, its field of view in radians.
bool GameFillCameraQuery(CameraQuery* query);
// The view object's camera transform and velocity; false (outputs untouched) without both.
bool GameGetCameraTransform(MatrixF* transform, Point3F* velocity);
// Draws the 3-D world into the current viewport when the presentation lets it. The frame
// allocator's mark is what it was on entry afterwards.
void GameRenderWorld();
// The stencil bit GameRenderWorld reserved for the frame being drawn.
std::int32_t gameWorldStencilBit();
// Makes the audio listener follow GameGetCameraTransform.
void installCameraListener();
