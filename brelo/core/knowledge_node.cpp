#include "brelo/core/knowledge_node.h"

namespace brelo::core {

std::string_view node_kind_text(KnowledgeNodeKind kind) {
  return kind == KnowledgeNodeKind::Folder ? "folder" : "document";
}

std::optional<KnowledgeNodeKind> parse_node_kind(std::string_view text) {
  if (text == "folder") return KnowledgeNodeKind::Folder;
  if (text == "document") return KnowledgeNodeKind::Document;
  return std::nullopt;
}

std::expected<KnowledgeNode, DomainError> KnowledgeNode::make(KnowledgeNode node) {
  if (node.updated_at_ms < node.created_at_ms ||
      (node.deleted_at_ms && *node.deleted_at_ms < node.updated_at_ms)) {
    return std::unexpected(DomainError::of(DomainError::Kind::TimestampRegression));
  }
  return node;
}

}  // namespace brelo::core
