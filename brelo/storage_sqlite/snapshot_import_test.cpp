#include "brelo/storage_sqlite/snapshot_import.h"

#include "brelo/storage_sqlite/product_db_testing.h"
#include "platform/json/value.h"

namespace brelo::storage_sqlite {
namespace {

using namespace testing;
using core::KnowledgeNodeId;
namespace pj = platform::json;

class SnapshotImportTest : public ProductDbTest {
 protected:
  void SetUp() override { bootstrap(); }

  static constexpr const char* k1 = "11111111111111111111111111111111";
  static constexpr const char* k2 = "22222222222222222222222222222222";
};

TEST_F(SnapshotImportTest, ChildrenBeforeParentsAreInsertedParentsFirst) {
  // The sync writer lists by key: the child (key 1…) comes before its folder (2…).
  auto doc = snapshot_node(0x51, 0x50, "document", k1);
  doc["icon"] = pj::Value::object();
  doc["icon"]["type"] = "emoji";
  doc["icon"]["value"] = "📘";
  auto trashed = snapshot_node(0x52, std::nullopt, "document", k1);
  trashed["deletedAt"] = 30;
  auto tree = ok(run(apply_workspace_tree_snapshot(
      store(), workspace_snapshot({doc, snapshot_node(0x50, std::nullopt, "folder", k2), trashed}, {{0x51, 0x951}}))));
  ASSERT_EQ(tree.nodes.size(), 2u);
  const auto* child = find_node(tree, "n81");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->icon, core::IconRef::emoji("📘"));
  EXPECT_EQ(child->version.value(), 4u);
  EXPECT_EQ(tree.documents.size(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM knowledge_nodes"), 3);  // the starters were replaced
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);
}

TEST_F(SnapshotImportTest, BadSnapshotsFailWholeAndChangeNothing) {
  auto foreign = snapshot_node(0x60, std::nullopt, "folder", k1);
  foreign["knowledgeBaseId"] = KnowledgeNodeId::from_u128(0x99).text();
  auto blank = snapshot_node(0x61, std::nullopt, "folder", k1);
  blank["name"] = "  ";
  auto bad_key = snapshot_node(0x62, std::nullopt, "folder", "xyz");
  auto bad_kind = snapshot_node(0x63, std::nullopt, "Folder", k1);
  auto late = snapshot_node(0x64, std::nullopt, "folder", k1);
  late["deletedAt"] = 5;
  auto no_creator = snapshot_node(0x65, std::nullopt, "folder", k1);
  no_creator.as_object()->erase("createdBy");
  pj::Value no_nodes = workspace_snapshot({});
  no_nodes["workspace"].as_object()->erase("nodes");
  struct Case {
    pj::Value snapshot;
    std::string error;
  };
  const Case cases[] = {
      {workspace_snapshot({foreign}), refusal("snapshot node " + KnowledgeNodeId::from_u128(0x60).text() +
                                    " belongs to another workspace or knowledge base")},
      {workspace_snapshot({blank}), refusal("node name cannot be empty")},
      {workspace_snapshot({bad_key}), refusal("invalid order key")},
      {workspace_snapshot({bad_kind}), refusal("invalid knowledge node kind")},
      {workspace_snapshot({late}), refusal("updated timestamp cannot move backwards")},
      {workspace_snapshot({no_creator}), refusal("snapshot field createdBy is missing")},
      {workspace_snapshot({snapshot_node(0x66, 0x67, "folder", k1)}), refusal("knowledge tree has orphaned nodes")},
      {workspace_snapshot(
           {snapshot_node(0x68, std::nullopt, "folder", k1), snapshot_node(0x68, std::nullopt, "folder", k2)}),
       refusal("knowledge node " + KnowledgeNodeId::from_u128(0x68).text() + " already exists")},
      {no_nodes, refusal("snapshot has no workspace nodes")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(run(apply_workspace_tree_snapshot(store(), c.snapshot))), c.error);
  }
  EXPECT_EQ(ok(run(store().load_workspace_tree())).nodes.size(), 2u);
}

TEST_F(SnapshotImportTest, DocumentTagsOfKeptDocumentsSurvive) {
  auto tag = ok(run(store().create_tag("keep", 0)));
  const auto starter = KnowledgeNodeId::from_u128(1);
  ok(run(store().set_document_tags(starter, {tag.id})));
  auto keep = snapshot_node(1, std::nullopt, "document", k1);
  ok(run(apply_workspace_tree_snapshot(store(), workspace_snapshot({keep}, {{1, 101}}))));
  EXPECT_EQ(ok(run(store().list_document_tags(starter))).size(), 1u);
  ok(run(apply_workspace_tree_snapshot(store(), workspace_snapshot({}))));
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_tags"), 0);
}

TEST_F(SnapshotImportTest, ReapplyMovesSwapsAndDropsRowsInPlace) {
  const char* k3 = "33333333333333333333333333333333";
  // Two root folders; documents 0x81, 0x82 in the first, 0x83 in the second.
  ok(run(apply_workspace_tree_snapshot(
      store(), workspace_snapshot({snapshot_node(0x70, std::nullopt, "folder", k1),
                                   snapshot_node(0x71, std::nullopt, "folder", k2),
                                   snapshot_node(0x81, 0x70, "document", k1), snapshot_node(0x82, 0x70, "document", k2),
                                   snapshot_node(0x83, 0x71, "document", k1)},
                        {{0x81, 0x901}, {0x82, 0x902}, {0x83, 0x903}}))));
  auto tag = ok(run(store().create_tag("kept", 0)));
  ok(run(store().set_document_tags(KnowledgeNodeId::from_u128(0x81), {tag.id})));

  // The folders swap their root keys, 0x83 moves into the first folder onto
  // the key 0x81 leaves, 0x81 and 0x82 swap their content ids, the second
  // folder goes: every step would collide on a unique index if written in
  // array order over the stored rows.
  auto renamed = snapshot_node(0x82, 0x70, "document", k2);
  renamed["name"] = "renamed";
  auto tree = ok(run(apply_workspace_tree_snapshot(
      store(), workspace_snapshot({snapshot_node(0x70, std::nullopt, "folder", k2),
                                   snapshot_node(0x81, 0x70, "document", k3), renamed,
                                   snapshot_node(0x83, 0x70, "document", k1)},
                                  {{0x81, 0x902}, {0x82, 0x901}, {0x83, 0x903}}))));
  ASSERT_EQ(tree.nodes.size(), 4u);
  const auto* moved = find_node(tree, "n131");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->parent_id, KnowledgeNodeId::from_u128(0x70));
  EXPECT_EQ(moved->order_key.text(), k1);
  EXPECT_NE(find_node(tree, "renamed"), nullptr);
  EXPECT_EQ(find_node(tree, "n113"), nullptr);
  EXPECT_EQ(count("SELECT content_id=x'" + hex(platform::base::Uuid::from_u128(0x902)) +
                  "' FROM documents WHERE node_id=x'" + hex(KnowledgeNodeId::from_u128(0x81).uuid()) + "'"),
            1);
  // The tag of the kept document survives the import.
  EXPECT_EQ(ok(run(store().list_document_tags(KnowledgeNodeId::from_u128(0x81)))).size(), 1u);

