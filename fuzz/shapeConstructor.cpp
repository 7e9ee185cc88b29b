// Random shape-constructor updates: sequence lines, "animTrigger" lines, network streams
// unpacked and packed again, then the preload against a small shape and its sequence file, and
// a thread advanced over the triggers by random steps: no crash, no abort, never more than 254
// trigger lines, every trigger slot's sequence range inside the slots.
#include "console/console.h"
#include "console/stringTable.h"
#include "core/archiveMgr.h"
#include "core/archiveWriter.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "net/bitStream.h"
#include "ts/tsShapeConstructor.h"
#include "ts/tsShapeInstance.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One shape constructor is edited by operations read from the input, then preloaded and its shape
// played. The files it loads come from a small archive built in memory, which holds a base shape
// and a sequence file made from the same skeleton. The console is started once, but the shared
// archive and resource managers are set up and released for each input. The limit on trigger lines
// is checked after each operation, the trigger slots once after the preload.
void quiet(Con::ConsoleLogLevel, const char*) {}

// Two nodes, one cyclic sequence "base" with three keyframes and ground motion.
void skeleton(TSShape& s)
{
   TSShape::Node root;
   root.nameIndex = s.addName("root");
   s.nodes.push_back(root);
   TSShape::Node child;
   child.nameIndex = s.addName("child");
   child.parentIndex = 0;
   child.defaultTranslation = {0, 0, 1};
   s.nodes.push_back(child);
   TSShape::Sequence seq;
   seq.nameIndices = {s.addName("base")};
   seq.flags = TSShape::Sequence::Cyclic;
   seq.duration = 1.0f;
   // Rotations, translations, scales and ground frames below each hold three entries to match this
   // count.
   seq.numKeyframes = 3;
   TSShape::Track t;
   t.nodeIndex = 1;
   t.rotations.assign(3, QuatF());
   t.translations = {{0, 0, 1}, {0, 0, 2}, {0, 0, 1}};
   t.scales.assign(3, Point3F(1));
   seq.tracks.push_back(t);
   seq.groundFrames = {{{0, 1, 0}, QuatF()}, {{0, 2, 0}, QuatF()}, {{0, 3, 0}, QuatF()}};
   s.sequences.push_back(seq);
}

const std::vector<std::uint8_t>& archiveImage()
{
   // Built on the first call and kept, so each input mounts the same bytes.
   static const std::vector<std::uint8_t> image = [] {
      TSShape shape;
      skeleton(shape);
      TSShape file;
      skeleton(file);
      // Only the sequence name differs from the base shape; the node names stay the same in both
      // files.
      file.sequences[0].nameIndices = {file.addName("step")};
      ArchiveWriter w;
      w.add("s/base.dts", shape.write(), ArchiveFormat::Stored);
      w.add("s/step.dsq", file.write(TSShape::kCurrentVersion, true), ArchiveFormat::Stored);
      return w.build();
   }();
   return image;
}

class Reader {
public:
   Reader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
   bool more() const { return mPos < mSize; }
   std::uint8_t byte() { return mPos < mSize ? mData[mPos++] : 0; }
   // The bytes up to the next newline (or the end), without the newline.
   std::string line()
   {
      std::string out;
      while (mPos < mSize && mData[mPos] != '\n')
         out += char(mData[mPos++]);
      // The newline is consumed but not returned: "ab\ncd" gives "ab" and leaves the position at
      // 'c'. At the end of the data the result is empty.
      if (mPos < mSize)
         ++mPos;
      return out;
   }

private:
   const std::uint8_t* mData;
   std::size_t mSize;
   std::size_t mPos = 0;
};

