#pragma once
// SubsystemGuard: installs one subsystem into a Subsystems set for a scope and puts the
// previous one back when the scope ends, so a test's fake never outlives it. Guards nest;
// end them in reverse order. Main thread only.

#include "services/subsystems.h"

#include <memory>

template <class System>
class SubsystemGuard {
public:
   explicit SubsystemGuard(std::unique_ptr<System> replacement, Subsystems& set = Subsystems::current())
       : mSet(set), mPrevious(set.install(std::move(replacement)))
   {
   }
   ~SubsystemGuard() { mSet.install(std::move(mPrevious)); }
   // The one replaced, e.g. for a fake that records and passes calls on.
   System& previous() const { return *mPrevious; }
   SubsystemGuard(const SubsystemGuard&) = delete;
   SubsystemGuard& operator=(const SubsystemGuard&) = delete;

private:
   Subsystems& mSet;
   std::unique_ptr<System> mPrevious;
};
