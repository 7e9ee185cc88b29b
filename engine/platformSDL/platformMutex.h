#pragma once
// Locks of the platform layer: a recursive mutex and a counting semaphore over POSIX threads.
//
// Handles are opaque pointers to heap cells that hold the real POSIX objects; they are made by
// create and released by destroy, and may be used from any thread in between. A null handle is
// accepted everywhere and does nothing (lock and wait answer false). An error of the
// underlying lock other than "busy" or "would block" is a programmer mistake and ends the
// program through AssertFatal.
//
//   MutexHandle m = Mutex::create();
//   { MutexLock lock(m); ... }          // scoped, blocking
//   Mutex::destroy(m);

#include <cstdint>

struct MutexCell;
struct SemaphoreCell;
using MutexHandle = MutexCell*;
using SemaphoreHandle = SemaphoreCell*;

namespace Mutex {
// A new recursive mutex. Never null (a failed set-up is fatal).
MutexHandle create();
// Releases the mutex; it must not be held. Null is ignored.
void destroy(MutexHandle handle);
// Locks, waiting when block is true. False for a null handle or when block is false and
// another thread holds it. The holder may lock again and must unlock as often.
bool lock(MutexHandle handle, bool block = true);
// Releases one level of the caller's hold. Null is ignored.
void unlock(MutexHandle handle);
} // namespace Mutex

namespace Semaphore {
// A new process-private semaphore with the given count. Never null.
SemaphoreHandle create(std::uint32_t initialCount);
// Releases the semaphore; no thread may wait on it. Null is ignored.
void destroy(SemaphoreHandle handle);
// Takes one count, waiting when block is true. False for a null handle or when block is
// false and the count is 0.
bool wait(SemaphoreHandle handle, bool block = true);
// Adds one count, waking one waiter. Null is ignored.
void post(SemaphoreHandle handle);
} // namespace Semaphore

// Holds a mutex (blocking) for the life of the scope.
class MutexLock {
public:
   explicit MutexLock(MutexHandle handle) : mHandle(handle) { Mutex::lock(mHandle, true); }
   ~MutexLock() { Mutex::unlock(mHandle); }
   MutexLock(const MutexLock&) = delete;
   MutexLock& operator=(const MutexLock&) = delete;

private:
   MutexHandle mHandle;
};
