#include "platform/base/error.h"

#include <cstdio>
#include <cstdlib>

namespace platform::base {

std::string with_detail(std::string_view text, std::string_view detail) {
  std::string out(text);
  if (!detail.empty()) {
    out += ": ";
    out += detail;
  }
  return out;
}

ContextError::ContextError(std::string message) { chain_.push_back(std::move(message)); }

ContextError ContextError::context(std::string_view outer) && {
  chain_.insert(chain_.begin(), std::string(outer));
  return std::move(*this);
}

ContextError ContextError::context(std::string_view outer) const& {
  ContextError copy = *this;
  return std::move(copy).context(outer);
}

std::string ContextError::display() const {
  std::string out;
  for (const auto& part : chain_) {
    if (!out.empty()) out += ": ";
    out += part;
  }
  return out;
}

const std::string& ContextError::outermost() const {
  static const std::string kEmpty;
  return chain_.empty() ? kEmpty : chain_.front();
}

const std::string& ContextError::root_cause() const {
  static const std::string kEmpty;
  return chain_.empty() ? kEmpty : chain_.back();
}

void fatal(std::string_view message) {
  // One write so that the line is not interleaved with other threads' output.
  std::string line(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform::base
