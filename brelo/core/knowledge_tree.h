// brelo/core/knowledge_tree.h — the in-memory tree a job checks its change on.
//
// A KnowledgeTree maps node ids (ordered by their bytes) to nodes. It is
// filled only through insert, which keeps: ids unique, every parent present,
// every ancestor in the node's workspace and knowledge base, no cycles.
//
//   KnowledgeTree tree;
//   PLATFORM_TRY_VOID(tree.insert(root));              // parents before children
//   auto kids = tree.children_of({ws, kb, root.id}); // sibling order: key, then id
//   PLATFORM_TRY(auto outcome, tree.place_node(id, {ws, kb, std::nullopt}, key, v, now));
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "brelo/core/domain_error.h"
#include "brelo/core/knowledge_node.h"

namespace brelo::core {

enum class PlaceOutcome : std::uint8_t { Changed, Unchanged };

class KnowledgeTree {
 public:
  using Map = std::map<KnowledgeNodeId, KnowledgeNode>;

  const KnowledgeNode* get(const KnowledgeNodeId& id) const;
  std::size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }
  const Map& nodes() const { return nodes_; }

  // insert adds the node, or refuses it (DuplicateKnowledgeNode,
  // MissingKnowledgeNode, CrossBoundaryParent, KnowledgeNodeCycle) and leaves
  // the tree as it was.
  [[nodiscard]] std::expected<void, DomainError> insert(KnowledgeNode node);

  // check_parent_chain walks the would-be ancestors of `node_id`, nearest
  // first: a cycle, a missing ancestor or one outside the workspace and
  // knowledge base is refused.
  [[nodiscard]] std::expected<void, DomainError> check_parent_chain(
      const KnowledgeNodeId& node_id, const WorkspaceId& workspace_id, const KnowledgeBaseId& knowledge_base_id,
      const std::optional<KnowledgeNodeId>& parent_id) const;

  // children_of lists the nodes placed at `place`, by order key then id.
  std::vector<const KnowledgeNode*> children_of(const NodeParent& place) const;

  // place_node is the move rule: puts the node at `place` with `order_key`,
  // raising its version and setting updated_at_ms, or answers Unchanged when
  // parent and key already match.
  [[nodiscard]] std::expected<PlaceOutcome, DomainError> place_node(const KnowledgeNodeId& node_id,
                                                                    const NodeParent& place, OrderKey order_key,
                                                                    Version expected_version, std::int64_t now_ms);

  // subtree_ids: the root, then its descendants breadth first, the children
  // of each node in id order.
  [[nodiscard]] std::expected<std::vector<KnowledgeNodeId>, DomainError> subtree_ids(const KnowledgeNodeId& root) const;

  // trash_subtree marks every node of `subtree` (root first) deleted at
  // `now_ms`; all or nothing.
  [[nodiscard]] std::expected<void, DomainError> trash_subtree(const KnowledgeNodeId& root,
                                                               std::span<const KnowledgeNodeId> subtree,
                                                               Version expected_version, std::int64_t now_ms);

  // restore_subtree brings the trashed nodes of `subtree` back; a root whose
  // parent is trashed or absent moves to the root level. All or nothing.
  [[nodiscard]] std::expected<void, DomainError> restore_subtree(const KnowledgeNodeId& root,
                                                                 std::span<const KnowledgeNodeId> subtree,
                                                                 Version expected_version, std::int64_t now_ms);

 private:
  KnowledgeNode* find(const KnowledgeNodeId& id);
  Map nodes_;
};

// placement_order: the order in which build_tree places nodes, as indices
// 0..count-1 (node_at(i) gives node i): nodes without a parent first, in
// given order, then passes that place each node whose parent is placed, until
// a pass places nothing. Fewer indices than nodes means orphans (or a cycle):
// callers insert the placed ones first, so an insert refusal comes before
// the orphan refusal, as it does pass by pass.
template <class NodeAt>
std::vector<std::size_t> placement_order(std::size_t count, NodeAt node_at) {
  std::vector<std::size_t> pending;
  pending.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!node_at(i).parent_id) pending.push_back(i);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (node_at(i).parent_id) pending.push_back(i);
  }
  std::unordered_set<KnowledgeNodeId> placed;
  placed.reserve(count);
  std::vector<std::size_t> order;
  order.reserve(count);
  while (!pending.empty()) {
    std::vector<std::size_t> deferred;
    for (std::size_t i : pending) {
      const KnowledgeNode& node = node_at(i);
      if (node.parent_id && !placed.contains(*node.parent_id)) {
        deferred.push_back(i);
        continue;
      }
      placed.insert(node.id);
      order.push_back(i);
    }
    if (deferred.size() == pending.size()) break;
    pending = std::move(deferred);
  }
  return order;
}

inline constexpr std::string_view kOrphanedNodes = "knowledge tree has orphaned nodes";

// build_tree fills a tree in passes: nodes without a parent first (row order
// kept inside each group), a node deferred while its parent is not placed.
// Refusals: the inserting DomainError's text, or "knowledge tree has orphaned
// nodes" when a pass places nothing.
[[nodiscard]] std::expected<KnowledgeTree, std::string> build_tree(std::vector<KnowledgeNode> nodes);

}  // namespace brelo::core
