// Collection, comment and asset operations of a transaction. Schema edits go
// into the collection block's staged payload; record lists, comment threads
// and assets are document-level records staged per id. Each operation checks
// the values it replaces against the staged state.
#include <algorithm>

#include "platform/base/format.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/transaction_staging.h"

namespace tovrel::runtime {

namespace {

using C = core::CollectionEditOperation;
using core::CollectionPayload;
using core::CollectionPropertyKind;
using PK = CollectionPropertyKind;

std::string stale(std::string_view what) { return fmt::format("{} no longer matches before state", what); }

StageResult check_property_value(PK kind, const core::CollectionPropertyValue& v) {
  bool ok = false;
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, core::EmptyValue>) ok = true;
        else if constexpr (std::is_same_v<X, core::RichTextValue>) ok = kind == PK::Title || kind == PK::Text;
        else if constexpr (std::is_same_v<X, core::NumberValue>) ok = kind == PK::Number && std::isfinite(x.value);
        else if constexpr (std::is_same_v<X, core::CheckboxValue>) ok = kind == PK::Checkbox;
        else if constexpr (std::is_same_v<X, core::SelectValue>) ok = kind == PK::Select || kind == PK::MultiSelect;
        else if constexpr (std::is_same_v<X, core::DateValue>)
          ok = kind == PK::Date || kind == PK::CreatedTime || kind == PK::UpdatedTime;
        else if constexpr (std::is_same_v<X, core::UrlValue>) ok = kind == PK::Url;
        else if constexpr (std::is_same_v<X, core::EmailValue>) ok = kind == PK::Email;
        else if constexpr (std::is_same_v<X, core::PhoneValue>) ok = kind == PK::Phone;
        else ok = false;
      },
      v.value);
  if (ok) return {};
  return std::unexpected(
      fmt::format("property value is incompatible with {}", core::kCollectionPropertyKindNames[static_cast<int>(kind)]));
}

std::expected<CollectionPayload*, std::string> resolve_schema(const DocumentRuntime& rt, TransactionStaging& s,
                                                              std::uint64_t block_id, std::uint64_t collection_id) {
  PLATFORM_TRY(StagedBlock * b, stage_block_for_edit(rt, s, block_id));
  auto* c = b->payload.get_if<CollectionPayload>();
  if (c == nullptr) return std::unexpected(fmt::format("block {} is not a collection", block_id));
  if (c->collection_id != collection_id) {
    return std::unexpected(fmt::format("collection id is {}, expected {}", c->collection_id, collection_id));
  }
  return c;
}
void bump_schema(CollectionPayload& c) {
  if (c.schema_version != UINT32_MAX) ++c.schema_version;
}

std::vector<core::CollectionRecordSnapshot>& staged_records(const DocumentRuntime& rt, TransactionStaging& s,
                                                            std::uint64_t collection_id) {
  auto it = s.collection_records.find(collection_id);
  if (it != s.collection_records.end()) return it->second;
  auto live = rt.data().collection_records().find(collection_id);
  return s.collection_records
      .emplace(collection_id, live == rt.data().collection_records().end()
                                  ? std::vector<core::CollectionRecordSnapshot>{}
                                  : live->second)
      .first->second;
}

// Insert / delete / update for properties and views share one shape.
template <class Item, class IdOf>
StageResult insert_item(std::vector<Item>& items, std::uint64_t index, const Item& item, std::string_view noun,
                        IdOf id_of) {
  if (index > items.size()) return std::unexpected(fmt::format("{} insertion index {} is out of bounds", noun, index));
  for (const auto& x : items) {
    if (id_of(x) == id_of(item)) return std::unexpected(fmt::format("{} {} already exists", noun, id_of(item)));
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), item);
  return {};
}
template <class Item>
StageResult check_delete_item(const std::vector<Item>& items, std::uint64_t index, const Item& item,
                              std::string_view noun) {
  if (index >= items.size()) return std::unexpected(fmt::format("{} deletion index {} is out of bounds", noun, index));
  if (!(items[index] == item)) return std::unexpected(stale(fmt::format("deleted {}", noun)));
  return {};
}
template <class Item, class IdOf>
StageResult update_item(std::vector<Item>& items, const Item& before, const Item& after, std::string_view noun,
                        IdOf id_of) {
  auto it = std::find_if(items.begin(), items.end(), [&](const Item& x) { return id_of(x) == id_of(before); });
  if (it == items.end()) return std::unexpected(fmt::format("{} {} does not exist", noun, id_of(before)));
  if (!(*it == before)) return std::unexpected(stale(fmt::format("updated {}", noun)));
  *it = after;
  return {};
}

