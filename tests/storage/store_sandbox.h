// A private HOME, XDG folders and time zone for each preset-store test; restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::testing {

class StoreSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<TempHome>();
    std::filesystem::create_directories(home_->data());
    set_zone("UTC");
  }
  void TearDown() override {
    home_.reset();
    ::tzset();
  }

  /// The local time zone for this test only.
  void set_zone(const char* zone) {
    home_->set("TZ", std::filesystem::path(zone));
    ::tzset();
  }

  std::filesystem::path root() const { return home_->home(); }
  std::filesystem::path home() const { return home_->home(); }
  std::filesystem::path data_home() const { return home_->data(); }

  static void write(const std::filesystem::path& path, const std::string& bytes) {
    testing::write_file(path, bytes);
  }
  static std::string read(const std::filesystem::path& path) { return testing::read_file(path); }
  /// File names of a folder, sorted.
  static std::vector<std::string> names_in(const std::filesystem::path& folder) {
    return testing::names_in(folder);
  }

 private:
  std::unique_ptr<TempHome> home_;
};

}  // namespace gl::testing
