#include "platform/base/trace.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace platform::base {
namespace {

struct Cache {
  std::mutex mu;
  // One table per rule, keyed by variable name.
  std::map<std::string, bool, std::less<>> answers[2];
};

Cache& cache() {
  static auto* c = new Cache();
  return *c;
}

}  // namespace

bool trace_value_enabled(std::string_view value, TraceRule rule) {
  switch (rule) {
    case TraceRule::Lenient: {
      std::string lower(value);
      for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      return lower == "1" || lower == "on" || lower == "yes" || lower == "true";
    }
    case TraceRule::ExactTruthy:
      return value == "1" || value == "true" || value == "TRUE" || value == "yes" || value == "YES";
  }
  return false;
}

bool trace_enabled(std::string_view variable, TraceRule rule) {
  auto& c = cache();
  std::lock_guard lock(c.mu);
  auto& answers = c.answers[rule == TraceRule::Lenient ? 0 : 1];
  if (auto it = answers.find(variable); it != answers.end()) return it->second;
  std::string name(variable);
  const char* value = std::getenv(name.c_str());
  const bool on = value != nullptr && trace_value_enabled(value, rule);
  answers.emplace(std::move(name), on);
  return on;
}

void reset_trace_cache_for_tests() {
  auto& c = cache();
  std::lock_guard lock(c.mu);
  for (auto& answers : c.answers) answers.clear();
}

}  // namespace platform::base
