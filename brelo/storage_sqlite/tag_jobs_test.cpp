#include "brelo/storage_sqlite/tag_jobs.h"

#include "brelo/storage_sqlite/product_db_testing.h"

namespace brelo::storage_sqlite {
namespace {

using namespace testing;
using core::KnowledgeNodeId;

class TagJobsTest : public ProductDbTest {
 protected:
  void SetUp() override { bootstrap(); }
  const KnowledgeNodeId kDoc = KnowledgeNodeId::from_u128(1);
};

TEST_F(TagJobsTest, CreateRenameDelete) {
  auto red = ok(run(store().create_tag("  red ", 0)));
  EXPECT_EQ(red.name.str(), "red");
  EXPECT_EQ(red.version.value(), 0u);
  EXPECT_EQ(red.created_at_ms, red.updated_at_ms);
  EXPECT_EQ(error_text(run(store().create_tag("red", 1))), refusal("tag name already exists"));
  auto upper = ok(run(store().create_tag("Red", 4294967295u)));
  EXPECT_EQ(upper.color, 4294967295u);
  EXPECT_EQ(error_text(run(store().create_tag(std::string(101, 't'), 1))),
            refusal("tag name exceeds the maximum length of 100 characters"));

  clock_.advance_ms(3);
  auto same = ok(run(store().rename_tag(red.id, " red ")));
  EXPECT_EQ(same.version.value(), 0u);
  EXPECT_EQ(same.updated_at_ms, red.updated_at_ms);
  EXPECT_EQ(count("SELECT updated_at_ms FROM tags WHERE name='red'"), clock_.now_ms());
  auto renamed = ok(run(store().rename_tag(red.id, "crimson")));
  EXPECT_EQ(renamed.version.value(), 1u);
  auto listed = ok(run(store().list_tags()));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name.str(), "Red");  // byte order: upper case first

  auto deleted = ok(run(store().delete_tag(red.id)));
  EXPECT_EQ(deleted.version.value(), 2u);
  EXPECT_TRUE(deleted.deleted_at_ms);
  EXPECT_EQ(error_text(run(store().delete_tag(red.id))), refusal("aggregate is deleted"));
  EXPECT_EQ(error_text(run(store().rename_tag(red.id, ""))), refusal("tag name cannot be empty"));
  EXPECT_EQ(error_text(run(store().rename_tag(platform::base::Uuid::from_u128(9), ""))),
            refusal("tag not found"));
  EXPECT_EQ(ok(run(store().list_tags())).size(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE aggregate_kind='tag'"), 5);
}

TEST_F(TagJobsTest, ADeletedTagGivesItsNameBack) {
  auto first = ok(run(store().create_tag("todo", 1)));
  ok(run(store().delete_tag(first.id)));
  auto second = ok(run(store().create_tag("todo", 2)));
  EXPECT_NE(second.id, first.id);
  auto other = ok(run(store().create_tag("other", 3)));
  EXPECT_EQ(error_text(run(store().rename_tag(other.id, "todo"))),
            "storage failure: SQLite failure: UNIQUE constraint failed: tags.workspace_id, tags.name");
  ok(run(store().delete_tag(second.id)));
  EXPECT_EQ(ok(run(store().rename_tag(other.id, "todo"))).name.str(), "todo");
}

TEST_F(TagJobsTest, DocumentTags) {
  auto a = ok(run(store().create_tag("a", 0)));
  auto b = ok(run(store().create_tag("b", 0)));
  ok(run(store().set_document_tags(kDoc, {b.id, a.id})));
  auto tags = ok(run(store().list_document_tags(kDoc)));
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].id, a.id);
  ok(run(store().set_document_tags(kDoc, {b.id})));
  EXPECT_EQ(ok(run(store().list_document_tags(kDoc))).size(), 1u);
  EXPECT_EQ(error_text(run(store().set_document_tags(kDoc, {a.id, a.id}))),
            "storage failure: SQLite failure: UNIQUE constraint failed: document_tags.document_node_id, "
            "document_tags.tag_id");
  EXPECT_EQ(ok(run(store().list_document_tags(kDoc)))[0].id, b.id);
  EXPECT_EQ(error_text(run(store().set_document_tags(kDoc, {platform::base::Uuid::from_u128(77)}))),
            refusal("tag belongs to another workspace"));
  EXPECT_EQ(error_text(run(store().set_document_tags(KnowledgeNodeId::from_u128(66), {}))),
            refusal("document not found"));
  auto folder = ok(run(store().create_folder(std::nullopt, "F")));
  EXPECT_EQ(error_text(run(store().set_document_tags(find_node(folder, "F")->id, {}))),
            refusal("tags require a document node"));
  ok(run(store().delete_tag(b.id)));
  EXPECT_TRUE(ok(run(store().list_document_tags(kDoc))).empty());
  ok(run(store().set_document_tags(kDoc, {})));
  const std::string envelope = text(
      "SELECT envelope_json FROM outbox WHERE event_type='document_tags_changed' ORDER BY rowid DESC");
  EXPECT_NE(envelope.find(R"("aggregate":{"kind":"knowledge_node")"), std::string::npos);
  EXPECT_NE(envelope.find(R"("event":{"aggregate":"tag","payload":{"kind":"document_tags_changed","document_node_id":"00000000-0000-0000-0000-000000000001","tag_ids":[]}})"),
            std::string::npos);
  EXPECT_EQ(count("SELECT version FROM knowledge_nodes WHERE id=x'00000000000000000000000000000001'"), 0);
  EXPECT_TRUE(ok(run(store().list_document_tags(KnowledgeNodeId::from_u128(99)))).empty());
}

}  // namespace
}  // namespace brelo::storage_sqlite
