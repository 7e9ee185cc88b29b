#pragma once
// RefCountedObj: the base of every resource, of the resource dictionary and of the two
// resource managers. An object starts with one reference (its creator's) and is destroyed
// when the last one is released. Counts are plain integers: main thread only.

#include <cstdint>

class RefCountedObj {
public:
   RefCountedObj() = default;
   RefCountedObj(const RefCountedObj&) = delete;
   RefCountedObj& operator=(const RefCountedObj&) = delete;
   virtual ~RefCountedObj() = default;

   std::int32_t getRefCount() const { return mRefCount; }

   // Adds a reference and returns the object; null stays null.
   template <typename T> static T* retain(T* obj)
   {
      if (obj)
         ++static_cast<RefCountedObj*>(obj)->mRefCount;
      return obj;
   }
   // Drops a reference, destroying the object at zero; null is ignored.
   static void release(RefCountedObj* obj)
   {
      if (obj && --obj->mRefCount <= 0)
         delete obj;
   }

private:
   std::int32_t mRefCount = 1;
};
