/*
 * Checks the clocks, the local time and the thread ids by ranges and differences, since exact
 * readings vary from run to run.
 */
#include "platformSDL/platform.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(PlatformTime, RealClockRunsWithoutAWindowAndAgreesWithMicroseconds)
{
   const std::uint32_t start = Platform::getRealTimeMs();
   Platform::sleep(20);
   // Read between the two millisecond readings, so it has to lie between them; the bounds hold
   // only in this order and with a common starting point.
   const double micro = Platform::getRealTimeMicroseconds();
   const std::uint32_t end = Platform::getRealTimeMs();
   EXPECT_GE(end - start, 15u) << "the clock runs";
   EXPECT_GE(micro, double(start) * 1000.0 + 15000.0);
   EXPECT_LE(micro, double(end) * 1000.0);
}

TEST(PlatformTime, GameTimeMovesOnlyWhenAdvanced)
{
   // Other tests in the process may have advanced game time, so only the difference from here is
   // checked.
   const std::uint32_t before = Platform::getGameTimeMs();
   Platform::sleep(2);
   EXPECT_EQ(Platform::getGameTimeMs(), before);
   Platform::advanceGameTime(1024);
   EXPECT_EQ(Platform::getGameTimeMs(), before + 1024);
}

TEST(PlatformTime, LocalTimeFieldsAreInRange)
{
   Platform::LocalTime t;
   Platform::getLocalTime(t);
   // Second 60 is allowed for a leap second.
   EXPECT_LT(t.sec, 61);
   EXPECT_LT(t.min, 60);
   EXPECT_LT(t.hour, 24);
   EXPECT_LT(t.month, 12);
   EXPECT_GE(t.monthday, 1);
   EXPECT_LE(t.monthday, 31);
   EXPECT_LT(t.weekday, 7);
   EXPECT_GE(t.year, 120) << "years since 1900";
   EXPECT_LT(t.yearday, 366);
}

TEST(PlatformTimeThreaded, ThreadIdsTellThreadsApart)
{
   const std::uint32_t mine = Platform::getThreadId();
   EXPECT_EQ(Platform::getThreadId(), mine);
   std::uint32_t other = mine;
   // The join comes before other is read, so the two threads never touch it at once.
   std::thread([&] { other = Platform::getThreadId(); }).join();
   EXPECT_NE(other, mine);
}

} // namespace
