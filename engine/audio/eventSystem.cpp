/*
 * Turns event paths into mixer voices and keeps them in step with the game once per frame. Loading
 * a project replaces the category tree and the event definitions; starting an event claims a slot
 * in a fixed instance table, picks a sound, computes its gains and hands it to the mixer. Setters
 * just store values, and update() recomputes gains and pauses from them and pushes these to the
 * voices. An instance goes from Free to Playing to Ended and back to Free, and only update() or
 * release() frees a slot. Finished callbacks are gathered first and run last, when the tables are
 * no longer being walked.
 */
#include "audio/eventSystem.h"

#include "audio/wavFile.h"
#include "console/console.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

namespace Audio {
namespace {

constexpr std::uint32_t kSlotMask = 0xFFFF;
// Fifteen bits, so a generation shifted up by 16 leaves bit 31 of the handle clear.
constexpr std::uint16_t kGenerationMask = 0x7FFF;

// Infinity and NaN both become 0; std::clamp alone would let NaN through into every gain computed
// from it.
float clamp01(float v)
{
   return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// Matches whole path parts: "korub_ep2/permanent" covers "korub_ep2/permanent/Global/x" but not
// "korub_ep2/permanent2/x". A path equal to the prefix, an empty prefix or one with a trailing "/"
// gives no match on a normal event path.
bool hasPrefix(std::string_view text, std::string_view prefix)
{
   return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 && text[prefix.size()] == '/';
}

} // namespace

const char* resultText(Result r)
{
   switch (r) {
   case Result::Ok:
      return "ok";
   case Result::NotInitialised:
      return "event system not initialised";
   case Result::AlreadyInitialised:
      return "event system already initialised";
   case Result::BadDriver:
      return "bad output driver";
   case Result::OutputCreateFailed:
      return "cannot create the output buffer";
   case Result::OutputFailed:
      return "output failed";
   case Result::FileNotFound:
      return "file not found";
   case Result::BadFile:
      return "bad file";
   case Result::EventNotFound:
      return "no such event";
   case Result::GroupNotFound:
      return "no such event group";
   case Result::IgnoredFull:
      return "no free event instance";
   }
   // Reached only by a value outside the enumeration, such as a cast integer.
   return "unknown";
}

void EventCategory::setVolume(float volume)
{
   mVolume = clamp01(volume);
}

// Walks up the parent links, so the cost is the depth of the tree. A null ancestor matches
// nothing.
bool EventCategory::isWithin(const EventCategory* ancestor) const
{
   for (const EventCategory* c = this; c; c = c->mParent)
      if (c == ancestor)
         return true;
   return false;
}

// The instance table gets its full size here and is never resized, so slots and Instance pointers
// stay valid. Building from an empty project creates the master category, which lets other methods
// use mCategories.front() before a project is loaded.
EventSystem::EventSystem(std::unique_ptr<AudioOutput> output) : mOutput(std::move(output)), mInstances(kMaxInstances)
{
   buildCategories(EventProjectDesc{});
}

EventSystem::~EventSystem()
{
   release();
}

Result EventSystem::setDriver(int index)
{
   return mOutput->selectDriver(index) ? Result::Ok : Result::BadDriver;
}

// Keeps the larger of the two maxima for hardwareChannelLimit(); the minima are ignored.
void EventSystem::setHardwareChannels(int, int max2d, int, int max3d)
{
   mHardwareMax = std::max(max2d, max3d);
}

Result EventSystem::init(std::uint32_t maxChannels)
{
   if (mMixer)
      return Result::AlreadyInitialised;
   // The mixer stays local until the output has opened. A failed open therefore leaves the system
   // uninitialised, and init() can be called again with another format.
   auto mixer = std::make_unique<AudioMixer>(mOutput->outputRate(), maxChannels);
   switch (mOutput->open(*mixer)) {
   case OpenResult::Ok:
      break;
   case OpenResult::CannotCreateBuffer:
      return Result::OutputCreateFailed;
   case OpenResult::Failed:
      return Result::OutputFailed;
   }
   mMixer = std::move(mixer);
   return Result::Ok;
}

// Also works when init() never succeeded. Pending callbacks are discarded, not run. The media
// path, the peak memory figure and the plain sound counter survive, so a sound handle from before
// cannot match a sound created later.
void EventSystem::release()
{
   if (mMixer) {
      mMixer->stopAll();
      // The output was opened with a reference to the mixer, so it has to close before the mixer
      // is destroyed.
      mOutput->close();
   }
   mMixer.reset();
   for (Instance& inst : mInstances) {
      // Moving the generation on makes handles to these instances stale, even if the slot is used
      // again after a new init().
      if (inst.state != InstanceState::Free)
         inst.generation = std::uint16_t((inst.generation + 1) & kGenerationMask);
      inst.state = InstanceState::Free;
      inst.callback = nullptr;
   }
   mChannelWatches.clear();
   mDefs.clear();
   mDefIndex.clear();
   mSoundCache.clear();
   mBadSounds.clear();
   mPlainSounds.clear();
   mMemory.currentBytes = 0;
   mProjectName.clear();
   buildCategories(EventProjectDesc{});
}

// Destroys the old categories, so pointers to them dangle afterwards; callers clear the event
// definitions first because those hold such pointers. Parents must precede children in the list:
// "ingame/dialog_pause" gets the name "dialog_pause" and looks up "ingame" among the categories
// built so far.
void EventSystem::buildCategories(const EventProjectDesc& desc)
{
   mCategories.clear();
   auto master = std::make_unique<EventCategory>();
   master->mName = "master";
   mCategories.push_back(std::move(master));
   for (const std::string& path : desc.categories) {
      auto cat = std::make_unique<EventCategory>();
      const std::size_t slash = path.rfind('/');
      cat->mName = slash == std::string::npos ? path : path.substr(slash + 1);
      cat->mPath = path;
      cat->mParent = slash == std::string::npos ? mCategories.front().get() : category(path.substr(0, slash));
      // A parent that is not found is replaced by master, so every category except master has a
      // parent and gain walks end at the root.
      if (!cat->mParent)
         cat->mParent = mCategories.front().get();
      cat->mParent->mChildren.push_back(cat.get());
      mCategories.push_back(std::move(cat));
   }
}

EventCategory* EventSystem::category(std::string_view path)
{
   if (path == "master")
      return mCategories.front().get();
   // Master's own path is empty, so without the check for an empty path a lookup of "" would
   // return it.
   for (auto& c : mCategories)
      if (c->mPath == path && !path.empty())
         return c.get();
   return nullptr;
}

Result EventSystem::load(const std::string& fileName)
{
   const std::string path = mMediaPath + fileName;
   std::ifstream in(path, std::ios::binary);
   if (!in) {
      Con::printError("audio: cannot open event project %s", path.c_str());
      return Result::FileNotFound;
   }
   std::string text;
   char buf[4096];
   // The last block is usually short: read() then fails but gcount() is still above 0, so its
   // bytes are kept. The next read yields 0 and ends the loop.
   while (in.read(buf, sizeof buf) || in.gcount() > 0) {
      text.append(buf, std::size_t(in.gcount()));
      // Bounds memory for a huge file: the text exceeds the limit by at most one buffer.
      if (text.size() > kMaxProjectBytes)
         break;
   }
   return loadFromText(text, path);
}

// Replaces the current project even when the parse fails, in which case BadFile is returned and
// the previous events are gone. Sounds are not read here; they load on loadGroup() or at first
// play.
Result EventSystem::loadFromText(std::string_view text, std::string_view fileName)
{
   // Instances refer to definitions by index, so playing ones must end before the list is
   // replaced.
   for (Instance& inst : mInstances)
      if (inst.state == InstanceState::Playing)
         endInstance(inst);
   EventProjectDesc desc;
   const bool ok = parseEventProject(text, fileName, desc);
   for (const std::string& e : desc.errors)
      Con::printError("audio: %s", e.c_str());
   mDefs.clear();
   mDefIndex.clear();
   buildCategories(desc);
   mProjectName = desc.name;
   for (EventDesc& ev : desc.events) {
      EventDef def;
      def.category = category(ev.category);
      if (!def.category)
         def.category = masterCategory();
      def.sounds.resize(ev.sounds.size());
      def.desc = std::move(ev);
      // The index stores a position in mDefs, not a pointer, because the vector may move its
      // elements as it grows. If a path occurs twice, the first definition keeps the name.
      mDefIndex.emplace(def.desc.path, std::uint32_t(mDefs.size()));
      mDefs.push_back(std::move(def));
   }
   // With the old definitions gone and the new ones still without sound data, this releases
   // whatever only the cache holds.
   dropUnusedSounds();
   return ok ? Result::Ok : Result::BadFile;
}

const EventSystem::EventDef* EventSystem::findDef(std::string_view path) const
{
   auto it = mDefIndex.find(path);
   return it == mDefIndex.end() ? nullptr : &mDefs[it->second];
}

bool EventSystem::eventExists(std::string_view path) const
{
   return findDef(path) != nullptr;
}

// Looks in the cache, then in the list of failed files, and only then reads the disk. A failed
// file gives null without another read or message until freeGroup() or release() clears its entry.
std::shared_ptr<const SoundData> EventSystem::loadSound(const std::string& file)
{
   if (auto it = mSoundCache.find(file); it != mSoundCache.end())
      return it->second;
   if (mBadSounds.count(file))
      return nullptr;
   auto sound = std::make_shared<SoundData>();
   std::string error;
   if (!loadWavFile(mMediaPath + file, *sound, error)) {
      Con::printError("audio: %s%s: %s", mMediaPath.c_str(), file.c_str(), error.c_str());
      mBadSounds.emplace(file, true);
      return nullptr;
   }
   mMemory.currentBytes += sound->byteSize();
   mMemory.peakBytes = std::max(mMemory.peakBytes, mMemory.currentBytes);
   mSoundCache.emplace(file, sound);
   return sound;
}

void EventSystem::loadDefSounds(EventDef& def)
{
   for (std::size_t i = 0; i < def.sounds.size(); ++i)
      if (!def.sounds[i])
         def.sounds[i] = loadSound(def.desc.sounds[i]);
}

// A use count of 1 means the cache is the sole owner. Sounds shared with a definition of another
// group stay loaded.
void EventSystem::dropUnusedSounds()
{
   for (auto it = mSoundCache.begin(); it != mSoundCache.end();) {
      if (it->second.use_count() == 1) {
         // The min keeps the unsigned total from wrapping below zero.
         mMemory.currentBytes -= std::min(mMemory.currentBytes, it->second->byteSize());
         it = mSoundCache.erase(it);
      }
      else
         ++it;
   }
}

// Covers nested groups too. Ok means that the group exists; a sound file that cannot be read is
// reported on the console but does not change the result.
Result EventSystem::loadGroup(std::string_view path)
{
   bool found = false;
   for (EventDef& def : mDefs)
      if (hasPrefix(def.desc.path, path)) {
         found = true;
         loadDefSounds(def);
      }
   return found ? Result::Ok : Result::GroupNotFound;
}

Result EventSystem::freeGroup(std::string_view path)
{
   bool found = false;
   for (std::uint32_t d = 0; d < mDefs.size(); ++d) {
      EventDef& def = mDefs[d];
      if (!hasPrefix(def.desc.path, path))
         continue;
      found = true;
      // Voices are stopped before the references are dropped, so that they do not keep the group's
      // sounds in use.
      for (Instance& inst : mInstances)
         if (inst.state == InstanceState::Playing && inst.def == d)
            endInstance(inst);
      for (std::size_t i = 0; i < def.sounds.size(); ++i) {
         def.sounds[i].reset();
         mBadSounds.erase(def.desc.sounds[i]); // a fixed file may load next time
      }
   }
   dropUnusedSounds();
   return found ? Result::Ok : Result::GroupNotFound;
}

std::vector<std::string> EventSystem::topLevelGroups() const
{
   std::vector<std::string> groups;
   for (const EventDef& def : mDefs) {
      const std::size_t first = def.desc.path.find('/');
      // Cuts at the second slash: "korub_ep2/permanent/Global/footfall_wood" has slashes at 9 and
      // 19, giving "korub_ep2/permanent". Groups come out in order of first appearance.
      const std::string group = def.desc.path.substr(0, def.desc.path.find('/', first + 1));
      if (std::find(groups.begin(), groups.end(), group) == groups.end())
         groups.push_back(group);
   }
   return groups;
}

// Slot 4 with generation 2 gives (2 << 16) | 5 = 0x20005. Adding 1 to the slot keeps slot 0 with
// generation 0 from looking like the null handle.
EventHandle EventSystem::handleOf(std::uint32_t slot) const
{
   return EventHandle{(std::uint32_t(mInstances[slot].generation) << 16) | (slot + 1)};
}

EventSystem::Instance* EventSystem::findInstance(EventHandle h)
{
   // A handle with zero low bits wraps to a huge slot number here and is rejected by the size
   // check.
   const std::uint32_t slot = (h.v & kSlotMask) - 1;
   if (!h || slot >= mInstances.size())
      return nullptr;
   Instance& inst = mInstances[slot];
   // Ended instances are still found, so a callback can be set on an event that ended inside
   // play().
   return inst.state != InstanceState::Free && inst.generation == (h.v >> 16) ? &inst : nullptr;
}

const EventSystem::Instance* EventSystem::findInstance(EventHandle h) const
{
   return const_cast<EventSystem*>(this)->findInstance(h);
}

// Stops the voice but leaves the slot occupied, so the callback and the handle survive until
// update() reports the end. Instances that are not playing are left alone.
void EventSystem::endInstance(Instance& inst)
{
   if (inst.state != InstanceState::Playing)
      return;
   if (mMixer)
      mMixer->stop(inst.voice);
   inst.voice = {};
   inst.state = InstanceState::Ended;
}

// Multiplies instance, event and category volumes up to the root: 0.5 * 0.8 * 0.5 gives 0.2. One
// paused category on the way pauses the instance, whereas muting sets the gain to 0 without
// pausing. A 2-D event, or a 3-D one without a position, gets the same gain on both sides.
void EventSystem::computeGains(const Instance& inst, float& left, float& right, bool& paused) const
{
   const EventDef& def = mDefs[inst.def];
   float gain = inst.volume * def.desc.volume;
   paused = inst.paused;
   for (const EventCategory* c = def.category; c; c = c->parent()) {
      gain *= c->muted() ? 0.0f : c->volume();
      paused = paused || c->paused();
   }
   left = right = gain;
   if (!def.desc.is3d || !inst.positioned)
      return;
   const Point3F rel = inst.position - mListenerPos;
   const float distance = rel.len();
   const float minD = def.desc.minDistance, maxD = def.desc.maxDistance;
   // With min 1 and max 40, a source at 4 m gets 0.25, one at 40 m 0.025 and one at 41 m silence.
   const float attenuation = distance <= minD ? 1.0f : distance > maxD ? 0.0f : minD / distance;
   float pan = 0.0f;
   const Point3F rightAxis = mCross(mListenerForward, mListenerUp);
   const float rightLength = rightAxis.len();
   // At the listener's own position, or with forward and up parallel, there is no usable
   // direction; pan stays 0 and the division by zero is avoided.
   if (distance > 1e-4f && rightLength > 1e-6f)
      pan = std::clamp(mDot(rel, rightAxis) / (distance * rightLength), -1.0f, 1.0f);
   // Equal power, scaled so a source straight ahead keeps full volume on both sides.
   const float angle = (pan + 1.0f) * float(std::numbers::pi / 4.0);
   // Pan 0 gives 45 degrees and 1.0 on both sides after scaling and clamping. Pan 0.5 gives 67.5
   // degrees: left about 0.54, right clamped to 1.0. Pan 1 leaves the left side silent.
   left = gain * attenuation * std::min(1.0f, std::cos(angle) * std::numbers::sqrt2_v<float>);
   right = gain * attenuation * std::min(1.0f, std::sin(angle) * std::numbers::sqrt2_v<float>);
}

EventHandle EventSystem::play(std::string_view path, const Point3F* position, Result* result)
{
   Result dummy;
   Result& why = result ? *result : dummy;
   if (!mMixer) {
      why = Result::NotInitialised;
      return {};
   }
   auto it = mDefIndex.find(path);
   if (it == mDefIndex.end()) {
      why = Result::EventNotFound;
      return {};
   }
   const std::uint32_t d = it->second;
   EventDef& def = mDefs[d];

   // Steal the oldest instance once the event sounds as often as it may.
   std::uint32_t playing = 0;
   Instance* oldest = nullptr;
   for (Instance& inst : mInstances)
      if (inst.state == InstanceState::Playing && inst.def == d) {
         ++playing;
         if (!oldest || inst.serial < oldest->serial)
            oldest = &inst;
      }
   // With maxPlaybacks 4 and four playing, the lowest serial ends. Its slot is not free before the
   // next update(), so the new instance needs a different one.
   if (playing >= def.desc.maxPlaybacks && oldest)
      endInstance(*oldest);

   auto freeSlot = std::find_if(mInstances.begin(), mInstances.end(),
                                [](const Instance& inst) { return inst.state == InstanceState::Free; });
   if (freeSlot == mInstances.end()) {
      why = Result::IgnoredFull;
      return {};
   }
   // The slot still holds the values of its previous user, so each field is set again; only the
   // generation is kept, as it belongs to the new handle.
   Instance& inst = *freeSlot;
   inst.state = InstanceState::Playing;
   inst.def = d;
   inst.serial = ++mSerial;
   inst.volume = 1.0f;
   inst.paused = false;
   inst.positioned = position != nullptr;
   inst.position = position ? *position : Point3F{};
   inst.callback = nullptr;
   inst.voice = {};

   // Takes the sounds in turn: two files give 0, 1, 0, 1. The turn advances even if the file turns
   // out unreadable, and the modulo requires at least one sound in the definition.
   const std::size_t pick = def.nextSound++ % def.sounds.size();
   if (!def.sounds[pick])
      def.sounds[pick] = loadSound(def.desc.sounds[pick]);
   if (def.sounds[pick]) {
      VoiceParams params;
      // Gains and pause are worked out before the voice starts, so it does not sound at default
      // volume until the next update().
      computeGains(inst, params.gainLeft, params.gainRight, params.paused);
      params.loopCount = def.desc.loop ? -1 : 0;
      inst.voice = mMixer->play(def.sounds[pick], params);
   }
   // Without a voice (bad sound, all voices busy) the instance ends at the next update.
   if (!inst.voice)
      inst.state = InstanceState::Ended;
   why = Result::Ok;
   return handleOf(std::uint32_t(freeSlot - mInstances.begin()));
}

bool EventSystem::stop(EventHandle h)
{
   Instance* inst = findInstance(h);
   if (!inst || inst->state != InstanceState::Playing)
      return false;
   endInstance(*inst);
   return true;
}

bool EventSystem::stopByName(std::string_view path)
{
   auto it = mDefIndex.find(path);
   if (it == mDefIndex.end())
      return false;
   bool any = false;
   for (Instance& inst : mInstances)
      if (inst.state == InstanceState::Playing && inst.def == it->second) {
         endInstance(inst);
         any = true;
      }
   return any;
}

void EventSystem::stopCategory(const EventCategory* cat)
{
   if (!cat)
      return;
   for (Instance& inst : mInstances)
      if (inst.state == InstanceState::Playing && mDefs[inst.def].category->isWithin(cat))
         endInstance(inst);
}

// Asks the mixer as well, so the answer turns false as soon as the voice is done, even before
// update() marks the instance as ended.
bool EventSystem::isPlaying(EventHandle h) const
{
   const Instance* inst = findInstance(h);
   return inst && inst->state == InstanceState::Playing && mMixer && mMixer->isActive(inst->voice);
}

// Stored only; update() combines it with the category pauses and passes it to the voice. Clearing
// it does not resume an instance whose category is paused.
void EventSystem::setPaused(EventHandle h, bool paused)
{
   if (Instance* inst = findInstance(h))
      inst->paused = paused;
}

bool EventSystem::paused(EventHandle h) const
{
   const Instance* inst = findInstance(h);
   return inst && inst->paused;
}

void EventSystem::setVolume(EventHandle h, float volume)
{
   if (Instance* inst = findInstance(h))
      inst->volume = clamp01(volume);
}

float EventSystem::volume(EventHandle h) const
{
   const Instance* inst = findInstance(h);
   return inst ? inst->volume : 0.0f;
}

// Also positions an instance started without a position, but this is heard only if the event is
// 3-D.
void EventSystem::setPosition(EventHandle h, const Point3F& position)
{
   if (Instance* inst = findInstance(h)) {
      inst->position = position;
      inst->positioned = true;
   }
}

void EventSystem::setCallback(EventHandle h, EventCallback callback)
{
   if (Instance* inst = findInstance(h))
      inst->callback = std::move(callback);
}

std::string EventSystem::eventName(EventHandle h) const
{
   const Instance* inst = findInstance(h);
   if (!inst)
      return {};
   const std::string& path = mDefs[inst->def].desc.path;
   return path.substr(path.rfind('/') + 1);
}

// Events in child categories are not included. Active instances are those in the Playing state,
// while the channel count takes in just those whose voice the mixer still reports active, so it
// can be lower between updates.
std::vector<EventInfo> EventSystem::eventsInCategory(const EventCategory* cat) const
{
   std::vector<EventInfo> infos;
   for (std::uint32_t d = 0; d < mDefs.size(); ++d) {
      if (mDefs[d].category != cat)
         continue;
      EventInfo info;
      info.path = mDefs[d].desc.path;
      info.name = info.path.substr(info.path.rfind('/') + 1);
      for (const Instance& inst : mInstances)
         if (inst.state == InstanceState::Playing && inst.def == d) {
            ++info.instancesActive;
            if (mMixer && mMixer->isActive(inst.voice))
               ++info.channelsPlaying;
         }
      infos.push_back(std::move(info));
   }
   return infos;
}

// Velocity is ignored, so movement causes no pitch change. The new values reach the voices at the
// next update().
void EventSystem::setListener(const Point3F& position, const Point3F&, const Point3F& forward, const Point3F& up)
{
   mListenerPos = position;
   mListenerForward = forward;
   mListenerUp = up;
}

// Settles all instances and watches first and runs callbacks last, events before channels. Does
// nothing before init(), so ended instances wait until then.
void EventSystem::update()
{
   if (!mMixer)
      return;
   std::vector<std::pair<EventHandle, EventCallback>> finished;
   for (std::uint32_t slot = 0; slot < mInstances.size(); ++slot) {
      Instance& inst = mInstances[slot];
      // Not an else branch: an instance ended here falls through to the Ended case below and is
      // reported in this same update.
      if (inst.state == InstanceState::Playing && !mMixer->isActive(inst.voice))
         endInstance(inst);
      if (inst.state == InstanceState::Playing) {
         float left, right;
         bool paused;
         computeGains(inst, left, right, paused);
         mMixer->setGains(inst.voice, left, right);
         mMixer->setPaused(inst.voice, paused);
      }
      else if (inst.state == InstanceState::Ended) {
         // The handle is made before the generation moves on, so the callback receives the value
         // play() returned. By the time it runs that handle is stale, and eventName() gives "" for
         // it.
         if (inst.callback)
            finished.emplace_back(handleOf(slot), std::move(inst.callback));
         inst.callback = nullptr;
         inst.state = InstanceState::Free;
         inst.generation = std::uint16_t((inst.generation + 1) & kGenerationMask);
      }
   }
   // Ended watches move to a local list because a callback may call setChannelCallback(), which
   // changes mChannelWatches and would invalidate the iteration.
   std::vector<ChannelWatch> ended;
   for (auto it = mChannelWatches.begin(); it != mChannelWatches.end();) {
      if (!mMixer->isActive(it->channel.voice)) {
         ended.push_back(std::move(*it));
         it = mChannelWatches.erase(it);
      }
      else
         ++it;
   }
   for (auto& [handle, callback] : finished)
      callback(handle, EventCallbackType::Finished);
   for (ChannelWatch& watch : ended)
      watch.callback(watch.channel);
}

SoundHandle EventSystem::createSound(const std::int16_t* samples, std::uint32_t frames, std::uint16_t channels,
                                     std::uint32_t sampleRate)
{
   // A frame is one sample per channel, so 100 stereo frames are 200 samples and 400 bytes. The
   // frame count is widened before multiplying so that a large count does not wrap in 32 bits and
   // slip under the limit.
   if (!samples || frames == 0 || (channels != 1 && channels != 2) || sampleRate < 1000 || sampleRate > 192000 ||
       std::size_t(frames) * channels * 2 > kMaxSoundBytes)
      return {};
   auto sound = std::make_shared<SoundData>();
   sound->sampleRate = sampleRate;
   sound->channels = channels;
   sound->samples.assign(samples, samples + std::size_t(frames) * channels);
   mMemory.currentBytes += sound->byteSize();
   mMemory.peakBytes = std::max(mMemory.peakBytes, mMemory.currentBytes);
   const SoundHandle handle{mNextPlainSound++};
   mPlainSounds.emplace(handle.v, std::move(sound));
   return handle;
}

void EventSystem::releaseSound(SoundHandle sound)
{
   auto it = mPlainSounds.find(sound.v);
   if (it == mPlainSounds.end())
      return;
   // The size has to be read before the erase, which may destroy the sound. An unknown or already
   // released handle changes nothing.
   mMemory.currentBytes -= std::min(mMemory.currentBytes, it->second->byteSize());
   mPlainSounds.erase(it);
}

// Plain sounds take the default gains of VoiceParams; category volumes, mutes and the listener do
// not affect them.
ChannelHandle EventSystem::playSound(SoundHandle sound, std::int32_t loopCount)
{
   auto it = mPlainSounds.find(sound.v);
   if (!mMixer || it == mPlainSounds.end())
      return {};
   VoiceParams params;
   params.loopCount = loopCount;
   return ChannelHandle{mMixer->play(it->second, params)};
}

// A watch on the channel stays in place, so its callback runs at the next update().
void EventSystem::stopChannel(ChannelHandle channel) const
{
   if (mMixer)
      mMixer->stop(channel.voice);
}

bool EventSystem::isChannelPlaying(ChannelHandle channel) const
{
   return mMixer && mMixer->isActive(channel.voice);
}

std::uint32_t EventSystem::channelPositionMs(ChannelHandle channel) const
{
   return mMixer ? mMixer->positionMs(channel.voice) : 0;
}

void EventSystem::setChannelLoopCount(ChannelHandle channel, std::int32_t loopCount) const
{
   if (mMixer)
      mMixer->setLoopCount(channel.voice, loopCount);
}

void EventSystem::setChannelCallback(ChannelHandle channel, std::function<void(ChannelHandle)> callback)
{
   if (!mMixer || !callback)
      return;
   // Each voice has at most one watch, so a second callback replaces the first. If the channel has
   // already ended, the new callback runs at the next update().
   std::erase_if(mChannelWatches, [&](const ChannelWatch& w) { return w.channel.voice == channel.voice; });
   mChannelWatches.push_back({channel, std::move(callback)});
}

} // namespace Audio
