// brelo/tovrel_adapter/stored_layout.cpp — stored block layout and page layout.
#include "brelo/tovrel_adapter/stored_layout.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "brelo/tovrel_adapter/block_rows.h"
#include "platform/base/format.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::Connection;
using platform::sqlite::StepResult;

namespace {
struct LayoutRow {
  std::optional<double> measured;
  std::string key;
  double estimated = 0;
  std::uint64_t content_version = 0;
  std::int64_t updated_at = 0;
};

std::string layout_query(std::size_t n) {
  std::string q =
      "SELECT block_id, layout_key_hash, estimated_height, measured_height, content_version, updated_at FROM "
      "block_layout WHERE document_id = ? AND block_id IN (";
  for (std::size_t i = 0; i < n; ++i) q += i ? ", ?" : "?";
  return q + ") ORDER BY updated_at DESC";
}
}  // namespace

StorageResult<std::size_t> apply_stored_block_layout(Connection& conn, const StorageKey& document, const LayoutKey& key,
                                                     std::vector<BlockIndexRecord>& records) {
  if (records.empty()) return std::size_t{0};
  std::unordered_map<std::uint64_t, std::vector<LayoutRow>> rows;
  for (std::size_t start = 0; start < records.size(); start += 500) {
    const std::size_t n = std::min<std::size_t>(500, records.size() - start);
    BRELO_TRY(auto stmt, db(conn.prepare_cached(layout_query(n))));
    BRELO_TRY_VOID(db(stmt->bind(1, document)));
    for (std::size_t i = 0; i < n; ++i) {
      BRELO_TRY_VOID(db(stmt->bind(static_cast<int>(i + 2), block_key(records[start + i].id))));
    }
    for (;;) {
      BRELO_TRY(auto step, db(stmt->step()));
      if (step == StepResult::Done) break;
      BRELO_TRY(std::uint64_t rid, read_block_key(*stmt, 0, "layout block id"));
      LayoutRow row;
      BRELO_TRY(auto k, db(stmt->get_text(1)));
      row.key = std::string(k);
      BRELO_TRY(row.estimated, db(stmt->get_double(2)));
      BRELO_TRY(row.measured, db(stmt->get_optional_double(3)));
      BRELO_TRY(auto cv, db(stmt->get_int64(4)));
      if (cv < 0) return std::unexpected(StorageError::corrupt(fmt::format("layout content_version is negative: {}", cv)));
      row.content_version = static_cast<std::uint64_t>(cv);
      BRELO_TRY(row.updated_at, db(stmt->get_int64(5)));
      rows[rid].push_back(std::move(row));
    }
  }
  std::size_t hits = 0;
  for (auto& r : records) {
    auto it = rows.find(r.id);
    if (it == rows.end()) continue;
    auto& list = it->second;
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.updated_at > b.updated_at; });
    const std::string text = render_layout_key(effective_layout_key(key, r.layout_meta.layout_version));
    auto match = std::find_if(list.begin(), list.end(), [&](const auto& row) { return row.key == text; });
    auto& m = r.layout_meta;
    if (match != list.end()) {
      m.estimated_height = match->estimated;
      m.measured_height = match->measured;
      m.width_bucket = key.w;
      m.layout_version = match->content_version;
      m.dirty = !match->measured.has_value();
    } else {
      const auto& newest = list.front();
      m.estimated_height = newest.measured.value_or(newest.estimated);
      m.measured_height.reset();
      m.width_bucket = key.w;
      m.dirty = true;
    }
    ++hits;
  }
  return hits;
}

bool page_list_is_valid(const std::vector<StoredPage>& pages, std::size_t total_blocks) {
  std::size_t next = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto& p = pages[i];
    if (p.page_index != i) return false;
    if (!std::isfinite(p.measured_ratio) || p.measured_ratio < 0 || p.measured_ratio > 1) return false;
    if (!std::isfinite(p.height) || p.height < 0 || !std::isfinite(p.max_error_hint) || p.max_error_hint < 0) {
      return false;
    }
    if (p.block_start_index != next) return false;
    next += p.block_count;
  }
  return next == total_blocks;
}

