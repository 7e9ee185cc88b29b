/*
 * Passes console lines to the captures alive at the time. Each consumer kind has a registry of
 * live captures and one callback: the first capture installs it, the last one removes it, and
 * deliver() hands each line to every capture between. Locks are taken in one order, registry first
 * and then the capture's own, while readers take only the capture's own.
 */
#include "support/consoleCapture.h"

#include <algorithm>
#include <utility>

namespace TestSupport {
namespace {

// The live captures of one consumer kind; the console holds one callback per kind while any lives.
struct Registry {
   std::mutex lock;
   std::vector<ConsoleCapture*> live;
};

Registry& registry(Con::ConsumerThreads threads)
{
   static Registry mainOnly, any;
   return threads == Con::ConsumerThreads::Any ? any : mainOnly;
}

// The console's callback gets only a level and a text, so the kind is a template argument. Each
// kind thereby has its own function, which also identifies the consumer on removal.
template <Con::ConsumerThreads Threads>
void deliver(Con::ConsoleLogLevel level, const char* text)
{
   Registry& r = registry(Threads);
   std::lock_guard lock(r.lock);
   for (ConsoleCapture* c : r.live)
      c->add(level, text);
}

Con::ConsumerCallback callbackFor(Con::ConsumerThreads threads)
{
   return threads == Con::ConsumerThreads::Any ? &deliver<Con::ConsumerThreads::Any>
                                               : &deliver<Con::ConsumerThreads::MainOnly>;
}

} // namespace

ConsoleCapture::ConsoleCapture(Con::ConsumerThreads threads) : mThreads(threads)
{
   Registry& r = registry(mThreads);
   bool first = false;
   {
      std::lock_guard lock(r.lock);
      r.live.push_back(this);
      first = r.live.size() == 1;
   }
   // Outside the registry lock: the console calls Any consumers under its print lock.
   if (first)
      Con::addOutputConsumer(callbackFor(mThreads), mThreads);
}

ConsoleCapture::~ConsoleCapture()
{
   Registry& r = registry(mThreads);
   bool last = false;
   {
      // Waits for a delivery in progress, so deliver() cannot call add() on a capture that is
      // already destroyed.
      std::lock_guard lock(r.lock);
      std::erase(r.live, this);
      last = r.live.empty();
   }
   // A print that arrives before the removal finds an empty list and does nothing.
   if (last)
      Con::removeOutputConsumer(callbackFor(mThreads));
}

void CapturedLines::add(Con::ConsoleLogLevel level, const char* text)
{
   std::lock_guard lock(mLock);
   mLines.push_back({level, text ? text : ""});
}

std::vector<CapturedLine> CapturedLines::lines() const
{
   std::lock_guard lock(mLock);
   // The copy is made before the lock is released.
   return mLines;
}

std::vector<std::string> CapturedLines::texts() const
{
   std::lock_guard lock(mLock);
   std::vector<std::string> out;
   for (const CapturedLine& l : mLines)
      out.push_back(l.text);
   return out;
}

std::vector<std::string> CapturedLines::texts(Con::ConsoleLogLevel level) const
{
   std::lock_guard lock(mLock);
   std::vector<std::string> out;
   for (const CapturedLine& l : mLines)
      if (l.level == level)
         out.push_back(l.text);
   return out;
}

std::vector<CapturedLine> CapturedLines::take()
{
   std::lock_guard lock(mLock);
   // Emptied in the same locked step, so a line added meanwhile is neither lost nor returned
   // twice.
   return std::exchange(mLines, {});
}

void CapturedLines::clear()
{
   std::lock_guard lock(mLock);
   mLines.clear();
}

bool CapturedLines::contains(std::string_view part) const
{
   std::lock_guard lock(mLock);
   return std::any_of(mLines.begin(), mLines.end(),
                      [&](const CapturedLine& l) { return l.text.find(part) != std::string::npos; });
}

bool CapturedLines::containsLine(Con::ConsoleLogLevel level, std::string_view text) const
{
   std::lock_guard lock(mLock);
   return std::any_of(mLines.begin(), mLines.end(),
                      [&](const CapturedLine& l) { return l.level == level && l.text == text; });
}

} // namespace TestSupport
