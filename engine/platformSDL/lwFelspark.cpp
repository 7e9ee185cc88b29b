/*
 * Keeps a map of numbered float values in memory, mirrors it to a text file and, when an address
 * is set, offers each stored value to a server by form post. Initialize fills the single Store
 * through loadCache and parseCache, then greets the server with post. SetValuePair writes the file
 * first, then memory, then posts, while GetValuePair reads memory only. The server settings wait
 * in a second static that setServer fills, and Initialize copies them into the Store.
 */
#include "platformSDL/lwFelspark.h"

#include "core/safeFileWriter.h"
#include "platformSDL/platformFolders.h"
#include "services/print.h"

#include <curl/curl.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

namespace LWFelspark {
namespace {

// Compared whole on load, so changing it makes existing cache files count as damaged and get moved
// aside.
constexpr const char* kCacheHeader = "LWFelspark 1";
// A cache of a few dozen pairs is tiny; anything this big is not ours.
constexpr std::uintmax_t kMaxCacheBytes = 1u << 20;
constexpr std::size_t kMaxAnswerBytes = 64u * 1024u;

// Indexed by the numeric Result, so the order must follow the enum: code 4 gives
// LWFelspark_ErrorBadArgument.
constexpr std::array<const char*, ResultCount> kResultNames = {
    "LWFelspark_SuccessInitialize",
    "LWFelspark_ErrorServerBadUser",
    "LWFelspark_ErrorInitCouldNotContactServer",
    "LWFelspark_ErrorNotInitialized",
    "LWFelspark_ErrorBadArgument",
    "LWFelspark_ErrorValuePairNotFound",
    "LWFelspark_SuccessSetValuePairLocalAndServer",
    "LWFelspark_SuccessSetValuePairLocalOnly",
    "LWFelspark_SuccessGettingValue",
    "LWFelspark_ErrorCacheFileWrite",
    "LWFelspark_ErrorTooManyValuePairs",
    "LWFelspark_ErrorAlreadyInitialized",
    "LWFelspark_SuccessShutdown",
};
static_assert(kResultNames.size() == std::size_t(ResultCount));

// Initialize fills the other fields before it sets open; GetValuePair, SetValuePair and Shutdown
// check open before they use the rest.
struct Store {
   bool open = false;
   std::string path;
   std::uint32_t capacity = 0;
   std::map<std::uint32_t, float> values;
   ServerSettings server;
};

Store& store()
{
   static Store sStore;
   return sStore;
}

// Kept apart from Store so that the settings outlast Shutdown, which resets the whole Store.
ServerSettings& nextSettings()
{
   static ServerSettings sSettings;
   return sSettings;
}

// ---- cache file -------------------------------------------------------------------------

// Parses the whole cache text; false with the reason when any line is not ours.
bool parseCache(const std::string& text, std::map<std::uint32_t, float>& out, std::string& reason)
{
   std::istringstream in(text);
   std::string line;
   // The "\r" form allows for Windows line ends, since getline strips only the "\n". An empty file
   // fails here too and counts as damaged.
   if (!std::getline(in, line) || (line != kCacheHeader && line != std::string(kCacheHeader) + "\r")) {
      reason = "no LWFelspark header";
      return false;
   }
   int lineNumber = 1;
   while (std::getline(in, line)) {
      ++lineNumber;
      if (!line.empty() && line.back() == '\r')
         line.pop_back();
      if (line.empty())
         continue;
      const char* begin = line.c_str();
      char* end = nullptr;
      // strtoul and strtof set errno on overflow but never clear it, so a stale value has to go
      // first.
      errno = 0;
      const unsigned long id = std::strtoul(begin, &end, 10);
      // For "7 0.5" strtoul stops at the space, which shows that a separator follows the digits.
      // The range test matters where unsigned long has 64 bits: 4294967296 fits there but not in a
      // 32-bit id.
      const bool idOk = end != begin && *end == ' ' && errno == 0 && id <= 0xFFFFFFFFul && begin[0] != '-';
      float value = 0.0f;
      bool valueOk = false;
      if (idOk) {
         const char* valueText = end + 1;
         value = std::strtof(valueText, &end);
         // errno is still 0 from the id check, so it now speaks for strtof alone: 1e99 sets it.
         // isfinite catches "inf" and "nan", which strtof parses without error, and the terminator
         // test refuses "0.5x".
         valueOk = end != valueText && *end == '\0' && errno == 0 && std::isfinite(value);
      }
      if (!idOk || !valueOk) {
         reason = "line " + std::to_string(lineNumber) + " is not \"id value\"";
         return false;
      }
      // emplace leaves an existing key alone and returns false, so a repeated id rejects the file
      // instead of silently picking one value.
      if (!out.emplace(std::uint32_t(id), value).second) {
         reason = "id " + std::to_string(id) + " appears twice";
         return false;
      }
   }
   return true;
}

// Touches s.values only when the whole file parses. Initialize clears it beforehand, so a missing
// or damaged file gives an empty store.
void loadCache(Store& s)
{
   std::error_code ec;
   if (!std::filesystem::exists(s.path, ec))
      return;
   std::string reason;
   std::map<std::uint32_t, float> values;
   const std::uintmax_t size = std::filesystem::file_size(s.path, ec);
   if (ec)
      reason = "it cannot be read";
   else if (size > kMaxCacheBytes)
      reason = "it is too large";
   else {
      std::ifstream in(s.path, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof())
         reason = "it cannot be read";
      else if (parseCache(text, values, reason)) {
         s.values = std::move(values);
         return;
      }
   }
   // Keep the damaged file for the player rather than overwriting it with the next value.
   const std::string aside = s.path + ".corrupt";
   // A successful rename clears ec, so the message below can tell from it whether the move worked.
   std::filesystem::rename(s.path, aside, ec);
   Print::error("LWFelspark - the cache file %s is damaged (%s); %s, and the store starts empty", s.path.c_str(),
                reason.c_str(), ec ? "it could not be moved aside" : ("it was moved to " + aside).c_str());
}

// Takes the map as an argument instead of using s.values, so SetValuePair can write a change
// before adopting it.
bool writeCache(const Store& s, const std::map<std::uint32_t, float>& values)
{
   std::string text = std::string(kCacheHeader) + "\n";
   char line[64];
   for (const auto& [id, value] : values) {
      // Nine significant digits bring a float back exactly: 0.1f is written as 0.100000001 and
      // reads back as the same float. An id takes at most 10 characters and a value 15, so the
      // line fits.
      std::snprintf(line, sizeof line, "%u %.9g\n", unsigned(id), double(value));
      text += line;
   }
   return SafeFileWriter::writeWhole(s.path.c_str(), text.data(), text.size());
}

// ---- server -----------------------------------------------------------------------------

enum class PostOutcome { Accepted, Refused, Unreachable };

// curl treats a return value other than the byte count as a write error. An answer of 65536 bytes
// in total passes; one byte more ends the transfer, and post gives Unreachable.
std::size_t discardAnswer(char*, std::size_t size, std::size_t count, void* userData)
{
   std::size_t& total = *static_cast<std::size_t*>(userData);
   total += size * count;
   return total > kMaxAnswerBytes ? 0 : size * count;
}

void initCurlOnce()
{
   static std::once_flag sOnce;
   std::call_once(sOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One form post of name=value fields (values escaped here). A 401 or 403 answer is Refused.
PostOutcome post(const ServerSettings& server, std::initializer_list<std::pair<const char*, std::string>> fields)
{
   initCurlOnce();
   CURL* curl = curl_easy_init();
   if (!curl) {
      Print::error("LWFelspark - the HTTPS client could not be started");
      return PostOutcome::Unreachable;
   }
   std::string body;
   auto add = [&](const char* name, const std::string& value) {
      // Escaping keeps a value from breaking the form: "a&b" goes out as "a%26b". The buffer is
      // curl's and must go back through curl_free.
      char* escaped = curl_easy_escape(curl, value.c_str(), int(value.size()));
      if (!body.empty())
         body += '&';
      body += name;
      body += '=';
      body += escaped ? escaped : "";
      curl_free(escaped);
   };
   add("user", server.userToken);
   for (const auto& [name, value] : fields)
      add(name, value);

   char error[CURL_ERROR_SIZE] = {};
   std::size_t answerBytes = 0;
   curl_easy_setopt(curl, CURLOPT_URL, server.url.c_str());
   curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
   // The form holds the user token, so it is not sent on to a redirect target; a 302 ends as
   // Unreachable below.
   curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
   if (!server.caFile.empty())
      curl_easy_setopt(curl, CURLOPT_CAINFO, server.caFile.c_str());
   // Keeps curl from using signals for its time-outs, which do not mix with a program of several
   // threads.
   curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
   curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, server.connectTimeoutSeconds);
   curl_easy_setopt(curl, CURLOPT_TIMEOUT, server.requestTimeoutSeconds);
   // curl keeps this pointer without copying the text, so body must stay unchanged until
   // curl_easy_perform returns.
   curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
   curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discardAnswer);
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answerBytes);
   curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