StageResult stage_schema(const DocumentRuntime& rt, TransactionStaging& s, const C& op) {
  const auto prop_id = [](const core::CollectionPropertyPayload& p) { return p.property_id; };
  const auto view_id = [](const core::CollectionViewPayload& v) { return v.view_id; };
  if (const auto* o = std::get_if<C::UpdateProperty>(&op.value); o && o->before.property_id != o->after.property_id) {
    return std::unexpected(std::string("property update cannot change stable property id"));
  }
  if (const auto* o = std::get_if<C::UpdateView>(&op.value); o && o->before.view_id != o->after.view_id) {
    return std::unexpected(std::string("view update cannot change stable view id"));
  }
  const auto [block_id, collection_id] =
      std::visit([](const auto& o) -> std::pair<std::uint64_t, std::uint64_t> {
        if constexpr (requires { o.collection_id; }) return {o.block_id, o.collection_id};
        else return {o.block_id, 0};
      }, op.value);
  PLATFORM_TRY(CollectionPayload * c, resolve_schema(rt, s, block_id, collection_id));
  if (const auto* o = std::get_if<C::SetTitle>(&op.value)) {
    if (c->title != o->before) return std::unexpected(stale("collection title"));
    c->title = o->after;
    return {};
  }
  if (const auto* o = std::get_if<C::InsertProperty>(&op.value)) {
    PLATFORM_TRY_VOID(insert_item(c->properties, o->index, o->property, "property", prop_id));
  } else if (const auto* o = std::get_if<C::DeleteProperty>(&op.value)) {
    PLATFORM_TRY_VOID(check_delete_item(c->properties, o->index, o->property, "property"));
    c->properties.erase(c->properties.begin() + static_cast<std::ptrdiff_t>(o->index));
  } else if (const auto* o = std::get_if<C::UpdateProperty>(&op.value)) {
    PLATFORM_TRY_VOID(update_item(c->properties, o->before, o->after, "property", prop_id));
  } else if (const auto* o = std::get_if<C::InsertView>(&op.value)) {
    PLATFORM_TRY_VOID(insert_item(c->views, o->index, o->view, "view", view_id));
  } else if (const auto* o = std::get_if<C::DeleteView>(&op.value)) {
    PLATFORM_TRY_VOID(check_delete_item(c->views, o->index, o->view, "view"));
    if (c->active_view_id == o->view.view_id) {
      return std::unexpected(std::string("active view must be changed before it can be deleted"));
    }
    c->views.erase(c->views.begin() + static_cast<std::ptrdiff_t>(o->index));
  } else if (const auto* o = std::get_if<C::UpdateView>(&op.value)) {
    PLATFORM_TRY_VOID(update_item(c->views, o->before, o->after, "view", view_id));
  } else {
    const auto& a = std::get<C::SetActiveView>(op.value);
    if (c->active_view_id != a.before) {
      const std::string current = c->active_view_id ? fmt::format("Some({})", *c->active_view_id) : "None";
      return std::unexpected(fmt::format("active view is {}, expected {}", current, a.before));
    }
    if (std::none_of(c->views.begin(), c->views.end(), [&](const auto& v) { return v.view_id == a.after; })) {
      return std::unexpected(fmt::format("view {} does not exist", a.after));
    }
    c->active_view_id = a.after;
    return {};
  }
  bump_schema(*c);
  return {};
}

const core::CollectionPropertyPayload* find_property(const CollectionPayload& c, std::uint64_t id) {
  for (const auto& p : c.properties) {
    if (p.property_id == id) return &p;
  }
  return nullptr;
}

