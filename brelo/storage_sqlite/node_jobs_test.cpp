#include "brelo/storage_sqlite/node_jobs.h"

#include "brelo/core/icon_json.h"
#include "brelo/core/name_rule.h"
#include "brelo/storage_sqlite/product_db_testing.h"
#include "platform/base/unicode.h"

namespace brelo::storage_sqlite {
namespace {

using namespace testing;
using core::KnowledgeNodeId;

class NodeJobsTest : public ProductDbTest {
 protected:
  // A bootstrapped database whose starter documents are in the trash, so the
  // root level starts empty for key checks.
  void SetUp() override {
    bootstrap();
    for (int i = 1; i <= 2; ++i) ok(run(store().trash_node(KnowledgeNodeId::from_u128(i))));
    clock_.advance_ms(10);
  }
  KnowledgeNodeId folder(std::string name, std::optional<KnowledgeNodeId> parent = std::nullopt) {
    auto tree = ok(run(store().create_folder(parent, name)));
    return find_node(tree, platform::base::trim_white_space(name))->id;
  }
  KnowledgeNodeId document(std::string name, std::optional<KnowledgeNodeId> parent = std::nullopt) {
    auto tree = ok(run(store().create_document(parent, name)));
    return find_node(tree, platform::base::trim_white_space(name))->id;
  }
  std::string key_of(const KnowledgeNodeId& id) {
    return text("SELECT order_key FROM knowledge_nodes WHERE id=x'" + hex(id.uuid()) + "'");
  }
  std::int64_t version_of(const KnowledgeNodeId& id) {
    return count("SELECT version FROM knowledge_nodes WHERE id=x'" + hex(id.uuid()) + "'");
  }
  std::vector<std::string> names(const WorkspaceTree& tree) {
    std::vector<std::string> out;
    for (const auto& n : tree.nodes) out.push_back(n.name);
    return out;
  }
};

TEST_F(NodeJobsTest, CreateAppendsKeysPerParentAndWritesRowsAndEvent) {
  // The root level holds only trashed starters (keys 5555… and aaaa…), so the
  // first live root still gets the middle key.
  const auto a = folder("A");
  const auto b = document("  B  ");
  const auto child = folder("child", a);
  EXPECT_EQ(key_of(a), "80000000000000000000000000000000");
  EXPECT_EQ(key_of(b), "80000000000000010000000000000000");
  EXPECT_EQ(key_of(child), "80000000000000000000000000000000");
  EXPECT_EQ(text("SELECT name FROM knowledge_nodes WHERE id=x'" + hex(b.uuid()) + "'"), "B");
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents d JOIN editor_documents e USING(content_id) "
                  "WHERE d.node_id=x'" + hex(b.uuid()) + "' AND e.schema_version=1"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE event_type='document_created'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE event_type='folder_created'"), 2);
  EXPECT_EQ(text("SELECT declared_order_key FROM knowledge_node_sync_order WHERE node_id=x'" +
                 hex(child.uuid()) + "'"),
            "80000000000000000000000000000000");
  // The root folder's event names no parent node.
  EXPECT_NE(text("SELECT envelope_json FROM outbox WHERE aggregate_id=x'" + hex(a.uuid()) + "'")
                .find(R"("node_id":null},"order_key":"80000000000000000000000000000000"})"),
            std::string::npos);
}

TEST_F(NodeJobsTest, CreateRefusals) {
  const auto a = folder("A");
  ok(run(store().trash_node(a)));
  struct Case {
    std::optional<KnowledgeNodeId> parent;
    std::string name;
    std::string error;
  };
  const Case cases[] = {
      {a, "x", "knowledge node " + a.text() + " does not exist"},
      {KnowledgeNodeId::from_u128(77), "x", "knowledge node " + KnowledgeNodeId::from_u128(77).text() + " does not exist"},
      {std::nullopt, " \t ", "node name cannot be empty"},
      {KnowledgeNodeId::from_u128(77), "", "node name cannot be empty"},
      {std::nullopt, std::string(256, 'n'), "node name exceeds the maximum length of 255 characters"},
  };
  const std::int64_t before = count("SELECT COUNT(*) FROM knowledge_nodes");
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(run(store().create_document(c.parent, c.name))), refusal(c.error));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM knowledge_nodes"), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 2);
}

TEST_F(NodeJobsTest, CreateTakesAFreeKeyWhenATrashedSiblingHoldsTheCandidate) {
  const auto parent = folder("P");
  const auto first = document("first", parent);
  ok(run(store().trash_node(first)));
  const auto second = document("second", parent);
  EXPECT_NE(key_of(second), "80000000000000000000000000000000");
  EXPECT_EQ(key_of(second).size(), 32u);
}

TEST_F(NodeJobsTest, CreateAfterAFullUpperHalfNeedsARebalance) {
  const auto parent = folder("P");
  const auto last = document("last", parent);
  auto c = peek();
  ASSERT_TRUE(c.execute("UPDATE knowledge_nodes SET order_key='fffffffffffffffe0000000000000000' WHERE id=?1",
                        last.bytes()));
  document("ok", parent);
  EXPECT_EQ(key_of(find_node(ok(run(store().load_workspace_tree())), "ok")->id),
            "ffffffffffffffff0000000000000000");
  EXPECT_EQ(error_text(run(store().create_document(parent, "no"))),
            refusal("no order-key space remains between adjacent items; rebalance is required"));
}

TEST_F(NodeJobsTest, RenameAndIcon) {
  const auto a = document("A");
  const std::int64_t events = count("SELECT COUNT(*) FROM outbox");
  ok(run(store().rename_node(a, "  A  ")));
  EXPECT_EQ(version_of(a), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), events);

