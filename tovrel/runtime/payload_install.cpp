#include "tovrel/runtime/payload_install.h"

#include <algorithm>
#include <bit>

#include "platform/base/saturating.h"

namespace tovrel::runtime {

using core::BlockPayload;
using core::RichBlockKind;
using V = RichBlockKind::Variant;

core::TablePayload default_table_payload(std::optional<std::string> seed) {
  core::TablePayload t;
  t.rows.resize(3);
  for (std::size_t r = 0; r < 3; ++r) {
    t.rows[r].cells.resize(3);
    for (auto& c : t.rows[r].cells) c.spans = {core::InlineSpan{}};
  }
  if (seed) t.rows[0].cells[0].spans[0].text = std::move(*seed);
  t.columns.resize(3);
  return t;
}

core::CollectionPayload default_collection_payload(BlockId block_id, std::string title) {
  const std::uint64_t r = std::rotl(block_id, 17);
  core::CollectionPayload c;
  c.collection_id = 0x9E3779B97F4A7C15ULL ^ r;
  c.schema_version = 1;
  c.title = {core::InlineSpan{std::move(title), {}}};
  c.properties = {{0x9E3779B97F4A7C16ULL ^ r, "名称", core::CollectionPropertyKind::Title, true}};
  c.views = {{0x9E3779B97F4A7C17ULL ^ r, "表格", core::CollectionViewLayout::Table}};
  c.active_view_id = c.views[0].view_id;
  return c;
}

namespace {
bool has_any_cell(const core::TablePayload& t) {
  for (const auto& r : t.rows) {
    if (!r.cells.empty()) return true;
  }
  return false;
}

void fix_active_view(core::CollectionPayload& c) {
  if (c.active_view_id) {
    for (const auto& v : c.views) {
      if (v.view_id == *c.active_view_id) return;
    }
  }
  c.active_view_id = c.views.empty() ? std::nullopt : std::optional<std::uint64_t>(c.views[0].view_id);
}
}  // namespace

BlockPayload coerce_payload_to_kind(const RichBlockKind& kind, BlockPayload payload) {
  if (!kind.is(V::Table)) return payload;
  auto* t = payload.get_if<core::TablePayload>();
  if (t == nullptr) return default_table_payload(payload.plain_text());
  if (!has_any_cell(*t)) return default_table_payload(std::nullopt);
  t->normalize_grid();
  return payload;
}

core::BlockPayloadRecord normalize_payload_for_kind(core::BlockPayloadRecord record) {
  record.payload = coerce_payload_to_kind(record.kind, std::move(record.payload));
  if (!record.kind.is(V::Database)) return record;
  auto* c = record.payload.get_if<core::CollectionPayload>();
  if (c == nullptr) {
    record.payload = default_collection_payload(record.block_id, record.payload.plain_text());
  } else if (c->collection_id == 0) {
    core::CollectionPayload fresh = default_collection_payload(record.block_id, core::rich_text_plain_text(c->title));
    if (!c->properties.empty()) fresh.properties = std::move(c->properties);
    if (!c->views.empty()) {
      fresh.views = std::move(c->views);
      fresh.active_view_id = c->active_view_id;
    }
    fix_active_view(fresh);
    fresh.schema_version = c->schema_version == 0 ? 1 : c->schema_version;
    record.payload = std::move(fresh);
  } else {
    fix_active_view(*c);
  }
  return record;
}

TextModel rich_text_model(const std::vector<core::InlineSpan>& spans) {
  TextModel m;
  m.kind = TextModel::Kind::Rich;
  for (const auto& span : spans) {
    const std::uint64_t start = m.text.size();
    m.text += span.text;
    const std::uint64_t end = m.text.size();
    if (start == end) continue;
    for (const auto& mark : span.marks) {
      const auto found = std::find(m.marks.begin(), m.marks.end(), mark);
      const auto value = static_cast<std::uint64_t>(found - m.marks.begin());
      if (found == m.marks.end()) m.marks.push_back(mark);
      // A mark running on from the previous span extends its range.
      auto open = std::find_if(m.ranges.begin(), m.ranges.end(),
                               [&](const LiveTextRange& r) { return r.value == value && r.end == start; });
      if (open != m.ranges.end()) {
        open->end = end;
      } else {
        m.ranges.push_back({start, end, value});
      }
    }
  }
  return m;
}

void update_text_model(TextModels& models, const core::BlockPayloadRecord& record) {
  const auto& p = record.payload;
  std::string text;
  if (const auto* r = p.get_if<core::RichTextBody>()) {
    models.insert_or_assign(record.block_id, rich_text_model(r->spans));
    return;
  } else if (const auto* c = p.get_if<core::CodeBody>()) {
    text = c->text;
  } else if (const auto* h = p.get_if<core::HtmlBody>()) {
    text = h->html;
  } else {
    models.erase(record.block_id);
    return;
  }
  TextModel m;
  m.text = std::move(text);
  models.insert_or_assign(record.block_id, std::move(m));
}

namespace {
using platform::base::saturating_add;
using platform::base::saturating_mul;

struct Bytes {
  std::uint64_t n = 0;
  void add(std::uint64_t v) { n = saturating_add(n, v); }
  void slots(std::size_t count, std::uint64_t each) { add(saturating_mul<std::uint64_t>(count, each)); }
  void text(const std::string& s) { add(s.capacity()); }
  void text(const std::optional<std::string>& s) {
    if (s) add(s->capacity());
  }
  void spans(const std::vector<core::InlineSpan>& spans) {
    slots(spans.capacity(), 48);
    for (const auto& s : spans) {
      text(s.text);
      slots(s.marks.capacity(), 32);
      for (const auto& m : s.marks) {
        if (m.kind >= core::InlineMark::Kind::Link) text(m.value);
      }
    }
  }
};
}  // namespace

std::uint64_t estimated_table_bytes(const core::TablePayload& t) {
  Bytes b;
  b.slots(t.rows.capacity(), 32);
  for (const auto& r : t.rows) {
    b.slots(r.cells.capacity(), 80);
    for (const auto& c : r.cells) {
      b.spans(c.spans);
      b.text(c.style.background_color);
    }
  }
  b.slots(t.columns.capacity(), 4);
  b.text(t.header_style.row_background_color);
  b.text(t.header_style.column_background_color);
  return b.n;
}

std::uint64_t estimated_payload_bytes(const BlockPayload& p) {
  Bytes b;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, core::RichTextBody>) {
          b.spans(v.spans);
        } else if constexpr (std::is_same_v<T, core::CodeBody>) {
          b.text(v.text);
          b.text(v.language);
        } else if constexpr (std::is_same_v<T, core::TablePayload>) {
          b.add(estimated_table_bytes(v));
        } else if constexpr (std::is_same_v<T, core::ColumnsGroupPayload>) {
          b.slots(v.columns.capacity(), 16);
        } else if constexpr (std::is_same_v<T, core::ImagePayload>) {
          b.text(v.source);
          b.text(v.alt);
          b.spans(v.caption);
        } else if constexpr (std::is_same_v<T, core::VideoPayload>) {
          b.text(v.source);
          b.text(v.title);
          b.text(v.poster);
          b.text(v.media_type);
          b.spans(v.caption);
        } else if constexpr (std::is_same_v<T, core::CollectionPayload>) {
          for (const auto& s : v.title) b.text(s.text);
          for (const auto& pr : v.properties) b.text(pr.name);
          for (const auto& vw : v.views) b.text(vw.name);
        } else if constexpr (std::is_same_v<T, core::FilePayload>) {
          b.text(v.name);
          b.text(v.source);
        } else if constexpr (std::is_same_v<T, core::WhiteboardPayload>) {
          b.text(v.scene_json);
        } else if constexpr (std::is_same_v<T, core::EmbedPayload>) {
          b.text(v.url);
          b.text(v.title);
        } else if constexpr (std::is_same_v<T, core::HtmlBody>) {
          b.text(v.html);
        } else if constexpr (std::is_same_v<T, core::OpaqueBody>) {
          b.text(v.envelope.body);
          b.text(v.plain_text_fallback);
        }
      },
      p.value);
  return b.n;
}

std::uint64_t resident_block_estimated_bytes(const core::BlockPayloadRecord& r) {
  Bytes b;
  b.add(240);
  if (r.kind.is(V::Custom)) b.text(r.kind.custom_name());
  if (r.kind.is(V::Code)) b.text(r.kind.language());
  b.add(estimated_payload_bytes(r.payload));
  if (const auto* rt = r.payload.get_if<core::RichTextBody>()) {
    b.add(48 + core::rich_text_len(rt->spans));
  } else if (const auto* c = r.payload.get_if<core::CodeBody>()) {
    b.add(48 + c->text.size());
  } else if (const auto* h = r.payload.get_if<core::HtmlBody>()) {
    b.add(48 + h->html.size());
  } else if (const auto* t = r.payload.get_if<core::TablePayload>()) {
    b.add(112 + estimated_table_bytes(*t));
  }
  return b.n;
}

}  // namespace tovrel::runtime
