/*
 * Checks ResourceMgr, which picks a create and a load function by file extension, reads the
 * content from the mounted archives and caches the result by path. The fixture mounts a small
 * in-memory archive on the shared ArchiveMgr and registers fake functions whose counters show
 * whether a call was answered from the cache. Paths that failed are cached too, so they appear in
 * counts and in some searches. Further tests cover the same behaviour through ResourceFacade and
 * script calls, which use the shared manager instead of the fixture's own. The shared managers and
 * static counters outlive a test, so SetUp and TearDown have to reset them.
 */
#include "archiveTestSupport.h"

#include "core/archiveMgr.h"
#include "core/resourceFacade.h"
#include "core/resourceManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace archivetest;

namespace {

// A fake resource type that counts how often it is made and read. Content starting with
// "bad" fails to load.
struct FakeRes : ResourceObj {
   static inline int created = 0;
   static inline int loaded = 0;
   // Unlike the two counters above it is not reset in SetUp; it has to come back to 0 by itself,
   // which TearDown checks.
   static inline int alive = 0;
   std::string content;
   FakeRes() { ++alive; }
   ~FakeRes() override { --alive; }
};

ResourceObj* createFake()
{
   ++FakeRes::created;
   return new FakeRes;
}

// Returning false marks the load as failed. The content is read and counted before that is
// decided, so a broken file still raises the loaded counter.
bool loadFake(ResourceObj* obj, Stream& s)
{
   ++FakeRes::loaded;
   const std::vector<std::uint8_t> bytes = readAll(s);
   // The cast holds because loadFake is always registered together with createFake, which makes
   // FakeRes objects.
   auto* f = static_cast<FakeRes*>(obj);
   f->content.assign(bytes.begin(), bytes.end());
   // Searching backwards from index 0 can match only at the very start: "bad data" gives 0 and
   // fails, "AAA" gives npos and succeeds.
   return f->content.rfind("bad", 0) != 0;
}

class ResourceMgrTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      FakeRes::created = FakeRes::loaded = 0;
      ArchiveWriter w;
      for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{{"art/a.png", "AAA"},
                                                                                       {"art/b.png", "BBB"},
                                                                                       {"art/broken.png", "bad data"},
                                                                                       {"notes.txt", "text"},
                                                                                       {"ui/font.fnt", "F"},
                                                                                       {"noext", "?"}})
         ASSERT_TRUE(w.add(path, bytesOf(text), ArchiveFormat::Deflate));
      ASSERT_TRUE(ArchiveMgr::getShared()->mountImage("res.qxa", w.build()));
      mgr = new ResourceMgr;
      mgr->registerType(".png", createFake, loadFake);
      // Registered in capitals while the archive entry ends in .fnt, so loading the font depends
      // on a comparison without case.
      mgr->registerType(".FNT", createFake, loadFake);
   }
   void TearDown() override
   {
      RefCountedObj::release(mgr);
      ArchiveMgr::releaseShared();
      ResourceMgr::releaseShared();
      // Checked last, when both the fixture's manager and the shared one have let go of their
      // resources.
      EXPECT_EQ(FakeRes::alive, 0);
   }
   ResourceMgr* mgr = nullptr;
};

TEST_F(ResourceMgrTest, LoadReadsOncePerPathAndShares)
{
   ResourceObj* a = mgr->load("art/a.png");
   ASSERT_NE(a, nullptr);
   EXPECT_EQ(static_cast<FakeRes*>(a)->content, "AAA");
   EXPECT_EQ(mgr->load("ART/A.PNG"), a);
   EXPECT_EQ(FakeRes::created, 1);
   // load hands out a borrowed pointer. A caller that wants to keep it across a purge must retain
   // it.
   EXPECT_EQ(a->getRefCount(), 1); // the dictionary alone
   EXPECT_EQ(mgr->find("art/a.png"), a);
   EXPECT_EQ(mgr->load("ui/font.fnt") != nullptr, true); // extensions compare without case
   EXPECT_EQ(mgr->load(nullptr), nullptr);
   // The image and the font; the repeated load in other case and the null path add nothing.
   EXPECT_EQ(mgr->getResourceCount(), 2u);
   EXPECT_EQ(mgr->getName(), "UnknownResourceMgr");
}

