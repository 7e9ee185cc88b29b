// The tree view's script methods: items, rows, icons, inspection and the selection.
#include "gui/editor/guiTreeViewCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"

#include <cstdlib>
#include <cstring>

namespace {
// atoi reads the leading number and ignores the rest, so "12abc" gives 12 and text without a
// leading number gives 0. Ids and image indexes in these script methods go through here, so a
// mistyped argument reaches the tree as item 0, not as an error.
std::int32_t toInt(const char* text)
{
   return std::int32_t(std::atoi(text));
}

// Copies the text into the console's return buffer, because the callers' strings are often
// temporaries that die when the script method returns. The extra byte carries the terminator:
// "abc" asks for and copies four bytes.
const char* returnText(const std::string& text)
{
   char* out = Con::getReturnBuffer(text.size() + 1);
   std::memcpy(out, text.c_str(), text.size() + 1);
   return out;
}
} // namespace

// Script arguments start at argv[2], so the limits 4 and 8 mean two to six of them: parent and
// text are required, the other four optional. Each default below depends on argc, and argv must
// not be read beyond it.
ConsoleMethod(GuiTreeViewCtrl, insertItem, std::int32_t, 4, 8, "(parent, text [, value [, icon [, normalImage [, expandedImage]]]])")
{
   // An omitted image index becomes 0, and a given one is narrowed to 16 bits.
   const std::int16_t normal = argc > 6 ? std::int16_t(toInt(argv[6])) : 0;
   const std::int16_t expanded = argc > 7 ? std::int16_t(toInt(argv[7])) : 0;
   // An omitted value or icon is passed as an empty string, never as null.
   return object->insertItem(toInt(argv[2]), argv[3], argc > 4 ? argv[4] : "", argc > 5 ? argv[5] : "", normal,
                             expanded);
}

