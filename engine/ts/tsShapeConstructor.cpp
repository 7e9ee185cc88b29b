/*
 * Prepares a shared shape by adding sequences from other files and named triggers to it, both
 * given as text lines in datablock fields. Assigning fields collects the lines; preload then loads
 * the shape, imports the sequences and last resolves the trigger lines, because those refer to
 * sequences by name. The results go into the shape itself, so everyone sharing it sees them, and a
 * flag on the shape stops a later constructor from preparing it again. packData and unpackData
 * carry the text lines, not the built result, so a receiver has to preload in turn.
 */
#include "ts/tsShapeConstructor.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim/consoleObject.h"
#include "console/stringTable.h"
#include "core/resourceFacade.h"
#include "net/bitStream.h"
#include "ts/tsShape.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

IMPLEMENT_CO_DATABLOCK_V1(TSShapeConstructor);

namespace {

bool isBlank(char c)
{
   return c == ' ' || c == '\t';
}

// Tokens separated by runs of blanks or tabs.
std::vector<std::string> tokens(const char* line)
{
   std::vector<std::string> out;
   const char* p = line ? line : "";
   while (*p) {
      while (isBlank(*p))
         ++p;
      const char* start = p;
      while (*p && !isBlank(*p))
         ++p;
      // After trailing blanks start already stands on the terminator; without this test the list
      // would end in an empty token.
      if (p > start)
         out.emplace_back(start, p);
   }
   return out;
}

// Reading right up to the end of a file leaves the EOS status, so that counts as success too.
bool streamFailed(const Stream& s)
{
   const Stream::Status st = s.getStatus();
   return st != Stream::Ok && st != Stream::EOS;
}

const char* orEmpty(const char* s)
{
   return s ? s : "";
}

} // namespace

TSShapeConstructor::TSShapeConstructor() = default;

TSShapeConstructor::~TSShapeConstructor()
{
   // Gives back the reference that preload took.
   RefCountedObj::release(mShape);
}

void TSShapeConstructor::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Media");
   addField("baseShape", TypeFilename, FieldOf(TSShapeConstructor, mBaseShape), "The shape the constructor prepares.");
   endGroup("Media");
   addGroup("Sequences");
   for (std::int32_t i = 0; i < kMaxSequences; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "sequence%d", int(i));
      // The label is built in a local buffer that each pass overwrites, so its text is interned
      // before it is handed over.
      addField(StringTable::insert(name), TypeFilename, FieldOfElement(TSShapeConstructor, mSequence, std::uint32_t(i)),
               "A sequence file, then blanks or tabs, then the sequence's name.");
   }
   endGroup("Sequences");
   addField("animTrigger", TypeString, FieldOf(TSShapeConstructor, mAnimTrigger),
            "SEQUENCE POSITION TRIGGER [ARG1 [ARG2]]: each assignment adds a named trigger line.");
}

const char* TSShapeConstructor::getTriggerLine(std::int32_t index) const
{
   return index >= 0 && index < mTriggerCount ? mTriggerLines[std::size_t(index)] : nullptr;
}

// Keeps the lines sorted without regard to letter case by shifting the larger ones up one place.
// With "run 0.5 foot" and "walk 0.1 foot" held, "Run 0.2 foot" goes in at index 0. Equal lines are
// all kept. An empty line is accepted and ignored; false means the list is full.
bool TSShapeConstructor::addTriggerLine(const char* line)
{
   if (!line || !*line)
      return true;
   if (mTriggerCount >= kMaxTriggerLines) {
      Con::printError("TSShapeConstructor %s: the trigger list holds %d lines, refused \"%s\"",
                      getName() ? getName() : "", int(kMaxTriggerLines), line);
      return false;
   }
   // The list holds bare pointers, so the text must be interned to outlive the caller's buffer.
   const char* entry = StringTable::insert(line);
   std::int32_t at = 0;
   while (at < mTriggerCount && strcasecmp(mTriggerLines[std::size_t(at)], entry) < 0)
      ++at;
   for (std::int32_t k = mTriggerCount; k > at; --k)
      mTriggerLines[std::size_t(k)] = mTriggerLines[std::size_t(k - 1)];
   mTriggerLines[std::size_t(at)] = entry;
   ++mTriggerCount;
   return true;
}

// The script field is just an inbox: each assignment is moved into the sorted list and the field
// is emptied, which is how one field can supply many lines.
void TSShapeConstructor::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   if (fieldName && std::string(fieldName) == "animTrigger") {
      addTriggerLine(mAnimTrigger);
      mAnimTrigger = StringTable::insert("");
   }
}

bool TSShapeConstructor::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Preloading at once lets a script that makes a constructor use its sequences right away.
   char error[256] = {};
   // A failed preload is reported but does not stop the object from being added.
   if (!preload(true, error) && error[0])
      Con::printError("TSShapeConstructor %s: %s", getName() ? getName() : "", error);
   return true;
}

