// Helpers of the writer's tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "src/vault/writer.h"

namespace quorla::vault {

// 2024-01-15T10:30:00Z
inline constexpr std::chrono::sys_seconds kMorning{std::chrono::seconds(1705314600)};

inline Clock fixed_clock(std::chrono::system_clock::time_point time = kMorning) {
  return [time] { return time; };
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Permissions do not bind root: a test running as root takes another effective user for a while
// (the real user stays root, so it can come back).
class UnprivilegedScope {
 public:
  UnprivilegedScope() : was_root_(geteuid() == 0) {
    if (was_root_) {
      EXPECT_EQ(seteuid(65534), 0);
    }
  }
  ~UnprivilegedScope() {
    if (was_root_) {
      EXPECT_EQ(seteuid(0), 0);
    }
  }
  UnprivilegedScope(const UnprivilegedScope&) = delete;
  UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

 private:
  bool was_root_;
};

}  // namespace quorla::vault
