// The shape viewer's state, per-tick update and "show..." console functions.
#include "tools/shapeViewer.h"

#include "console/console.h"
#include "ts/tsShape.h"
#include "console/consoleRegistration.h"
#include "console/sim/simBase.h"
#include "gui/controls/guiTextListCtrl.h"
#include "console/stringTable.h"
#include "math/mRandom.h"
#include "tools/showTSShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A named control of the viewer dialog; null when there is none.
SimObject* control(const char* name)
{
   return Sim::findObjectByPath(name);
}

// atof gives 0 for text that is not a number, so an empty field reads as zero. The object must not
// be null.
float readValue(SimObject* object)
{
   return float(std::atof(object->readField(StringTable::insert("value"))));
}

void writeValue(SimObject* object, float value)
{
   char text[32];
   std::snprintf(text, sizeof(text), "%g", double(value));
   object->writeField(StringTable::insert("value"), nullptr, text);
}

void writeText(SimObject* object, const char* text)
{
   object->writeField(StringTable::insert("text"), nullptr, text);
}

// The thread index of a script argument when the current shape has it, else -1.
std::int32_t threadIndex(const char* text)
{
   ShowTSShape* shape = ShapeViewer::get().currentShape;
   if (!shape)
      return -1;
   // Text without a leading number parses as 0 and so means thread 0. The range is tested on the
   // long, before narrowing could change the value.
   const long i = std::strtol(text, nullptr, 10);
   return i >= 0 && i < shape->getThreadCount() ? std::int32_t(i) : -1;
}

} // namespace

// Triangles of a detail level's meshes.
std::int32_t shapePolyCount(const TSShape& shape, std::int32_t detail)
{
   if (detail < 0 || std::size_t(detail) >= shape.details.size())
      return 0;
   const TSShape::Detail& d = shape.details[std::size_t(detail)];
   // A negative subshape number cannot index subShapes, so such a level counts as zero.
   if (d.subShapeNum < 0)
      return 0;
   const TSShape::SubShape& ss = shape.subShapes[std::size_t(d.subShapeNum)];
   std::int32_t count = 0;
   for (std::int32_t o = ss.firstObject; o < ss.firstObject + ss.numObjects; ++o) {
      const TSShape::Object& obj = shape.objects[std::size_t(o)];
      // An object may list fewer meshes than the level asks for, or a negative index in that
      // place; either way it adds nothing.
      if (std::size_t(d.objectDetailNum) >= obj.meshIndices.size() || obj.meshIndices[std::size_t(d.objectDetailNum)] < 0)
         continue;
      for (const TSDrawPrimitive& p : shape.meshes[std::size_t(obj.meshIndices[std::size_t(d.objectDetailNum)])]->primitives) {
         // Only the type bits of matIndex tell the kind. Twelve elements make 4 triangles as a
         // list, but 10 as any other kind except points, where each element after the first two
         // adds one. The max keeps runs of fewer than two elements from lowering the count.
         const std::uint32_t kind = p.matIndex & TSDrawPrimitive::TypeMask;
         if (kind == TSDrawPrimitive::Triangles)
            count += p.numElements / 3;
         else if (kind != TSDrawPrimitive::Points)
            count += std::max(0, std::int32_t(p.numElements) - 2);
      }
   }
   return count;
}

ShapeViewer& ShapeViewer::get()
{
   static ShapeViewer sViewer;
   return sViewer;
}

MatrixF viewerCameraOrientation()
{
   // Pitch applies first and yaw then turns the result about Z, so the camera's X column stays
   // level at any pitch. Swapping the factors would make the view roll.
   const ShapeViewer& v = ShapeViewer::get();
   return MatrixF::fromAxisAngle(Point3F(0, 0, 1), v.rotZ) * MatrixF::fromAxisAngle(Point3F(1, 0, 0), v.rotX);
}

