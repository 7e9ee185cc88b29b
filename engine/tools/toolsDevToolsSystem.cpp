// The development tools as the engine's DevToolsSystem: the file-access and playtest logs.
// The shape viewer is not there yet and stays as the Null one does.
#include "services/subsystems.h"
#include "tools/fileAccessLog.h"
#include "tools/playtestLog.h"

#include <memory>

namespace {

class ToolsDevToolsSystem final : public NullDevToolsSystem {
public:
   void initFileAccessLog() override { ::initFileAccessLog(); }
   void recordFileAccess(const char* path) override { ::recordFileAccess(path); }
   void initPlaytestLog() override { ::initPlaytestLog(); }
   void writePlaytestEnd() override { ::writePlaytestEnd(); }
};

const SubsystemRegistration<DevToolsSystem> kRegistration{[]() -> std::unique_ptr<DevToolsSystem> {
   return std::make_unique<ToolsDevToolsSystem>();
}};

} // namespace
