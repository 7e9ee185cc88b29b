/*
 * Defines the id variable and the type object given its address.
 */
#include "console/sim/dataBlockTypes.h"

ConsoleDataBlockType(TypeSimDataBlockPtr, SimDataBlock)
