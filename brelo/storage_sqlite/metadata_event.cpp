#include "brelo/storage_sqlite/metadata_event.h"

#include "platform/json/writer.h"

namespace brelo::storage_sqlite {

namespace pj = platform::json;

namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

class EventWriter {
 public:
  explicit EventWriter(pj::Writer& w) : w_(w) {}

  void str(std::string_view key, std::string_view value) {
    w_.key(key);
    w_.string(value);
  }
  void uuid(std::string_view key, const Uuid& value) { str(key, value.to_string()); }
  void key_text(std::string_view key, const core::OrderKey& value) { str(key, value.text()); }
  void optional_uuid(std::string_view key, const std::optional<Uuid>& value) {
    w_.key(key);
    if (value) w_.string(value->to_string()); else w_.null();
  }
  void parent(const core::NodeParent& p) {
    w_.key("parent");
    w_.begin_object();
    uuid("workspace_id", p.workspace_id.uuid());
    uuid("knowledge_base_id", p.knowledge_base_id.uuid());
    optional_uuid("node_id", p.node_id ? std::optional(p.node_id->uuid()) : std::nullopt);
    w_.end_object();
  }
  void color(std::uint32_t value) {
    w_.key("color");
    w_.u64(value);
  }
  void kind(std::string_view name) { str("kind", name); }
  pj::Writer& raw() { return w_; }

 private:
  pj::Writer& w_;
};

void write_account(EventWriter& e, const AccountEvent& event) {
  std::visit(Overload{[&](const account_event::ProfileUpdated& p) {
               e.kind("profile_updated");
               e.str("display_name", p.display_name);
               e.raw().key("avatar_url");
               if (p.avatar_url) e.raw().string(*p.avatar_url); else e.raw().null();
             }},
             event);
}

void write_workspace(EventWriter& e, const WorkspaceEvent& event) {
  namespace we = workspace_event;
  std::visit(Overload{
                 [&](const we::Created& p) {
                   e.kind("created");
                   e.str("name", p.name);
                   e.uuid("owner_account_id", p.owner_account_id);
                 },
                 [&](const we::Renamed& p) { e.kind("renamed"); e.str("name", p.name); },
                 [&](const we::MemberAdded& p) {
                   e.kind("member_added");
                   e.uuid("account_id", p.account_id);
                   e.str("role", p.role);
                 },
                 [&](const we::MemberRoleChanged& p) {
                   e.kind("member_role_changed");
                   e.uuid("account_id", p.account_id);
                   e.str("role", p.role);
                 },
                 [&](const we::MemberRemoved& p) {
                   e.kind("member_removed");
                   e.uuid("account_id", p.account_id);
                 },
                 [&](const we::OwnershipTransferred& p) {
                   e.kind("ownership_transferred");
                   e.uuid("previous_owner_id", p.previous_owner_id);
                   e.uuid("new_owner_id", p.new_owner_id);
                 },
                 [&](const we::Trashed&) { e.kind("trashed"); },
             },
             event);
}

void write_knowledge_base(EventWriter& e, const KnowledgeBaseEvent& event) {
  namespace ke = knowledge_base_event;
  std::visit(Overload{
                 [&](const ke::Created& p) {
                   e.kind("created");
                   e.str("name", p.name);
                   e.str("visibility", p.visibility);
                   e.key_text("order_key", p.order_key);
                 },
                 [&](const ke::Renamed& p) { e.kind("renamed"); e.str("name", p.name); },
                 [&](const ke::VisibilityChanged& p) {
                   e.kind("visibility_changed");
                   e.str("visibility", p.visibility);
                 },
                 [&](const ke::Reordered& p) {
                   e.kind("reordered");
                   e.key_text("order_key", p.order_key);
                 },
                 [&](const ke::MemberGranted& p) {
                   e.kind("member_granted");
                   e.uuid("account_id", p.account_id);
                   e.str("role", p.role);
                 },
                 [&](const ke::MemberRoleChanged& p) {
                   e.kind("member_role_changed");
                   e.uuid("account_id", p.account_id);
                   e.str("role", p.role);
                 },
                 [&](const ke::MemberRevoked& p) {
                   e.kind("member_revoked");
                   e.uuid("account_id", p.account_id);
                 },
                 [&](const ke::Trashed&) { e.kind("trashed"); },
             },
             event);
}

void write_node(EventWriter& e, const KnowledgeNodeEvent& event) {
  namespace ne = node_event;
  std::visit(Overload{
                 [&](const ne::FolderCreated& p) {
                   e.kind("folder_created");
                   e.str("name", p.name);
                   e.parent(p.parent);
                   e.key_text("order_key", p.order_key);
                 },
                 [&](const ne::DocumentCreated& p) {
                   e.kind("document_created");
                   e.str("name", p.name);
                   e.parent(p.parent);
                   e.key_text("order_key", p.order_key);
                   e.uuid("content_id", p.content_id);
                 },
                 [&](const ne::DocumentDuplicated& p) {
                   e.kind("document_duplicated");
                   e.uuid("source_node_id", p.source_node_id);
                   e.uuid("content_id", p.content_id);
                   e.parent(p.parent);
                   e.key_text("order_key", p.order_key);
                 },
                 [&](const ne::Renamed& p) { e.kind("renamed"); e.str("name", p.name); },
                 [&](const ne::Moved& p) {
                   e.kind("moved");
                   e.parent(p.parent);
                   e.key_text("order_key", p.order_key);
                 },
                 [&](const ne::SubtreeTrashed&) { e.kind("subtree_trashed"); },
                 [&](const ne::SubtreeRestored& p) {
                   e.kind("subtree_restored");
                   e.parent(p.parent);
                 },
                 [&](const ne::ContentChanged& p) {
                   e.kind("content_changed");
                   e.uuid("content_id", p.content_id);
                   e.uuid("content_operation_id", p.content_operation_id);
                 },
                 [&](const ne::KindConverted& p) {
                   e.kind("kind_converted");
                   e.str("from", core::node_kind_text(p.from));
                   e.str("to", core::node_kind_text(p.to));
                   e.optional_uuid("content_id", p.content_id);
                 },
             },
             event);
}

void write_tag(EventWriter& e, const TagEvent& event) {
  namespace te = tag_event;
  std::visit(Overload{
                 [&](const te::Created& p) {
                   e.kind("created");
                   e.str("name", p.name);
                   e.color(p.color);
                 },
                 [&](const te::Renamed& p) { e.kind("renamed"); e.str("name", p.name); },
                 [&](const te::ColorChanged& p) { e.kind("color_changed"); e.color(p.color); },
                 [&](const te::Deleted&) { e.kind("deleted"); },
                 [&](const te::DocumentTagsChanged& p) {
                   e.kind("document_tags_changed");
                   e.uuid("document_node_id", p.document_node_id);
                   e.raw().key("tag_ids");
                   e.raw().begin_array();
                   for (const Uuid& id : p.tag_ids) e.raw().string(id.to_string());
                   e.raw().end_array();
                 },
             },
             event);
}

}  // namespace