ConsoleMethod(GuiTreeViewCtrl, removeItem, bool, 3, 3, "(item)")
{
   return object->removeItem(toInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, removeAllChildren, void, 3, 3, "(item)")
{
   object->removeAllChildren(toInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, clear, void, 2, 2, "()")
{
   object->destroyTree();
}

ConsoleMethod(GuiTreeViewCtrl, editItem, bool, 5, 5, "(item, text, value)")
{
   return object->editItem(toInt(argv[2]), argv[3], argv[4]);
}

ConsoleMethod(GuiTreeViewCtrl, getItemText, const char*, 3, 3, "(item)")
{
   const char* text = object->getItemText(toInt(argv[2]));
   // getItemText can return null, which must not be turned into a std::string; script gets an
   // empty string in that case.
   return text ? returnText(text) : "";
}

ConsoleMethod(GuiTreeViewCtrl, getItemValue, const char*, 3, 3, "(item)")
{
   bool ok = false;
   // The call needs somewhere to write its flag, but script receives only the text and is not told
   // what ok became.
   return returnText(object->getItemValue(toInt(argv[2]), ok));
}

ConsoleMethod(GuiTreeViewCtrl, getFirstRootItem, std::int32_t, 2, 2, "()")
{
   return object->getFirstRootItem();
}

ConsoleMethod(GuiTreeViewCtrl, getChild, std::int32_t, 3, 3, "(item)")
{
   return object->getChild(toInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getParent, std::int32_t, 3, 3, "(item)")
{
   return object->getParentItem(toInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getNextSibling, std::int32_t, 3, 3, "(item)")
{
   return object->getNextSibling(toInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getPrevSibling, std::int32_t, 3, 3, "(item)")
{
   return object->getPrevSibling(toInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getItemCount, std::int32_t, 2, 2, "()")
{
   return object->getItemCount();
}

ConsoleMethod(GuiTreeViewCtrl, findItemByName, std::int32_t, 3, 3, "(text)")
{
   return object->findItemByName(argv[2]);
}

ConsoleMethod(GuiTreeViewCtrl, findItemByObjectId, std::int32_t, 3, 3, "(objectId)")
{
   return object->findItemByObjectId(toInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getTextToRoot, const char*, 4, 4, "(item, delimiter)")
{
   // The result goes straight to script without passing through returnText, so the pointer the
   // tree hands back has to stay valid after this call.
   return object->getTextToRoot(toInt(argv[2]), argv[3]);
}

ConsoleMethod(GuiTreeViewCtrl, expandItem, bool, 3, 4, "(item [, expand])")
{
   // Leaving out the second argument expands the item; collapsing takes an explicit false.
   return object->setItemExpanded(toInt(argv[2]), argc > 3 ? Con::readBool(argv[3]) : true);
}

ConsoleMethod(GuiTreeViewCtrl, expandAll, void, 2, 2, "()")
{
   object->expandAll();
}

ConsoleMethod(GuiTreeViewCtrl, moveItemUp, void, 3, 3, "(item)")
{
   object->moveItemUp(toInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, moveItemDown, void, 3, 3, "(item)")
{
   object->moveItemDown(toInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, scrollVisible, bool, 3, 3, "(item)")
{
   return object->scrollVisible(toInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, buildIconTable, bool, 3, 3, "(list)")
{
   // An empty list is handed on as null, so buildIconTable tells "no list" by the pointer and not
   // by the length.
   return object->buildIconTable(*argv[2] ? argv[2] : nullptr);
}

ConsoleMethod(GuiTreeViewCtrl, buildVisibleTree, void, 3, 3, "(force)")
{
   object->rebuildVisibleList(Con::readBool(argv[2]));
}

// --- inspection and selection ------------------------------------------------------------------

ConsoleMethod(GuiTreeViewCtrl, open, void, 3, 5, "(object [, okToEdit [, namesOnly]])")
{
   // Any fifth argument shows names only, whatever its value.
   object->inspectObject(argv[2], argc > 3 ? Con::readBool(argv[3]) : true, argc == 5);
}

ConsoleMethod(GuiTreeViewCtrl, addSelection, void, 3, 3, "(id)")
{
   object->addSelection(toInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, removeSelection, void, 3, 3, "(id)")
{
   object->removeSelection(toInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, addChildSelectionByValue, void, 4, 4, "(parent, value)")
{
   // The value is looked up under the given parent, and the match is then selected by its own id.
   // Without a match nothing happens and script is not told.
   if (GuiTreeViewCtrl::Item* item = object->findChildByValue(toInt(argv[2]), argv[3]))
      object->addSelection(item->id);
}

ConsoleMethod(GuiTreeViewCtrl, removeChildSelectionByValue, void, 4, 4, "(parent, value)")
{
   // Like addChildSelectionByValue, a value that matches no child leaves the selection as it was.
   if (GuiTreeViewCtrl::Item* item = object->findChildByValue(toInt(argv[2]), argv[3]))
      object->removeSelection(item->id);
}

ConsoleMethod(GuiTreeViewCtrl, selectItem, bool, 3, 4, "(id [, select])")
{
   // Selects unless the second argument says false, which makes the same method serve for
   // deselecting.
   return object->setItemSelected(toInt(argv[2]), argc > 3 ? Con::readBool(argv[3]) : true);
}

ConsoleMethod(GuiTreeViewCtrl, clearSelection, void, 2, 2, "()")
{
   object->clearSelection();
}

ConsoleMethod(GuiTreeViewCtrl, deleteSelection, void, 2, 2, "()")
{
   object->deleteSelection();
}

ConsoleMethod(GuiTreeViewCtrl, lockSelection, void, 2, 3, "([lock])")
{
   // Calling it without an argument locks; unlocking needs an explicit false.
   object->lockSelection(argc > 2 ? Con::readBool(argv[2]) : true);
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedItem, std::int32_t, 2, 2, "()")
{
   return object->getSelectedItem();
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedObject, std::int32_t, 2, 2, "()")
{
   return object->getSelectedObject();
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedItemsCount, std::int32_t, 2, 2, "()")
{
   return std::int32_t(object->getSelectedItems().size());
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedItemList, const char*, 2, 2, "()")
{
   return returnText(object->getSelectedItemList());
}

ConsoleMethod(GuiTreeViewCtrl, updateModified, void, 2, 2, "()")
{
   // Changes nothing in the tree itself. It raises the same callback that dropItems raises after a
   // finished drop, so a script that altered things by its own means can run the same handler.
   object->raise("onTreeModified");
}
