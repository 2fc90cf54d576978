// brelo/core/knowledge_node.h — one folder or document of a knowledge base.
//
// Every value keeps created <= updated <= deleted (when deleted):
//   auto node = KnowledgeNode::make({...});   // TimestampRegression otherwise
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "brelo/core/domain_error.h"
#include "brelo/core/icon_ref.h"
#include "brelo/core/ids.h"
#include "brelo/core/order_key.h"
#include "brelo/core/version.h"

namespace brelo::core {

enum class KnowledgeNodeKind : std::uint8_t { Folder, Document };

// "folder" / "document".
std::string_view node_kind_text(KnowledgeNodeKind kind);
std::optional<KnowledgeNodeKind> parse_node_kind(std::string_view text);

struct KnowledgeNode {
  KnowledgeNodeId id;
  WorkspaceId workspace_id;
  KnowledgeBaseId knowledge_base_id;
  std::optional<KnowledgeNodeId> parent_id;
  KnowledgeNodeKind kind = KnowledgeNodeKind::Document;
  std::string name;
  std::optional<IconRef> icon;
  OrderKey order_key;
  AccountId created_by;
  Version version;
  std::int64_t created_at_ms = 0;
  std::int64_t updated_at_ms = 0;
  std::optional<std::int64_t> deleted_at_ms;

  bool is_live() const { return !deleted_at_ms.has_value(); }

  // make checks the timestamp order of the given value (the fields arrive
  // already validated) and returns it, or TimestampRegression.
  [[nodiscard]] static std::expected<KnowledgeNode, DomainError> make(KnowledgeNode node);

  friend bool operator==(const KnowledgeNode&, const KnowledgeNode&) = default;
};

// A place in the tree: a parent node, or the root level when node_id is empty.
struct NodeParent {
  WorkspaceId workspace_id;
  KnowledgeBaseId knowledge_base_id;
  std::optional<KnowledgeNodeId> node_id;
  friend bool operator==(const NodeParent&, const NodeParent&) = default;
};

}  // namespace brelo::core