  clock_.advance_ms(5);
  auto tree = ok(run(store().rename_node(a, " Plan ")));
  EXPECT_EQ(find_node(tree, "Plan")->version.value(), 1u);
  EXPECT_EQ(find_node(tree, "Plan")->updated_at_ms, clock_.now_ms());
  const std::string envelope = text("SELECT envelope_json FROM outbox WHERE event_type='node_renamed'");
  EXPECT_NE(envelope.find(R"("aggregate_version":1,)"), std::string::npos);
  EXPECT_NE(envelope.find(R"("event":{"aggregate":"knowledge_node","payload":{"kind":"renamed","name":"Plan"}})"),
            std::string::npos);

  EXPECT_EQ(error_text(run(store().rename_node(KnowledgeNodeId::from_u128(1), "x"))), refusal("node not found"));
  EXPECT_EQ(error_text(run(store().rename_node(KnowledgeNodeId::from_u128(99), ""))), refusal("node not found"));
  clock_.set_ms(1);
  EXPECT_EQ(error_text(run(store().rename_node(a, "Later"))),
            refusal("updated timestamp cannot move backwards"));

  // Icons: no version, no time, no event; same kind and value writes nothing.
  const std::int64_t before = count("SELECT COUNT(*) FROM outbox");
  ok(run(store().set_node_icon(a, core::IconRef::emoji("📘"))));
  EXPECT_EQ(text("SELECT icon_json FROM knowledge_nodes WHERE id=x'" + hex(a.uuid()) + "'"),
            R"({"type":"emoji","value":"📘"})");
  tree = ok(run(store().set_node_icon(a, core::IconRef::system("📘"))));
  EXPECT_EQ(find_node(tree, "Plan")->icon, core::IconRef::system("📘"));
  ok(run(store().set_node_icon(a, std::nullopt)));
  EXPECT_EQ(count("SELECT icon_json IS NULL FROM knowledge_nodes WHERE id=x'" + hex(a.uuid()) + "'"), 1);
  EXPECT_EQ(version_of(a), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), before);
}

