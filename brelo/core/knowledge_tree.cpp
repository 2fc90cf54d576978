#include "brelo/core/knowledge_tree.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace brelo::core {
namespace {

using K = DomainError::Kind;

std::unexpected<DomainError> fail(K kind) { return std::unexpected(DomainError::of(kind)); }

// Raises the version by one or reports the overflow as InvalidValue.
[[nodiscard]] std::expected<void, DomainError> bump(KnowledgeNode& node) {
  auto next = node.version.next();
  if (!next) return std::unexpected(DomainError::invalid_value(next.error()));
  node.version = *next;
  return {};
}

}  // namespace

const KnowledgeNode* KnowledgeTree::get(const KnowledgeNodeId& id) const {
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

KnowledgeNode* KnowledgeTree::find(const KnowledgeNodeId& id) {
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

std::expected<void, DomainError> KnowledgeTree::insert(KnowledgeNode node) {
  if (nodes_.contains(node.id)) return std::unexpected(DomainError::duplicate_node(node.id));
  PLATFORM_TRY_VOID(check_parent_chain(node.id, node.workspace_id, node.knowledge_base_id,
                                    node.parent_id));
  const KnowledgeNodeId id = node.id;
  nodes_.emplace(id, std::move(node));
  return {};
}

std::expected<void, DomainError> KnowledgeTree::check_parent_chain(
    const KnowledgeNodeId& node_id, const WorkspaceId& workspace_id,
    const KnowledgeBaseId& knowledge_base_id,
    const std::optional<KnowledgeNodeId>& parent_id) const {
  if (!parent_id) return {};
  // Chains are short in practice; a vector beats a hash set until they are not.
  std::vector<KnowledgeNodeId> visited;
  std::unordered_set<KnowledgeNodeId> visited_set;
  KnowledgeNodeId current = *parent_id;
  for (;;) {
    if (current == node_id) return fail(K::KnowledgeNodeCycle);
    if (visited_set.empty()) {
      if (std::find(visited.begin(), visited.end(), current) != visited.end()) {
        return fail(K::KnowledgeNodeCycle);
      }
      visited.push_back(current);
      if (visited.size() > 32) visited_set.insert(visited.begin(), visited.end());
    } else if (!visited_set.insert(current).second) {
      return fail(K::KnowledgeNodeCycle);
    }
    const KnowledgeNode* ancestor = get(current);
    if (ancestor == nullptr) return std::unexpected(DomainError::missing_node(current));
    if (ancestor->workspace_id != workspace_id || ancestor->knowledge_base_id != knowledge_base_id) {
      return fail(K::CrossBoundaryParent);
    }
    if (!ancestor->parent_id) return {};
    current = *ancestor->parent_id;
  }
}

std::vector<const KnowledgeNode*> KnowledgeTree::children_of(const NodeParent& place) const {
  std::vector<const KnowledgeNode*> out;
  for (const auto& [id, node] : nodes_) {
    if (node.workspace_id == place.workspace_id &&
        node.knowledge_base_id == place.knowledge_base_id && node.parent_id == place.node_id) {
      out.push_back(&node);
    }
  }
  // The map walk is in id order, so a stable sort by key keeps ids ascending on ties.
  std::stable_sort(out.begin(), out.end(), [](const KnowledgeNode* a, const KnowledgeNode* b) {
    return a->order_key < b->order_key;
  });
  return out;
}

std::expected<PlaceOutcome, DomainError> KnowledgeTree::place_node(
    const KnowledgeNodeId& node_id, const NodeParent& place, OrderKey order_key,
    Version expected_version, std::int64_t now_ms) {
  KnowledgeNode* node = find(node_id);
  if (node == nullptr) return std::unexpected(DomainError::missing_node(node_id));
  PLATFORM_TRY_VOID(
      check_parent_chain(node_id, node->workspace_id, node->knowledge_base_id, place.node_id));
  if (node->workspace_id != place.workspace_id ||
      node->knowledge_base_id != place.knowledge_base_id) {
    return fail(K::CrossBoundaryParent);
  }
  if (node->deleted_at_ms) return fail(K::DeletedAggregate);
  if (node->version != expected_version) {
    return std::unexpected(DomainError::version_conflict(expected_version, node->version));
  }
  if (now_ms < node->updated_at_ms) return fail(K::TimestampRegression);
  if (node->parent_id == place.node_id && node->order_key == order_key) {
    return PlaceOutcome::Unchanged;
  }
  auto next = node->version.next();
  if (!next) return std::unexpected(DomainError::invalid_value(next.error()));
  node->parent_id = place.node_id;
  node->order_key = order_key;
  node->version = *next;
  node->updated_at_ms = now_ms;
  return PlaceOutcome::Changed;
}

std::expected<std::vector<KnowledgeNodeId>, DomainError> KnowledgeTree::subtree_ids(
    const KnowledgeNodeId& root) const {
  if (!nodes_.contains(root)) return std::unexpected(DomainError::missing_node(root));
  // One pass groups children by parent (in id order, as the map walks), so the
  // breadth-first walk below costs O(n) instead of one scan per node.
  std::unordered_map<KnowledgeNodeId, std::vector<KnowledgeNodeId>> children;
  for (const auto& [id, node] : nodes_) {
    if (node.parent_id) children[*node.parent_id].push_back(id);
  }
  std::vector<KnowledgeNodeId> out{root};
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto it = children.find(out[i]);
    if (it == children.end()) continue;
    out.insert(out.end(), it->second.begin(), it->second.end());
  }
  return out;
}

std::expected<void, DomainError> KnowledgeTree::trash_subtree(
    const KnowledgeNodeId& root, std::span<const KnowledgeNodeId> subtree,
    Version expected_version, std::int64_t now_ms) {
  // Changes are staged and applied only when every node passed, so a refusal
  // leaves the tree untouched.
  std::vector<KnowledgeNode> staged;
  staged.reserve(subtree.size());
  for (const KnowledgeNodeId& id : subtree) {
    const KnowledgeNode* current = get(id);
    if (current == nullptr) return std::unexpected(DomainError::missing_node(id));
    if (id == root && current->version != expected_version) {
      return std::unexpected(DomainError::version_conflict(expected_version, current->version));
    }
    if (now_ms < current->updated_at_ms) return fail(K::TimestampRegression);
    if (current->deleted_at_ms == now_ms) continue;
    KnowledgeNode node = *current;
    node.deleted_at_ms = now_ms;
    PLATFORM_TRY_VOID(bump(node));
    node.updated_at_ms = now_ms;
    staged.push_back(std::move(node));
  }
  for (KnowledgeNode& node : staged) nodes_[node.id] = std::move(node);
  return {};
}

std::expected<void, DomainError> KnowledgeTree::restore_subtree(
    const KnowledgeNodeId& root, std::span<const KnowledgeNodeId> subtree,
    Version expected_version, std::int64_t now_ms) {
  const KnowledgeNode* root_node = get(root);
  if (root_node == nullptr) return std::unexpected(DomainError::missing_node(root));
  std::unordered_map<KnowledgeNodeId, KnowledgeNode> staged;
  bool can_stay = true;
  if (root_node->parent_id) {
    const KnowledgeNode* parent = get(*root_node->parent_id);
    can_stay = parent != nullptr && parent->is_live();
  }
  if (root_node->version != expected_version) {
    return std::unexpected(DomainError::version_conflict(expected_version, root_node->version));
  }
  if (!can_stay) {
    if (now_ms < root_node->updated_at_ms) return fail(K::TimestampRegression);
    KnowledgeNode moved = *root_node;
    moved.parent_id.reset();
    PLATFORM_TRY_VOID(bump(moved));
    moved.updated_at_ms = now_ms;
    staged.emplace(root, std::move(moved));
  }
  for (const KnowledgeNodeId& id : subtree) {
    auto it = staged.find(id);
    const KnowledgeNode* current = it != staged.end() ? &it->second : get(id);
    if (current == nullptr) return std::unexpected(DomainError::missing_node(id));
    if (now_ms < current->updated_at_ms) return fail(K::TimestampRegression);
    if (current->is_live()) continue;
    KnowledgeNode node = *current;
    node.deleted_at_ms.reset();
    PLATFORM_TRY_VOID(bump(node));
    node.updated_at_ms = now_ms;
    staged.insert_or_assign(id, std::move(node));
  }
  for (auto& [id, node] : staged) nodes_[id] = std::move(node);
  return {};
}

std::expected<KnowledgeTree, std::string> build_tree(std::vector<KnowledgeNode> nodes) {
  auto order = placement_order(nodes.size(), [&nodes](std::size_t i) -> const KnowledgeNode& { return nodes[i]; });
  KnowledgeTree tree;
  for (std::size_t i : order) {
    if (auto inserted = tree.insert(std::move(nodes[i])); !inserted) {
      return std::unexpected(display(inserted.error()));
    }
  }
  if (order.size() != nodes.size()) return std::unexpected(std::string(kOrphanedNodes));
  return tree;
}

}  // namespace brelo::core
