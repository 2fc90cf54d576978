#include "brelo/core/name_rule.h"

#include <cstdint>

namespace brelo::core {
namespace {

// Decodes one UTF-8 sequence at text[i]; returns the code point and its length,
// or {0xFFFFFFFF, 1} for a byte that starts no valid sequence.
struct Decoded {
  std::uint32_t cp;
  std::size_t len;
};

Decoded decode_at(std::string_view text, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len = 0;
  std::uint32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return {0xFFFFFFFF, 1};
  }
  if (i + len > text.size()) return {0xFFFFFFFF, 1};
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return {0xFFFFFFFF, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, len};
}

bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decode_at(text, begin);
    if (!is_white_space(d.cp)) break;
    begin += d.len;
  }
  // Walk forward remembering the end of the last non-white character, so the
  // trailing trim never has to decode UTF-8 backwards.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    const Decoded d = decode_at(text, i);
    i += d.len;
    if (!is_white_space(d.cp)) end = i;
  }
  return text.substr(begin, end - begin);
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) i += decode_at(text, i).len;
  return n;
}

std::expected<std::string, ValueError> check_name(std::string_view text, std::string_view label,
                                                  std::size_t max) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::unexpected(ValueError::empty(label));
  if (count_chars(trimmed) > max) return std::unexpected(ValueError::too_long(label, max));
  return std::string(trimmed);
}

std::expected<std::string, ValueError> check_workspace_name(std::string_view text) {
  return check_name(text, "workspace name", kWorkspaceNameMax);
}

std::expected<std::string, ValueError> validate_knowledge_base_name(std::string_view text) {
  return check_name(text, "knowledge base name", kKnowledgeBaseNameMax);
}

std::expected<std::string, ValueError> check_node_name(std::string_view text) {
  return check_name(text, "node name", kNodeNameMax);
}

std::expected<TagName, ValueError> TagName::make(std::string_view text) {
  auto checked = check_name(text, "tag name", kTagNameMax);
  if (!checked) return std::unexpected(checked.error());
  return TagName(std::move(*checked));
}

}  // namespace brelo::core