TEST_F(NodeJobsTest, MoveRenumbersTheDestination) {
  const auto a = document("A");
  const auto b = document("B");
  const auto c = document("C");
  auto tree = ok(run(store().move_node(c, a, NodeDropPlacement::Before)));
  EXPECT_EQ(names(tree), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(key_of(c), "3fffffffffffffffffffffffffffffff");
  EXPECT_EQ(key_of(a), "7ffffffffffffffffffffffffffffffe");
  EXPECT_EQ(key_of(b), "bffffffffffffffffffffffffffffffd");
  EXPECT_EQ(version_of(c), 1);
  EXPECT_EQ(version_of(a), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE event_type='node_moved'"), 1);

  tree = ok(run(store().move_node(c, b, NodeDropPlacement::After)));
  EXPECT_EQ(names(tree), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(error_text(run(store().move_node(a, b, NodeDropPlacement::Inside))),
            refusal("only folders accept inside drops"));
  const auto f = folder("F");
  const auto sub = folder("sub", f);
  EXPECT_EQ(error_text(run(store().move_node(f, sub, NodeDropPlacement::Inside))),
            refusal("moving the node would create a cycle"));
  EXPECT_EQ(error_text(run(store().move_node(f, sub, NodeDropPlacement::After))),
            refusal("moving the node would create a cycle"));
  tree = ok(run(store().move_node(a, f, NodeDropPlacement::Inside)));
  EXPECT_EQ(find_node(tree, "A")->parent_id, f);
  EXPECT_EQ(key_of(a), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");  // after "sub"
  EXPECT_EQ(error_text(run(store().move_node(KnowledgeNodeId::from_u128(1), a, NodeDropPlacement::After))),
            refusal("source node not found"));
  EXPECT_EQ(error_text(run(store().move_node(a, KnowledgeNodeId::from_u128(2), NodeDropPlacement::After))),
            refusal("target node not found"));
  EXPECT_TRUE(run(store().move_node(KnowledgeNodeId::from_u128(99), KnowledgeNodeId::from_u128(99),
                                    NodeDropPlacement::Inside)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM knowledge_nodes WHERE order_key LIKE 'tmp-%'"), 0);
}

TEST_F(NodeJobsTest, MoveNextToTrashedSiblingsTakesAFreeKey) {
  // The trashed starters hold 5555… and aaaa… at the root; dropping into a
  // list of two live roots computes exactly those keys.
  const auto a = document("A");
  const auto b = document("B");
  auto tree = ok(run(store().move_node(b, a, NodeDropPlacement::Before)));
  EXPECT_EQ(names(tree), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(key_of(b), "55555555555555555555555555555556");
  EXPECT_EQ(key_of(a), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab");
}

TEST_F(NodeJobsTest, TrashAndRestoreSubtrees) {
  const auto f = folder("F");
  const auto c1 = document("c1", f);
  const auto c2 = folder("c2", f);
  const auto g = document("g", c2);
  clock_.advance_ms(7);
  const std::int64_t now = clock_.now_ms();
  auto tree = ok(run(store().trash_node(f)));
  EXPECT_EQ(find_node(tree, "F"), nullptr);
  EXPECT_EQ(count("SELECT COUNT(*) FROM knowledge_nodes WHERE deleted_at_ms=" + std::to_string(now) +
                  " AND updated_at_ms=" + std::to_string(now) + " AND version=1"), 4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE event_type='node_trashed' AND aggregate_id=x'" +
                  hex(f.uuid()) + "'"), 1);
  auto trashed = ok(run(store().list_nodes()));
  EXPECT_EQ(trashed.size(), 6u);  // F's subtree and the two starters, newest first
  EXPECT_EQ(trashed.front().deleted_at_ms, now);
  EXPECT_EQ(error_text(run(store().trash_node(f))), refusal("node not found"));

  // Restoring g while its parent stays trashed makes it a root, version + 2.
  clock_.advance_ms(1);
  tree = ok(run(store().restore_node(g)));
  EXPECT_EQ(find_node(tree, "g")->parent_id, std::nullopt);
  EXPECT_EQ(find_node(tree, "g")->version.value(), 3u);
  // Restoring the folder brings c1 and c2 back; g stays where it now is.
  tree = ok(run(store().restore_node(f)));
  EXPECT_EQ(find_node(tree, "c1")->parent_id, f);
  EXPECT_EQ(find_node(tree, "c1")->version.value(), 2u);
  EXPECT_NE(find_node(tree, "c2"), nullptr);
  (void)c1;
}

TEST_F(NodeJobsTest, RestoreToTheRootTakesAFreeKeyWhenARootHoldsIt) {
  const auto f = folder("F");
  const auto d = document("d", f);  // key 8000… under F
  // The trashed folder F keeps 8000… at the root level, the key d would bring along.
  ok(run(store().trash_node(f)));
  auto tree = ok(run(store().restore_node(d)));
  const auto* restored = find_node(tree, "d");
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->parent_id, std::nullopt);
  EXPECT_NE(restored->order_key.text(), "80000000000000000000000000000000");
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE event_type='node_restored'"), 1);
}

TEST_F(NodeJobsTest, TreeReadsAndBreadcrumbs) {
  const auto f = folder("F");
  const auto s = folder("S", f);
  const auto d = document("D", s);
  auto path = ok(run(store().get_node(d)));
  ASSERT_EQ(path.size(), 3u);
  EXPECT_EQ(path.front().name, "F");
  EXPECT_EQ(path.back().id, d);
  EXPECT_EQ(ok(run(store().get_node(f))).size(), 1u);
  EXPECT_EQ(error_text(run(store().get_node(KnowledgeNodeId::from_u128(1)))), refusal("node not found"));

  // A live node under a trashed folder: the live tree cannot be built, the flat list still reads.
  auto c = peek();
  ASSERT_TRUE(c.execute("UPDATE knowledge_nodes SET deleted_at_ms=updated_at_ms WHERE id=?1", s.bytes()));
  EXPECT_EQ(error_text(run(store().get_node(d))), refusal("knowledge tree has orphaned nodes"));
  EXPECT_NE(find_node(ok(run(store().load_workspace_tree())), "D"), nullptr);

  // A stored row that breaks a rule fails the whole read.
  ASSERT_TRUE(c.execute("UPDATE knowledge_nodes SET name='   ' WHERE id=?1", f.bytes()));
  EXPECT_EQ(error_text(run(store().load_workspace_tree())), refusal("node name cannot be empty"));
  ASSERT_TRUE(c.execute("UPDATE knowledge_nodes SET name='F', icon_json='{\"type\":\"emoji\"}' WHERE id=?1", f.bytes()));
  EXPECT_EQ(error_text(run(store().load_workspace_tree())),
            refusal("missing field `value` at line 1 column 16"));
}

}  // namespace
}  // namespace brelo::storage_sqlite
