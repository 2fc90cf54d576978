// The emergency-log reader: what a recovery accepts, and each refusal's text.

#include "tovrel/session/emergency_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tovrel/core/edit_transaction_json.h"

namespace tovrel::session {
namespace {

using core::EnvelopeDomain;

core::EditTransaction transaction(std::uint64_t id, std::vector<std::uint64_t> blocks = {}) {
  core::EditTransaction tx;
  tx.id = id;
  tx.affected_blocks = std::move(blocks);
  tx.timestamp = 1000 + id;
  return tx;
}

EmergencyLogRow row(std::uint64_t sequence, const core::EditTransaction& tx, std::uint32_t major = 1,
                    std::uint32_t minor = 1) {
  return {sequence, tx.id, core::edit_transaction_to_json(tx), major, minor, EnvelopeDomain::Operation};
}

std::vector<std::uint64_t> block_range(std::uint64_t first, std::uint64_t count) {
  std::vector<std::uint64_t> ids;
  for (std::uint64_t id = first; id < first + count; ++id) ids.push_back(id);
  return ids;
}

std::vector<EmergencyLogRow> rows_of(std::size_t count) {
  std::vector<EmergencyLogRow> rows;
  for (std::size_t i = 0; i < count; ++i) rows.push_back(row(i, transaction(i + 1, {i % 7})));
  return rows;
}

// Bodies padded with trailing blanks up to `sizes`; the reader sees one valid transaction each.
std::vector<EmergencyLogRow> padded_rows(const std::vector<std::size_t>& sizes) {
  std::vector<EmergencyLogRow> rows;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EmergencyLogRow r = row(i, transaction(i + 1));
    r.body.resize(sizes[i], ' ');
    rows.push_back(std::move(r));
  }
  return rows;
}

constexpr std::size_t kSixteenMiB = 16u << 20;

struct RefusalCase {
  const char* name;
  std::function<std::vector<EmergencyLogRow>()> rows;
  std::string text;  // exact, or the prefix when `prefix_only`
  bool prefix_only = false;
};

TEST(EmergencyLogTest, RefusalsNameTheBrokenRule) {
  const std::vector<RefusalCase> cases = {
      {"too many rows", [] { return std::vector<EmergencyLogRow>(4097); },
       "emergency log has 4097 entries, limit is 4096"},
      {"same sequence twice", [] { return std::vector{row(5, transaction(1)), row(5, transaction(2))}; },
       "emergency log sequences must be strictly increasing"},
      {"sequence going back",
       [] { return std::vector{row(1, transaction(1)), row(9, transaction(2)), row(3, transaction(3))}; },
       "emergency log sequences must be strictly increasing"},
      {"one byte over the cap", [] { return padded_rows({kSixteenMiB, kSixteenMiB, kSixteenMiB, kSixteenMiB + 1}); },
       "emergency log has 67108865 bytes, limit is 67108864"},
      {"clipboard envelope",
       [] {
         auto r = row(1, transaction(1));
         r.domain = EnvelopeDomain::Clipboard;
         return std::vector{r};
       },
       "transaction envelope error: domain mismatch: expected Operation, got Clipboard"},
      {"schema 0 after a good row", [] { return std::vector{row(1, transaction(1)), row(2, transaction(2), 0, 3)}; },
       "emergency transaction schema 0.3 requires migration"},
      {"body not a transaction",
       [] {
         auto r = row(1, transaction(1), 1, 4);
         r.body = R"({"id":1,"ops":[{"NoSuchOperation":{}}]})";
         return std::vector{r};
       },
       "transaction from schema 1.4 contains unknown operation, rejecting whole transaction: ", true},
      {"row id differs from the body's",
       [] {
         auto r = row(1, transaction(8));
         r.transaction_id = 7;
         return std::vector{row(0, transaction(1)), r};
       },
       "emergency log transaction identity mismatch: row 7 contains 8"},
      {"one block over the cap over the whole log",
       [] {
         return std::vector{row(1, transaction(1, block_range(0, 16000))),
                            row(2, transaction(2, block_range(10000, 6385)))};
       },
       "emergency log affects more than 16384 blocks"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_emergency_log(c.rows());
    ASSERT_FALSE(decoded.has_value());
    const std::string text = display(decoded.error());
    if (c.prefix_only) {
      EXPECT_TRUE(text.starts_with(c.text)) << text;
      EXPECT_NE(text.find(" at line 1 column ", c.text.size()), std::string::npos) << "the parser's position follows";
    } else {
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST(EmergencyLogTest, EmptyLogDecodesWithoutRows) {
  auto decoded = decode_emergency_log({});
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, DecodedEmergencyLog{emergency_log::Decoded{}});
}

TEST(EmergencyLogTest, RowsDecodeInOrderWithDistinctAscendingBlocks) {
  const auto a = transaction(11, {30, 4});
  const auto b = transaction(12, {4, 9});
  const auto c = transaction(13, {});
  // Sequence 0 is a valid first row; gaps are fine; minor versions of major 1 read alike.
  auto decoded = decode_emergency_log({row(0, a, 1, 0), row(5, b, 1, 7), row(6, c)});
  ASSERT_TRUE(decoded.has_value());
  const auto* log = std::get_if<emergency_log::Decoded>(&*decoded);
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->had_rows);
  EXPECT_EQ(log->last_sequence, 6u);
  EXPECT_EQ(log->transactions, (std::vector{a, b, c}));
  EXPECT_EQ(log->affected_blocks, (std::vector<std::uint64_t>{4, 9, 30}));
}

TEST(EmergencyLogTest, LimitsAreInclusive) {
  struct Case {
    const char* name;
    std::function<std::vector<EmergencyLogRow>()> rows;
    std::size_t transactions;
    std::size_t blocks;
  };
  const std::vector<Case> cases = {
      {"4096 rows", [] { return rows_of(4096); }, 4096, 7},
      {"exactly 64 MiB of bodies", [] { return padded_rows({kSixteenMiB, kSixteenMiB, kSixteenMiB, kSixteenMiB}); },
       4, 0},
      {"16384 blocks, repeats counted once",
       [] {
         return std::vector{row(1, transaction(1, block_range(1, 16384))), row(2, transaction(2, {1, 16384})),
                            row(3, transaction(3, block_range(100, 50)))};
       },
       3, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_emergency_log(c.rows());
    ASSERT_TRUE(decoded.has_value()) << display(decoded.error());
    const auto* log = std::get_if<emergency_log::Decoded>(&*decoded);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->transactions.size(), c.transactions);
    EXPECT_EQ(log->affected_blocks.size(), c.blocks);
  }
}

TEST(EmergencyLogTest, NewerSchemaStopsDecodingAndNamesTheRow) {
  // The rows after the newer one are not read: neither their schema 0 nor their bad sequence refuses the log.
  auto rows = std::vector{row(1, transaction(1)), row(2, transaction(2)), row(3, transaction(3)),
                          row(8, transaction(4), 2, 0), row(4, transaction(5), 0, 0)};
  auto decoded = decode_emergency_log(std::move(rows));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, DecodedEmergencyLog{(emergency_log::NewerSchema{8, 2})});

  auto later = decode_emergency_log({row(3, transaction(1), 7, 1)});
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(*later, DecodedEmergencyLog{(emergency_log::NewerSchema{3, 7})});
}

}  // namespace
}  // namespace tovrel::session
