// brelo/tovrel_adapter/payload_store.cpp — block payload rows.
#include "brelo/tovrel_adapter/payload_store.h"

#include <unordered_map>

#include "brelo/tovrel_adapter/block_rows.h"
#include "platform/base/format.h"
#include "tovrel/core/block_payload_json.h"
#include "tovrel/core/rich_block_kind_json.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::Connection;
using platform::sqlite::StepResult;
using tovrel::core::BlockPayload;
using tovrel::core::EnvelopeDomain;

namespace {
bool opaque_outside_domain(const BlockPayload& p) {
  if (!p.is(BlockPayload::Variant::Opaque)) return false;
  return std::get<tovrel::core::OpaqueBody>(p.value).envelope.domain != EnvelopeDomain::BlockPayload;
}
}  // namespace

StorageStatus store_block_payload(Connection& conn, const StorageKey& document, std::int64_t now,
                                  const BlockPayloadRecord& record) {
  if (opaque_outside_domain(record.payload)) {
    return std::unexpected(StorageError::corrupt(
        fmt::format("block {}: opaque block payload envelope must use BlockPayload domain", record.block_id)));
  }
  std::string kind_json = tovrel::core::rich_block_kind_to_json(record.kind);
  std::string payload_json = tovrel::core::block_payload_to_json(record.payload);
  std::string plain = record.payload.plain_text();
  const auto block = block_key(record.block_id);
  {
    BRELO_TRY(auto stmt, db(conn.prepare_cached(
                             "UPDATE blocks SET kind_tag = ?, content_version = ?, updated_at = ? WHERE id = ? AND "
                             "document_id = ? AND deleted_at IS NULL")));
    BRELO_TRY_VOID(db(stmt->bind_all(tovrel::core::rich_block_kind_u16_tag(record.kind), record.content_version, now,
                                     block, document)));
    BRELO_TRY(auto n, db(stmt->execute()));
    (void)n;
  }
  BRELO_TRY(auto stmt, db(conn.prepare_cached(
                           "INSERT INTO block_payloads (block_id, document_id, kind_json, payload_json, plain_text, "
                           "content_version, byte_len, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                           "ON CONFLICT(document_id, block_id) DO UPDATE SET kind_json = excluded.kind_json, "
                           "payload_json = excluded.payload_json, plain_text = excluded.plain_text, "
                           "content_version = excluded.content_version, byte_len = excluded.byte_len, "
                           "updated_at = excluded.updated_at")));
  BRELO_TRY_VOID(db(stmt->bind_all(block, document, kind_json, payload_json, plain, record.content_version,
                                   static_cast<std::int64_t>(payload_json.size()), now)));
  BRELO_TRY(auto n, db(stmt->execute()));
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
    BRELO_TRY(auto stmt, db(conn.prepare_cached(payload_query(padded))));
    BRELO_TRY_VOID(db(stmt->bind(1, doc)));
    for (std::size_t i = 0; i < padded; ++i) {
      BRELO_TRY_VOID(db(stmt->bind(static_cast<int>(i + 2), block_key(run[std::min(i, run.size() - 1)]))));
    }
    for (;;) {
      BRELO_TRY(auto step, db(stmt->step()));
      if (step == StepResult::Done) break;
      BlockPayloadRecord rec;
      BRELO_TRY(rec.block_id, read_block_key(*stmt, 0, "payload block id"));
      BRELO_TRY(std::string_view kind_text, db(stmt->get_text(1)));
      platform::json::Reader kr(kind_text);
      if (auto k = tovrel::core::parse_block_kind_json(kr, rec.kind); !k) {
        return std::unexpected(storage_error_with_context("block kind", k.error()));
      }
      BRELO_TRY(std::string_view payload_text, db(stmt->get_text(2)));
      auto payload = tovrel::core::parse_block_payload_json(payload_text);
      if (!payload) return std::unexpected(storage_error_with_context("block payload", payload.error()));
      if (opaque_outside_domain(*payload)) {
        return std::unexpected(StorageError::corrupt(
            fmt::format("block {}: opaque block payload envelope must use BlockPayload domain", rec.block_id)));
      }
      rec.payload = std::move(*payload);
      BRELO_TRY(auto cv, db(stmt->get_int64(3)));
      rec.content_version = static_cast<std::uint64_t>(cv);
      found.insert_or_assign(rec.block_id, std::move(rec));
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
