// brelo/tovrel_adapter/block_rows.cpp — block row decoders and the index snapshot JSON.
#include "brelo/tovrel_adapter/block_rows.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "brelo/tovrel_adapter/storage_keys.h"
#include "platform/base/format.h"
#include "platform/json/json.h"
#include "tovrel/core/block_records_json.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::SqliteError;
using platform::sqlite::SqliteErrorKind;
using platform::sqlite::Statement;

StorageResult<int> column_index(const Statement& stmt, std::string_view name) {
  const int n = stmt.column_count();
  for (int i = 0; i < n; ++i) {
    if (stmt.column_name(i) == name) return i;
  }
  return std::unexpected(StorageError::from_db_driver(
      SqliteError::layer(SqliteErrorKind::InvalidArgument, SQLITE_RANGE, fmt::format("no column found for name: {}", name))));
}

namespace {

[[nodiscard]] StorageResult<std::int64_t> named_int(const Statement& stmt, std::string_view name) {
  PLATFORM_TRY(int i, column_index(stmt, name));
  return db(stmt.get_int64(i));
}

[[nodiscard]] StorageResult<std::int64_t> ranged(const Statement& stmt, std::string_view name, std::int64_t max) {
  PLATFORM_TRY(std::int64_t v, named_int(stmt, name));
  if (v < 0 || v > max) return std::unexpected(StorageError::corrupt(fmt::format("{} is out of range: {}", name, v)));
  return v;
}

}  // namespace

StorageResult<std::uint64_t> get_non_negative_column(const Statement& stmt, std::string_view name) {
  PLATFORM_TRY(std::int64_t v, named_int(stmt, name));
  if (v < 0) return std::unexpected(StorageError::corrupt(fmt::format("{} is negative: {}", name, v)));
  return static_cast<std::uint64_t>(v);
}

StorageResult<std::uint64_t> read_block_key(const Statement& stmt, int col, std::string_view label) {
  PLATFORM_TRY(auto id, db(stmt.get_blob16(col)));
  auto rid = decode_runtime_id(kBlockNamespace, id);
  if (!rid) return std::unexpected(StorageError::corrupt(fmt::format("{} {} is outside runtime namespace", label, uuid_text(id))));
  return *rid;
}

StorageResult<BlockIndexRecord> decode_block_index_row(const Statement& stmt) {
  BlockIndexRecord r;
  PLATFORM_TRY(int id_col, column_index(stmt, "id"));
  PLATFORM_TRY(r.id, read_block_key(stmt, id_col, "block id"));
  PLATFORM_TRY(int parent_col, column_index(stmt, "parent_id"));
  PLATFORM_TRY(auto parent, db(stmt.get_optional_blob16(parent_col)));
  if (parent) {
    auto pid = decode_runtime_id(kBlockNamespace, *parent);
    if (!pid) {
      return std::unexpected(
          StorageError::corrupt(fmt::format("parent block id {} is outside runtime namespace", uuid_text(*parent))));
    }
    r.parent_id = *pid;
  }
  PLATFORM_TRY(auto depth, ranged(stmt, "depth", 65535));
  PLATFORM_TRY(auto kind_tag, ranged(stmt, "kind_tag", 65535));
  PLATFORM_TRY(auto flags, ranged(stmt, "flags", 4294967295LL));
  r.depth = static_cast<std::uint16_t>(depth);
  r.kind_tag = static_cast<std::uint16_t>(kind_tag);
  r.flags = static_cast<std::uint32_t>(flags);
  PLATFORM_TRY(int est_col, column_index(stmt, "estimated_height"));
  PLATFORM_TRY(r.layout_meta.estimated_height, db(stmt.get_double(est_col)));
  PLATFORM_TRY(int meas_col, column_index(stmt, "measured_height"));
  PLATFORM_TRY(r.layout_meta.measured_height, db(stmt.get_optional_double(meas_col)));
  PLATFORM_TRY(auto wb, ranged(stmt, "width_bucket", 65535));
  r.layout_meta.width_bucket = static_cast<std::uint16_t>(wb);
  PLATFORM_TRY(r.layout_meta.layout_version, get_non_negative_column(stmt, "layout_version"));
  PLATFORM_TRY(auto dirty, named_int(stmt, "layout_dirty"));
  r.layout_meta.dirty = dirty != 0;
  r.layout_meta.block_id = r.id;
  return r;
}

StorageResult<std::pair<std::uint64_t, StoredBlockAttrs>> decode_block_attrs_row(const Statement& stmt) {
  PLATFORM_TRY(int id_col, column_index(stmt, "block_id"));
  PLATFORM_TRY(auto id, db(stmt.get_blob16(id_col)));
  auto rid = decode_runtime_id(kBlockNamespace, id);
  if (!rid) return std::unexpected(StorageError::corrupt("block attrs id is outside runtime namespace"));
  PLATFORM_TRY(int json_col, column_index(stmt, "attrs_json"));
  PLATFORM_TRY(std::string_view text, db(stmt.get_text(json_col)));
  auto attrs = tovrel::core::stored_block_attrs_from_json(text);
  if (!attrs) return std::unexpected(StorageError::from_json(attrs.error()));
  return std::pair{*rid, std::move(*attrs)};
}

