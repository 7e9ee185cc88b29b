// The script methods of GameBase: its data block and its four context slots.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/world/contextDatablock.h"
#include "game/world/gameBase.h"

#include <cstdlib>

namespace {

// Shared lookup for addContext and setContext. Null means the lookup failed and the error is
// already printed, so the callers then simply do nothing.
ContextDatablock* findContext(const char* text)
{
   ContextDatablock* context = nullptr;
   if (!Sim::findObject(text, context))
      Con::printError("Object: %d is not a ContextDatablock", std::atoi(text));
   return context;
}

} // namespace

ConsoleMethod(GameBase, getDataBlock, std::int32_t, 2, 2, "()")
{
   // A missing data block is reported to script as id 0.
   return object->getDataBlock() ? std::int32_t(object->getDataBlock()->getId()) : 0;
}

ConsoleMethod(GameBase, setDataBlock, bool, 3, 3, "(dataBlock)")
{
   GameBaseData* dataBlock = nullptr;
   if (!Sim::findObject(argv[2], dataBlock)) {
      Con::printError("Could not find data block \"%s\"", argv[2]);
      return false;
   }
   // False can therefore come from the lookup above or from the object's own setDataBlock.
   return object->setDataBlock(dataBlock);
}

ConsoleMethod(GameBase, addContext, void, 3, 3, "(context)")
{
   if (ContextDatablock* context = findContext(argv[2]))
      object->getContexts()->addById(context->getId());
}

ConsoleMethod(GameBase, setContext, void, 4, 4, "(index, context)")
{
   if (ContextDatablock* context = findContext(argv[3]))
      object->getContexts()->set(std::uint32_t(std::atoi(argv[2])), context->getId());
}

ConsoleMethod(GameBase, removeContext, void, 3, 3, "(contextId)")
{
   // Takes a numeric id, not a slot index. Unlike addContext and setContext it looks nothing up,
   // so the id of an object that no longer exists can still be passed.
   object->getContexts()->remove(SimObjectId(std::atoi(argv[2])));
}

ConsoleMethod(GameBase, getNumContexts, std::int32_t, 2, 2, "()")
{
   return std::int32_t(object->getContextSlots().count());
}

ConsoleMethod(GameBase, getMaxContexts, std::int32_t, 2, 2, "()")
{
   return std::int32_t(ContextSlots::kMaxContexts);
}

ConsoleMethod(GameBase, getContext, std::int32_t, 3, 3, "(index)")
{
   // The index is parsed as signed and then made unsigned: "-1" arrives as 4294967295, and text
   // without leading digits arrives as 0.
   return object->getContextSlots().getContextId(std::uint32_t(std::atoi(argv[2])));
}
