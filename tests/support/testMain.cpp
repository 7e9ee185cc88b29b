#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Every test, and every program a test starts, keeps its user folder (compiled scripts, logs,
// preferences) in a temporary folder of this run, never in the real one.
class TemporaryUserFolder : public ::testing::Environment {
public:
   void SetUp() override
   {
      std::string pattern = (std::filesystem::temp_directory_path() / "mw_userdata_XXXXXX").string();
      if (!mkdtemp(pattern.data())) {
         ADD_FAILURE() << "cannot make a temporary user folder from " << pattern;
         return;
      }
      mFolder = pattern;
      setenv("XDG_DATA_HOME", pattern.c_str(), 1);
   }
   void TearDown() override
   {
      std::error_code ignored;
      if (!mFolder.empty())
         std::filesystem::remove_all(mFolder, ignored);
   }

private:
   std::filesystem::path mFolder;
};

} // namespace

int main(int argc, char** argv)
{
   ::testing::InitGoogleTest(&argc, argv);
   ::testing::AddGlobalTestEnvironment(new TemporaryUserFolder);
   return RUN_ALL_TESTS();
}
