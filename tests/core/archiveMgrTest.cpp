/*
 * Builds small archives in memory or in a temporary folder, mounts them in an ArchiveMgr and
 * checks the lookups, streams and console errors that result. Parameterised suites run the stream
 * rules over three codings and feed in damaged entries and directories; single tests cover hiding,
 * slots, file names and the script functions. Damage to an entry shows only when it is opened,
 * while damage to the directory makes the mount itself fail. Tests that look for a message create
 * their ConsoleCapture before the call that should log it.
 */
#include "archiveTestSupport.h"

#include "core/archiveMgr.h"
#include "platformSDL/platformFolders.h"

#include <gtest/gtest.h>

#include <memory>

using namespace archivetest;

namespace {

// Entries are added in the order given, which the duplicate-path test relies on. A failed add is
// recorded with EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that
// returns a value.
std::vector<std::uint8_t> makeArchive(const std::vector<std::pair<std::string, std::string>>& files,
                                      ArchiveFormat::Compression method = ArchiveFormat::Stored)
{
   ArchiveWriter w;
   for (const auto& [path, content] : files)
      EXPECT_TRUE(w.add(path, bytesOf(content), method));
   return w.build();
}

// The "<null>" marker keeps an entry that does not open apart from an empty one, which gives "".
std::string openText(ArchiveMgr& mgr, const char* path)
{
   std::unique_ptr<Stream> s = mgr.OpenStream(path);
   if (!s)
      return "<null>";
   const std::vector<std::uint8_t> bytes = readAll(*s);
   return std::string(bytes.begin(), bytes.end());
}

// The result becomes part of a gtest name, so it must hold only letters, digits or underscores.
std::string codingName(ArchiveFormat::Compression c)
{
   return c == ArchiveFormat::Stored ? "Stored" : c == ArchiveFormat::Deflate ? "Deflate" : "Lzma";
}

// ---- Entry streams: the same end and positioning rules for every coding ----

class EntryStreamTest : public ::testing::TestWithParam<ArchiveFormat::Compression> {};

// The steps share one stream, and each starts from the position and status the previous one left,
// so their order matters.
TEST_P(EntryStreamTest, ReadsAndPositionsWithinTheEntry)
{
   const std::vector<std::uint8_t> data = patternBytes(5000);
   ArchiveWriter w;
   ASSERT_TRUE(w.add("dir/data.bin", data, GetParam()));
   ASSERT_TRUE(w.add("other.bin", patternBytes(300, 7), GetParam()));
   ArchiveMgr mgr;
   ASSERT_TRUE(mgr.mountImage("test.qxa", w.build()));

   std::unique_ptr<Stream> s = mgr.OpenStream("DIR/Data.BIN");
   ASSERT_TRUE(s);
   EXPECT_EQ(s->getStatus(), Stream::Ok);
   EXPECT_EQ(s->getStreamSize(), 5000u);
   EXPECT_TRUE(s->hasCapability(Stream::StreamRead));
   EXPECT_TRUE(s->hasCapability(Stream::StreamPosition));
   EXPECT_FALSE(s->hasCapability(Stream::StreamWrite));
   EXPECT_FALSE(s->write(std::uint8_t(0)));
   EXPECT_EQ(readAll(*s), data);

   // A short read at the end delivers the rest and reports end of stream.
   std::uint8_t buf[10] = {};
   // Four of the ten requested bytes remain (5000 - 4996), so read returns false although buf[0]
   // to buf[3] are filled. Only those four are compared.
   ASSERT_TRUE(s->setPosition(4996));
   EXPECT_FALSE(s->read(10, buf));
   EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 4), std::vector<std::uint8_t>(data.end() - 4, data.end()));
   EXPECT_EQ(s->getStatus(), Stream::EOS);
   EXPECT_EQ(s->getPosition(), 5000u);
   // Going back from the end must work for coded entries too, and it clears the EOS status.
   ASSERT_TRUE(s->setPosition(0));
   EXPECT_EQ(s->getStatus(), Stream::Ok);

   // The size itself is the end; beyond it the position is clamped and the call fails.
   EXPECT_TRUE(s->setPosition(5000));
   EXPECT_EQ(s->getStatus(), Stream::EOS);
   EXPECT_FALSE(s->setPosition(5001));
   EXPECT_EQ(s->getPosition(), 5000u);
   // This also sets up the interleaved read below, where s has to deliver data[123] even though
   // another entry was opened and read in between.
   EXPECT_TRUE(s->setPosition(123));
   EXPECT_EQ(s->getStatus(), Stream::Ok);

   // Two entries of one archive read interleaved.
   std::unique_ptr<Stream> t = mgr.OpenStream("other.bin");
   ASSERT_TRUE(t);
   std::uint8_t one = 0, two = 0;
   EXPECT_TRUE(t->read(&one));
   EXPECT_TRUE(s->read(&two));
   EXPECT_EQ(one, patternBytes(300, 7)[0]);
   EXPECT_EQ(two, data[123]);
}