   const CURLcode code = curl_easy_perform(curl);
   long status = 0;
   // Has to come before the cleanup, which frees the handle.
   curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
   curl_easy_cleanup(curl);

   // Only curl's own error text and the status are printed: the form holds the user token.
   if (code != CURLE_OK) {
      Print::warning("LWFelspark - the stats server could not be reached: %s",
                     error[0] ? error : curl_easy_strerror(code));
      return PostOutcome::Unreachable;
   }
   if (status == 401 || status == 403) {
      Print::warning("LWFelspark - the stats server refused the user (HTTP %ld)", status);
      return PostOutcome::Refused;
   }
   // The server did answer here, but a 404 or 500 means the post was not taken, so it shares the
   // outcome of a failed connection.
   if (status < 200 || status >= 300) {
      Print::warning("LWFelspark - the stats server answered HTTP %ld", status);
      return PostOutcome::Unreachable;
   }
   return PostOutcome::Accepted;
}

std::string valueText(float value)
{
   char text[32];
   std::snprintf(text, sizeof text, "%.9g", double(value));
   return text;
}

} // namespace

const char* getResultName(std::int32_t code)
{
   if (code < 0 || code >= ResultCount)
      return "LWFelspark_UnknownResult";
   return kResultNames[std::size_t(code)];
}