std::string_view aggregate_kind_name(AggregateKind kind) {
  switch (kind) {
    case AggregateKind::Account: return "account";
    case AggregateKind::Workspace: return "workspace";
    case AggregateKind::KnowledgeBase: return "knowledge_base";
    case AggregateKind::KnowledgeNode: return "knowledge_node";
    case AggregateKind::Tag: return "tag";
  }
  return "knowledge_node";
}

std::string envelope_json(const MetadataEventEnvelope& envelope) {
  std::string out;
  out.reserve(512);
  pj::Writer w(out);
  EventWriter e(w);
  w.begin_object();
  w.key("schema_version");
  w.u64(envelope.schema_version);
  e.uuid("operation_id", envelope.operation_id);
  w.key("scope");
  w.begin_object();
  e.str("kind", envelope.scope.kind == MetadataScope::Kind::Workspace ? "workspace" : "account");
  e.uuid("id", envelope.scope.id);
  w.end_object();
  w.key("aggregate");
  w.begin_object();
  e.str("kind", aggregate_kind_name(envelope.aggregate.kind));
  e.uuid("id", envelope.aggregate.id);
  w.end_object();
  e.uuid("actor_id", envelope.actor_id.uuid());
  e.uuid("device_id", envelope.device_id);
  w.key("aggregate_version");
  w.u64(envelope.aggregate_version);
  w.key("occurred_at");
  w.i64(envelope.occurred_at);
  w.key("event");
  w.begin_object();
  static constexpr AggregateKind kUnionKinds[] = {AggregateKind::Account, AggregateKind::Workspace,
                                                  AggregateKind::KnowledgeBase,
                                                  AggregateKind::KnowledgeNode, AggregateKind::Tag};
  e.str("aggregate", aggregate_kind_name(kUnionKinds[envelope.event.index()]));
  w.key("payload");
  w.begin_object();
  std::visit(Overload{
                 [&](const AccountEvent& ev) { write_account(e, ev); },
                 [&](const WorkspaceEvent& ev) { write_workspace(e, ev); },
                 [&](const KnowledgeBaseEvent& ev) { write_knowledge_base(e, ev); },
                 [&](const KnowledgeNodeEvent& ev) { write_node(e, ev); },
                 [&](const TagEvent& ev) { write_tag(e, ev); },
             },
             envelope.event);
  w.end_object();
  w.end_object();
  w.end_object();
  return out;
}

}  // namespace brelo::storage_sqlite
