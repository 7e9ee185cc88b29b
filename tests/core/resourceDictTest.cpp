/*
 * Checks the path hash, the split into folder and file, and the ResourceDict that files
 * reference-counted resources in buckets by that hash. Most dictionary tests insert a Tracked
 * object and then release their own reference, leaving the dictionary as its owner. After each
 * test the fixture releases the dictionary and expects Tracked::alive to be 0, so a reference that
 * was never given back fails there.
 */
#include "core/resourceDict.h"
#include "core/resourcePath.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>
#include <string>

namespace {

struct HashCase {
   std::string text;
   std::uint32_t hash;
};

class HashPathTest : public ::testing::TestWithParam<HashCase> {};

TEST_P(HashPathTest, MatchesKnownValues)
{
   EXPECT_EQ(hashPath(GetParam().text), GetParam().hash);
   EXPECT_EQ(hashPath(GetParam().text.c_str()), GetParam().hash);
}

// Each step multiplies by 31 and adds the next character: for "abc", 97 * 31 + 98 is 3105, and
// 3105 * 31 + 99 is 96354. Capitals are folded first, so "ABC" agrees. Bytes count as signed: \xE9
// is -23, which wraps to 4294967273. "[" and "\\" come right after "Z" and must not be folded.
INSTANTIATE_TEST_SUITE_P(Texts, HashPathTest,
                         ::testing::Values(HashCase{"", 0}, HashCase{"abc", 96354}, HashCase{"ABC", 96354},
                                           HashCase{"aBc", 96354}, HashCase{"\xE9", 4294967273u}, HashCase{"/", 47},
                                           HashCase{"\\", 92}, HashCase{"[", 91}));

TEST(HashPathTest, FoldsOnlyAsciiLettersAndKeepsSeparatorsApart)
{
   EXPECT_NE(hashPath("a/b"), hashPath("a\\b"));
   EXPECT_NE(hashPath("\xC9"), hashPath("\xE9")); // no folding outside A-Z
   EXPECT_EQ(hashPath(static_cast<const char*>(nullptr)), 0u);
}

struct SplitCase {
   std::string path, folder, file;
};

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, CutsAtTheLastSlash)
{
   const SplitPath s = splitPath(GetParam().path);
   EXPECT_EQ(s.folder, GetParam().folder);
   EXPECT_EQ(s.file, GetParam().file);
}

// The slash at the cut belongs to neither part, so "/x" and "x" split alike. A backslash is an
// ordinary character, and a trailing slash leaves the file name empty.
INSTANTIATE_TEST_SUITE_P(Paths, SplitPathTest,
                         ::testing::Values(SplitCase{"a/b/c.png", "a/b", "c.png"}, SplitCase{"c.png", "", "c.png"},
                                           SplitCase{"a\\b.png", "", "a\\b.png"}, SplitCase{"/x", "", "x"},
                                           SplitCase{"dir/", "dir", ""}, SplitCase{"", "", ""}));

TEST(SplitPathTest, LongPathsAreCut)
{
   const std::string longPath = std::string(2000, 'a') + "/tail";
   // The path is shortened before it is split. The only slash, at index 2000, is cut away with the
   // tail, so what remains is all file name and the folder is empty.
   const SplitPath s = splitPath(longPath);
   EXPECT_EQ(s.folder.size() + s.file.size(), kMaxResourcePath);
   EXPECT_EQ(s.file.size(), kMaxResourcePath);
}

// Counts how many fake resources are alive, to catch leaks and early deletes.
struct Tracked : ResourceObj {
   static inline int alive = 0;
   Tracked() { ++alive; }
   ~Tracked() override { --alive; }
};

// The caller owns the one reference of the new object and must release it. The path is set here
// because insert refuses an object without one, and a linked object ignores setPath.
Tracked* makeRes(const char* path)
{
   auto* r = new Tracked;
   r->setPath(path);
   return r;
}

class ResourceDictTest : public ::testing::Test {
protected:
   void TearDown() override
   {
      // Destroying the dictionary drops its references to the entries, so the count is checked
      // only afterwards.
      RefCountedObj::release(dict);
      EXPECT_EQ(Tracked::alive, 0);
   }
   ResourceDict* dict = new ResourceDict;
};

TEST_F(ResourceDictTest, FindIgnoresCaseButNotSeparators)
{
   Tracked* r = makeRes("textures/hero.png");
   dict->insert(r);
   // The dictionary's own reference keeps r alive, so the pointer can still be used below.
   RefCountedObj::release(r);
   EXPECT_EQ(dict->find("Textures/Hero.PNG"), r);
   EXPECT_EQ(dict->find("textures\\hero.png"), nullptr);
   EXPECT_EQ(dict->find("hero.png"), nullptr);
   EXPECT_EQ(dict->find(static_cast<const char*>(nullptr)), nullptr);
   EXPECT_EQ(r->getFolder(), "textures");
   EXPECT_EQ(r->getFileName(), "hero.png");
   EXPECT_EQ(r->getPath(), "textures/hero.png");
   EXPECT_EQ(r->getCrc(), -1);
}