  // A snapshot naming a document binding twice, or binding a folder, fails whole.
  const std::string folder_bound = error_text(run(apply_workspace_tree_snapshot(
      store(), workspace_snapshot({snapshot_node(0x70, std::nullopt, "folder", k2)}, {{0x70, 0x904}}))));
  EXPECT_NE(folder_bound.find("document subtype requires a document knowledge node"), std::string::npos);
  EXPECT_EQ(error_text(run(apply_workspace_tree_snapshot(
                store(), workspace_snapshot({snapshot_node(0x70, std::nullopt, "folder", k2),
                                             snapshot_node(0x81, 0x70, "document", k3)},
                                            {{0x81, 0x902}, {0x81, 0x905}})))),
            refusal("snapshot binds document node " + KnowledgeNodeId::from_u128(0x81).text() + " twice"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM knowledge_nodes"), 4);

  // Dropping a folder with its children deletes children before parents.
  tree = ok(run(
      apply_workspace_tree_snapshot(store(), workspace_snapshot({snapshot_node(0x72, std::nullopt, "folder", k1)}))));
  ASSERT_EQ(tree.nodes.size(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_tags"), 0);
}

TEST_F(SnapshotImportTest, EnsureWorkspace) {
  const auto other = core::WorkspaceId::from_u128(0x77);
  pj::Value snap = workspace_snapshot({});
  EXPECT_EQ(error_text(run(ensure_workspace_from_snapshot(store(), other, snap))),
            refusal("repository workspace id mismatch: expected " + other.text() + ", got " +
                    core::kFirstWorkspaceId.text()));
  snap["workspace"].as_object()->erase("id");
  snap["workspace"].as_object()->erase("name");
  snap["workspace"]["icon"] = "not an icon";
  auto header = ok(run(ensure_workspace_from_snapshot(store(), other, snap)));
  EXPECT_EQ(header.workspace_name, "Synced Workspace " + other.text());
  EXPECT_EQ(header.knowledge_base_name, "Notes");
  EXPECT_EQ(header.icon, std::nullopt);
  EXPECT_EQ(store().current_workspace_scope(), other);
  EXPECT_EQ(text("SELECT order_key FROM knowledge_bases WHERE id=x'" + hex(header.knowledge_base_id.uuid()) + "'"),
            "80000000000000000000000000000000");
  // The scope now names the new workspace; apply fills its knowledge base.
  auto n = snapshot_node(0x80, std::nullopt, "folder", k1);
  n["workspaceId"] = other.text();
  n["knowledgeBaseId"] = header.knowledge_base_id.text();
  auto tree = ok(run(apply_workspace_tree_snapshot(store(), workspace_snapshot({n}))));
  EXPECT_EQ(tree.workspace_id, other);
  EXPECT_EQ(tree.nodes.size(), 1u);
}

}  // namespace
}  // namespace brelo::storage_sqlite
