#pragma once
// ShowTSCtrl: the shape viewer's 3-D view. It fills its area with the viewer's background
// colour, prints the frame rate and polygon count, looks through the viewer camera and draws
// the client scene lit by the viewer light (added while the control is awake). Mouse moves go
// to script as "onMouseMove"; with Alt held, drags orbit, zoom and pan and the wheel zooms.
// Main thread only.

#include "gui/core/guiTSCtrl.h"

class ShowTSCtrl : public GuiTSCtrl {
   typedef GuiTSCtrl Parent;

public:
   DECLARE_CONOBJECT(ShowTSCtrl);
   static void initPersistFields();

   bool processCameraQuery(CameraQuery& query) override;
   void renderWorld(const RectF& updateRect) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;

   void onMouseMove(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onRightMouseDown(const GuiEvent& event) override;
   void onRightMouseDragged(const GuiEvent& event) override;
   void onMiddleMouseDown(const GuiEvent& event) override;
   void onMiddleMouseDragged(const GuiEvent& event) override;
   bool onMouseWheelUp(const GuiEvent& event) override;
   bool onMouseWheelDown(const GuiEvent& event) override;

private:
   static bool altHeld(const GuiEvent& event) { return (event.modifier & 0xF0) != 0; }
   static void zoom(float z);

   Point2F mLastPoint{0.0f, 0.0f};
};