void setServer(const ServerSettings& settings)
{
   nextSettings() = settings;
}

Result Initialize(const char* cachePath, std::uint32_t valueCount)
{
   Store& s = store();
   if (s.open)
      return ErrorAlreadyInitialized;
   if (!cachePath || !*cachePath || valueCount == 0)
      return ErrorBadArgument;
   const std::vector<std::string> candidates = Platform::lookupCandidates(cachePath);
   if (candidates.empty())
      return ErrorBadArgument;

   // The Store changes only from here on; the refusals above leave it untouched.
   s.path = candidates.front();
   s.capacity = valueCount;
   s.values.clear();
   s.server = nextSettings();
   loadCache(s);
   // Set before the server is asked, so a refusal or a failed connection still leaves a store that
   // can be read and set.
   s.open = true;

   if (s.server.url.empty())
      return SuccessInitialize;
   switch (post(s.server, {{"action", "hello"}})) {
   case PostOutcome::Accepted:
      return SuccessInitialize;
   case PostOutcome::Refused:
      return ErrorServerBadUser;
   case PostOutcome::Unreachable:
      break;
   }
   return ErrorInitCouldNotContactServer;
}

Result GetValuePair(std::uint32_t id, float& value)
{
   const Store& s = store();
   if (!s.open)
      return ErrorNotInitialized;
   const auto it = s.values.find(id);
   if (it == s.values.end())
      return ErrorValuePairNotFound;
   value = it->second;
   return SuccessGettingValue;
}

Result SetValuePair(std::uint32_t id, float value)
{
   Store& s = store();
   if (!s.open)
      return ErrorNotInitialized;
   if (!std::isfinite(value))
      return ErrorBadArgument;
   // The change is made on a copy that replaces s.values only after the file is written, so a
   // failed write leaves memory as it was. The price is a full copy and a full rewrite per call.
   std::map<std::uint32_t, float> next = s.values;
   const bool isNew = next.find(id) == next.end();
   // A full store still updates ids it holds: with capacity 2 and ids 1 and 2, setting 2 works and
   // 3 is refused.
   if (isNew && next.size() >= s.capacity)
      return ErrorTooManyValuePairs;
   next[id] = value;
   if (!writeCache(s, next))
      return ErrorCacheFileWrite;
   s.values = std::move(next);

   if (s.server.url.empty())
      return SuccessSetValuePairLocalOnly;
   const PostOutcome sent =
       post(s.server, {{"action", "set"}, {"id", std::to_string(id)}, {"value", valueText(value)}});
   // The value is already in the file, so a failed post is no error; it is not queued for another
   // try.
   return sent == PostOutcome::Accepted ? SuccessSetValuePairLocalAndServer : SuccessSetValuePairLocalOnly;
}

Result Shutdown()
{
   Store& s = store();
   if (!s.open)
      return ErrorNotInitialized;
   // Nothing needs saving, since SetValuePair has already written each value it accepted.
   s = Store{};
   return SuccessShutdown;
}

} // namespace LWFelspark
