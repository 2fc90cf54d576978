// Fuzz target: the edit operation reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovrel/core/edit_operation_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrel::core;
  auto op = parse_edit_operation(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!op) return 0;
  const std::string once = edit_operation_to_json(*op);
  auto again = parse_edit_operation(once);
  if (!again || edit_operation_to_json(*again) != once) __builtin_trap();
  if (platform::json::json_size(*op) != once.size()) __builtin_trap();
  return 0;
}