void initShapeViewer()
{
   ShapeViewer& v = ShapeViewer::get();
   // The fixed seed repeats the same colour sequence at each start.
   MRandomR250 random(5150);
   v.colours[0] = Point3F(0, 0, 0);
   for (std::size_t i = 1; i < 255; ++i) {
      // Drawn in separate statements because C++ leaves the evaluation order of call arguments
      // open, which could swap the channels.
      const float r = random.randF();
      const float g = random.randF();
      const float b = random.randF();
      v.colours[i] = Point3F(r, g, b);
   }
   v.colours[255] = Point3F(1, 1, 1);
   v.rotX = v.rotZ = 0.0f;
   v.cameraPosition = Point3F(10, 10, 10);
   // The position is held both here and in cameraPosition, so whoever moves the camera must update
   // both.
   v.cameraMatrix = MatrixF::fromTranslation(v.cameraPosition);
   v.light.type = LightRecord::Vector;
   v.light.mask = 0x1C00;
   v.light.position = Point3F(0, 0, 0);
   v.light.color = ColorF(1, 1, 1, 1);
   v.light.radius = 1000.0f;
}

void setOrbitCentre(const Point3F& point, bool keepDistance)
{
   ShapeViewer& v = ShapeViewer::get();
   v.orbitCentre = point;
   // The distance is measured along the view axis, not straight to the point. An unrotated camera
   // at (10, 10, 10) looks along Y, so the origin gives a dot product of -10 and a distance of 10.
   // fabs covers points behind the camera.
   if (!keepDistance)
      v.orbitDistance = std::fabs(mDot(point - v.cameraPosition, v.cameraMatrix.getColumn(1)));
   // Applies to a kept distance too, so a caller that changes minDistance must do it before this
   // call.
   v.orbitDistance = std::max(v.orbitDistance, v.minDistance);
}

void updateOrbitCamera(float step)
{
   ShapeViewer& v = ShapeViewer::get();
   // The shape turns while the camera keeps its angle; equal left and right amounts cancel. A step
   // of 0.5 with turnRight at 1 turns it by 0.05 radians.
   if (v.currentShape)
      v.currentShape->applyTransform(MatrixF::fromAxisAngle(Point3F(0, 0, 1), (v.turnRight - v.turnLeft) * step * 0.1f));
   v.orbitDistance -= step * (v.forwardAmount - v.backAmount);
   // Clamped before the position is computed, so moving forward cannot carry the camera through
   // the orbit centre.
   v.orbitDistance = std::max(v.orbitDistance, v.minDistance);
   const MatrixF orientation = viewerCameraOrientation();
   // Backing away from the centre along the view direction keeps the centre in the middle of the
   // view.
   v.cameraPosition = v.orbitCentre - orientation.getColumn(1) * v.orbitDistance;
   // The assignment replaces the whole matrix, so the position has to be put in afterwards.
   v.cameraMatrix = orientation;
   v.cameraMatrix.setPosition(v.cameraPosition);
}

namespace {

GuiTextListCtrl* textList(const char* name)
{
   // Null both when no control has the name and when it is of another class.
   return dynamic_cast<GuiTextListCtrl*>(control(name));
}

// The thread selected in "threadList"; -1 without a list, a selection or that thread.
std::int32_t selectedThread()
{
   ShowTSShape* shape = ShapeViewer::get().currentShape;
   GuiTextListCtrl* threads = textList("threadList");
   if (!shape || !threads)
      return -1;
   const std::int32_t t = threads->getSelectedId();
   // The list can still show a row for a thread that is gone, so the id is checked against the
   // shape's present count.
   return t >= 0 && t < shape->getThreadCount() ? t : -1;
}

const char* sequenceName(const TSShape& shape, std::size_t sequence)
{
   // An unnamed sequence gives empty text and still gets a row, which keeps row numbers equal to
   // sequence numbers.
   const auto& names = shape.sequences[sequence].nameIndices;
   return names.empty() ? "" : shape.getName(names[0]).c_str();
}

} // namespace

