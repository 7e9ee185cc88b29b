#pragma once
// What a player-following control reads of the character it follows, without the GUI layer
// knowing the game's classes: the game installs one reader at start-up (as the canvas installs
// its point mapping); without a reader nothing is followed. Main thread only.

#include "math/mBox.h"
#include "math/mMatrix.h"

class SimObject;

class GuiFollowSubject {
public:
   virtual ~GuiFollowSubject() = default;
   virtual bool isPlayer(SimObject* object) const = 0;
   // The player's client-side object; null without one.
   virtual SimObject* getClientObject(SimObject* player) const = 0;
   virtual MatrixF getRenderTransform(SimObject* object) const = 0;
   // The node's transform in the object's shape instance, the name matched without case; false
   // when the shape has no such node.
   virtual bool getNodeTransform(SimObject* object, const char* name, MatrixF* out) const = 0;
   virtual Point3F getRenderPosition(SimObject* object) const = 0;
   virtual Box3F getObjBox(SimObject* object) const = 0;

   // Null until the game installs one.
   static const GuiFollowSubject* get();
   static void install(const GuiFollowSubject* subject);
};