StageResult stage_records(const DocumentRuntime& rt, TransactionStaging& s, const C& op) {
  const std::uint64_t block_id = std::visit([](const auto& o) { return o.block_id; }, op.value);
  PLATFORM_TRY(StagedBlock * b, stage_block(rt, s, block_id));
  const auto* c = b->payload.get_if<CollectionPayload>();
  if (c == nullptr) return std::unexpected(fmt::format("block {} is not a collection", block_id));
  if (const auto* o = std::get_if<C::InsertRecord>(&op.value)) {
    if (o->record.collection_id != c->collection_id) {
      return std::unexpected(std::string("record belongs to a different collection"));
    }
    std::set<std::uint64_t> seen;
    for (const auto& [pid, value] : o->record.values) {
      if (!seen.insert(pid).second) return std::unexpected(fmt::format("record repeats property {}", pid));
      const auto* prop = find_property(*c, pid);
      if (prop == nullptr) return std::unexpected(fmt::format("property {} does not exist", pid));
      PLATFORM_TRY_VOID(check_property_value(prop->kind, value));
    }
    auto& list = staged_records(rt, s, c->collection_id);
    if (o->index > list.size()) return std::unexpected(fmt::format("record insertion index {} is out of bounds", o->index));
    for (const auto& r : list) {
      if (r.record_id == o->record.record_id) {
        return std::unexpected(fmt::format("record {} already exists", o->record.record_id));
      }
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(o->index), o->record);
  } else if (const auto* o = std::get_if<C::DeleteRecord>(&op.value)) {
    if (o->record.collection_id != c->collection_id) {
      return std::unexpected(std::string("record belongs to a different collection"));
    }
    auto& list = staged_records(rt, s, c->collection_id);
    if (o->index >= list.size()) return std::unexpected(fmt::format("record deletion index {} is out of bounds", o->index));
    if (!(list[o->index] == o->record)) return std::unexpected(stale("deleted record"));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(o->index));
  } else {
    const auto& v = std::get<C::SetRecordValue>(op.value);
    if (c->collection_id != v.collection_id) {
      return std::unexpected(std::string("record value targets a different collection"));
    }
    const auto* prop = find_property(*c, v.property_id);
    if (prop == nullptr) return std::unexpected(fmt::format("property {} does not exist", v.property_id));
    PLATFORM_TRY_VOID(check_property_value(prop->kind, v.after));
    auto& list = staged_records(rt, s, c->collection_id);
    auto rec = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.record_id == v.record_id; });
    if (rec == list.end()) return std::unexpected(fmt::format("record {} does not exist", v.record_id));
    auto entry = std::find_if(rec->values.begin(), rec->values.end(), [&](const auto& e) { return e.first == v.property_id; });
    const core::CollectionPropertyValue current = entry == rec->values.end() ? core::CollectionPropertyValue{} : entry->second;
    if (!(current == v.before)) return std::unexpected(stale("record property value"));
    if (std::holds_alternative<core::EmptyValue>(v.after.value)) {
      if (entry != rec->values.end()) rec->values.erase(entry);
    } else if (entry != rec->values.end()) {
      entry->second = v.after;
    } else {
      rec->values.emplace_back(v.property_id, v.after);
    }
  }
  s.content_changed.insert(block_id);
  return {};
}

// ---- comments ----

std::optional<BlockId> anchor_block(const core::CommentAnchor& a) {
  if (a.surface_id.kind == core::SurfaceId::Kind::Ephemeral) return std::nullopt;
  return a.surface_id.block_id;
}
void mark_anchor(TransactionStaging& s, const core::CommentAnchor& a) {
  if (auto b = anchor_block(a)) s.content_changed.insert(*b);
}

StageResult validate_comment_anchor(const DocumentRuntime& rt, TransactionStaging& s, const core::CommentAnchor& a) {
  if (a.surface_id.kind == core::SurfaceId::Kind::Ephemeral) {
    return std::unexpected(std::string("comments cannot anchor to an ephemeral surface"));
  }
  PLATFORM_TRY(StagedBlock * b, stage_block(rt, s, a.surface_id.block_id));
  if (a.surface_id.kind == core::SurfaceId::Kind::Block && !b->payload.is(core::BlockPayload::Variant::RichText)) {
    return std::unexpected(fmt::format("block {} is not a rich-text surface", a.surface_id.block_id));
  }
  PLATFORM_TRY(std::vector<core::InlineSpan> * spans, surface_spans(b->payload, a.surface_id));
  const std::string text = core::rich_text_plain_text(*spans);
  if (a.range.end < a.range.start || a.range.end > text.size()) {
    return std::unexpected(fmt::format("text range {}..{} is invalid for {} bytes", a.range.start, a.range.end, text.size()));
  }
  if (!is_char_boundary(text, a.range.start) || !is_char_boundary(text, a.range.end)) {
    return std::unexpected(fmt::format("text range {}..{} is not on UTF-8 boundaries", a.range.start, a.range.end));
  }
  if (std::string_view(text).substr(a.range.start, a.range.end - a.range.start) != a.quoted_text) {
    return std::unexpected(std::string("comment quoted text no longer matches its anchor"));
  }
  return {};
}