// Opening gives Ok even though position 0 is already the end. EOS appears only with the first
// failed read, unlike an explicit setPosition to the size.
TEST_P(EntryStreamTest, EmptyEntryOpensAsEmptyOkStream)
{
   ArchiveWriter w;
   ASSERT_TRUE(w.add("empty.txt", {}, GetParam()));
   ArchiveMgr mgr;
   ASSERT_TRUE(mgr.mountImage("e.qxa", w.build()));
   std::unique_ptr<Stream> s = mgr.OpenStream("empty.txt");
   ASSERT_TRUE(s);
   EXPECT_EQ(s->getStatus(), Stream::Ok);
   EXPECT_EQ(s->getStreamSize(), 0u);
   std::uint8_t b;
   EXPECT_FALSE(s->read(&b));
   EXPECT_EQ(s->getStatus(), Stream::EOS);
}

// The directory lies before the entry data, so cutting the last byte leaves it intact and the
// mount succeeds. The entry's range is checked on opening, before any stream is handed out.
TEST_P(EntryStreamTest, EntryReachingPastTheArchiveIsRefused)
{
   ArchiveWriter w;
   ASSERT_TRUE(w.add("a.bin", patternBytes(100), GetParam()));
   std::vector<std::uint8_t> image = w.build();
   image.resize(image.size() - 1); // the entry's last byte is gone
   ArchiveMgr mgr;
   ASSERT_TRUE(mgr.mountImage("cut.qxa", image));
   ConsoleCapture cap;
   EXPECT_EQ(mgr.OpenStream("a.bin"), nullptr);
   // The archive was mounted without a folder, so nothing stands before the slash in the reported
   // path.
   EXPECT_TRUE(cap.contains("Entry 'a.bin' in archive '/cut.qxa' claims bytes"));
}

INSTANTIATE_TEST_SUITE_P(Codings, EntryStreamTest,
                         ::testing::Values(ArchiveFormat::Stored, ArchiveFormat::Deflate, ArchiveFormat::Lzma),
                         [](const auto& info) { return codingName(info.param); });

// ---- Broken entries ----

struct BrokenEntry {
   const char* name;
   // A plain number rather than the enum, so that a row can carry a value no coding uses, such as
   // 3.
   std::uint32_t compression;
   // The size the record claims, which need not match what the stored bytes decode to.
   std::uint32_t uncompressedSize;
   std::vector<std::uint8_t> stored;
   // Any part of the expected console text; the rows match on a substring.
   const char* message;
};

// gtest finds this through the argument's namespace, so it must stay beside the type. Without it a
// failure would dump the raw bytes of the struct.
void PrintTo(const BrokenEntry& c, std::ostream* os)
{
   *os << c.name;
}

class BrokenEntryTest : public ::testing::TestWithParam<BrokenEntry> {};

TEST_P(BrokenEntryTest, OpensAsNullWithAnError)
{
   const BrokenEntry& c = GetParam();
   ArchiveWriter w;
   // Compression, size and bytes are passed separately here, so they can contradict each other,
   // which a normal add would not allow for.
   w.addRaw("x/broken.dat", c.compression, c.uncompressedSize, c.stored);
   ArchiveMgr mgr;
   ASSERT_TRUE(mgr.mountImage("pack/bad.qxa", w.build()));
   ConsoleCapture cap;
   EXPECT_EQ(mgr.OpenStream("x/broken.dat"), nullptr);
   EXPECT_TRUE(cap.contains(c.message)) << (cap.texts().empty() ? "" : cap.texts().back());
}

std::vector<std::uint8_t> deflated(std::size_t n)
{
   std::vector<std::uint8_t> out;
   deflateRaw(patternBytes(n), out);
   return out;
}

