#pragma once
// Console types of data-block references: a persistent field that names a data block of one
// class (storage: a pointer to that class). isDatablockType answers true, so object writers
// and the inspector treat the field as a data-block choice. Reading gives the data block's
// name (its id when it has none), "" for none. Setting takes one text, found by name, id or
// path; an empty text clears the reference; a text naming nothing of that class prints
// "Object '%s' is not a member of the '%s' data block class" and clears it. Main thread only.
//
//   DeclareConsoleType(TypeLampDataPtr)                   // in the class's header
//   ConsoleDataBlockType(TypeLampDataPtr, LampData)       // in one .cpp

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim/simBase.h"
#include "console/sim/simObjectTypes.h"

#include <cstdio>

template <typename DataBlockClass> class DataBlockRefType : public ConsoleBaseType {
public:
   DataBlockRefType(std::int32_t* idVariable, const char* typeName, const char* className)
       : ConsoleBaseType(sizeof(DataBlockClass*), idVariable, typeName), mClassName(className)
   {
   }

   void setData(void* dptr, int argc, const char** argv, const EnumTable*, std::uint32_t) override
   {
      auto* slot = static_cast<DataBlockClass**>(dptr);
      if (argc != 1) {
         Con::printMessage("(%s) Cannot set multiple args to a single pointer.", getTypeName());
         return;
      }
      *slot = nullptr;
      if (argv[0][0] && !Sim::findObject(argv[0], *slot))
         Con::printMessage("Object '%s' is not a member of the '%s' data block class", argv[0], mClassName);
   }

   const char* getData(const void* dptr, const EnumTable*, std::uint32_t) override
   {
      const DataBlockClass* obj = *static_cast<DataBlockClass* const*>(dptr);
      if (!obj || !Sim::isLiveObject(obj))
         return "";
      if (obj->getName())
         return obj->getName();
      char* buf = Con::getReturnBuffer(16);
      std::snprintf(buf, 16, "%u", obj->getId());
      return buf;
   }

   const char* getTypeClassName() const override { return mClassName; }
   bool isDatablockType() const override { return true; }

private:
   const char* mClassName;
};

#define ConsoleDataBlockType(T, DataBlockClass)                                                                        \
   std::int32_t T = 0;                                                                                                 \
   namespace {                                                                                                         \
   DataBlockRefType<DataBlockClass> gConsoleType_##T(&T, #T, #DataBlockClass);                                         \
   }

// References to any data block.
DeclareConsoleType(TypeSimDataBlockPtr)
