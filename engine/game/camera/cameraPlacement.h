#pragma once
// What the camera objects share: the placement transform from a pitch and a yaw, the
// rotation read back from a transform's forward column, the rule that turns an eye point to
// face a target, the registration that files a camera in its container (never the scene
// graph), the editor's wire box and the player hold of a scripted path.
//
// Plain functions over values, main thread only.

#include "math/mMatrix.h"
#include "math/mPoint3.h"

class SceneObject;

namespace CameraPlacement {

inline constexpr float kPi = 3.14159265358979323846f;

// (rotation about z by rotation.z) × (rotation about x by rotation.x), at position.
MatrixF transformFrom(const Point3F& position, const Point3F& rotation);
// (pitch, 0, yaw) of the matrix's forward column: pitch = -atan2(m[9], sqrt(m[1]² + m[5]²)),
// yaw = -atan2(-m[1], m[5]).
Point3F rotationFrom(const MatrixF& matrix);
// yaw = atan2(v.x, v.y) in [0, 2π); pitch = atan2(|v.z|, max(|v.x|, |v.y|)), negative when v.z < 0.
void anglesFromVector(const Point3F& v, float& yaw, float& pitch);
// The rotation (pitch, 0, yaw + π) that looks back along v = eye − target.
Point3F facingRotation(const Point3F& v);

// A camera's registration after its shape base part: object box ±scale, world box, and the
// client or server container by the ghost flag.
void enterContainer(SceneObject& camera);
void leaveContainer(SceneObject& camera);

// The white wire box over -1..1 in the transform, scaled, while "editingMission" is set.
void renderEditorBox(const MatrixF& transform, const Point3F& scale);

// "%g %g %g" in a console return buffer.
const char* formatPoint(const Point3F& p);

} // namespace CameraPlacement

// The hold a scripted path puts on the player character "Ruvi".
namespace CameraPlayerHold {

// Sets or clears the player's ignore-movement flag; false when there is no such player.
bool setPlayerIgnoreMovement(bool ignore);

} // namespace CameraPlayerHold
