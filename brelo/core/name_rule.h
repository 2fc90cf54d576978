// brelo/core/name_rule.h — the one name rule and its four members.
//
// A name is trimmed of Unicode White_Space at both ends, must not be empty,
// and may hold at most a fixed number of characters (Unicode scalar values):
//   check_node_name("  Plan  ")          -> "Plan"
//   check_workspace_name(" \u3000 ")     -> ValueError "workspace name cannot be empty"
// The text is read by platform/base's UTF-8 rule: an overlong form or a
// surrogate is no character (never trimmed), and each invalid subpart counts
// as one character.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "brelo/core/value_error.h"

namespace brelo::core {

inline constexpr std::size_t kWorkspaceNameMax = 100;
inline constexpr std::size_t kKnowledgeBaseNameMax = 120;
inline constexpr std::size_t kNodeNameMax = 255;
inline constexpr std::size_t kTagNameMax = 100;

// check_name returns a copy of the trimmed text, or Empty / TooLong with the label.
[[nodiscard]] std::expected<std::string, ValueError> check_name(std::string_view text, std::string_view label,
                                                                std::size_t max);

[[nodiscard]] std::expected<std::string, ValueError> check_workspace_name(std::string_view text);
[[nodiscard]] std::expected<std::string, ValueError> validate_knowledge_base_name(std::string_view text);
[[nodiscard]] std::expected<std::string, ValueError> check_node_name(std::string_view text);

// A validated tag name: only made through TagName::make.
class TagName {
 public:
  [[nodiscard]] static std::expected<TagName, ValueError> make(std::string_view text);
  const std::string& str() const { return value_; }
  friend bool operator==(const TagName&, const TagName&) = default;

 private:
  explicit TagName(std::string value) : value_(std::move(value)) {}
  std::string value_;
};

}  // namespace brelo::core
