#include "brelo/storage_sqlite/workspace_jobs.h"

#include "brelo/storage_sqlite/product_db_testing.h"

namespace brelo::storage_sqlite {
namespace {

using namespace testing;
using core::KnowledgeNodeId;

using WorkspaceJobsTest = ProductDbTest;

TEST_F(WorkspaceJobsTest, BootstrapSeedsANewDatabase) {
  auto tree = ok(run(bootstrap_product_tree(store(), "  My space ", core::IconRef::emoji("🚀"))));
  EXPECT_EQ(tree.workspace_id, core::kFirstWorkspaceId);
  EXPECT_EQ(tree.name, "My space");
  EXPECT_EQ(tree.icon, core::IconRef::emoji("🚀"));
  ASSERT_EQ(tree.nodes.size(), 2u);
  EXPECT_EQ(tree.nodes[0].name, "Brelo 介绍");
  EXPECT_EQ(tree.nodes[0].id, KnowledgeNodeId::from_u128(1));
  EXPECT_EQ(tree.nodes[0].order_key.text(), "55555555555555555555555555555555");
  EXPECT_EQ(tree.nodes[1].name, "Copilot 介绍");
  EXPECT_EQ(tree.nodes[1].order_key.text(), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
  EXPECT_EQ(tree.documents[0].content_id, platform::base::Uuid::from_u128(101));
  EXPECT_EQ(count("SELECT COUNT(*) FROM accounts WHERE display_name='Local user' AND id=x'00000000000000000000000000000003'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_members WHERE role='owner'"), 1);
  EXPECT_EQ(text("SELECT name || ' ' || order_key FROM knowledge_bases"),
            "Notes 80000000000000000000000000000000");
  EXPECT_EQ(count("SELECT COUNT(*) FROM editor_documents"), 2);
  EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM outbox) + (SELECT COUNT(*) FROM metadata_aggregate_clocks)"
                  " + (SELECT COUNT(*) FROM knowledge_node_sync_order)"), 0);

  // Again, with another name: nothing changes.
  auto again = ok(run(bootstrap_product_tree(store(), "Other", std::nullopt)));
  EXPECT_EQ(again, tree);
  EXPECT_EQ(error_text(run(bootstrap_product_tree(store(), " \u3000 ", std::nullopt))),
            "storage failure: database worker initialization failed: workspace name cannot be empty");
}

TEST_F(WorkspaceJobsTest, BootstrapKeepsTrashedStartersAndReRootsOrphans) {
  bootstrap();
  for (int i = 1; i <= 2; ++i) ok(run(store().trash_node(KnowledgeNodeId::from_u128(i))));
  auto f = ok(run(store().create_folder(std::nullopt, "F")));
  const auto folder = find_node(f, "F")->id;
  auto withChild = ok(run(store().create_document(folder, "child")));
  const auto child = find_node(withChild, "child")->id;
  auto c = peek();
  ASSERT_TRUE(c.execute("UPDATE knowledge_nodes SET deleted_at_ms=updated_at_ms WHERE id=?1", folder.bytes()));
  clock_.advance_ms(100);
  auto tree = bootstrap();
  ASSERT_EQ(tree.nodes.size(), 1u);
  EXPECT_EQ(tree.nodes[0].id, child);
  EXPECT_EQ(tree.nodes[0].parent_id, std::nullopt);
  EXPECT_EQ(tree.nodes[0].version.value(), 1u);
  EXPECT_EQ(tree.nodes[0].updated_at_ms, clock_.now_ms());
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE event_type='node_moved'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM knowledge_nodes WHERE id IN (x'00000000000000000000000000000001')"), 1);
}

TEST_F(WorkspaceJobsTest, CreateListAndSelectWorkspaces) {
  bootstrap();
  EXPECT_EQ(error_text(run(store().create_workspace("   "))),
            refusal("workspace name cannot be empty"));
  EXPECT_EQ(error_text(run(store().create_workspace(std::string(101, 'w')))),
            refusal("workspace name exceeds the maximum length of 100 characters"));
  clock_.advance_ms(1);
  const auto id = ok(run(store().create_workspace("  Second ")));
  auto list = ok(run(store().list_account_workspaces()));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], (WorkspaceSummary{id, "Second"}));
  EXPECT_EQ(ok(run(store().load_workspace_tree())).workspace_id, core::kFirstWorkspaceId);

  auto tree = ok(run(store().select_workspace(id)));
  EXPECT_EQ(tree.name, "Second");
  EXPECT_TRUE(tree.nodes.empty());
  EXPECT_EQ(store().current_workspace_scope(), id);
  EXPECT_EQ(error_text(run(store().select_workspace(core::WorkspaceId::from_u128(55)))),
            refusal("workspace not found"));
  EXPECT_EQ(store().current_workspace_scope(), id);
  auto c = peek();
  ASSERT_TRUE(c.execute("UPDATE knowledge_bases SET deleted_at_ms=1 WHERE workspace_id=?1", id.bytes()));
  EXPECT_EQ(error_text(run(store().select_workspace(id))), refusal("workspace has no knowledge base"));
}

TEST_F(WorkspaceJobsTest, HeaderAndStartJob) {
  bootstrap(" Space ");
  auto header = ok(run(load_workspace_header(store())));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->workspace_name, "Space");
  EXPECT_EQ(header->knowledge_base_id, core::kFirstKnowledgeBaseId);
  EXPECT_EQ(header->knowledge_base_name, "Notes");

  auto device = run(product_db_start_job(store()));
  ASSERT_TRUE(device);
  EXPECT_EQ(*run(product_db_start_job(store())), *device);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_device_state"), 1);

  auto c = peek();
  ASSERT_TRUE(c.exec("UPDATE workspaces SET icon_json='nope'"));
  EXPECT_EQ(error_text(run(load_workspace_header(store()))),
            refusal("expected ident at line 1 column 2"));
  ASSERT_TRUE(c.exec("UPDATE workspaces SET icon_json=NULL, deleted_at_ms=5"));
  EXPECT_FALSE(ok(run(load_workspace_header(store()))));
}

TEST_F(WorkspaceJobsTest, LaunchIconRule) {
  EXPECT_EQ(launch_workspace_icon(" 🚀 "), core::IconRef::emoji("🚀"));
  EXPECT_EQ(launch_workspace_icon("   "), std::nullopt);
  EXPECT_EQ(launch_workspace_icon(std::string(17, 'x')), std::nullopt);
  EXPECT_EQ(launch_workspace_icon("a\x01"), std::nullopt);
  EXPECT_EQ(launch_workspace_icon("a\xc2\x85" "b"), std::nullopt);
}

}  // namespace
}  // namespace brelo::storage_sqlite
