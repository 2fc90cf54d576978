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
  bool present = false;
  double estimated = 0;
  std::optional<double> measured;
  std::uint64_t content_version = 0;
  std::int64_t updated_at = 0;
};
// What the stored rows say about one record: the row of its own layout key,
// and the newest row of any key.
struct LayoutFinding {
  LayoutRow match;
  LayoutRow newest;
};
}  // namespace

// One pass over the document's layout rows (in block-id order) instead of
// one IN query per run of blocks; rows of blocks that are not in `records`
// (deleted ones) are skipped. No row allocates: key texts are compared in
// place against the rendered key of the record's layout version.
StorageResult<std::size_t> apply_stored_block_layout(Connection& conn, const StorageKey& document, const LayoutKey& key,
                                                     std::vector<BlockIndexRecord>& records) {
  if (records.empty()) return std::size_t{0};
  // The records by id, to walk alongside the rows, which come in block-id
  // order (big-endian keys sort as their ids).
  std::vector<std::pair<std::uint64_t, std::uint32_t>> by_id(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) by_id[i] = {records[i].id, static_cast<std::uint32_t>(i)};
  if (!std::is_sorted(by_id.begin(), by_id.end())) std::sort(by_id.begin(), by_id.end());
  std::size_t cursor = 0;
  std::vector<LayoutFinding> found(records.size());
  // The rendered key of each layout version met (documents use one or two).
  std::unordered_map<std::uint64_t, std::string> rendered;
  auto key_text = [&](std::uint64_t layout_version) -> const std::string& {
    auto it = rendered.find(layout_version);
    if (it == rendered.end()) {
      it = rendered.emplace(layout_version, render_layout_key(effective_layout_key(key, layout_version))).first;
    }
    return it->second;
  };

  PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                           "SELECT block_id, layout_key_hash, estimated_height, measured_height, content_version, "
                           "updated_at FROM block_layout WHERE document_id = ? ORDER BY block_id")));
  PLATFORM_TRY_VOID(db(stmt->bind(1, document)));
  for (;;) {
    PLATFORM_TRY(auto step, db(stmt->step()));
    if (step == StepResult::Done) break;
    PLATFORM_TRY(std::uint64_t rid, read_block_key(*stmt, 0, "layout block id"));
    while (cursor < by_id.size() && by_id[cursor].first < rid) ++cursor;
    if (cursor == by_id.size() || by_id[cursor].first != rid) continue;
    const std::uint32_t at = by_id[cursor].second;
    LayoutRow row;
    row.present = true;
    PLATFORM_TRY(row.estimated, db(stmt->get_double(2)));
    PLATFORM_TRY(row.measured, db(stmt->get_optional_double(3)));
    PLATFORM_TRY(auto cv, db(stmt->get_int64(4)));
    if (cv < 0) return std::unexpected(StorageError::corrupt(fmt::format("layout content_version is negative: {}", cv)));
    row.content_version = static_cast<std::uint64_t>(cv);
    PLATFORM_TRY(row.updated_at, db(stmt->get_int64(5)));
    PLATFORM_TRY(std::string_view text, db(stmt->get_text(1)));
    auto& f = found[at];
    if (text == key_text(records[at].layout_meta.layout_version)) f.match = row;
    if (!f.newest.present || row.updated_at > f.newest.updated_at) f.newest = row;
  }

  std::size_t hits = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& f = found[i];
    if (!f.newest.present) continue;
    auto& m = records[i].layout_meta;
    if (f.match.present) {
      m.estimated_height = f.match.estimated;
      m.measured_height = f.match.measured;
      m.width_bucket = key.w;
      m.layout_version = f.match.content_version;
      m.dirty = !f.match.measured.has_value();
    } else {
      m.estimated_height = f.newest.measured.value_or(f.newest.estimated);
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
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                           "SELECT page_index, block_start_index, block_count, first_block_id, last_block_id, height, "
                           "measured_ratio, confidence, max_error_hint, dirty FROM page_layout WHERE document_id = ? "
                           "AND visible_index_version = ? AND structure_version = ? AND layout_key_hash = ? AND "
                           "page_policy_version = ? ORDER BY page_index")));
  // A visible index version beyond SQLite's range cannot match a stored row.
  if (!fits_sqlite(visible_index_version)) return std::optional<StoredPageLayout>{};
  PLATFORM_TRY_VOID(db(stmt->bind_all(document, visible_index_version, structure_version, text, page_policy_version)));
  StoredPageLayout layout{visible_index_version, structure_version, text, page_policy_version, {}};
  bool invalid = false;
  for (;;) {
    PLATFORM_TRY(auto step, db(stmt->step()));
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
