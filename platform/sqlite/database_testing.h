// platform/sqlite/database_testing.h — a fresh folder for one test's database
// files, and a fixture with a connection on a file in it. Used by the tests of
// this module only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/sqlite/connection.h"

namespace platform::sqlite::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "platform-sqlite-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A test with `db_` open (read-write, created) on test.sqlite3 in `dir_`.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = Connection::open(dir_.file("test.sqlite3"));
    ASSERT_TRUE(db.has_value()) << debug_string(db.error());
    db_.emplace(std::move(db).value());
  }
  TempDir dir_;
  std::optional<Connection> db_;
};

}  // namespace platform::sqlite::testing
