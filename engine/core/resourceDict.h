#pragma once
// ResourceObj, ResourceDict and ResourceDictIterator: reference-counted resources with a
// path, kept in a 2048-bucket hash table keyed by hashPath (the order of a walk), with an
// index beside it that grows with the entries for finding them. Main thread only.
//
// Lifetimes: the dictionary holds one reference on every linked entry; find adds none. A
// later insert of the same path hides the earlier entry (new entries link at the head of
// their bucket) without unlinking it. The iterator holds references on the dictionary, the
// entry it returned last and the one it returns next, so nothing vanishes under a walk.

#include "core/refCountedObj.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ResourceDict;

class ResourceObj : public RefCountedObj {
public:
   // Splits and stores the path and hashes it; does nothing while in a dictionary.
   void setPath(std::string_view path);
   const std::string& getFolder() const { return mFolder; }
   const std::string& getFileName() const { return mFile; }
   // Folder, "/" and file name, or the file name alone when the folder is empty.
   std::string getPath() const;
   std::uint32_t getPathHash() const { return mHash; }
   bool hasPath() const { return mHasPath; }
   std::int32_t getCrc() const { return mCrc; }
   bool isInDictionary() const { return mDict != nullptr; }

private:
   friend class ResourceDict;
   friend class ResourceDictIterator;
   ResourceObj* mNext = nullptr;
   ResourceObj* mNextIndexed = nullptr;
   ResourceDict* mDict = nullptr;
   std::string mFolder;
   std::string mFile;
   std::uint32_t mHash = 0;
   std::int32_t mCrc = -1;
   bool mHasPath = false;
};

class ResourceDict : public RefCountedObj {
public:
   static constexpr std::uint32_t kBucketCount = 2048;

   ResourceDict() = default;
   ~ResourceDict() override;

   // The first entry for the path in chain order (no reference added); null when absent.
   ResourceObj* find(std::string_view path) const;
   ResourceObj* find(const char* path) const { return path ? find(std::string_view(path)) : nullptr; }
   // Links and retains the resource; refused (returned unchanged) when null, already in a
   // dictionary or without a path.
   ResourceObj* insert(ResourceObj* res);
   // Unlinks and releases every entry the dictionary alone holds (count exactly 1).
   void purge();
   // Unlinks and releases every entry for which the test answers true.
   void removeIf(const std::function<bool(const ResourceObj&)>& test);
   // Unlinks and releases every entry.
   void clear();
   std::uint32_t getCount() const { return mCount; }

private:
   friend class ResourceDictIterator;
   void linkIndexed(ResourceObj* res);
   void unlinkIndexed(ResourceObj* res);
   // Rebuilds the index at twice its size.
   void growIndex();
   std::size_t indexSlot(std::uint32_t hash) const;
   std::array<ResourceObj*, kBucketCount> mBuckets{};
   // The index: chains by the whole hash, the later inserted first as in the buckets.
   std::vector<ResourceObj*> mIndex = std::vector<ResourceObj*>(kBucketCount, nullptr);
   std::uint32_t mIndexShift = 64 - 11; // the index has 2^(64 - shift) slots
   std::uint32_t mCount = 0;
};

class ResourceDictIterator {
public:
   ResourceDictIterator() = default;
   ResourceDictIterator(const ResourceDictIterator&) = delete;
   ResourceDictIterator& operator=(const ResourceDictIterator&) = delete;
   ~ResourceDictIterator() { reset(nullptr); }

   // Points the walk at the start of the dictionary (null ends the walk and drops it).
   void reset(ResourceDict* dict);
   // The following entry in bucket order, then chain order; null at the end.
   ResourceObj* next();

private:
   ResourceObj* firstFrom(std::int32_t bucket) const;
   ResourceObj* successor(const ResourceObj* res) const;

   ResourceDict* mDict = nullptr;
   ResourceObj* mCurrent = nullptr;
   ResourceObj* mNext = nullptr;
   std::int32_t mBucket = -1;
};
