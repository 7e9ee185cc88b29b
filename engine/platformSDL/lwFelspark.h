#pragma once
// LWFelspark: our client of the distribution service's stats store. It keeps numbered value
// pairs (id -> float) in a plain local cache file and, when a server address is configured,
// also sends every stored pair to that server as an HTTPS form post.
//
// Lifetime: Initialize loads the cache file and opens the store; Shutdown closes it. Values
// set in between are written to the cache file at once, whole (temporary file, then rename),
// so a crash never leaves half a file. A corrupt cache file is reported on the console, moved
// aside to "<cache>.corrupt" and the store starts empty.
//
// Threads: not thread-safe. Every call may block on the network (seconds, bounded by
// time-outs), so the gamer-stats glue makes them from its worker and serialises them all,
// including the few made on the main thread, with one lock.
//
// Server: posts go only to https addresses, with the peer certificate and the host name
// verified (a CA file may be named for a private server). The user token is sent in the
// form and never printed. Without an address the store is local only.
//
// Every call answers a Result; getResultName gives its printable name.

#include <cstdint>
#include <string>

namespace LWFelspark {

enum Result : std::int32_t {
   SuccessInitialize = 0,
   ErrorServerBadUser = 1,
   ErrorInitCouldNotContactServer = 2,
   ErrorNotInitialized = 3,
   ErrorBadArgument = 4,
   ErrorValuePairNotFound = 5,
   SuccessSetValuePairLocalAndServer = 6,
   SuccessSetValuePairLocalOnly = 7,
   SuccessGettingValue = 8,
   ErrorCacheFileWrite = 9,
   ErrorTooManyValuePairs = 10,
   ErrorAlreadyInitialized = 11,
   SuccessShutdown = 12,
   ResultCount
};

// Where and as whom the store posts its values. An empty url keeps the store local.
struct ServerSettings {
   std::string url;       // "https://host[:port]/path"
   std::string caFile;    // PEM file of trusted authorities; "" uses the system's
   std::string userToken; // identifies the player to the service; never printed
   long connectTimeoutSeconds = 5;
   long requestTimeoutSeconds = 15;
};

// The printable name of a result code; "LWFelspark_UnknownResult" for a code outside the set.
const char* getResultName(std::int32_t code);

// Settings used by the next Initialize (a running store keeps the ones it started with).
void setServer(const ServerSettings& settings);

// Opens the store on cachePath holding at most valueCount pairs. Pass an absolute path off
// the main thread: a relative one is looked up in the base folders (main thread only).
// With a server: ErrorServerBadUser when it refuses the user, ErrorInitCouldNotContactServer
// when it cannot be reached; the store is open (local only) in both cases. ErrorBadArgument
// for an empty path or a count of 0, ErrorAlreadyInitialized when open.
Result Initialize(const char* cachePath, std::uint32_t valueCount);

// SuccessGettingValue with the stored value; ErrorValuePairNotFound when nothing is stored
// for id; ErrorNotInitialized when closed. value is untouched unless a value was read.
Result GetValuePair(std::uint32_t id, float& value);

// Stores value for id and rewrites the cache file: SuccessSetValuePairLocalAndServer when
// the server took it too, SuccessSetValuePairLocalOnly otherwise. On ErrorCacheFileWrite,
// ErrorTooManyValuePairs, ErrorBadArgument (a value that is not finite) or
// ErrorNotInitialized nothing changes.
Result SetValuePair(std::uint32_t id, float value);

// Closes the store; ErrorNotInitialized when it was not open.
Result Shutdown();

} // namespace LWFelspark
