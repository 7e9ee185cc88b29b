/*
 * Keeps each entry in two intrusive chains: a fixed bucket, which gives the order of a walk, and a
 * slot of the growing index, which find searches. insert and removeIf update both chains, and
 * purge and clear work through removeIf. The iterator follows the buckets alone and holds
 * references, so the entries it stands on outlive their removal.
 */
#include "core/resourceDict.h"

#include "core/resourcePath.h"

namespace {
constexpr std::uint32_t kBucketMask = ResourceDict::kBucketCount - 1;
}

void ResourceObj::setPath(std::string_view path)
{
   // The hash of a linked entry selects its bucket and its index slot; changing it in place would
   // leave the entry in chains where find no longer looks.
   if (mDict)
      return;
   const SplitPath split = splitPath(path);
   mFolder.assign(split.folder);
   mFile.assign(split.file);
   mHash = hashPath(path);
   mHasPath = true;
}

std::string ResourceObj::getPath() const
{
   if (mFolder.empty())
      return mFile;
   std::string out;
   out.reserve(mFolder.size() + 1 + mFile.size());
   out.append(mFolder).append(1, '/').append(mFile);
   return out;
}

std::size_t ResourceDict::indexSlot(std::uint32_t hash) const
{
   // Paths that differ in their last characters differ little in the hash's low bits: the
   // product's high bits take them all in.
   return std::size_t((std::uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> mIndexShift);
}

ResourceDict::~ResourceDict()
{
   clear();
}

ResourceObj* ResourceDict::find(std::string_view path) const
{
   const std::uint32_t h = hashPath(path);
   const SplitPath split = splitPath(path);
   for (ResourceObj* r = mIndex[indexSlot(h)]; r; r = r->mNextIndexed)
      if (r->mHash == h && equalsNoCase(r->mFile, split.file) && equalsNoCase(r->mFolder, split.folder))
         return r;
   return nullptr;
}

ResourceObj* ResourceDict::insert(ResourceObj* res)
{
   if (!res || res->mDict || !res->mHasPath)
      return res;
   retain(res);
   ResourceObj*& head = mBuckets[res->mHash & kBucketMask];
   res->mNext = head;
   res->mDict = this;
   head = res;
   ++mCount;
   // The entry is already in its bucket here, so growIndex links it along with the rest; calling
   // linkIndexed as well would make its index chain point back at itself. The first growth comes
   // with entry 2049, from 2048 to 4096 slots.
   if (mCount > mIndex.size())
      growIndex();
   else
      linkIndexed(res);
   return res;
}

void ResourceDict::linkIndexed(ResourceObj* res)
{
   ResourceObj*& head = mIndex[indexSlot(res->mHash)];
   res->mNextIndexed = head;
   head = res;
}

void ResourceDict::unlinkIndexed(ResourceObj* res)
{
   for (ResourceObj** walk = &mIndex[indexSlot(res->mHash)]; *walk; walk = &(*walk)->mNextIndexed)
      if (*walk == res) {
         *walk = res->mNextIndexed;
         break;
      }
   res->mNextIndexed = nullptr;
}

void ResourceDict::growIndex()
{
   mIndex.assign(mIndex.size() * 2, nullptr);
   // Must change with the size: one less shift yields one more bit, so 53 gives slots 0 to 2047
   // and 52 gives 0 to 4095.
   --mIndexShift;
   // Each bucket's chain from its tail, so that the later inserted come first again.
   std::vector<ResourceObj*> chain;
   for (ResourceObj* head : mBuckets) {
      chain.clear();
      for (ResourceObj* r = head; r; r = r->mNext)
         chain.push_back(r);
      for (auto it = chain.rbegin(); it != chain.rend(); ++it)
         linkIndexed(*it);
   }
}

void ResourceDict::removeIf(const std::function<bool(const ResourceObj&)>& test)
{
   for (ResourceObj*& head : mBuckets) {
      // link addresses the pointer that leads to the current entry, so the head needs no special
      // case. After a removal it stays put, as it already leads to the next entry.
      ResourceObj** link = &head;
      while (ResourceObj* r = *link) {
         if (test(*r)) {
            unlinkIndexed(r);
            *link = r->mNext;
            r->mNext = nullptr;
            r->mDict = nullptr;
            --mCount;
            // Comes last because it may destroy the entry.
            release(r);
         }
         else {
            link = &r->mNext;
         }
      }
   }
}

void ResourceDict::purge()
{
   // A count of 1 is the dictionary's own reference.
   removeIf([](const ResourceObj& r) { return r.getRefCount() == 1; });
}

void ResourceDict::clear()
{
   removeIf([](const ResourceObj&) { return true; });
   mCount = 0;
}

void ResourceDictIterator::reset(ResourceDict* dict)
{
   RefCountedObj::release(mCurrent);
   RefCountedObj::release(mNext);
   mCurrent = mNext = nullptr;
   // Retained before the old one is released, so resetting to the same dictionary cannot destroy
   // it when the iterator holds its last reference.
   RefCountedObj::retain(dict);
   RefCountedObj::release(mDict);
   mDict = dict;
   mBucket = -1;
}

ResourceObj* ResourceDictIterator::firstFrom(std::int32_t bucket) const
{
   // After the last bucket the caller asks for 2048, the loop does not run and the walk ends.
   for (std::uint32_t b = std::uint32_t(bucket); b < ResourceDict::kBucketCount; ++b)
      if (mDict->mBuckets[b])
         return mDict->mBuckets[b];
   return nullptr;
}

ResourceObj* ResourceDictIterator::successor(const ResourceObj* res) const
{
   // An entry unlinked during the walk has no chain any more; go on with the next bucket.
   if (res->mNext && res->mDict == mDict)
      return res->mNext;
   return firstFrom(std::int32_t(res->mHash & kBucketMask) + 1);
}

ResourceObj* ResourceDictIterator::next()
{
   if (!mDict)
      return nullptr;
   ResourceObj* result = nullptr;
   if (mBucket < 0) {
      result = RefCountedObj::retain(firstFrom(0));
      mBucket = 0;
   }
   else {
      result = mNext; // its reference passes to mCurrent
      mNext = nullptr;
   }
   // May destroy the entry returned by the previous call, so a caller who needs it longer must
   // retain it.
   RefCountedObj::release(mCurrent);
   mCurrent = result;
   if (result) {
      mBucket = std::int32_t(result->mHash & kBucketMask);
      // Chosen ahead of time, so the caller may remove the returned entry without losing the way
      // onward.
      mNext = RefCountedObj::retain(successor(result));
   }
   return result;
}
