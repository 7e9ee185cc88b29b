#pragma once
// The one way the engine includes ODE. Debian's ODE is built in double precision with its
// argument checks compiled in: a failed check aborts the program whatever handler is set, so
// the physics code checks its own inputs first. Never define dSINGLE: the library's structures
// would no longer match its headers.

#include <ode/ode.h>

#if defined(dSINGLE) || !defined(dDOUBLE)
#error "ODE must be used in the double precision it was built with"
#endif

// Mesh index copies are 32-bit and handed to ODE as they are.
static_assert(sizeof(dTriIndex) == 4, "ODE triangle indices must be 32 bits");
static_assert(sizeof(dReal) == sizeof(double), "ODE must be the double precision build");