std::optional<core::CommentThreadSnapshot> current_thread(const DocumentRuntime& rt, const TransactionStaging& s,
                                                          std::uint64_t id) {
  if (auto it = s.comment_threads.find(id); it != s.comment_threads.end()) return it->second;
  if (auto it = rt.data().comment_threads().find(id); it != rt.data().comment_threads().end() && it->second)
    return *it->second;
  return std::nullopt;
}

}  // namespace

StageResult stage_collection_operation(const DocumentRuntime& rt, TransactionStaging& s,
                                       const core::CollectionEditOperation& op) {
  if (std::holds_alternative<C::InsertRecord>(op.value) || std::holds_alternative<C::DeleteRecord>(op.value) ||
      std::holds_alternative<C::SetRecordValue>(op.value)) {
    return stage_records(rt, s, op);
  }
  return stage_schema(rt, s, op);
}

StageResult stage_comment_operation(const DocumentRuntime& rt, TransactionStaging& s,
                                    const core::CommentEditOperation& op) {
  using M = core::CommentEditOperation;
  const auto missing = [](std::uint64_t id) { return fmt::format("comment thread {} does not exist", id); };
  if (const auto* o = std::get_if<M::CreateThread>(&op.value)) {
    if (current_thread(rt, s, o->thread.thread_id)) {
      return std::unexpected(fmt::format("comment thread {} already exists", o->thread.thread_id));
    }
    PLATFORM_TRY_VOID(validate_comment_anchor(rt, s, o->thread.anchor));
    std::set<std::uint64_t> ids;
    for (const auto& m : o->thread.messages) {
      if (!ids.insert(m.comment_id).second) {
        return std::unexpected(fmt::format("comment {} is duplicated in thread", m.comment_id));
      }
    }
    s.comment_threads.insert_or_assign(o->thread.thread_id, o->thread);
    mark_anchor(s, o->thread.anchor);
    return {};
  }
  if (const auto* o = std::get_if<M::DeleteThread>(&op.value)) {
    auto t = current_thread(rt, s, o->thread.thread_id);
    if (!t) return std::unexpected(missing(o->thread.thread_id));
    if (!(*t == o->thread)) return std::unexpected(stale("deleted comment thread"));
    s.comment_threads.insert_or_assign(o->thread.thread_id, std::nullopt);
    mark_anchor(s, t->anchor);
    return {};
  }
  if (const auto* o = std::get_if<M::UpdateMessage>(&op.value);
      o && (o->before.comment_id != o->after.comment_id || o->before.author_id != o->after.author_id ||
            o->before.created_at_ms != o->after.created_at_ms)) {
    return std::unexpected(std::string("comment update cannot change stable identity fields"));
  }
  const std::uint64_t thread_id = std::visit(
      [](const auto& o) -> std::uint64_t {
        if constexpr (requires { o.thread_id; }) return o.thread_id;
        else return 0;
      },
      op.value);
  auto t = current_thread(rt, s, thread_id);
  if (!t) return std::unexpected(missing(thread_id));
  auto& msgs = t->messages;
  if (const auto* o = std::get_if<M::AddMessage>(&op.value)) {
    if (o->index > msgs.size()) return std::unexpected(fmt::format("comment insertion index {} is out of bounds", o->index));
    for (const auto& m : msgs) {
      if (m.comment_id == o->message.comment_id) {
        return std::unexpected(fmt::format("comment {} already exists", o->message.comment_id));
      }
    }
    msgs.insert(msgs.begin() + static_cast<std::ptrdiff_t>(o->index), o->message);
  } else if (const auto* o = std::get_if<M::DeleteMessage>(&op.value)) {
    if (o->index >= msgs.size()) return std::unexpected(fmt::format("comment deletion index {} is out of bounds", o->index));
    if (!(msgs[o->index] == o->message)) return std::unexpected(stale("deleted comment"));
    msgs.erase(msgs.begin() + static_cast<std::ptrdiff_t>(o->index));
  } else if (const auto* o = std::get_if<M::UpdateMessage>(&op.value)) {
    auto it = std::find_if(msgs.begin(), msgs.end(), [&](const auto& m) { return m.comment_id == o->before.comment_id; });
    if (it == msgs.end()) return std::unexpected(fmt::format("comment {} does not exist", o->before.comment_id));
    if (!(*it == o->before)) return std::unexpected(stale("updated comment"));
    it->body = o->after.body;
    it->edited_at_ms = o->after.edited_at_ms;
  } else if (const auto* o = std::get_if<M::SetResolved>(&op.value)) {
    if (t->resolved != o->before) {
      return std::unexpected(fmt::format("comment resolved state is stale for thread {}", thread_id));
    }
    t->resolved = o->after;
  } else {
    const auto& m = std::get<M::MoveAnchor>(op.value);
    if (!(t->anchor == m.before)) return std::unexpected(stale("comment anchor"));
    PLATFORM_TRY_VOID(validate_comment_anchor(rt, s, m.after));
    mark_anchor(s, t->anchor);
    t->anchor = m.after;
  }
  mark_anchor(s, t->anchor);
  s.comment_threads.insert_or_assign(thread_id, std::move(*t));
  return {};
}