TEST_F(ResourceMgrTest, FailedPathsAreRememberedAndNeverPurged)
{
   ConsoleCapture cap;
   EXPECT_EQ(mgr->load("art/missing.png"), nullptr);
   EXPECT_EQ(mgr->load("art/broken.png"), nullptr);
   EXPECT_EQ(mgr->load("notes.txt"), nullptr);
   EXPECT_EQ(mgr->load("noext"), nullptr);
   // Four loads failed but only two are reported: an unknown extension is announced, while a
   // missing or broken file of a known type stays quiet.
   ASSERT_EQ(cap.texts().size(), 2u);
   EXPECT_EQ(cap.texts()[0], "ResourceMgr::Create: Request for unrecognized resource type 'notes.txt'");
   EXPECT_EQ(cap.texts()[1], "ResourceMgr::Create: Request for unrecognized resource type 'noext'");
   // Snapshots for the second round, in which the same paths must fail again without creating,
   // reading or printing anything.
   const int made = FakeRes::created;
   const int read = FakeRes::loaded;
   mgr->purge();
   EXPECT_EQ(mgr->getResourceCount(), 4u);
   for (const char* p : {"art/missing.png", "art/broken.png", "notes.txt", "noext"}) {
      EXPECT_EQ(mgr->load(p), nullptr);
      EXPECT_EQ(mgr->find(p), nullptr);
   }
   EXPECT_EQ(FakeRes::created, made);
   EXPECT_EQ(FakeRes::loaded, read);
   EXPECT_EQ(cap.texts().size(), 2u);
   // Unlike purge, this also forgets the failed paths.
   mgr->clearDictionary();
   EXPECT_EQ(mgr->getResourceCount(), 0u);
}

TEST_F(ResourceMgrTest, PurgeDropsOnlyWhatNobodyHolds)
{
   ResourceObj* a = RefCountedObj::retain(mgr->load("art/a.png"));
   mgr->load("art/b.png");
   // art/a.png has two references and stays; art/b.png has only the dictionary's and goes.
   mgr->purge();
   EXPECT_EQ(mgr->find("art/b.png"), nullptr);
   EXPECT_EQ(mgr->find("art/a.png"), a);
   RefCountedObj::release(a);
   mgr->purge();
   EXPECT_EQ(mgr->find("art/a.png"), nullptr);
   EXPECT_EQ(mgr->getResourceCount(), 0u);
}

TEST_F(ResourceMgrTest, CreateMakesAnUncachedObject)
{
   ResourceObj* cached = mgr->load("art/a.png");
   // Reads the file again even though a cached copy exists. The new object never enters the
   // dictionary, and its single reference belongs to the caller, who has to release it.
   ResourceObj* fresh = mgr->Create("art/a.png");
   ASSERT_NE(fresh, nullptr);
   EXPECT_NE(fresh, cached);
   EXPECT_FALSE(fresh->isInDictionary());
   EXPECT_EQ(fresh->getRefCount(), 1);
   EXPECT_EQ(mgr->find("art/a.png"), cached);
   RefCountedObj::release(fresh);
   EXPECT_EQ(mgr->Create("art/missing.png"), nullptr);
   EXPECT_EQ(mgr->Create(nullptr), nullptr);
}

TEST_F(ResourceMgrTest, AddResourceAndTypeLimit)
{
   auto* generated = new FakeRes;
   // The path must be set before addResource, as it is the key under which the object is found.
   generated->setPath("fonts/gen.fnt");
   mgr->addResource(generated);
   RefCountedObj::release(generated);
   EXPECT_EQ(mgr->find("fonts/gen.fnt"), generated);

   // SetUp has taken the first two slots, so this starts with ".t2" and fills the rest up to the
   // limit.
   for (int i = mgr->getTypeCount(); i < ResourceMgr::kMaxTypes; ++i)
      mgr->registerType((".t" + std::to_string(i)).c_str(), createFake, loadFake);
   mgr->registerType(".txt", createFake, loadFake); // the 65th
   mgr->registerType(nullptr, createFake, loadFake);
   EXPECT_EQ(mgr->getTypeCount(), ResourceMgr::kMaxTypes);
   EXPECT_EQ(mgr->getType(1).extension, ".FNT");
   ConsoleCapture cap;
   // The registration beyond the limit was dropped, so .txt is still an unknown type.
   EXPECT_EQ(mgr->load("notes.txt"), nullptr);
   EXPECT_TRUE(cap.contains("unrecognized resource type 'notes.txt'"));
}

TEST_F(ResourceMgrTest, SearchesWalkTheDictionary)
{
   for (const char* p : {"art/a.png", "art/b.png", "ui/font.fnt", "art/missing.png"})
      mgr->load(p);
   // Passing false starts a new search and true continues the current one. Results are sorted
   // because the walk follows hash buckets rather than names.
   auto collect = [&](auto&& first, auto&& next) {
      std::vector<std::string> out;
      for (ResourceObj* r = first(); r; r = next())
         out.push_back(r->getPath());
      std::sort(out.begin(), out.end());
      return out;
   };
   // art/missing.png never loaded, yet findMatch returns its remembered entry.
   EXPECT_EQ(
       collect([&] { return mgr->findMatch("ART/*.png", false); }, [&] { return mgr->findMatch("ART/*.png", true); }),
       (std::vector<std::string>{"art/a.png", "art/b.png", "art/missing.png"}));
   // Patterns are separated by spaces or tabs. A "?" stands for exactly one character, so
   // art/missing.png does not match here.
   EXPECT_EQ(collect([&] { return mgr->findMatchMulti("*.fnt \t art/?.png", false); },
                     [&] { return mgr->findMatchMulti("*.fnt \t art/?.png", true); }),
             (std::vector<std::string>{"art/a.png", "art/b.png", "ui/font.fnt"}));
   EXPECT_EQ(mgr->findMatch("*.dts", false), nullptr);
}

