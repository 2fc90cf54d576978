// brelo/storage_sqlite/metadata_event.h — the metadata event envelope and its JSON form.
//
// One tracked change, appended to the outbox in the change's transaction:
//   {"schema_version":1,"operation_id":"…","scope":{"kind":"workspace","id":"…"},
//    "aggregate":{"kind":"knowledge_node","id":"…"},"actor_id":"…","device_id":"…",
//    "aggregate_version":1,"occurred_at":1700000000000,
//    "event":{"aggregate":"knowledge_node","payload":{"kind":"renamed","name":"Plan"}}}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "brelo/core/ids.h"
#include "brelo/core/knowledge_node.h"
#include "brelo/core/order_key.h"

namespace brelo::storage_sqlite {

using platform::base::Uuid;

enum class AggregateKind : std::uint8_t { Account, Workspace, KnowledgeBase, KnowledgeNode, Tag };
std::string_view aggregate_kind_name(AggregateKind kind);

struct MetadataScope {
  enum class Kind : std::uint8_t { Workspace, Account };
  Kind kind = Kind::Workspace;
  Uuid id;
};

struct AggregateRef {
  AggregateKind kind = AggregateKind::KnowledgeNode;
  Uuid id;
};

// Payloads, by aggregate. Field order is the JSON order.
namespace account_event {
struct ProfileUpdated { std::string display_name; std::optional<std::string> avatar_url; };
}
using AccountEvent = std::variant<account_event::ProfileUpdated>;

namespace workspace_event {
struct Created { std::string name; Uuid owner_account_id; };
struct Renamed { std::string name; };
struct MemberAdded { Uuid account_id; std::string role; };
struct MemberRoleChanged { Uuid account_id; std::string role; };
struct MemberRemoved { Uuid account_id; };
struct OwnershipTransferred { Uuid previous_owner_id; Uuid new_owner_id; };
struct Trashed {};
}  // namespace workspace_event
using WorkspaceEvent =
    std::variant<workspace_event::Created, workspace_event::Renamed, workspace_event::MemberAdded,
                 workspace_event::MemberRoleChanged, workspace_event::MemberRemoved,
                 workspace_event::OwnershipTransferred, workspace_event::Trashed>;

namespace knowledge_base_event {
struct Created { std::string name; std::string visibility; core::OrderKey order_key; };
struct Renamed { std::string name; };
struct VisibilityChanged { std::string visibility; };
struct Reordered { core::OrderKey order_key; };
struct MemberGranted { Uuid account_id; std::string role; };
struct MemberRoleChanged { Uuid account_id; std::string role; };
struct MemberRevoked { Uuid account_id; };
struct Trashed {};
}  // namespace knowledge_base_event
using KnowledgeBaseEvent =
    std::variant<knowledge_base_event::Created, knowledge_base_event::Renamed,
                 knowledge_base_event::VisibilityChanged, knowledge_base_event::Reordered,
                 knowledge_base_event::MemberGranted, knowledge_base_event::MemberRoleChanged,
                 knowledge_base_event::MemberRevoked, knowledge_base_event::Trashed>;

namespace node_event {
struct FolderCreated { std::string name; core::NodeParent parent; core::OrderKey order_key; };
struct DocumentCreated {
  std::string name;
  core::NodeParent parent;
  core::OrderKey order_key;
  Uuid content_id;
};
struct DocumentDuplicated {
  Uuid source_node_id;
  Uuid content_id;
  core::NodeParent parent;
  core::OrderKey order_key;
};
struct Renamed { std::string name; };
struct Moved { core::NodeParent parent; core::OrderKey order_key; };
struct SubtreeTrashed {};
struct SubtreeRestored { core::NodeParent parent; };
struct ContentChanged { Uuid content_id; Uuid content_operation_id; };
struct KindConverted {
  core::KnowledgeNodeKind from;
  core::KnowledgeNodeKind to;
  std::optional<Uuid> content_id;
};
}  // namespace node_event
using KnowledgeNodeEvent =
    std::variant<node_event::FolderCreated, node_event::DocumentCreated,
                 node_event::DocumentDuplicated, node_event::Renamed, node_event::Moved,
                 node_event::SubtreeTrashed, node_event::SubtreeRestored,
                 node_event::ContentChanged, node_event::KindConverted>;

namespace tag_event {
struct Created { std::string name; std::uint32_t color; };
struct Renamed { std::string name; };
struct ColorChanged { std::uint32_t color; };
struct Deleted {};
struct DocumentTagsChanged { Uuid document_node_id; std::vector<Uuid> tag_ids; };
}  // namespace tag_event
using TagEvent = std::variant<tag_event::Created, tag_event::Renamed, tag_event::ColorChanged,
                              tag_event::Deleted, tag_event::DocumentTagsChanged>;

using MetadataEvent =
    std::variant<AccountEvent, WorkspaceEvent, KnowledgeBaseEvent, KnowledgeNodeEvent, TagEvent>;

struct MetadataEventEnvelope {
  std::uint16_t schema_version = 1;
  Uuid operation_id;
  MetadataScope scope;
  AggregateRef aggregate;
  core::AccountId actor_id;
  Uuid device_id;
  std::uint64_t aggregate_version = 0;
  std::int64_t occurred_at = 0;
  MetadataEvent event;
};

// The compact JSON text of the envelope (members in the fixed order).
std::string envelope_json(const MetadataEventEnvelope& envelope);

}  // namespace brelo::storage_sqlite