void updateThreadControls()
{
   // Works in a fixed order: the thread rows, a selected thread, the sequence rows, then the
   // sequence that thread plays. The last step depends on all the earlier ones.
   GuiTextListCtrl* threads = textList("threadList");
   GuiTextListCtrl* sequences = textList("sequenceList");
   if (!threads || !sequences)
      return;
   ShowTSShape* shape = ShapeViewer::get().currentShape;
   if (!shape || !shape->getInstance()) {
      threads->clear();
      sequences->clear();
      return;
   }
   threads->setCellSize(Point2F(threads->getExtent().x, 16.0f));
   // Rebuilt only when the count differs, so calling this often does not disturb the user's
   // selection. Each row's id is its thread number, which selectedThread relies on.
   if (threads->getRowCount() != shape->getThreadCount()) {
      threads->clear();
      for (std::int32_t i = 0; i < shape->getThreadCount(); ++i) {
         char text[16];
         std::snprintf(text, sizeof(text), "%i", int(i));
         threads->addEntry(i, text);
      }
   }
   // With threads present but none selected, the first is chosen, so that selectedThread below has
   // one to find.
   if (threads->getRowCount() == 0)
      threads->setSelectedRow(-1);
   else if (threads->getSelectedRow() < 0)
      threads->setSelectedRow(0);

   // Rows that still match the shape's sequences stay; from the first that differs the rest
   // is rebuilt.
   const TSShape& data = *shape->getInstance()->getShape();
   sequences->setCellSize(Point2F(sequences->getExtent().x, 16.0f));
   // With rows A, B, C and sequences A, B, D, E, same stops at 2: C is removed, then D and E are
   // added with ids 2 and 3.
   std::int32_t same = 0;
   const std::int32_t count = std::int32_t(data.sequences.size());
   while (same < sequences->getRowCount() && same < count &&
          sequences->getEntry(same)->text == sequenceName(data, std::size_t(same)))
      ++same;
   while (sequences->getRowCount() > same)
      sequences->removeEntryByIndex(sequences->getRowCount() - 1);
   for (std::int32_t i = same; i < count; ++i)
      sequences->addEntry(i, sequenceName(data, std::size_t(i)));

   const std::int32_t t = selectedThread();
   if (t < 0) {
      sequences->setSelectedRow(-1);
      return;
   }
   // The selection follows what the thread really plays, which may differ from the row last
   // clicked. It is set only when it would change.
   const std::int32_t row = sequences->findEntryById(shape->getInstance()->getSequence(shape->getThread(t)));
   if (row != sequences->getSelectedRow())
      sequences->setSelectedRow(row);
   if (SimObject* scale = control("showScaleValue")) {
      char text[64];
      std::snprintf(text, sizeof(text), "time = %2.2f", double(shape->getThreadScale(t)));
      writeText(scale, text);
   }
}

void refreshDetailSlider()
{
   ShowTSShape* shape = ShapeViewer::get().currentShape;
   SimObject* slider = control("showDetailSlider");
   if (!shape || !slider || !shape->getInstance())
      return;
   const std::size_t levels = shape->getInstance()->getShape()->details.size();
   char text[64];
   // The range ends 0.01 short of the level count: four levels give "0 3.99", so the whole part of
   // the value never passes the last level, 3.
   std::snprintf(text, sizeof(text), "0 %g", double(float(levels) - 0.01f));
   slider->writeField(StringTable::insert("range"), nullptr, text);
   std::snprintf(text, sizeof(text), "%i", int(levels));
   slider->writeField(StringTable::insert("ticks"), nullptr, text);
   std::snprintf(text, sizeof(text), "%i", int(shape->getInstance()->getCurrentDetail()));
   slider->writeField(StringTable::insert("value"), nullptr, text);
}