bool TSShapeConstructor::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   if (!mShape) {
      // The cast turns a resource of another type into null, so it is reported like a shape that
      // failed to load.
      mShape = RefCountedObj::retain(dynamic_cast<TSShape*>(ResourceFacade::load(orEmpty(mBaseShape))));
      if (!mShape) {
         std::snprintf(errorBuffer, 256, "Could not load the base shape %s", orEmpty(mBaseShape));
         return false;
      }
   }
   TSShape& shape = *mShape;
   // The flag lives on the shape, not here, because several constructors can name the same shared
   // shape.
   if (shape.sequencesConstructed)
      return true;
   const bool ok = loadSequences(shape, errorBuffer);
   // Runs even after a failed sequence, so the sequences that did load still get their triggers.
   assignTriggers(shape);
   if (ok)
      shape.sequencesConstructed = true;
   return ok;
}

// Splits each line at its first run of blanks: "a/run.seq  run fast " gives the file "a/run.seq"
// and the name "run fast", inner blank kept. A bad file does not stop the loop; the buffer ends up
// with the last failure, while each one is printed.
bool TSShapeConstructor::loadSequences(TSShape& shape, char errorBuffer[256])
{
   bool ok = true;
   for (std::int32_t i = 0; i < kMaxSequences; ++i) {
      const char* entry = mSequence[std::size_t(i)];
      if (!entry || !*entry)
         break;
      const std::string line = entry;
      std::size_t fileEnd = 0;
      while (fileEnd < line.size() && !isBlank(line[fileEnd]))
         ++fileEnd;
      const std::string file = line.substr(0, fileEnd);
      std::size_t nameStart = fileEnd;
      while (nameStart < line.size() && isBlank(line[nameStart]))
         ++nameStart;
      std::string name = line.substr(nameStart);
      while (!name.empty() && isBlank(name.back()))
         name.pop_back();
      // A name the shape already knows, its own or from an earlier line, wins, and the file is not
      // even opened.
      if (!name.empty() && shape.findSequence(shape.findName(name)) >= 0)
         continue;

      Stream* stream = ResourceFacade::openStream(file.c_str());
      if (!stream || streamFailed(*stream)) {
         ResourceFacade::closeStream(stream);
         std::snprintf(errorBuffer, 256, "Missing sequence %s for %s", line.c_str(), orEmpty(mBaseShape));
         Con::printError("%s", errorBuffer);
         ok = false;
         continue;
      }
      // The count before the import is what reveals a file that reads well but adds nothing.
      const std::size_t before = shape.sequences.size();
      std::string reason;
      const bool imported = shape.importSequences(*stream, reason) && !streamFailed(*stream);
      ResourceFacade::closeStream(stream);
      if (!imported || shape.sequences.size() == before) {
         // The reader's own reason says what is wrong with the file.
         if (reason.empty())
            reason = imported ? "it holds no sequence" : "it could not be read whole";
         std::snprintf(errorBuffer, 256, "Load sequence %s failed for %s: %s", line.c_str(), orEmpty(mBaseShape),
                       reason.c_str());
         Con::printError("%s", errorBuffer);
         ok = false;
         continue;
      }
      if (name.empty()) {
         Con::printWarning("TSShapeConstructor: sequence line \"%s\" of %s has no name; the file's own name is used",
                           line.c_str(), orEmpty(mBaseShape));
         continue;
      }
      // Imports append, so the name goes to the last sequence of a file that holds several.
      TSShape::Sequence& seq = shape.sequences.back();
      const std::int32_t nameIndex = shape.addName(name);
      if (std::find(seq.nameIndices.begin(), seq.nameIndices.end(), nameIndex) != seq.nameIndices.end())
         continue;
      // The sequence stays usable under the names it already has; just the extra one is refused.
      if (std::int32_t(seq.nameIndices.size()) >= TSShape::kMaxSequenceNames) {
         Con::printError("TSShapeConstructor: sequence %s has %d names already, refused \"%s\"",
                         shape.getName(seq.nameIndices[0]).c_str(), int(TSShape::kMaxSequenceNames), name.c_str());
         continue;
      }
      seq.nameIndices.push_back(nameIndex);
   }
   return ok;
}

