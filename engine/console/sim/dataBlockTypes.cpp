#include "console/dataBlockTypes.h"

ConsoleDataBlockType(TypeSimDataBlockPtr, SimDataBlock)
