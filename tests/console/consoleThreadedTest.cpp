/*
 * Runs four worker threads and the main thread through the print path at once, with backlog, log
 * file and both kinds of consumer active. After the workers are joined and the queue is flushed,
 * each receiver must hold exactly one entry per print, and the file must contain only whole lines.
 */
#include "consoleFixture.h"

#include <atomic>
#include <thread>

namespace {

std::atomic<int> gAnyThreadLines{0};

void countAnyThread(Con::ConsoleLogLevel, const char*)
{
   // Relaxed order is enough for a plain count, because the total is read after the workers are
   // joined.
   gAnyThreadLines.fetch_add(1, std::memory_order_relaxed);
}

using ConsoleThreaded = ConsoleTest;

TEST_F(ConsoleThreaded, ManyThreadsPrintThroughBacklogLogAndConsumers)
{
   constexpr int kThreads = 4;
   constexpr int kLines = 300;
   gAnyThreadLines = 0;
   Con::addOutputConsumer(&countAnyThread, Con::ConsumerThreads::Any);
   Con::setLogMode(2);

   std::atomic<bool> go{false};
   std::vector<std::thread> workers;
   for (int t = 0; t < kThreads; ++t)
      workers.emplace_back([t, &go] {
         // Workers wait here until all are created, so their prints overlap instead of running one
         // after another.
         while (!go.load())
            std::this_thread::yield();
         for (int i = 0; i < kLines; ++i)
            Con::printMessage("worker %d line %d\twith tab", t, i);
      });
   go = true;
   // The main thread keeps printing, flushing and switching a print flag meanwhile.
   for (int i = 0; i < kLines; ++i) {
      Con::printWarning("main line %d", i);
      Con::setBoolVariable("$Con::logTimestamps", (i & 1) != 0);
      if (i % 50 == 0)
         Con::flushPending();
   }
   for (std::thread& w : workers)
      w.join();
   // Lines queued by workers after the main thread's last print are delivered only here.
   Con::flushPending();
   Con::setBoolVariable("$Con::logTimestamps", false);
   Con::setLogMode(0);
   Con::removeOutputConsumer(&countAnyThread);

   // Five threads at 300 lines make 1500, which must also fit within the backlog limit.
   constexpr int kTotal = (kThreads + 1) * kLines;
   EXPECT_EQ(gAnyThreadLines.load(), kTotal);
   EXPECT_EQ(ConsoleCapture::get().take().size(), std::size_t(kTotal));
   const auto backlog = backlogTexts();
   EXPECT_EQ(backlog.size(), std::size_t(kTotal));
   for (const std::string& line : backlog)
      EXPECT_TRUE(line.starts_with("worker ") || line.starts_with("main line ")) << line;

   // Every file line is whole: no two prints were interleaved.
   const std::string log = readLog();
   std::size_t lines = 0, pos = 0;
   while ((pos = log.find("\r\n", pos)) != std::string::npos) {
      ++lines;
      pos += 2;
   }
   EXPECT_EQ(lines, std::size_t(kTotal) + 1); // and the header
   // "^with tab" is nine characters, so a whole line has \r at offset 9 and \n at offset 10.
   EXPECT_EQ(log.find("\n", log.find("^with tab") + 1) - log.find("^with tab"), 10u);
}

} // namespace
