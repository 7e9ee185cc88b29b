#pragma once
// The shape viewer: one per program. Its state (the current and loaded shape, the orbit or fly
// camera, the light values of its dialog, the background colour table and the viewer light),
// the per-tick update and the helpers the "show..." console functions and ShowTSCtrl share.
// The dialog's controls are looked up by name on every use; each is optional.
//
// Lifetime: the state lives for the program; initShapeViewer fills it at start-up. The shape
// pointers are cleared when their objects leave the simulation. Main thread only.

#include "dgl/shader/lightManager.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"

#include <array>
#include <cstdint>

class ShowTSShape;
class TSShape;

struct ShapeViewer {
   ShowTSShape* currentShape = nullptr;
   ShowTSShape* loadedShape = nullptr;
   bool renderSkeleton = false;
   bool slidersInitialised = false;
   float emapAlpha = 0.0f;
   float forwardAmount = 0.0f;
   float backAmount = 0.0f;
   float turnLeft = 0.0f;
   float turnRight = 0.0f;
   Point3F orbitCentre{0, 0, 0};
   float orbitDistance = 10.0f;
   float minDistance = 1.0f;
   float rotX = 0.0f; // pitch, radians
   float rotZ = 0.0f; // yaw, radians
   Point3F cameraPosition{10, 10, 10};
   MatrixF cameraMatrix = MatrixF::fromTranslation(Point3F(10, 10, 10));
   float moveSpeed = 1.0f;
   float newShapeDistance = 20.0f;
   float ambientGlobal = 0.3f;
   float directionalGlobal = 0.3f;
   Point3F ambient{0.3f, 0.3f, 0.3f};
   Point3F diffuse{0.3f, 0.3f, 0.3f};
   Point3F lightDirection{0.57f, 0.57f, -0.57f};
   std::array<Point3F, 256> colours{};
   LightRecord light;

   static ShapeViewer& get();
};

// Fills the colour table and puts the camera at (10, 10, 10).
void initShapeViewer();
// The per-tick update: advances every shown shape, the thread controls, the sliders, the camera.
void advanceShapeViewer(std::uint32_t ms);
void updateThreadControls();
void refreshDetailSlider();
// Orbit centre = point; the distance follows the camera unless kept; never below the minimum.
void setOrbitCentre(const Point3F& point, bool keepDistance);
void updateOrbitCamera(float step);
// The triangles of a detail level's meshes (0 for a bad level).
std::int32_t shapePolyCount(const TSShape& shape, std::int32_t detail);
// Rz(yaw) x Rx(pitch).
MatrixF viewerCameraOrientation();