std::vector<std::uint8_t> lzmaCoded(std::size_t n)
{
   std::vector<std::uint8_t> out;
   lzmaEncode(patternBytes(n), out);
   return out;
}

// Works on its own copy of v; at must be below v.size().
std::vector<std::uint8_t> withByte(std::vector<std::uint8_t> v, std::size_t at, std::uint8_t b)
{
   v[at] = b;
   return v;
}

// keep must not exceed v.size(), because resize would then pad with zeros instead of cutting.
std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> v, std::size_t keep)
{
   v.resize(keep);
   return v;
}

// The ShorterThanClaimed rows hold 2000 sound bytes but claim 2001, so a single missing byte must
// be noticed. DeflateRatioImpossible claims 256 MiB from two bytes, far beyond deflate's limit of
// roughly 1032 to 1. In LzmaBadProperties, 225 is the first invalid property byte, as valid ones
// end at 9 * 5 * 5 - 1 = 224. LzmaOnlyProperties keeps the five property bytes and no coded data.
INSTANTIATE_TEST_SUITE_P(
    Entries, BrokenEntryTest,
    ::testing::Values(
        BrokenEntry{"UnknownCompression", 3, 4, bytesOf("abcd"),
                    "ArchiveMgr::OpenStream: Unknown compression for 'x/broken.dat' in archive 'pack/bad.qxa'"},
        BrokenEntry{"DeflateShorterThanClaimed", 1, 2001, deflated(2000), "Corrupt deflate data for 'x/broken.dat'"},
        BrokenEntry{"DeflateGarbage", 1, 100, bytesOf("\xff\xff\xff\xff garbage"), "Corrupt deflate data"},
        BrokenEntry{"DeflateTruncated", 1, 20000, truncated(deflated(20000), 40), "Corrupt deflate data"},
        BrokenEntry{"DeflateRatioImpossible", 1, 0x10000000, bytesOf("ab"), "Corrupt deflate data"},
        BrokenEntry{"LzmaShorterThanClaimed", 2, 2001, lzmaCoded(2000), "Corrupt LZMA data"},
        BrokenEntry{"LzmaBadProperties", 2, 2000, withByte(lzmaCoded(2000), 0, 225), "Corrupt LZMA data"},
        BrokenEntry{"LzmaOnlyProperties", 2, 10, truncated(lzmaCoded(2000), 5), "Corrupt LZMA data"},
        BrokenEntry{"LzmaTruncated", 2, 20000, truncated(lzmaCoded(20000), 60), "Corrupt LZMA data"},
        BrokenEntry{"TooLarge", 2, 0xFFFFFFF0u, lzmaCoded(10), "more than any entry may hold"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Directories ----

struct BrokenDirectory {
   const char* name;
   // SIZE_MAX means no overwrite, for a row that only shortens the image.
   std::size_t offset; // byte of the good image to overwrite with value
   // With oneByte set, only the low 8 bits are used.
   std::uint32_t value;
   std::size_t keep; // bytes of the image kept; 0 keeps all
   const char* message;
   bool oneByte = false; // overwrite one byte instead of a 32-bit word
};

void PrintTo(const BrokenDirectory& c, std::ostream* os)
{
   *os << c.name;
}

class BrokenDirectoryTest : public ::testing::TestWithParam<BrokenDirectory> {};

// A refused mount must leave neither a slot nor dictionary entries behind, so a sound archive with
// the same path is mounted afterwards and has to land in slot 0.
TEST_P(BrokenDirectoryTest, IsRefusedWithAnErrorAndLeavesTheSlotFree)
{
   const BrokenDirectory& c = GetParam();
   // Header, then the name table "d" "f.txt" (8 bytes), then one record at 24.
   std::vector<std::uint8_t> image = makeArchive({{"d/f.txt", "hello"}});
   // The rows use fixed offsets, so the layout is pinned first: 16 bytes of header, 8 of names, a
   // 24-byte record and the 5 bytes of "hello". If it changed, they would damage something other
   // than what they name.
   ASSERT_EQ(image.size(), 16u + 8 + 24 + 5);
   // A 32-bit write at offset 23 would also change bytes 24 to 26, the start of the record, and so
   // break the folder offset as well as the terminator.
   if (c.oneByte)
      image[c.offset] = std::uint8_t(c.value);
   else if (c.offset != SIZE_MAX)
      putLE32(image, c.offset, c.value);
   if (c.keep)
      image.resize(c.keep);
   ArchiveMgr mgr;
   ConsoleCapture cap;
   EXPECT_FALSE(mgr.mountImage("bad.qxa", image));
   EXPECT_TRUE(cap.contains("ArchiveMgr::mount: 'bad.qxa' is not a usable archive: "));
   EXPECT_TRUE(cap.contains(c.message)) << (cap.texts().empty() ? "" : cap.texts().back());
   EXPECT_EQ(mgr.getMountedCount(), 0);
   EXPECT_FALSE(mgr.hasFile("d/f.txt"));
   ASSERT_TRUE(mgr.mountImage("good.qxa", makeArchive({{"d/f.txt", "hello"}})));
   EXPECT_TRUE(mgr.getSlot(0).mounted);
}

// Both count rows wrap in 32 bits: 0x0AAAAAAB * 24 is 2^32 + 8 and 0xAAAAAAAB * 24 is 2^36 + 8.
// Each would shrink to 8 bytes and seem to fit, so the directory size has to be computed in a
// wider type. FolderOffsetOutside uses 8 because the name table is 8 bytes long, making 7 the last
// valid offset.
INSTANTIATE_TEST_SUITE_P(
    Directories, BrokenDirectoryTest,
    ::testing::Values(BrokenDirectory{"BadMagic", 0, 0x12345678, 0, "bad magic 0x12345678"},
                      BrokenDirectory{"NextVersion", 4, 0x00010001, 0, "unsupported version 0x00010001"},
                      BrokenDirectory{"ShortHeader", SIZE_MAX, 0, 12, "shorter than the header"},
                      BrokenDirectory{"NameTablePastEnd", 8, 0x7FFFFFFF, 0, "run past the end of the file"},
                      BrokenDirectory{"CountPastEnd", 12, 0x0AAAAAAB, 0, "run past the end of the file"},
                      BrokenDirectory{"CountOverflowsIn32Bits", 12, 0xAAAAAAABu, 0, "run past the end"},
                      BrokenDirectory{"FolderOffsetOutside", 24, 8, 0, "record 0 names offset 8 outside"},
                      BrokenDirectory{"FileOffsetOutside", 28, 0xFFFFFFFFu, 0, "names offset 4294967295"},
                      // The terminator of "f.txt" becomes 'x': the name runs to the table's end.
                      BrokenDirectory{"NameNotTerminated", 23, 'x', 0, "record 0 names offset 2 outside", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Mounting, hiding and unmounting ----

TEST(ArchiveMgrTest, LookupIgnoresCaseButNotBackslashes)
{
   ArchiveMgr mgr;
   ASSERT_TRUE(mgr.mountImage("art.qxa", makeArchive({{"textures/hero.png", "HERO"}, {"top.txt", "T"}})));
   EXPECT_TRUE(mgr.hasFile("Textures/Hero.PNG"));
   // Separators are not normalised: with a backslash the path simply names no entry.
   EXPECT_FALSE(mgr.hasFile("textures\\hero.png"));
   EXPECT_EQ(openText(mgr, "TEXTURES/HERO.png"), "HERO");
   EXPECT_EQ(openText(mgr, "Top.TXT"), "T");
   EXPECT_EQ(mgr.OpenStream("textures\\hero.png"), nullptr);
   EXPECT_EQ(mgr.OpenStream(""), nullptr);
   EXPECT_EQ(mgr.OpenStream(nullptr), nullptr);
}

TEST(ArchiveMgrTest, LaterArchivesHideEarlierEntriesUntilUnmounted)
{
   ArchiveMgr mgr;
   ASSERT_TRUE(mgr.mountImage("base.qxa", makeArchive({{"a.txt", "base"}, {"only.txt", "o"}})));
   // The patch spells the path in another case and uses another coding, yet it must still hide
   // a.txt.
   ASSERT_TRUE(mgr.mountImage("patch.qxa", makeArchive({{"A.TXT", "patch"}}, ArchiveFormat::Lzma)));
   EXPECT_EQ(openText(mgr, "a.txt"), "patch");
   mgr.unmount("PATCH.qxa");
   // Unmounting has to bring the hidden base entry back, not merely drop the patch's own.
   EXPECT_EQ(openText(mgr, "a.txt"), "base");
   mgr.unmount("base.qxa");
   EXPECT_FALSE(mgr.hasFile("a.txt"));
   EXPECT_FALSE(mgr.hasFile("only.txt"));
   EXPECT_EQ(mgr.OpenStream("only.txt"), nullptr);
   EXPECT_EQ(mgr.getDictionary().getCount(), 0u);

   // A new archive in the freed slot serves only its own entries.
   ASSERT_TRUE(mgr.mountImage("next.qxa", makeArchive({{"b.txt", "b"}})));
   EXPECT_TRUE(mgr.getSlot(0).mounted);
   EXPECT_FALSE(mgr.hasFile("only.txt"));
}

TEST(ArchiveMgrTest, LaterRecordOfOneArchiveHidesEarlierOne)
{
   ArchiveMgr mgr;
   // Both records have the same path, so the order of adding alone decides which one is found.
   ASSERT_TRUE(mgr.mountImage("dup.qxa", makeArchive({{"x.txt", "first"}, {"x.txt", "second"}})));
   EXPECT_EQ(openText(mgr, "x.txt"), "second");
}

TEST(ArchiveMgrTest, OpenStoredEntryOutlivesItsArchive)
{
   ArchiveMgr mgr;
   ASSERT_TRUE(mgr.mountImage("gone.qxa", makeArchive({{"s.txt", "still here"}})));
   std::unique_ptr<Stream> s = mgr.OpenStream("s.txt");
   ASSERT_TRUE(s);
   // The unmount falls between opening and the first read, so the stream itself must keep alive
   // whatever it reads from.
   mgr.unmount("gone.qxa");
   EXPECT_EQ(mgr.getMountedCount(), 0);
   const std::vector<std::uint8_t> bytes = readAll(*s);
   EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "still here");
}

TEST(ArchiveMgrTest, SlotsRunOutAfter32AndFreeOnUnmount)
{
   ArchiveMgr mgr;
   const std::vector<std::uint8_t> image = makeArchive({{"f.txt", "x"}});
   for (int i = 0; i < ArchiveMgr::kSlotCount; ++i)
      ASSERT_TRUE(mgr.mountImage(("a" + std::to_string(i) + ".qxa").c_str(), image));
   ConsoleCapture cap;
   EXPECT_FALSE(mgr.mountImage("extra.qxa", image));
   EXPECT_TRUE(cap.contains("All 32 archive slots are in use; 'extra.qxa' was not mounted"));
   // It succeeds with every slot taken, so a mounted name must be recognised before a free slot is
   // sought.
   EXPECT_TRUE(mgr.mountImage("a5.qxa", image)); // already mounted: nothing to do
   mgr.unmount("a5.qxa");
   ASSERT_TRUE(mgr.mountImage("extra.qxa", image));
   // Slots were filled in order, so a5 held index 5, the only one free for the new archive.
   EXPECT_EQ(mgr.getSlot(5).file, "extra.qxa");
   // Unknown, empty and null names unmount nothing; the count below would otherwise drop under 32.
   mgr.unmount("nothing.qxa");
   mgr.unmount("");
   mgr.unmount(nullptr);
   EXPECT_EQ(mgr.getMountedCount(), ArchiveMgr::kSlotCount);
}

TEST(ArchiveMgrTest, MountsFilesByTheNameActuallyOpened)
{
   TempFolder tmp;
   ArchiveWriter w;
   ASSERT_TRUE(w.add("gui/main.gui", bytesOf("gui text"), ArchiveFormat::Deflate));
   std::string error;
   ASSERT_TRUE(w.writeFile(tmp / "gui.qxa", error)) << error;
   const std::string bare = tmp / "gui";

   for (bool inMemory : {false, true}) {
      ArchiveMgr mgr;
      ASSERT_TRUE(mgr.mount(bare.c_str(), inMemory));
      EXPECT_EQ(mgr.getSlot(0).file, "gui.qxa");
      // With or without the extension, a repeated mount resolves to the archive already open: it
      // returns true and the count stays at 1.
      ASSERT_TRUE(mgr.mount((bare + ".qxa").c_str(), inMemory));
      ASSERT_TRUE(mgr.mount(bare.c_str(), inMemory));
      EXPECT_EQ(mgr.getMountedCount(), 1);
      EXPECT_EQ(openText(mgr, "gui/main.gui"), "gui text");
      mgr.unmount((bare + ".qxa").c_str());
      EXPECT_EQ(mgr.getMountedCount(), 0);
   }

   // A file of exactly the given name wins over the one with ".qxa" added.
   ArchiveWriter other;
   // This file is written only after the loop, because the bare mounts there would otherwise have
   // opened it instead of gui.qxa.
   ASSERT_TRUE(other.add("gui/main.gui", bytesOf("bare file"), ArchiveFormat::Stored));
   ASSERT_TRUE(other.writeFile(bare, error)) << error;
   ArchiveMgr mgr;
   ASSERT_TRUE(mgr.mount(bare.c_str(), false));
   EXPECT_EQ(mgr.getSlot(0).file, "gui");
   EXPECT_EQ(openText(mgr, "gui/main.gui"), "bare file");
}

TEST(ArchiveMgrTest, RelativeMountsLookInTheUserFolderFirst)
{
   TempFolder tmp;
   std::string error;
   ArchiveWriter inWork, inUser;
   ASSERT_TRUE(inWork.add("who.txt", bytesOf("work"), ArchiveFormat::Stored));
   ASSERT_TRUE(inUser.add("who.txt", bytesOf("user"), ArchiveFormat::Stored));
   std::filesystem::create_directories(tmp / "work/data");
   std::filesystem::create_directories(tmp / "user/data");
   ASSERT_TRUE(inWork.writeFile(tmp / "work/data/pack.qxa", error)) << error;
   // Present in the work folder alone, so mounting it shows the fallback when the user folder has
   // no such file.
   ASSERT_TRUE(inWork.writeFile(tmp / "work/data/only.qxa", error)) << error;
   ASSERT_TRUE(inUser.writeFile(tmp / "user/data/pack.qxa", error)) << error;
   Platform::overrideBaseFolders(tmp / "user", tmp / "work");
   {
      // The inner scope destroys the manager, and with it the mounts, before the base folders
      // change back and tmp goes away.
      ArchiveMgr mgr;
      ASSERT_TRUE(mgr.mount("data/pack", false));
      EXPECT_EQ(openText(mgr, "who.txt"), "user");
      ASSERT_TRUE(mgr.mount("data/only", true));
      // The slot keeps the folder as given to mount, not the full path at which the file was
      // found.
      EXPECT_EQ(mgr.getSlot(1).folder, "data");
      // The answer changes from "user" because the archive mounted later hides the earlier
      // who.txt.
      EXPECT_EQ(openText(mgr, "who.txt"), "work");
   }
   // The override does not belong to the manager and would otherwise outlast this test, pointing
   // later ones at a temporary folder.
   Platform::overrideBaseFolders("", "");
}

TEST(ArchiveMgrTest, FailedMountsSayWhy)
{
   TempFolder tmp;
   ArchiveMgr mgr;
   ConsoleCapture cap;
   const std::string missing = tmp / "missing";
   EXPECT_FALSE(mgr.mount(missing.c_str(), false));
   // The message lists both names that were tried, first the exact one and then the one with
   // ".qxa" added.
   EXPECT_TRUE(cap.contains("No archive '" + missing + "' or '" + missing + ".qxa'"));
   EXPECT_FALSE(mgr.mount("", false));
   EXPECT_FALSE(mgr.mount(nullptr, true));
   EXPECT_EQ(mgr.getMountedCount(), 0);
}

TEST(ArchiveMgrTest, ScriptFunctionsUseTheSharedManager)
{
   TempFolder tmp;
   ArchiveWriter w;
   ASSERT_TRUE(w.add("s/script.cs", bytesOf("echo();"), ArchiveFormat::Stored));
   std::string error;
   ASSERT_TRUE(w.writeFile(tmp / "scripts.qxa", error)) << error;
   const std::string path = tmp / "scripts";
   // Fetched before the script calls, so the hasFile checks on this pointer prove that the
   // functions act on the same manager.
   ArchiveMgr* shared = ArchiveMgr::getShared();
   EXPECT_EQ(shared->getName(), "SharedArchiveMgr");
   callScript({"mountArchive", path.c_str(), "TRUE"});
   EXPECT_TRUE(shared->hasFile("s/script.cs"));
   // Mounted by the bare path but unmounted with the extension, as the direct calls also permit.
   callScript({"UnmountArchive", (path + ".qxa").c_str()});
   EXPECT_FALSE(shared->hasFile("s/script.cs"));
   ArchiveMgr::releaseShared();
   // A manager constructed directly gets a different name, so "SharedArchiveMgr" identifies the
   // shared one.
   EXPECT_EQ(ArchiveMgr().getName(), "UnknownArchiveMgr");
}

} // namespace