// Turns lines into trigger slots in three steps: parse, sort, fill. "run 0.5 foot left" gives
// sequence run, position 0.5, the hash of "foot", first argument "left" and no second. Lines with
// fewer than three tokens or an unknown sequence are skipped.
void TSShapeConstructor::assignTriggers(TSShape& shape) const
{
   struct Entry {
      std::int32_t sequence;
      float position;
      std::int32_t hash;
      const char* first;
      const char* second;
   };
   std::vector<Entry> entries;
   // Sequences come in the order of the smallest name their lines use (letter case aside).
   std::vector<std::string> groupKey(shape.sequences.size());
   for (std::int32_t k = 0; k < mTriggerCount; ++k) {
      const std::vector<std::string> t = tokens(mTriggerLines[std::size_t(k)]);
      if (t.size() < 3)
         continue;
      const std::int32_t seq = shape.findSequence(shape.findName(t[0]));
      const float position = std::strtof(t[1].c_str(), nullptr);
      // A position that is not a number could not be ordered; such a line is bad data.
      if (seq < 0 || !std::isfinite(position))
         continue;
      std::string key = t[0];
      for (char& ch : key)
         ch = char(std::tolower(static_cast<unsigned char>(ch)));
      // A sequence can be addressed by several names. If lines use both "run" and "Dash" for one
      // sequence, its key becomes "dash", so all its entries sort as one group.
      std::string& group = groupKey[std::size_t(seq)];
      if (group.empty() || key < group)
         group = key;
      Entry e;
      e.sequence = seq;
      e.position = position;
      e.hash = TSShape::hashTriggerName(t[2].c_str());
      e.first = t.size() > 3 ? StringTable::insert(t[3].c_str()) : nullptr;
      e.second = t.size() > 4 ? StringTable::insert(t[4].c_str()) : nullptr;
      entries.push_back(e);
   }
   // One sequence's slots together, in ascending position, whatever the text of the lines.
   std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      const std::string& ka = groupKey[std::size_t(a.sequence)];
      const std::string& kb = groupKey[std::size_t(b.sequence)];
      if (ka != kb)
         return ka < kb;
      if (a.sequence != b.sequence)
         return a.sequence < b.sequence;
      return a.position < b.position;
   });
   // Entries past the last slot are dropped and not counted in their sequence. Two triggers for
   // run and one for walk give run first slot 0 and count 2, walk first slot 2 and count 1.
   for (std::size_t slot = 0; slot < entries.size() && slot < std::size_t(TSShape::kMaxTriggers); ++slot) {
      const Entry& e = entries[slot];
      TSShape::TriggerRecord& r = shape.triggers[slot];
      r.stateOn = true;
      r.invertOnReverse = false;
      r.stateBit = std::uint32_t(slot);
      r.position = e.position;
      r.firstArgument = e.first;
      r.secondArgument = e.second;
      TSShape::Sequence& seq = shape.sequences[std::size_t(e.sequence)];
      // A separate flag is needed because 0 is a valid first slot.
      if (!seq.firstTriggerAssigned) {
         seq.flags |= TSShape::Sequence::MakePath;
         seq.firstTrigger = std::int32_t(slot);
         seq.firstTriggerAssigned = true;
      }
      ++seq.numTriggers;
      shape.triggerHashes[slot] = e.hash;
      shape.triggerUsed[slot] = true;
   }
}

// Each count precedes its strings and must use the same emptiness test as the loop that writes
// them, or the reader would lose its place in the stream.
void TSShapeConstructor::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeString(orEmpty(mBaseShape), 255);
   std::int32_t sequences = 0;
   for (const char* s : mSequence)
      if (s && *s)
         ++sequences;
   stream->writeInt(std::uint32_t(sequences), 7);
   for (const char* s : mSequence)
      if (s && *s)
         stream->writeString(s, 255);
   std::int32_t triggers = 0;
   for (std::int32_t k = 0; k < mTriggerCount; ++k)
      if (*mTriggerLines[std::size_t(k)])
         ++triggers;
   stream->writeInt(std::uint32_t(triggers), 32);
   for (std::int32_t k = 0; k < mTriggerCount; ++k)
      if (*mTriggerLines[std::size_t(k)])
         stream->writeString(mTriggerLines[std::size_t(k)], 255);
}

void TSShapeConstructor::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   char text[256] = {};
   stream->readString(text, sizeof(text));
   mBaseShape = StringTable::insert(text);
   // Both counts come from the stream, so they are capped to keep the writes below inside the
   // arrays.
   const std::uint32_t sequences = std::min<std::uint32_t>(stream->readInt(7), kMaxSequences);
   // Clearing first matters because an empty slot marks the end of the list when sequences are
   // loaded.
   std::fill(std::begin(mSequence), std::end(mSequence), nullptr);
   for (std::uint32_t i = 0; i < sequences; ++i) {
      stream->readString(text, sizeof(text));
      mSequence[i] = StringTable::insert(text);
   }
   const std::uint32_t triggers = std::min<std::uint32_t>(stream->readInt(32), kMaxTriggerLines);
   mTriggerLines.fill(nullptr);
   mTriggerCount = 0;
   for (std::uint32_t k = 0; k < triggers; ++k) {
      stream->readString(text, sizeof(text));
      // The lines were sorted by the sender, so they are stored in arrival order without another
      // insertion. Interning is required since the next read overwrites the buffer.
      mTriggerLines[k] = StringTable::insert(text);
      ++mTriggerCount;
   }
}