// Shapes advance first, so the position slider shows this tick's pose; then the light sliders are
// exchanged with the state, and the camera moves last.
void advanceShapeViewer(std::uint32_t ms)
{
   ShapeViewer& v = ShapeViewer::get();
   if (auto* set = dynamic_cast<SimSet*>(Sim::findObjectByPath("showSet")))
      for (SimObject* member : *set)
         if (auto* shape = dynamic_cast<ShowTSShape*>(member))
            shape->advance(ms);

   bool transitioning = false;
   // An index of 0 or more also proves that currentShape is set, so it is used below without
   // another test.
   if (const std::int32_t t = selectedThread(); t >= 0) {
      auto* position = dynamic_cast<GuiControl*>(control("threadPosition"));
      if (position && position->isAwake()) {
         TSAnimThread* thread = v.currentShape->getThread(t);
         TSShapeInstance* inst = v.currentShape->getInstance();
         const float p = readValue(position);
         // The slider holds a fraction of the sequence: 0.5 of a two-second thread shows as 1000
         // ms. p is read before the slider is rewritten, so during play the label shows the value
         // from before this update.
         const std::int32_t msPos = std::int32_t(std::floor(p * thread->getDuration() * 1000.0f));
         // A playing thread drives the slider; a stopped one is driven by it, which is how
         // dragging scrubs the animation.
         if (v.currentShape->getPlay(t))
            writeValue(position, inst->getPos(thread));
         else
            inst->setPos(thread, p);
         if (SimObject* frame = control("showFrameNumber")) {
            char text[64];
            std::snprintf(text, sizeof(text), "%%: %g,  ms: %d", double(p), msPos);
            writeText(frame, text);
         }
         transitioning = inst->isInTransition(thread);
      }
   }
   if (SimObject* signal = control("transitionSignal"))
      writeText(signal, transitioning ? "T" : " ");

   struct SliderValue {
      const char* name;
      float* value;
   };
   // The order matters: the loops below reach the ambient channels as entries 2 to 4 and the
   // diffuse ones as 6 to 8.
   const SliderValue sliders[] = {{"emapAlpha", &v.emapAlpha},     {"ambGlobal", &v.ambientGlobal},
                                  {"ambR", &v.ambient.x},          {"ambG", &v.ambient.y},
                                  {"ambB", &v.ambient.z},          {"dirGlobal", &v.directionalGlobal},
                                  {"diffR", &v.diffuse.x},         {"diffG", &v.diffuse.y},
                                  {"diffB", &v.diffuse.z}};
   // The first update pushes the starting values into whichever controls exist; otherwise the
   // reads below would replace those values with the controls' own.
   if (!v.slidersInitialised) {
      v.slidersInitialised = true;
      for (const SliderValue& s : sliders)
         if (SimObject* c = control(s.name))
            writeValue(c, *s.value);
   }
   if (SimObject* emap = control("emapAlpha"))
      v.emapAlpha = readValue(emap);

   bool moveCamera = false;
   SimObject* ambGlobal = control("ambGlobal");
   // Moving the global slider from 0.3 to 0.5 sets all three channels and their sliders to 0.5. On
   // the next tick it compares equal, so the channels are read one by one and can be moved apart
   // again. The diffuse group works the same way.
   if (ambGlobal && readValue(ambGlobal) != v.ambientGlobal) {
      v.ambientGlobal = readValue(ambGlobal);
      v.ambient = Point3F(v.ambientGlobal, v.ambientGlobal, v.ambientGlobal);
      for (const char* n : {"ambR", "ambG", "ambB"})
         if (SimObject* c = control(n))
            writeValue(c, v.ambientGlobal);
   }
   else {
      for (std::size_t i = 2; i < 5; ++i)
         if (SimObject* c = control(sliders[i].name))
            *sliders[i].value = readValue(c);
      SimObject* dirGlobal = control("dirGlobal");
      if (dirGlobal && readValue(dirGlobal) != v.directionalGlobal) {
         v.directionalGlobal = readValue(dirGlobal);
         v.diffuse = Point3F(v.directionalGlobal, v.directionalGlobal, v.directionalGlobal);
         for (const char* n : {"diffR", "diffG", "diffB"})
            if (SimObject* c = control(n))
               writeValue(c, v.directionalGlobal);
      }
      else {
         for (std::size_t i = 6; i < 9; ++i)
            if (SimObject* c = control(sliders[i].name))
               *sliders[i].value = readValue(c);
         moveCamera = true;
      }
   }
   // The camera rests on a tick in which either global slider changed. The forward and back
   // amounts are then not cleared and act on the next tick instead.
   if (moveCamera) {
      // Scaling by elapsed time makes the speed independent of the tick rate: at moveSpeed 1, 32
      // ms gives a step of 0.8 units.
      const float step = v.moveSpeed * 25.0f * float(ms) / 1000.0f;
      if (v.currentShape)
         updateOrbitCamera(step);
      else {
         // With no shape to orbit, the camera flies straight along its view direction.
         v.cameraPosition += v.cameraMatrix.getColumn(1) * (step * (v.forwardAmount - v.backAmount));
         v.cameraMatrix.setPosition(v.cameraPosition);
      }
      // Each forward or back amount is used once; the turn amounts are left alone and go on
      // acting.
      v.forwardAmount = v.backAmount = 0.0f;
   }
}

// --- console functions ---------------------------------------------------------------------------