TEST_F(ResourceMgrTest, UnreferencedListing)
{
   // "Unreferenced" means that only the dictionary holds the resource. The extra reference here
   // keeps art/a.png off the list, though it still counts in the total.
   ResourceObj* held = RefCountedObj::retain(mgr->load("art/a.png"));
   mgr->load("art/b.png");
   TempFolder tmp;
   const std::string file = tmp / "unref.txt";
   ConsoleCapture cap;
   mgr->printUnreferencedResources(file.c_str());
   const std::vector<std::string> expected{"Unreferenced Resources:", "1 reference to art/b.png",
                                           "2 resources, 1 unreferenced"};
   EXPECT_EQ(cap.texts(), expected);
   std::ifstream in(file);
   std::stringstream text;
   text << in.rdbuf();
   EXPECT_EQ(text.str(), "Unreferenced Resources:\n1 reference to art/b.png\n2 resources, 1 unreferenced\n");
   RefCountedObj::release(held);
}

TEST_F(ResourceMgrTest, FullListingCountsReferences)
{
   ResourceObj* held = RefCountedObj::retain(mgr->load("art/a.png"));
   ConsoleCapture cap;
   // With no file name the listing goes to the console only. The two references are the
   // dictionary's and the one held above.
   mgr->printResources(nullptr);
   EXPECT_EQ(cap.texts(),
             (std::vector<std::string>{"Resources:", "2 reference(s) to art/a.png", "1 resources, 0 unreferenced"}));
   RefCountedObj::release(held);
}

TEST_F(ResourceMgrTest, FacadeAndScriptFunctionsUseTheSharedManager)
{
   ResourceMgr* shared = ResourceMgr::getShared();
   EXPECT_EQ(shared->getName(), "SharedResourceMgr");
   // The types registered in SetUp belong to the fixture's manager; the shared one needs its own
   // before it can load a .png.
   shared->registerType(".png", createFake, loadFake);
   // Asking must not load the file: the answer is 0 now and becomes 1 only after the facade has
   // loaded it.
   EXPECT_EQ(callScript({"isFileLoaded", "art/a.png"}), "0");
   ASSERT_NE(ResourceFacade::load("art/a.png"), nullptr);
   EXPECT_EQ(callScript({"isFileLoaded", "Art/A.png"}), "1");
   ResourceFacade::load("art/b.png");

   const char* path = nullptr;
   std::vector<std::string> found;
   // A null last argument starts the search, and passing the previous result moves it on. The path
   // is copied into a string at once because the same variable is set again for the next match.
   for (ResourceObj* r = ResourceFacade::findMatch("art/*", &path, nullptr); r;
        r = ResourceFacade::findMatch("art/*", &path, r))
      found.emplace_back(path);
   std::sort(found.begin(), found.end());
   EXPECT_EQ(found, (std::vector<std::string>{"art/a.png", "art/b.png"}));

   // Opening a stream needs no registered type, so notes.txt works here although load refuses it.
   // The stream has to be handed back through closeStream, which accepts null.
   Stream* s = ResourceFacade::openStream("notes.txt");
   ASSERT_NE(s, nullptr);
   EXPECT_EQ(s->getStreamSize(), 4u);
   ResourceFacade::closeStream(s);
   ResourceFacade::closeStream(nullptr);
   EXPECT_EQ(ResourceFacade::openStream("nothing.txt"), nullptr);
   // The offset is that of the last dot, index 5 here; a name without a dot gives 0.
   EXPECT_EQ(findExtensionOffset("a/b.c.png"), 5);
   EXPECT_EQ(findExtensionOffset("noext"), 0);

   ConsoleCapture cap;
   callScript({"PrintResources"});
   // Both images are held by the dictionary alone, so both count as unreferenced.
   EXPECT_EQ(cap.texts().back(), "2 resources, 2 unreferenced");
   callScript({"setModPaths", "x;y"});
}

} // namespace

#include "core/resourceTypes.h"

namespace {

TEST_F(ResourceMgrTest, EngineTypesRegisterInTheirOrder)
{
   ResourceMgr local;
   // Only the font functions are filled in. The bitmap types are registered all the same, which
   // makes .png a known type that cannot be read.
   EngineResourceReaders readers;
   readers.createFont = createFake;
   readers.readFont = loadFake;
   registerEngineResourceTypes(local, readers);
   std::vector<std::string> exts;
   for (int i = 0; i < local.getTypeCount(); ++i)
      exts.push_back(local.getType(i).extension);
   EXPECT_EQ(exts, (std::vector<std::string>{".jpg", ".png", ".gif", ".dds", ".dbm", ".bmp", ".bm8", ".fnt", ".dts"}));
   ConsoleCapture cap;
   EXPECT_EQ(local.load("art/a.png"), nullptr); // no bitmap reader yet: quietly missing
   // The separate manager still finds this file because the archive is mounted on the shared
   // ArchiveMgr.
   EXPECT_NE(local.load("ui/font.fnt"), nullptr);
   EXPECT_TRUE(cap.texts().empty());
}

} // namespace
