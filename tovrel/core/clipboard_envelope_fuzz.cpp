// Fuzz target: the clipboard envelope reader. The first line of the input is
// the clipboard text, the rest the envelope JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovrel/core/clipboard_envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrel::core;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nl = input.find('\n');
  const std::string_view text = nl == std::string_view::npos ? std::string_view() : input.substr(0, nl);
  const std::string_view json = nl == std::string_view::npos ? input : input.substr(nl + 1);
  auto sel = read_clipboard_envelope(json, text);
  if (!sel) return 0;
  const auto built = build_clipboard_envelope(*sel, std::nullopt);
  if (!read_clipboard_envelope(built.metadata_json, built.text)) __builtin_trap();
  return 0;
}