ConsoleFunction(showShapeLoad, void, 2, 3, "")
{
   if (!argv[1] || !*argv[1])
      return;
   ShapeViewer& v = ShapeViewer::get();
   const Point3F forward = v.cameraMatrix.getColumn(1);
   const Point3F at = v.cameraMatrix.getPosition();
   if (v.loadedShape) {
      v.loadedShape->deleteObject();
      v.currentShape = nullptr;
   }
   auto* shape = new ShowTSShape(argv[1]);
   v.loadedShape = shape;
   // An object without an instance has no shape to show, so it is deleted before it is ever
   // registered.
   if (shape->getInstance()) {
      // Placed in front of the camera: from (10, 10, 10) looking along Y, the default distance of
      // 20 gives (10, 30, 10).
      shape->setPosition(at + forward * v.newShapeDistance);
      if (shape->registerObject()) {
         if (SimGroup* root = Sim::getRootGroup())
            root->addObject(shape);
      }
      else {
         delete shape;
         v.loadedShape = nullptr;
      }
   }
   else {
      delete shape;
      v.loadedShape = nullptr;
   }
   // Reached after a failed load as well, so that the controls match whatever state is left.
   updateThreadControls();
   refreshDetailSlider();
}

ConsoleFunction(showSequenceLoad, void, 2, 2, "")
{
   ShowTSShape* shape = ShapeViewer::get().currentShape;
   if (!shape || !argv[1] || !*argv[1])
      return;
   // Threads go first because they play the sequences removed on the next line.
   shape->deleteAllThreads();
   shape->clearSequences();
   // strtok writes terminators into its input, so it gets a copy; argument text past 1023
   // characters is dropped.
   char words[1024];
   std::snprintf(words, sizeof(words), "%s", argv[1]);
   std::string script = "new TSShapeConstructor() { baseShape=\"";
   script += shape->getShapeName();
   script += "\";";
   int index = 0;
   for (char* word = std::strtok(words, " "); word && index < 14; word = std::strtok(nullptr, " "), ++index) {
      char line[1024];
      // "run jump" yields sequence0="run name0"; and sequence1="jump name1"; with indices ending
      // at 13.
      std::snprintf(line, sizeof(line), "sequence%d=\"%s name%d\";", index, word, index);
      script += line;
   }
   script += " };";
   // The text was 1024 bytes at most; longer lists of long names are cut there.
   if (script.size() > 1023)
      script.resize(1023);
   Con::evaluate(script.c_str());
}

ConsoleFunction(showSelectSequence, void, 1, 1, "")
{
   ShowTSShape* shape = ShapeViewer::get().currentShape;
   GuiTextListCtrl* sequences = textList("sequenceList");
   const std::int32_t t = selectedThread();
   const std::int32_t s = sequences ? sequences->getSelectedId() : -1;
   // A valid t implies a current shape. The row id is checked against the sequence count because
   // the list may be older than the shape's data.
   if (t >= 0 && s >= 0 && shape->getInstance() &&
       std::size_t(s) < shape->getInstance()->getShape()->sequences.size()) {
      TSShapeInstance* inst = shape->getInstance();
      TSAnimThread* thread = shape->getThread(t);
      const bool blend = (inst->getShape()->sequences[std::size_t(s)].flags & TSShape::Sequence::Blend) != 0;
      // Blend sequences are switched directly even when transitions are turned on.
      if (!Con::getBoolVariable("$showTransition") || blend)
         inst->setSequence(thread, s, inst->getPos(thread));
      else {
         SimObject* start = control("transitionPosition");
         // The start position comes from the slider only when synching is off and the slider
         // exists; otherwise the new sequence starts at the thread's current position.
         const float pos = !Con::getBoolVariable("$showTransitionSynched") && start ? readValue(start) : inst->getPos(thread);
         inst->transitionToSequence(thread, s, pos, Con::getFloatVariable("$showTransitionDuration"),
                                    Con::getBoolVariable("$showTransitionTargetPlay"));
      }
      auto* position = dynamic_cast<GuiControl*>(control("threadPosition"));
      // A stopped thread takes its position from this slider on the next update, so an old value
      // left here would move it.
      if (position && position->getRoot())
         writeValue(position, inst->getPos(thread));
   }
   updateThreadControls();
}

ConsoleFunction(showSetDetailSlider, void, 1, 1, "")
{
   refreshDetailSlider();
}

ConsoleFunction(showUpdateThreadControl, void, 1, 1, "")
{
   updateThreadControls();
}

namespace {
void setPlayFlags(int argc, const char** argv, bool play)
{
   ShowTSShape* shape = ShapeViewer::get().currentShape;
   if (!shape)
      return;
   // argc counts the function name, so below 2 means no thread was given and the flag goes to all
   // of them.
   if (argc < 2) {
      for (std::int32_t i = 0; i < shape->getThreadCount(); ++i)
         shape->setPlay(i, play);
      return;
   }
   const std::int32_t i = threadIndex(argv[1]);
   if (i >= 0)
      shape->setPlay(i, play);
}
} // namespace

