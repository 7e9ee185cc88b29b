#pragma once
// The camera's field of view: a default, the current value the view renders with and a
// target the current value tweens toward at 90 degrees per zoom-speed milliseconds of game
// time. The 3-D view calls GameUpdateCameraFov once per rendered frame; it hands the value to
// the view object of the connection to the server and mirrors it in $cameraFov.
//
// One state for the program (cameraFovState). Main thread only. No failure: the script
// setters clamp values outside their ranges and ignore angles that are not finite.

#include <cstdint>

struct CameraFovState {
   static constexpr float kMinFov = 1.0f;
   static constexpr float kMaxFov = 179.0f;
   static constexpr std::int32_t kMaxZoomSpeedMs = 2000;
   static constexpr float kDegreesPerZoomSpeed = 90.0f;

   float defaultFov = 90.0f; // degrees
   float currentFov = 90.0f;
   float targetFov = 90.0f;
   std::int32_t zoomSpeedMs = 500; // 0..2000
   float lastUpdateMs = 0.0f;      // game time of the last update
};

// The program's state.
CameraFovState& cameraFovState();

float GameGetCameraFov();
// Sets the target only; the tween moves toward it.
void GameSetCameraFov(float degrees);
// Sets current and target at once.
void GameSetCameraFovNow(float degrees);
// Once per rendered frame: moves current toward target, gives it to the view object (taking
// the object's own value when it clamps) and mirrors it in $cameraFov.
void GameUpdateCameraFov();

// The script setters' rules: default and target within 1..179, zoom speed within 0..2000.
void setDefaultCameraFov(float degrees);
void setCameraZoomSpeed(std::int32_t ms);
void setCameraTargetFov(float degrees);