namespace {
struct SqliteDocumentIndexSnapshot {
  std::string format;
  std::vector<BlockIndexRecord> records;
};
constexpr auto json_schema(platform::json::Tag<SqliteDocumentIndexSnapshot>) {
  using namespace platform::json;
  return record("SqliteDocumentIndexSnapshot", field("format", &SqliteDocumentIndexSnapshot::format),
                field("records", &SqliteDocumentIndexSnapshot::records));
}
}  // namespace

std::string write_index_snapshot_json(const std::vector<BlockIndexRecord>& records) {
  std::string out;
  out.reserve(64 + records.size() * 180);
  platform::json::Writer w(out);
  w.begin_object();
  w.key("format");
  w.string(kBlockIndexSnapshotFormat);
  w.key("records");
  w.begin_array();
  for (const auto& r : records) w.value(r);
  w.end_array();
  w.end_object();
  return out;
}

namespace {

// A reader of exactly the compact form write_index_snapshot_json produces
// (keys in their written order, no whitespace). Anything else — and every
// malformed text — makes it give up, and the tolerant generic codec reads the
// text instead; a text it accepts reads the same as there.
class CompactSnapshotReader {
 public:
  explicit CompactSnapshotReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<std::vector<BlockIndexRecord>> read() {
    std::vector<BlockIndexRecord> records;
    if (!lit("{\"format\":\"") || !lit(kBlockIndexSnapshotFormat) || !lit("\",\"records\":[")) return std::nullopt;
    if (!lit("]")) {
      records.reserve(static_cast<std::size_t>(end_ - p_) / 150);
      for (;;) {
        BlockIndexRecord& r = records.emplace_back();
        if (!record(r)) return std::nullopt;
        if (lit("]")) break;
        if (!lit(",")) return std::nullopt;
      }
    }
    if (!lit("}") || p_ != end_) return std::nullopt;
    return records;
  }

 private:
  bool lit(std::string_view s) {
    if (static_cast<std::size_t>(end_ - p_) < s.size() || std::string_view(p_, s.size()) != s) return false;
    p_ += s.size();
    return true;
  }

  template <class U>
  bool uint(U& out) {
    const char* start = p_;
    if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
    if (*p_ == '0' && p_ + 1 != end_ && p_[1] >= '0' && p_[1] <= '9') return false;  // leading zero
    std::uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(start, end_, v);
    if (ec != std::errc()) return false;
    if (ptr != end_ && (*ptr == '.' || *ptr == 'e' || *ptr == 'E')) return false;
    if (v > std::numeric_limits<U>::max()) return false;
    out = static_cast<U>(v);
    p_ = ptr;
    return true;
  }

  // A JSON number as a finite double.
  bool number(double& out) {
    const char* q = p_;
    auto digits = [&] {
      const char* s = q;
      while (q != end_ && *q >= '0' && *q <= '9') ++q;
      return q != s;
    };
    if (q != end_ && *q == '-') ++q;
    const char* int_start = q;
    if (!digits()) return false;
    if (*int_start == '0' && q - int_start > 1) return false;
    if (q != end_ && *q == '.') {
      ++q;
      if (!digits()) return false;
    }
    if (q != end_ && (*q == 'e' || *q == 'E')) {
      ++q;
      if (q != end_ && (*q == '+' || *q == '-')) ++q;
      if (!digits()) return false;
    }
    auto [ptr, ec] = std::from_chars(p_, q, out);
    if (ec != std::errc() || ptr != q || !std::isfinite(out)) return false;
    p_ = q;
    return true;
  }

  bool record(BlockIndexRecord& r) {
    auto& m = r.layout_meta;
    if (!lit("{\"id\":") || !uint(r.id) || !lit(",\"parent_id\":")) return false;
    if (!lit("null")) {
      std::uint64_t parent = 0;
      if (!uint(parent)) return false;
      r.parent_id = parent;
    }
    if (!lit(",\"depth\":") || !uint(r.depth) || !lit(",\"kind_tag\":") || !uint(r.kind_tag) ||
        !lit(",\"flags\":") || !uint(r.flags) || !lit(",\"layout_meta\":{\"block_id\":") || !uint(m.block_id) ||
        !lit(",\"estimated_height\":") || !number(m.estimated_height) || !lit(",\"measured_height\":")) {
      return false;
    }
    if (!lit("null")) {
      double measured = 0;
      if (!number(measured)) return false;
      m.measured_height = measured;
    }
    if (!lit(",\"width_bucket\":") || !uint(m.width_bucket) || !lit(",\"layout_version\":") ||
        !uint(m.layout_version) || !lit(",\"dirty\":")) {
      return false;
    }
    if (lit("true")) {
      m.dirty = true;
    } else if (!lit("false")) {
      return false;
    }
    return lit("}}");
  }

  const char* p_;
  const char* end_;
};

}  // namespace

std::optional<std::vector<BlockIndexRecord>> read_index_snapshot_json(std::string_view text) {
  // A snapshot is 15 MB for 100,000 blocks: the compact reader takes the
  // form the store writes, the generic codec everything else.
  if (auto fast = CompactSnapshotReader(text).read()) return fast;
  auto snap = platform::json::from_json<SqliteDocumentIndexSnapshot>(text);
  if (!snap || snap->format != kBlockIndexSnapshotFormat) return std::nullopt;
  return std::move(snap->records);
}

StorageResult<std::string> stored_attrs_json(const StoredBlockAttrs& attrs) {
  return tovrel::core::stored_block_attrs_to_json(attrs);
}

}  // namespace brelo::tovrel_adapter
