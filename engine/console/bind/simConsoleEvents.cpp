/*
 * Turns script calls into simulation events and supplies the console with its access to simulation
 * objects. An event keeps its own copies of the argument texts and rebuilds the argument array
 * when the queue processes it. For a call from another thread, the hook posts an event that points
 * to a waiter on the caller's stack and blocks there until the main thread posts a result or the
 * event is deleted. The remaining hooks look up objects, fields and member names, and they are
 * installed during static initialisation.
 */
#include "console/bind/simConsoleEvents.h"

#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/sim/simFieldDictionary.h"

#include <cstring>

// --- events ---------------------------------------------------------------------------------

SimConsoleEvent::SimConsoleEvent(int argc, const char** argv, bool onObject) : mOnObject(onObject)
{
   // A negative argc would turn into a huge size, so it reserves nothing, and the loop then adds
   // nothing either.
   mTexts.reserve(std::size_t(argc > 0 ? argc : 0));
   for (int i = 0; i < argc; ++i)
      mTexts.emplace_back(argv[i] ? argv[i] : "");
}

const char* SimConsoleEvent::run(SimObject* object)
{
   // The pointers refer to the event's own strings, so they are good for the whole call. For a
   // method, Con::execute replaces argv[1] with the object's id in a copy of this array.
   std::vector<const char*> argv;
   argv.reserve(mTexts.size());
   for (const std::string& t : mTexts)
      argv.push_back(t.c_str());
   if (mOnObject)
      return Con::execute(object, int(argv.size()), argv.data());
   return Con::executeArgv(int(argv.size()), argv.data());
}

void SimConsoleEvent::process(SimObject* object)
{
   run(object);
}

void ThreadExecWaiter::post(const char* result)
{
   // Notified under the lock: once the caller sees mDone it may destroy this waiter.
   std::lock_guard lock(mMutex);
   // The first result wins, so a later post cannot overwrite a text the caller may be about to
   // read.
   if (mDone)
      return;
   mResult = result ? result : "";
   mDone = true;
   mPosted.notify_one();
}

std::string ThreadExecWaiter::wait()
{
   std::unique_lock lock(mMutex);
   // The predicate covers both a post that came before this wait and wake-ups without a post.
   mPosted.wait(lock, [this] { return mDone; });
   return mResult;
}

SimConsoleThreadExecEvent::SimConsoleThreadExecEvent(int argc, const char** argv, bool onObject,
                                                     ThreadExecWaiter* waiter)
   : SimConsoleEvent(argc, argv, onObject), mWaiter(waiter)
{
}

SimConsoleThreadExecEvent::~SimConsoleThreadExecEvent()
{
   // Still set only when process did not run; process clears it before posting.
   if (mWaiter)
      mWaiter->post("");
}

void SimConsoleThreadExecEvent::process(SimObject* object)
{
   // The result is copied into the waiter before it is woken: the console's return space is
   // the main thread's and is reused by the next call.
   const char* result = run(object);
   // The member is cleared before the post, because the caller may destroy the waiter as soon as
   // it wakes, and the destructor of this event must not touch it afterwards.
   ThreadExecWaiter* waiter = mWaiter;
   mWaiter = nullptr;
   if (waiter)
      waiter->post(result);
}

// --- console hooks --------------------------------------------------------------------------

namespace {

Namespace* hookNamespace(SimObject* obj)
{
   return obj ? obj->getNamespace() : nullptr;
}

std::uint32_t hookId(SimObject* obj)
{
   return obj ? obj->getId() : 0;
}

// One text per calling thread, valid until that thread makes its next cross-thread call.
thread_local std::string tCrossThreadResult;

const char* hookCrossThreadCall(SimObject* obj, int argc, const char** argv)
{
   // Without a running simulation nothing would process the event, and the caller would block with
   // no one to wake it.
   if (!Sim::isInitialized()) {
      Con::printError("%s: called from another thread while the simulation is not running.", argv[0]);
      return "";
   }
   // A plain function call has no object, so the root group carries the event. Whether obj was
   // given, not the target, decides if the call runs as a method.
   SimObject* target = obj ? obj : Sim::getRootGroup();
   ThreadExecWaiter waiter;
   auto event = std::make_unique<SimConsoleThreadExecEvent>(argc, argv, obj != nullptr, &waiter);
   // Posting takes the queue's mutex, so the event joins after any advance in progress.
   if (Sim::postEvent(target, std::move(event), Sim::getCurrentTime()) == 0)
      return "";
   tCrossThreadResult = waiter.wait();
   return tCrossThreadResult.c_str();
}

const char* hookGetObjectField(const char* objectName, const char* field)
{
   SimObject* object = Sim::findObjectByPath(objectName);
   // Null means no such object or field, which lets the caller tell it from a field whose text is
   // empty.
   if (!object)
      return nullptr;
   // Only looks the name up: a name that was never interned cannot belong to a field, and script
   // typos do not grow the table.
   StringTableEntry name = StringTable::find(field);
   if (!name)
      return nullptr;
   // Class fields come first. Otherwise the name must have a value in the object's dynamic fields,
   // or it counts as missing.
   if (!object->findField(name)) {
      DynamicFieldDictionary* d = object->getFieldDictionary();
      if (!d || !d->getValue(name))
         return nullptr;
   }
   return object->readField(name, nullptr);
}

bool hookGetObjectMembers(const char* objectName, std::vector<std::string>& names, std::uint32_t& objectId)
{
   SimObject* object = Sim::findObjectByPath(objectName);
   if (!object)
      return false;
   objectId = object->getId();
   // Names are added behind what the caller's vector already holds, without sorting or removing
   // duplicates: class fields with storage, then dynamic fields, then the namespace's functions.
   for (const AbstractClassRep::Field& f : object->getFieldList())
      if (f.hasStorage())
         names.emplace_back(f.name);
   if (DynamicFieldDictionary* d = object->getFieldDictionary())
      for (const DynamicFieldDictionary::Entry* e : d->entries())
         names.emplace_back(e->slotName);
   if (Namespace* ns = object->getNamespace()) {
      std::vector<Namespace::Entry*> entries;
      ns->getEntryList(entries);
      for (const Namespace::Entry* e : entries)
         names.emplace_back(e->mFunctionName);
   }
   return true;
}

void hookInitClassRegistry()
{
   AbstractClassRep::initialize();
}

struct HookInstaller {
   HookInstaller() { Sim::installConsoleHooks(); }
} gHookInstaller;

} // namespace

void Sim::installConsoleHooks()
{
   // Starts from the installed table, so hooks set by others and not assigned here are kept.
   Con::ObjectHooks hooks = Con::objectHooks();
   hooks.getNamespace = &hookNamespace;
   hooks.getId = &hookId;
   hooks.crossThreadCall = &hookCrossThreadCall;
   hooks.getObjectField = &hookGetObjectField;
   hooks.getObjectMembers = &hookGetObjectMembers;
   hooks.initClassRegistry = &hookInitClassRegistry;
   Con::setObjectHooks(hooks);
}