StageResult stage_asset_operation(const DocumentRuntime& rt, TransactionStaging& s, const core::AssetEditOperation& op) {
  using A = core::AssetEditOperation;
  const std::uint64_t block_id = std::visit([](const auto& o) { return o.block_id; }, op.value);
  if (s.deleted.contains(block_id) || !s.has_record(block_id)) {
    return std::unexpected(fmt::format("block {} does not exist", block_id));
  }
  std::set<std::uint64_t> set;
  if (auto it = s.block_assets.find(block_id); it != s.block_assets.end()) {
    set = it->second;
  } else if (auto live = rt.data().block_assets().find(block_id); live != rt.data().block_assets().end()) {
    set = live->second;
  }
  const auto current = [&](std::uint64_t id) -> std::optional<core::AssetSnapshot> {
    if (auto it = s.assets.find(id); it != s.assets.end()) return it->second;
    if (auto it = rt.data().assets().find(id); it != rt.data().assets().end()) return it->second;
    return std::nullopt;
  };
  if (const auto* o = std::get_if<A::Attach>(&op.value)) {
    const auto id = o->asset.asset_id;
    if (set.contains(id)) return std::unexpected(fmt::format("asset {} is already attached", id));
    if (auto c = current(id); c && !(*c == o->asset)) {
      return std::unexpected(fmt::format("asset {} has conflicting metadata", id));
    }
    set.insert(id);
    s.assets.insert_or_assign(id, o->asset);
  } else if (const auto* o = std::get_if<A::Detach>(&op.value)) {
    const auto id = o->asset.asset_id;
    auto c = current(id);
    if (!c) return std::unexpected(fmt::format("asset {} does not exist", id));
    if (!(*c == o->asset)) return std::unexpected(stale("detached asset"));
    if (set.erase(id) == 0) return std::unexpected(fmt::format("asset {} is not attached", id));
  } else {
    const auto& u = std::get<A::Update>(op.value);
    if (u.before.asset_id != u.after.asset_id) return std::unexpected(std::string("asset update cannot change stable asset id"));
    const auto id = u.before.asset_id;
    auto c = current(id);
    if (!c) return std::unexpected(fmt::format("asset {} does not exist", id));
    if (!(*c == u.before)) return std::unexpected(stale("updated asset"));
    if (!set.contains(id)) return std::unexpected(fmt::format("asset {} is not attached to block", id));
    s.assets.insert_or_assign(id, u.after);
  }
  s.block_assets.insert_or_assign(block_id, std::move(set));
  s.content_changed.insert(block_id);
  return {};
}

}  // namespace tovrel::runtime
