#pragma once
// Test fixture: a fresh user data folder U and working folder W under a temporary root,
// installed as the base folders for the test and removed afterwards.

#include "platformSDL/platformFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class BaseFolderTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      std::string pattern = (std::filesystem::temp_directory_path() / "mwFilesXXXXXX").string();
      ASSERT_NE(mkdtemp(pattern.data()), nullptr);
      mRoot = pattern;
      mUser = mRoot + "/user";
      mWork = mRoot + "/work";
      std::filesystem::create_directories(mWork);
      Platform::overrideBaseFolders(mUser, mWork);
      Platform::setUserDirectoryArguments(0, nullptr);
   }
   void TearDown() override
   {
      Platform::overrideBaseFolders("", "");
      Platform::setUserDirectoryArguments(0, nullptr);
      std::error_code ignored;
      std::filesystem::remove_all(mRoot, ignored);
   }

   static void writeText(const std::string& path, const std::string& text)
   {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::ofstream(path, std::ios::binary) << text;
   }
   static std::string readText(const std::string& path)
   {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
   }

   std::string mRoot, mUser, mWork;
};
