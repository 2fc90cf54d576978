#include "brelo/core/name_rule.h"

#include "platform/base/unicode.h"

namespace brelo::core {

std::expected<std::string, ValueError> check_name(std::string_view text, std::string_view label,
                                                  std::size_t max) {
  const std::string_view trimmed = platform::base::trim_white_space(text);
  if (trimmed.empty()) return std::unexpected(ValueError::empty(label));
  if (platform::base::scalar_count(trimmed) > max) return std::unexpected(ValueError::too_long(label, max));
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
