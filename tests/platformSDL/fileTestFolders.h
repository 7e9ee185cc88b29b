#pragma once
// Test fixture: a fresh user data folder U and working folder W under a temporary root,
// installed as the base folders for the test and removed afterwards.

#include "platformSDL/platformFolders.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

class BaseFolderTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      mTemp.useAsBaseFolders("user", "work");
      mRoot = mTemp.path().string();
      mUser = mRoot + "/user";
      mWork = mRoot + "/work";
      Platform::setUserDirectoryArguments(0, nullptr);
   }
   void TearDown() override { Platform::setUserDirectoryArguments(0, nullptr); }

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

   TestSupport::TempFolder mTemp{"mwFiles"};
   std::string mRoot, mUser, mWork;
};
