// brelo/tovrel_adapter/payload_store.cpp — block payload rows.
#include "brelo/tovrel_adapter/payload_store.h"

#include <unordered_map>

#include "brelo/tovrel_adapter/block_rows.h"
#include "tovrel/core/block_payload_row.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::Connection;
using platform::sqlite::StepResult;

StorageStatus store_block_payload(Connection& conn, const StorageKey& document, std::int64_t now,
                                  const BlockPayloadRecord& record) {
  auto values = tovrel::core::block_payload_row_values(record);
  if (!values) return std::unexpected(StorageError::corrupt(tovrel::core::display(values.error())));
  const auto& row = *values;
  const auto block = block_key(record.block_id);
  {
    PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                             "UPDATE blocks SET kind_tag = ?, content_version = ?, updated_at = ? WHERE id = ? AND "
                             "document_id = ? AND deleted_at IS NULL")));
    PLATFORM_TRY_VOID(db(stmt->bind_all(row.kind_tag, record.content_version, now,
                                     block, document)));
    PLATFORM_TRY(auto n, db(stmt->execute()));
    (void)n;
  }
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                           "INSERT INTO block_payloads (block_id, document_id, kind_json, payload_json, plain_text, "
                           "content_version, byte_len, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                           "ON CONFLICT(document_id, block_id) DO UPDATE SET kind_json = excluded.kind_json, "
                           "payload_json = excluded.payload_json, plain_text = excluded.plain_text, "
                           "content_version = excluded.content_version, byte_len = excluded.byte_len, "
                           "updated_at = excluded.updated_at")));
  PLATFORM_TRY_VOID(db(stmt->bind_all(block, document, row.kind_json, row.payload_json, row.plain_text,
                                   record.content_version, static_cast<std::int64_t>(row.byte_len), now)));
  PLATFORM_TRY(auto n, db(stmt->execute()));
  (void)n;
  return {};
}

namespace {
constexpr std::size_t kRunSizes[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 500};

const std::string& payload_query(std::size_t n) {
  static const auto texts = [] {
    std::unordered_map<std::size_t, std::string> m;
    for (auto size : kRunSizes) {
      std::string q =
          "SELECT block_id, kind_json, payload_json, content_version FROM block_payloads WHERE document_id = ? AND "
          "block_id IN (";
      for (std::size_t i = 0; i < size; ++i) q += i ? ", ?" : "?";
      q += ")";
      m.emplace(size, std::move(q));
    }
    return m;
  }();
  return texts.at(n);
}
}  // namespace

StorageResult<PayloadLoad> read_block_payloads(Connection& conn, std::uint64_t document_id,
                                               std::span<const std::uint64_t> block_ids) {
  PayloadLoad out;
  if (block_ids.empty()) return out;
  const auto doc = document_key(document_id);
  std::unordered_map<std::uint64_t, BlockPayloadRecord> found;
  for (std::size_t start = 0; start < block_ids.size(); start += 500) {
    auto run = block_ids.subspan(start, std::min<std::size_t>(500, block_ids.size() - start));
    std::size_t padded = 500;
    for (auto s : kRunSizes) {
      if (s >= run.size()) {
        padded = s;
        break;
      }
    }
    PLATFORM_TRY(auto stmt, db(conn.prepare_cached(payload_query(padded))));
    PLATFORM_TRY_VOID(db(stmt->bind(1, doc)));
    for (std::size_t i = 0; i < padded; ++i) {
      PLATFORM_TRY_VOID(db(stmt->bind(static_cast<int>(i + 2), block_key(run[std::min(i, run.size() - 1)]))));
    }
    for (;;) {
      PLATFORM_TRY(auto step, db(stmt->step()));
      if (step == StepResult::Done) break;
      PLATFORM_TRY(const std::uint64_t block_id, read_block_key(*stmt, 0, "payload block id"));
      PLATFORM_TRY(std::string_view kind_text, db(stmt->get_text(1)));
      PLATFORM_TRY(std::string_view payload_text, db(stmt->get_text(2)));
      PLATFORM_TRY(auto cv, db(stmt->get_int64(3)));
      auto rec = tovrel::core::decode_block_payload_row(block_id, static_cast<std::uint64_t>(cv), kind_text,
                                                        payload_text);
      if (!rec) return std::unexpected(StorageError::corrupt(tovrel::core::display(rec.error())));
      found.insert_or_assign(block_id, std::move(*rec));
    }
  }
  for (auto id : block_ids) {
    if (auto it = found.find(id); it != found.end()) {
      out.found.push_back(it->second);
    } else {
      out.missing.push_back(id);
    }
  }
  return out;
}

}  // namespace brelo::tovrel_adapter
