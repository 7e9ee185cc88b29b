#pragma once
// CanvasSystem: the GUI canvas as the frame loop, input dispatch, the device hooks and the
// loading screen see it. The loop runs without a canvas: NullCanvasSystem says none exists,
// takes no input and has no viewport of its own.
//
// Lifetime: owned by the program's Subsystems; whether a canvas exists may change at any
// frame (scripts make it). Thread: main thread only.
// Failure: input the canvas does not take answers false and goes to the action maps.

struct InputEvent;
struct MouseMoveEvent;

class CanvasSystem {
public:
   virtual ~CanvasSystem() = default;
   virtual bool canvasExists() = 0;
   virtual void renderFrame(bool preRenderOnly, bool swapBuffers) = 0;
   // True when the canvas used the event.
   virtual bool processInput(const InputEvent& event) = 0;
   virtual void processMouseMove(const MouseMoveEvent& event) = 0;
   // Marks the whole window for repainting.
   virtual void repaint() = 0;
   // The GUI viewport in window pixels, top-left origin (x, y, width, height). False, viewport
   // untouched, when there is no canvas to ask: the caller letterboxes the window itself.
   virtual bool computeGuiViewport(float viewport[4]) = 0;
};

class NullCanvasSystem : public CanvasSystem {
public:
   bool canvasExists() override { return false; }
   void renderFrame(bool, bool) override {}
   bool processInput(const InputEvent&) override { return false; }
   void processMouseMove(const MouseMoveEvent&) override {}
   void repaint() override {}
   bool computeGuiViewport(float[4]) override { return false; }
};
