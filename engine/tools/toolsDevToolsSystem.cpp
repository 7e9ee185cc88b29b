// The development tools as the engine's DevToolsSystem: the file-access and playtest logs and
// the shape viewer.
#include "services/subsystems.h"
#include "tools/fileAccessLog.h"
#include "tools/playtestLog.h"
#include "tools/shapeViewer.h"

#include <memory>

namespace {

class ToolsDevToolsSystem final : public NullDevToolsSystem {
public:
   void initFileAccessLog() override { ::initFileAccessLog(); }
   void recordFileAccess(const char* path) override { ::recordFileAccess(path); }
   void initPlaytestLog() override { ::initPlaytestLog(); }
   void writePlaytestEnd() override { ::writePlaytestEnd(); }
   void initShapeViewer() override { ::initShapeViewer(); }
   void advanceShapeViewer(std::uint32_t ms) override { ::advanceShapeViewer(ms); }
};

const SubsystemRegistration<DevToolsSystem> kRegistration{[]() -> std::unique_ptr<DevToolsSystem> {
   return std::make_unique<ToolsDevToolsSystem>();
}};

} // namespace
