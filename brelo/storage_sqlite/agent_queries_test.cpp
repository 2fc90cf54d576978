#include "brelo/storage_sqlite/knowledge_base_jobs.h"
#include "brelo/storage_sqlite/product_db_testing.h"
#include "brelo/storage_sqlite/readonly_query.h"

namespace brelo::storage_sqlite {
namespace {

using namespace testing;

class AgentQueriesTest : public ProductDbTest {
 protected:
  void SetUp() override { bootstrap(); }
};

TEST_F(AgentQueriesTest, KnowledgeBases) {
  EXPECT_EQ(ok(run(describe_knowledge_bases(store()))),
            "Notebooks (1):\n\n- Notes (id: 00000000-0000-0000-0000-000000000002, icon: )");
  const auto id = ok(run(create_knowledge_base(store(), "  Work ")));
  ok(run(create_knowledge_base(store(), "Third")));
  EXPECT_EQ(ok(run(list_knowledge_base_ids(store()))).size(), 3u);
  EXPECT_EQ(ok(run(rename_knowledge_base(store(), id.uuid().simple(), "Job"))),
            "notebook renamed: " + id.text() + " -> Job");
  EXPECT_EQ(ok(run(set_knowledge_base_icon(store(), id.text(), "{x"))), "notebook icon set: " + id.text());
  EXPECT_NE(ok(run(describe_knowledge_bases(store()))).find("- Job (id: " + id.text() + ", icon: {x)"),
            std::string::npos);
  EXPECT_EQ(ok(run(delete_knowledge_base(store(), id.text()))), "notebook removed: " + id.text());
  EXPECT_EQ(error_text(run(delete_knowledge_base(store(), id.text()))), refusal("notebook not found"));
  EXPECT_EQ(error_text(run(create_knowledge_base(store(), std::string(121, 'k')))),
            refusal("knowledge base name exceeds the maximum length of 120 characters"));
  EXPECT_EQ(count("SELECT version FROM knowledge_bases WHERE id=x'" + hex(id.uuid()) + "'"), 3);
}

TEST_F(AgentQueriesTest, ReadonlyQueryTable) {
  EXPECT_EQ(ok(run(run_readonly_query(store(), "SeLeCt 1 AS n, 'a' AS s"))),
            "Query results (1 rows):\n\n| n | s |\n|---|---|\n| 1 | a |");
  EXPECT_EQ(ok(run(run_readonly_query(store(), "select id, name from knowledge_bases where 0"))),
            "Query results (0 rows):\n\n| id | name |\n|---|---|\n");
  EXPECT_EQ(ok(run(run_readonly_query(store(), "select NULL, x'00ff', 2.5, 2.0, -7"))),
            "Query results (1 rows):\n\n| NULL | x'00ff' | 2.5 | 2.0 | -7 |\n|---|---|---|---|---|\n"
            "| NULL | 0x00ff | 2.5 | 2 | -7 |");
  const std::string many = ok(run(run_readonly_query(
      store(), "select x from (with recursive c(x) as (select 1 union all select x+1 from c limit 150) select x from c)")));
  EXPECT_EQ(many.substr(0, 26), "Query results (100 rows):\n");
  EXPECT_NE(many.find("| 100 |\n| ... |\n(output limited to 100 rows)"), std::string::npos);
  for (const char* bad : {"select 1;", "select 1; delete from tags", "with x as (select 1) select * from x",
                          "pragma user_version", "sel"}) {
    EXPECT_EQ(error_text(run(run_readonly_query(store(), bad))), refusal("readonly SQL required: SELECT only"))
        << bad;
  }
  EXPECT_EQ(error_text(run(run_readonly_query(store(), "select ?1"))),
            "storage failure: SQLite failure: wrong number of parameters: 0 given, 1 needed");
  EXPECT_EQ(run(run_query_tool(store(), "   ")), "stmt is required");
  EXPECT_EQ(format_real_cell(1e20), "100000000000000000000");
  EXPECT_EQ(format_real_cell(-1.0 / 0.0), "-inf");
}

// A text cell is shown as valid UTF-8 whatever bytes it holds: each maximal
// ill-formed subpart becomes one U+FFFD, valid text passes through.
TEST_F(AgentQueriesTest, ReadonlyQueryCellsAreValidUtf8) {
  const std::string r = "\uFFFD";
  const std::pair<const char*, std::string> cases[] = {
      {"61", "a"},
      {"C3A9", "\u00e9"},
      {"E4B8AD", "\u4e2d"},
      {"F09F9880", "\U0001F600"},
      {"E282", r},                       // truncated at the end
      {"F09F98", r},
      {"E28241", r + "A"},               // truncated before ASCII
      {"80", r},                         // lone continuation bytes
      {"80BF", r + r},
      {"FF", r},
      {"FE", r},
      {"FFFE", r + r},
      {"C080", r + r},                   // overlong
      {"E08080", r + r + r},
      {"F0808080", r + r + r + r},
      {"EDA080", r + r + r},             // surrogates
      {"EDBFBF", r + r + r},
      {"F4908080", r + r + r + r},       // above U+10FFFF
      {"61FF62C3A9E282", "a" + r + "b\u00e9" + r},
      {"E1A0C0", r + r},
  };
  for (const auto& [hex_bytes, want] : cases) {
    const std::string sql = std::string("select CAST(x'") + hex_bytes + "' AS TEXT) AS t";
    EXPECT_EQ(ok(run(run_readonly_query(store(), sql))), "Query results (1 rows):\n\n| t |\n|---|\n| " + want + " |")
        << hex_bytes;
  }
}

TEST_F(AgentQueriesTest, ReadonlyQueryIsCheckedBySqliteAndBounded) {
  // Past the prefix check, SQLite's own read-only verdict decides.
  auto writes = run(store().database().call<std::string>([](WriterContext& ctx) {
    return readonly_query_job(ctx, "DELETE FROM tags");
  }));
  EXPECT_EQ(writes.error().display(),
            "database worker initialization failed: readonly SQL required: SELECT only");
  // A query that would run forever is interrupted at its time limit.
  auto endless = run(store().database().call<std::string>([](WriterContext& ctx) {
    return readonly_query_job(
        ctx, "select count(*) from (with recursive c(x) as (select 1 union all select x+1 from c) select x from c)",
        std::chrono::milliseconds(50));
  }));
  EXPECT_EQ(endless.error().display(),
            "database worker initialization failed: readonly query exceeded its time limit of 50 ms");
  EXPECT_TRUE(run(run_readonly_query(store(), "select 1")));
}

}  // namespace
}  // namespace brelo::storage_sqlite
