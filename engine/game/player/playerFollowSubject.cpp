// The player-following control's reader of characters, installed at start-up: what it needs
// of a Player, read through the GUI layer's narrow interface.
#include "game/player/player.h"
#include "game/shapeBase/shapeBaseInstance.h"
#include "gui/controls/guiFollowSubject.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

namespace {

// Answers the follow control's questions by casting the given object to Player on each call, so
// another kind of object yields a neutral result (false, null, a default matrix or box, the
// origin) instead of an error. The one instance holds no state. A static initializer hands its
// address to the GUI layer, and later calls arrive through that interface.
class PlayerFollowSubject final : public GuiFollowSubject {
public:
   bool isPlayer(SimObject* object) const override { return dynamic_cast<Player*>(object) != nullptr; }
   SimObject* getClientObject(SimObject* player) const override
   {
      auto* p = dynamic_cast<Player*>(player);
      return p ? p->getClientObject() : nullptr;
   }
   MatrixF getRenderTransform(SimObject* object) const override
   {
      auto* p = dynamic_cast<Player*>(object);
      return p ? p->getRenderTransform() : MatrixF();
   }
   bool getNodeTransform(SimObject* object, const char* name, MatrixF* out) const override
   {
      auto* p = dynamic_cast<Player*>(object);
      const ShapeBaseInstance* instance = p ? p->getShapeInstance() : nullptr;
      const TSShapeInstance* ts = instance ? instance->getTSInstance() : nullptr;
      const TSShape* shape = ts ? ts->getShape() : nullptr;
      if (!shape)
         return false;
      const std::int32_t node = shape->findNode(name);
      // The node found in the shape is also checked against this instance's own transform count.
      // The output is written just on success, so a caller has to test the result first.
      if (node < 0 || node >= ts->getNodeCount())
         return false;
      *out = ts->getNodeTransforms()[std::size_t(node)];
      return true;
   }
   Point3F getRenderPosition(SimObject* object) const override
   {
      auto* p = dynamic_cast<Player*>(object);
      return p ? p->getRenderPosition() : Point3F(0, 0, 0);
   }
   Box3F getObjBox(SimObject* object) const override
   {
      auto* p = dynamic_cast<Player*>(object);
      return p ? p->getObjBox() : Box3F();
   }
};

const PlayerFollowSubject kSubject;

// Installed as the engine's objects are set up, before any script runs.
const bool kInstalled = [] {
   // Keep this below kSubject: statics of one source file are initialized from top to bottom.
   GuiFollowSubject::install(&kSubject);
   return true;
}();

} // namespace
