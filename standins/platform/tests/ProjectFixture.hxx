// For the platform's tests: a project directory of the test's own, which Resources starts on.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "FreshDirectory.hxx"
#include "Platform.hxx"
#include "Resources.hxx"

// A project directory of the test's own: config/config and the files it names.
class Project : public ::testing::Test {
 protected:
  void SetUp() override {
    Resources::reset();
    Platform::reset();
    dir = freshDirectory("platform_project_");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/config"));
  }
  void TearDown() override {
    Resources::reset();
    Platform::reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }

  // Resources::begin on the project, with what it reported on standard error; its result
  // in `opened`.
  std::string begin(const std::string& path) {
    std::vector<std::string> args = {"prog", "-path", path};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    int argc = static_cast<int>(argv.size());
    testing::internal::CaptureStderr();
    opened = Resources::begin(argc, argv.data());
    return testing::internal::GetCapturedStderr();
  }

  bool known(const char* name) {
    DpIdentifier id;
    return Platform::store().getId(name, id);
  }

  std::string dir;
  bool opened = false;
};
