/*
 * Wraps POSIX mutexes and semaphores in heap cells whose addresses serve as the handles. A create
 * call allocates and initialises the cell, and destroy must come last, once no thread uses the
 * handle, because it frees that cell. Unexpected results go to AssertFatal, while a busy mutex or
 * an empty semaphore is reported to the caller as false.
 */
#include "platformSDL/platformMutex.h"

#include "platformSDL/platformAssert.h"

#include <cerrno>
#include <new>
#include <pthread.h>
#include <semaphore.h>

struct MutexCell {
   pthread_mutex_t mutex;
};

struct SemaphoreCell {
   sem_t sem;
};

namespace Mutex {

MutexHandle create()
{
   pthread_mutexattr_t attr;
   int r = pthread_mutexattr_init(&attr);
   AssertFatal(r == 0, "r == 0");
   r = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
   AssertFatal(r == 0, "r == 0");
   auto* cell = new MutexCell;
   r = pthread_mutex_init(&cell->mutex, &attr);
   // The attributes matter only while the mutex is being initialised, so they can go before the
   // check; r still holds the result of pthread_mutex_init.
   pthread_mutexattr_destroy(&attr);
   AssertFatal(r == 0, "r == 0");
   return cell;
}

void destroy(MutexHandle handle)
{
   if (!handle)
      return;
   const int r = pthread_mutex_destroy(&handle->mutex);
   AssertFatal(r == 0, "r == 0");
   delete handle;
}

bool lock(MutexHandle handle, bool block)
{
   if (!handle)
      return false;
   const int r = block ? pthread_mutex_lock(&handle->mutex) : pthread_mutex_trylock(&handle->mutex);
   // EBUSY comes from the trylock path when another thread holds the mutex, and turns into false
   // below.
   AssertFatal(r == 0 || r == EBUSY, "r == 0 || r == EBUSY");
   return r == 0;
}

void unlock(MutexHandle handle)
{
   if (!handle)
      return;
   // A recursive mutex reports EPERM when the caller does not hold it.
   const int r = pthread_mutex_unlock(&handle->mutex);
   AssertFatal(r == 0, "r == 0");
}

} // namespace Mutex

namespace Semaphore {

SemaphoreHandle create(std::uint32_t initialCount)
{
   auto* cell = new SemaphoreCell;
   const int r = sem_init(&cell->sem, 0, initialCount);
   AssertFatal(r == 0, "r == 0");
   return cell;
}

void destroy(SemaphoreHandle handle)
{
   if (!handle)
      return;
   const int r = sem_destroy(&handle->sem);
   AssertFatal(r == 0, "r == 0");
   delete handle;
}

bool wait(SemaphoreHandle handle, bool block)
{
   if (!handle)
      return false;
   int r;
   // A signal delivered to the waiting thread is not a failure: wait again.
   do
      r = block ? sem_wait(&handle->sem) : sem_trywait(&handle->sem);
   while (r != 0 && errno == EINTR);
   // Semaphore calls return -1 and put the reason in errno, unlike the pthread calls above, which
   // return the code itself. EAGAIN is sem_trywait finding the count at 0.
   AssertFatal(r == 0 || errno == EAGAIN, "r == 0 || errno == EAGAIN");
   return r == 0;
}

void post(SemaphoreHandle handle)
{
   if (!handle)
      return;
   const int r = sem_post(&handle->sem);
   AssertFatal(r == 0, "r == 0");
}

} // namespace Semaphore