TEST_F(ResourceDictTest, InsertRefusesWhatItCannotHold)
{
   auto* noPath = new Tracked;
   // insert returns its argument even when it refuses it, so a refusal can only be seen in the
   // entry count and the reference count.
   EXPECT_EQ(dict->insert(noPath), noPath);
   EXPECT_EQ(dict->insert(nullptr), nullptr);
   Tracked* r = makeRes("a.png");
   dict->insert(r);
   dict->insert(r);     // already in a dictionary
   r->setPath("b.png"); // ignored while linked
   EXPECT_EQ(dict->getCount(), 1u);
   // One reference is ours and one the dictionary's; the repeated insert must not add a third.
   EXPECT_EQ(r->getRefCount(), 2);
   EXPECT_EQ(noPath->getRefCount(), 1);
   EXPECT_EQ(dict->find("a.png"), r);
   RefCountedObj::release(noPath);
   RefCountedObj::release(r);
}

TEST_F(ResourceDictTest, LaterInsertHidesEarlierAndPurgeDropsOnlyUnheld)
{
   Tracked* first = makeRes("data/x.png");
   // Differs from the first path only in case, so it counts as the same path. Both objects stay
   // linked and the newer one is found first.
   Tracked* second = makeRes("DATA/X.png");
   dict->insert(first);
   dict->insert(second);
   RefCountedObj::release(second);
   EXPECT_EQ(dict->find("data/x.png"), second);
   EXPECT_EQ(dict->getCount(), 2u);
   dict->purge(); // second is held by the dictionary alone; first still by us
   EXPECT_EQ(dict->getCount(), 1u);
   EXPECT_EQ(dict->find("data/x.png"), first);
   RefCountedObj::release(first);
   dict->purge();
   EXPECT_EQ(dict->getCount(), 0u);
}

TEST_F(ResourceDictTest, IteratorVisitsEveryEntryAndKeepsThemAlive)
{
   std::set<std::string> expected;
   for (int i = 0; i < 300; ++i) {
      const std::string p = "f" + std::to_string(i % 7) + "/r" + std::to_string(i) + ".png";
      expected.insert(p);
      Tracked* r = makeRes(p.c_str());
      dict->insert(r);
      RefCountedObj::release(r);
   }
   ResourceDictIterator it;
   it.reset(dict);
   ResourceObj* r = it.next();
   ASSERT_NE(r, nullptr);
   EXPECT_EQ(r->getRefCount(), 2); // dictionary + walker
   // Clearing under the walk unlinks everything, but the held entries stay valid.
   dict->clear();
   EXPECT_EQ(r->getPath().empty(), false);
   // The walk goes on after clear because the walker holds its own references to the entries.
   ResourceObj* n = it.next();
   ASSERT_NE(n, nullptr);
   EXPECT_FALSE(n->isInDictionary());
   while (it.next()) {
   }
   // Ends the first walk before new objects are inserted under the same paths.
   it.reset(nullptr);

   for (const std::string& p : expected) {
      Tracked* t = makeRes(p.c_str());
      dict->insert(t);
      RefCountedObj::release(t);
   }
   it.reset(dict);
   std::set<std::string> walked;
   int visits = 0;
   while (ResourceObj* e = it.next()) {
      walked.insert(e->getPath());
      ++visits;
   }
   EXPECT_EQ(visits, 300);
   EXPECT_EQ(walked, expected);
}

} // namespace

// Past thousands of entries: every path is still found (the latest of equal ones first), the
// walk keeps the order of the 2,048 buckets and removals leave nothing behind to be found.
TEST_F(ResourceDictTest, ManyEntriesAreFoundAndWalkedInBucketOrder)
{
   constexpr int kCount = 9000, kPaths = 8000; // the last thousand paths are inserted twice
   // Indexes wrap at kPaths, so 8000 gives the same path as 0 and 8999 the same as 999.
   const auto pathOf = [](int i) {
      const int k = i % kPaths;
      return "set" + std::to_string(k % 13) + "/item" + std::to_string(k) + ".dts";
   };
   std::vector<Tracked*> made;
   for (int i = 0; i < kCount; ++i) {
      Tracked* r = makeRes(pathOf(i).c_str());
      dict->insert(r);
      // These pointers carry no reference of their own; they stay valid only while the dictionary
      // holds the objects.
      made.push_back(r);
      RefCountedObj::release(r);
   }
   // A path inserted twice must give its later object: k = 5 expects made[8005], while k = 1000
   // has no second copy and expects made[1000].
   for (int k = 0; k < kPaths; ++k)
      ASSERT_EQ(dict->find(pathOf(k)), made[std::size_t(k + kPaths < kCount ? k + kPaths : k)]) << pathOf(k);
   ResourceDictIterator it;
   it.reset(dict);
   std::uint32_t lastBucket = 0;
   int visits = 0;
   while (ResourceObj* e = it.next()) {
      // The bucket count is a power of two, so the mask keeps the low 11 bits of the hash as the
      // bucket number. Entries sharing a bucket give equal numbers, hence "not less" rather than
      // "greater".
      const std::uint32_t bucket = e->getPathHash() & (ResourceDict::kBucketCount - 1);
      ASSERT_GE(bucket, lastBucket);
      lastBucket = bucket;
      ++visits;
   }
   it.reset(nullptr);
   EXPECT_EQ(visits, kCount);
   made.clear(); // removed entries go with the dictionary's reference
   // Only the file name is tested, so a folder such as set7 does not remove an entry. Both copies
   // of a repeated path must go, or find would turn up the older one.
   dict->removeIf([](const ResourceObj& r) { return r.getFileName().find('7') != std::string::npos; });
   for (int k = 0; k < kPaths; ++k) {
      const std::string p = pathOf(k);
      const bool kept = std::to_string(k).find('7') == std::string::npos;
      EXPECT_EQ(dict->find(p) != nullptr, kept) << p;
   }
}
