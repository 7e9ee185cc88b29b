#pragma once
// DevToolsSystem: the development tools start-up and the loop reach: the file-access log
// (every compiled script read is recorded), the playtest log and the shape viewer.
// NullDevToolsSystem logs nothing and has no viewer until the tools layer installs its own.
//
// Lifetime: owned by the program's Subsystems. Thread: main thread only.
// Failure: a log that cannot be written drops the entry; nothing reaches the caller.

#include <cstdint>

class DevToolsSystem {
public:
   virtual ~DevToolsSystem() = default;
   virtual void initFileAccessLog() = 0;
   // Called for every compiled script read, with its file name (never null).
   virtual void recordFileAccess(const char* path) = 0;
   virtual void initPlaytestLog() = 0;
   // The playtest log's closing record, first thing at game shutdown.
   virtual void writePlaytestEnd() = 0;
   virtual void initShapeViewer() = 0;
   virtual void advanceShapeViewer(std::uint32_t ms) = 0;
};

class NullDevToolsSystem : public DevToolsSystem {
public:
   void initFileAccessLog() override {}
   void recordFileAccess(const char*) override {}
   void initPlaytestLog() override {}
   void writePlaytestEnd() override {}
   void initShapeViewer() override {}
   void advanceShapeViewer(std::uint32_t) override {}
};
