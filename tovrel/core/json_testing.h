// Helpers shared by the JSON tests of this module: read a text as T and
// report either its canonical written form or the exact error text.
#pragma once

#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace tovrel::core::testing {

// The written form of the value read from `text`, or "ERR: " and the error.
template <class T>
std::string rewrite(std::string_view text) {
  auto v = platform::json::from_json<T>(text);
  if (!v) return "ERR: " + v.error().to_string();
  return platform::json::to_json(*v);
}

// The error text of reading `text` as T, or "OK" when it reads.
template <class T>
std::string read_error(std::string_view text) {
  auto v = platform::json::from_json<T>(text);
  if (v) return "OK";
  return v.error().to_string();
}

// Every written value reads back equal and writes back the same bytes, and
// the measuring writer counts exactly those bytes.
template <class T>
::testing::AssertionResult round_trips(const T& value) {
  const std::string text = platform::json::to_json(value);
  auto back = platform::json::from_json<T>(text);
  if (!back) return ::testing::AssertionFailure() << text << " does not read back: " << back.error().to_string();
  if (!(*back == value)) return ::testing::AssertionFailure() << text << " reads back as a different value";
  const std::string again = platform::json::to_json(*back);
  if (again != text) return ::testing::AssertionFailure() << text << " rewrites as " << again;
  if (platform::json::json_size(value) != text.size())
    return ::testing::AssertionFailure() << text << " measures " << platform::json::json_size(value);
  return ::testing::AssertionSuccess();
}

}  // namespace tovrel::core::testing