StorageResult<std::optional<StoredPageLayout>> load_stored_page_layout(Connection& conn, const StorageKey& document,
                                                                       std::uint64_t visible_index_version,
                                                                       std::uint64_t structure_version,
                                                                       const LayoutKey& key,
                                                                       std::uint64_t page_policy_version) {
  const std::string text = render_layout_key(key);
  if (!fits_sqlite(structure_version)) return std::unexpected(StorageError::version_out_of_range(structure_version));
  if (!fits_sqlite(page_policy_version)) return std::unexpected(StorageError::version_out_of_range(page_policy_version));
  BRELO_TRY(auto stmt, db(conn.prepare_cached(
                           "SELECT page_index, block_start_index, block_count, first_block_id, last_block_id, height, "
                           "measured_ratio, confidence, max_error_hint, dirty FROM page_layout WHERE document_id = ? "
                           "AND visible_index_version = ? AND structure_version = ? AND layout_key_hash = ? AND "
                           "page_policy_version = ? ORDER BY page_index")));
  // A visible index version beyond SQLite's range cannot match a stored row.
  if (!fits_sqlite(visible_index_version)) return std::optional<StoredPageLayout>{};
  BRELO_TRY_VOID(db(stmt->bind_all(document, visible_index_version, structure_version, text, page_policy_version)));
  StoredPageLayout layout{visible_index_version, structure_version, text, page_policy_version, {}};
  bool invalid = false;
  for (;;) {
    BRELO_TRY(auto step, db(stmt->step()));
    if (step == StepResult::Done) break;
    if (invalid) continue;
    auto row = [&]() -> std::optional<StoredPage> {
      StoredPage p;
      auto ints_ok = stmt->column_type(0) == platform::sqlite::ColumnType::Integer &&
                     stmt->column_type(1) == platform::sqlite::ColumnType::Integer &&
                     stmt->column_type(2) == platform::sqlite::ColumnType::Integer &&
                     stmt->column_type(7) == platform::sqlite::ColumnType::Integer &&
                     stmt->column_type(9) == platform::sqlite::ColumnType::Integer;
      if (!ints_ok) return std::nullopt;
      auto pi = stmt->column_int64(0), bs = stmt->column_int64(1), bc = stmt->column_int64(2);
      if (pi < 0 || bs < 0 || bc < 0) return std::nullopt;
      auto first = stmt->get_blob16(3);
      auto last = stmt->get_blob16(4);
      if (!first || !last) return std::nullopt;
      auto f = decode_runtime_id(kBlockNamespace, *first);
      auto l = decode_runtime_id(kBlockNamespace, *last);
      if (!f || !l) return std::nullopt;
      auto height = stmt->get_double(5);
      auto ratio = stmt->get_double(6);
      auto err = stmt->get_double(8);
      if (!height || !ratio || !err) return std::nullopt;
      auto confidence = stmt->column_int64(7);
      auto dirty = stmt->column_int64(9);
      if (confidence < 0 || confidence > 3 || (dirty != 0 && dirty != 1)) return std::nullopt;
      p.page_index = static_cast<std::size_t>(pi);
      p.block_start_index = static_cast<std::size_t>(bs);
      p.block_count = static_cast<std::size_t>(bc);
      p.first_block_id = *f;
      p.last_block_id = *l;
      p.height = *height;
      p.measured_ratio = static_cast<float>(*ratio);
      p.max_error_hint = *err;
      p.confidence = static_cast<std::uint8_t>(3 - confidence);
      p.dirty = dirty == 1;
      return p;
    }();
    if (!row) {
      invalid = true;
    } else {
      layout.pages.push_back(*row);
    }
  }
  if (invalid || layout.pages.empty()) return std::optional<StoredPageLayout>{};
  const auto& lastp = layout.pages.back();
  if (lastp.block_start_index > SIZE_MAX - lastp.block_count) return std::optional<StoredPageLayout>{};
  const std::size_t total = lastp.block_start_index + lastp.block_count;
  if (!page_list_is_valid(layout.pages, total)) return std::optional<StoredPageLayout>{};
  return std::optional<StoredPageLayout>{std::move(layout)};
}

}  // namespace brelo::tovrel_adapter