void checkSlots(const TSShape& shape)
{
   // An empty range at slot 0 passes, and a range may end exactly at kMaxTriggers.
   for (const TSShape::Sequence& seq : shape.sequences)
      if (seq.numTriggers < 0 || seq.firstTrigger < 0 || seq.firstTrigger + seq.numTriggers > TSShape::kMaxTriggers)
         std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   // The playback below indexes data with a remainder by size, which must not be zero.
   if (size == 0)
      return 0;
   static bool started = false;
   if (!started) {
      Con::init();
      Con::addOutputConsumer(&quiet);
      started = true;
   }
   // Mounting and registering are repeated for each input because both shared managers are
   // released at the end of the last one.
   ArchiveMgr::getShared()->mountImage("fuzz.qxa", archiveImage());
   EngineResourceReaders readers;
   readers.createShape = &TSShape::createResource;
   readers.readShape = &TSShape::loadResource;
   registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
   {
      // The block around the constructor and the shape instance ends before the managers are
      // released, so both are destroyed while the managers still exist.
      auto cons = std::make_unique<TSShapeConstructor>();
      cons->mBaseShape = StringTable::insert("s/base.dts");
      Reader in(data, size);
      std::vector<std::string> names = {"step", "base"};
      while (in.more()) {
         const std::uint8_t op = in.byte();
         switch (op % 5) {
         case 0: {
            const std::size_t index = in.byte() % TSShapeConstructor::kMaxSequences;
            cons->mSequence[index] = StringTable::insert(in.line().c_str());
            break;
         }
         case 1:
         case 2: {
            const std::string line = in.line();
            cons->mAnimTrigger = StringTable::insert(line.c_str());
            // The field is assigned directly, so the change notice is sent by hand.
            cons->onStaticModified("animTrigger");
            // The second half of the line is kept as a trigger name to test later: "0 5 step" has
            // eight characters and gives "step". Lines under three characters add nothing.
            if (line.size() > 2)
               names.push_back(line.substr(line.size() / 2));
            break;
         }
         case 3: {
            std::array<std::uint8_t, 512> packet{};
            BitStream out(packet.data(), std::uint32_t(packet.size()));
            cons->packData(&out);
            // A second stream over the same packet starts reading at its beginning, where packData
            // started writing.
            BitStream back(packet.data(), std::uint32_t(packet.size()));
            auto copy = std::make_unique<TSShapeConstructor>();
            copy->unpackData(&back);
            if (copy->getTriggerLineCount() > TSShapeConstructor::kMaxTriggerLines)
               std::abort();
            break;
         }
         default: {
            std::array<std::uint8_t, 256> packet{};
            for (auto& b : packet)
               b = in.byte();
            BitStream stream(packet.data(), std::uint32_t(packet.size()));
            cons->unpackData(&stream);
            // The packet may have replaced the base shape's name; putting it back lets the preload
            // look for the mounted file again.
            cons->mBaseShape = StringTable::insert("s/base.dts");
            break;
         }
         }
         if (cons->getTriggerLineCount() > TSShapeConstructor::kMaxTriggerLines)
            std::abort();
      }
      char error[256] = {};
      cons->preload(false, error);
      if (TSShape* shape = cons->getShape()) {
         checkSlots(*shape);
         TSShapeInstance inst(shape, false);
         inst.setTriggerDebug(size % 7 == 0);
         for (std::int32_t s = 0; s < std::int32_t(shape->sequences.size()) && s < 8; ++s) {
            TSAnimThread* t = inst.addThread();
            // Start positions run from 0 to 0.99: a byte of 250 gives 0.5.
            inst.setSequence(t, s, float(data[s % size] % 100) / 100.0f);
            for (std::size_t k = 0; k < 8; ++k)
               inst.advanceThreadPos(t, (float(data[(s + k) % size]) - 128.0f) / 40.0f);
            inst.updateGroundTransform();
         }
         inst.animateCurrentDetail();
         const char* a1 = nullptr;
         const char* a2 = nullptr;
         for (const std::string& n : names)
            inst.testNamedTrigger(n.c_str(), true, &a1, &a2);
      }
   }
   // Resources are released before the archive they were loaded from.
   ResourceMgr::releaseShared();
   ArchiveMgr::releaseShared();
   return 0;
}