ConsoleFunction(showPlay, void, 1, 2, "")
{
   setPlayFlags(argc, argv, true);
}

ConsoleFunction(showStop, void, 1, 2, "")
{
   setPlayFlags(argc, argv, false);
}

ConsoleFunction(showSetScale, void, 3, 3, "")
{
   const std::int32_t i = threadIndex(argv[1]);
   if (i >= 0)
      ShapeViewer::get().currentShape->setThreadScale(i, float(std::atof(argv[2])));
   updateThreadControls();
}

ConsoleFunction(showSetPos, void, 3, 3, "")
{
   const std::int32_t i = threadIndex(argv[1]);
   if (i < 0)
      return;
   ShowTSShape* shape = ShapeViewer::get().currentShape;
   // Positions are fractions of the sequence, so "1.5" becomes 1 and "-2" becomes 0.
   shape->getInstance()->setPos(shape->getThread(i), std::clamp(float(std::atof(argv[2])), 0.0f, 1.0f));
}

ConsoleFunction(showNewThread, void, 1, 1, "")
{
   if (ShowTSShape* shape = ShapeViewer::get().currentShape)
      shape->newThread();
   updateThreadControls();
}

ConsoleFunction(showDeleteThread, void, 2, 2, "")
{
   const std::int32_t i = threadIndex(argv[1]);
   if (i >= 0)
      ShapeViewer::get().currentShape->deleteThread(i);
   updateThreadControls();
}

ConsoleFunction(showToggleRoot, void, 1, 1, "")
{
   if (ShowTSShape* shape = ShapeViewer::get().currentShape)
      shape->rootMotion = !shape->rootMotion;
}

ConsoleFunction(showToggleStick, void, 1, 1, "")
{
   if (ShowTSShape* shape = ShapeViewer::get().currentShape)
      shape->stick = !shape->stick;
}

ConsoleFunction(showSetCamera, void, 2, 2, "")
{
   ShapeViewer& v = ShapeViewer::get();
   const char c = argv[1] ? argv[1][0] : 0;
   // Only the first character is looked at, so "true", "T" and "1" all ask for the shape. Without
   // a shape even these fall through to the origin.
   if ((c == 't' || c == 'T' || c == '1') && v.currentShape) {
      // Set before setOrbitCentre, which clamps to it. A shape of radius 5 lets the camera come as
      // close as 0.5.
      v.minDistance = v.currentShape->getInstance()->getShape()->radius / 10.0f;
      setOrbitCentre(v.currentShape->getFocusPoint(), false);
   }
   else
      setOrbitCentre(Point3F(0, 0, 0), true);
}

ConsoleFunction(showTurnLeft, void, 2, 2, "")
{
   // The amount stays in force on later updates until another call replaces it; passing 0 ends the
   // turn.
   ShapeViewer::get().turnLeft = float(std::atof(argv[1]));
}

ConsoleFunction(showTurnRight, void, 2, 2, "")
{
   ShapeViewer::get().turnRight = float(std::atof(argv[1]));
}

ConsoleFunction(showSetLightDirection, void, 1, 1, "")
{
   ShapeViewer& v = ShapeViewer::get();
   // Points from the scene back toward the camera: a view along +Y gives (0, -1, 0).
   v.lightDirection = -v.cameraMatrix.getColumn(1);
}

ConsoleFunction(showResetCamera, void, 0, 0, "")
{
   ShapeViewer& v = ShapeViewer::get();
   if (!v.currentShape)
      return;
   // Only the orbit values change here; the camera itself moves when updateOrbitCamera next runs.
   // The distance becomes the closest one allowed.
   v.orbitCentre = v.currentShape->getFocusPoint();
   v.orbitDistance = v.minDistance;
}

ConsoleFunction(showDeleteShape, void, 0, 0, "")
{
   ShapeViewer& v = ShapeViewer::get();
   if (v.loadedShape)
      v.loadedShape->deleteObject();
   // Both pointers are cleared, so later calls take their no-shape paths instead of using the
   // deleted object.
   v.currentShape = nullptr;
   v.loadedShape = nullptr;
}

ConsoleFunction(showToggleRenderSkeleton, void, 0, 0, "")
{
   ShapeViewer& v = ShapeViewer::get();
   v.renderSkeleton = !v.renderSkeleton;
}
