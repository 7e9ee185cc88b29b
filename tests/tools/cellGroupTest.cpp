// CellGroup through the real console: its class record, the empty default and the file name
// expanded against the script that sets it, with the file-name type's two refusals.

#include "console/interpFixture.h"

#include "tools/cellGroup.h"

namespace {

class CellGroupTest : public InterpTest {};

TEST_F(CellGroupTest, FileNameStartsEmptyAndIsExpandedAgainstTheScript)
{
   TestSupport::ConsoleCapture lines;
   Con::evaluate("new CellGroup(Cell);", false, "game/scenes/swamp.cs");
   auto* cell = dynamic_cast<CellGroup*>(Sim::findObjectByName(StringTable::insert("Cell")));
   ASSERT_NE(cell, nullptr);
   EXPECT_STREQ(cell->getClassRep()->getParentClass()->getClassName(), "SimObject");
   EXPECT_EQ(cell->getFileName(), StringTable::empty());
   EXPECT_EQ(std::string(Con::evaluate("return Cell.fileName;")), "");

   struct Case {
      const char* assignment;
      const char* stored;
   };
   const Case cases[] = {
      {"Cell.fileName = \"./cell.mis\";", "game/scenes/cell.mis"},
      {"Cell.fileName = \"~/data/a.mis\";", "game/data/a.mis"},
      {"Cell.fileName = \"plain/b.mis\";", "plain/b.mis"},
   };
   for (const Case& c : cases) {
      Con::evaluate(c.assignment, false, "game/scenes/swamp.cs");
      EXPECT_STREQ(cell->getFileName(), c.stored) << c.assignment;
      EXPECT_EQ(cell->getFileName(), StringTable::insert(c.stored)) << "interned";
   }
   // ".." above a script at the top has nowhere to go: the warning, the value stays.
   Con::evaluate("Cell.fileName = \"../up.mis\";", false, "top.cs");
   EXPECT_TRUE(lines.contains("(TypeFilename) illegal filename detected: ../up.mis"));
   EXPECT_STREQ(cell->getFileName(), "plain/b.mis");
}

} // namespace
