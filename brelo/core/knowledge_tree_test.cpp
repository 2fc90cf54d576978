#include "brelo/core/knowledge_tree.h"

#include <gtest/gtest.h>

namespace brelo::core {
namespace {

const WorkspaceId kWs = WorkspaceId::from_u128(1);
const KnowledgeBaseId kKb = KnowledgeBaseId::from_u128(2);
const KnowledgeBaseId kOtherKb = KnowledgeBaseId::from_u128(9);

KnowledgeNodeId nid(u128 n) { return KnowledgeNodeId::from_u128(n); }

KnowledgeNode node(u128 id, std::optional<u128> parent, u128 key = 1,
                   KnowledgeNodeKind kind = KnowledgeNodeKind::Folder) {
  KnowledgeNode n;
  n.id = nid(id);
  n.workspace_id = kWs;
  n.knowledge_base_id = kKb;
  if (parent) n.parent_id = nid(*parent);
  n.kind = kind;
  n.name = "n";
  n.order_key = OrderKey(key);
  n.created_at_ms = 10;
  n.updated_at_ms = 10;
  return n;
}

NodeParent at(std::optional<u128> parent) {
  return {kWs, kKb, parent ? std::optional(nid(*parent)) : std::nullopt};
}

std::string err(const std::expected<void, DomainError>& r) { return r ? "" : display(r.error()); }

TEST(KnowledgeNode, TimestampOrder) {
  KnowledgeNode ok = node(1, std::nullopt);
  ok.deleted_at_ms = 10;
  EXPECT_TRUE(KnowledgeNode::make(ok));
  ok.deleted_at_ms = 9;
  EXPECT_EQ(display(KnowledgeNode::make(ok).error()), "updated timestamp cannot move backwards");
}

TEST(KnowledgeTree, InsertRules) {
  KnowledgeTree tree;
  EXPECT_EQ(err(tree.insert(node(2, 1))),
            "knowledge node 00000000-0000-0000-0000-000000000001 does not exist");
  ASSERT_EQ(err(tree.insert(node(1, std::nullopt))), "");
  EXPECT_EQ(err(tree.insert(node(1, std::nullopt, 7))),
            "knowledge node 00000000-0000-0000-0000-000000000001 already exists");
  EXPECT_EQ(tree.get(nid(1))->order_key, OrderKey(1));
  KnowledgeNode foreign = node(3, 1);
  foreign.knowledge_base_id = kOtherKb;
  EXPECT_EQ(err(tree.insert(foreign)), "parent node belongs to a different workspace or knowledge base");
}

TEST(KnowledgeTree, ChildrenInKeyThenIdOrder) {
  KnowledgeTree tree;
  ASSERT_TRUE(tree.insert(node(5, std::nullopt, 30)));
  ASSERT_TRUE(tree.insert(node(4, std::nullopt, 10)));
  ASSERT_TRUE(tree.insert(node(3, std::nullopt, 10)));
  ASSERT_TRUE(tree.insert(node(6, 5, 1)));
  std::vector<KnowledgeNodeId> ids;
  for (auto* n : tree.children_of(at(std::nullopt))) ids.push_back(n->id);
  EXPECT_EQ(ids, (std::vector{nid(3), nid(4), nid(5)}));
  EXPECT_EQ(tree.children_of(at(6)).size(), 0u);
}

TEST(KnowledgeTree, PlaceNodeRules) {
  KnowledgeTree tree;
  ASSERT_TRUE(tree.insert(node(1, std::nullopt, 5)));
  ASSERT_TRUE(tree.insert(node(2, 1)));
  ASSERT_TRUE(tree.insert(node(3, 2)));
  auto r = tree.place_node(nid(1), at(3), OrderKey(1), Version(0), 20);
  EXPECT_EQ(display(r.error()), "moving the node would create a cycle");
  r = tree.place_node(nid(1), at(std::nullopt), OrderKey(5), Version(0), 20);
  EXPECT_EQ(*r, PlaceOutcome::Unchanged);
  EXPECT_EQ(tree.get(nid(1))->version, Version(0));
  r = tree.place_node(nid(1), at(std::nullopt), OrderKey(6), Version(0), 20);
  EXPECT_EQ(*r, PlaceOutcome::Changed);
  EXPECT_EQ(tree.get(nid(1))->version, Version(1));
  EXPECT_EQ(tree.get(nid(1))->updated_at_ms, 20);
  r = tree.place_node(nid(3), at(std::nullopt), OrderKey(7), Version(0), 5);
  EXPECT_EQ(display(r.error()), "updated timestamp cannot move backwards");
  r = tree.place_node(nid(3), at(std::nullopt), OrderKey(7), Version(4), 50);
  EXPECT_EQ(display(r.error()), "aggregate version conflict: expected Version(4), actual Version(0)");
  r = tree.place_node(nid(3), {kWs, kOtherKb, std::nullopt}, OrderKey(7), Version(0), 50);
  EXPECT_EQ(display(r.error()), "parent node belongs to a different workspace or knowledge base");
}

TEST(KnowledgeTree, SubtreeTrashAndRestore) {
  KnowledgeTree tree;
  ASSERT_TRUE(tree.insert(node(1, std::nullopt)));
  ASSERT_TRUE(tree.insert(node(3, 1)));
  ASSERT_TRUE(tree.insert(node(2, 1)));
  ASSERT_TRUE(tree.insert(node(4, 3)));
  auto ids = tree.subtree_ids(nid(1));
  EXPECT_EQ(*ids, (std::vector{nid(1), nid(2), nid(3), nid(4)}));
  EXPECT_EQ(*tree.subtree_ids(nid(4)), std::vector{nid(4)});

  // A refusal part-way leaves every node untouched.
  KnowledgeTree copy = tree;
  KnowledgeNode late = *copy.get(nid(4));
  EXPECT_EQ(display(copy.trash_subtree(nid(1), *ids, Version(0), 5).error()),
            "updated timestamp cannot move backwards");
  EXPECT_EQ(copy.get(nid(1))->deleted_at_ms, std::nullopt);

  ASSERT_TRUE(tree.trash_subtree(nid(1), *ids, Version(0), 100));
  for (const auto& id : *ids) {
    EXPECT_EQ(tree.get(id)->deleted_at_ms, 100);
    EXPECT_EQ(tree.get(id)->version, Version(1));
  }
  // Restoring the trashed child 3 while its parent 1 stays trashed: it moves to
  // the root level, version + 2; its child comes back with version + 1.
  auto sub = *tree.subtree_ids(nid(3));
  ASSERT_TRUE(tree.restore_subtree(nid(3), sub, Version(1), 200));
  EXPECT_EQ(tree.get(nid(3))->parent_id, std::nullopt);
  EXPECT_EQ(tree.get(nid(3))->version, Version(3));
  EXPECT_EQ(tree.get(nid(4))->version, Version(2));
  EXPECT_EQ(tree.get(nid(4))->deleted_at_ms, std::nullopt);
  EXPECT_EQ(tree.get(nid(1))->deleted_at_ms, 100);
}

TEST(BuildTree, PassesAndOrphans) {
  // Child listed before its parent (a non-root): deferred, placed next pass.
  auto built = build_tree({node(3, 2), node(1, std::nullopt), node(2, 1)});
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->size(), 3u);
  auto orphan = build_tree({node(1, std::nullopt), node(3, 7)});
  EXPECT_EQ(orphan.error(), "knowledge tree has orphaned nodes");
}

}  // namespace
}  // namespace brelo::core
