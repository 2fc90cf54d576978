// brelo/core/ids.h — typed identifiers of the product aggregates.
//
// Each id type holds one UUID and never converts into another implicitly:
//   WorkspaceId w = WorkspaceId::from_u128(1);
//   w.text()   == "00000000-0000-0000-0000-000000000001"
//   w.debug()  == "WorkspaceId(00000000-0000-0000-0000-000000000001)"
//   auto id = KnowledgeNodeId::from_blob(column_bytes);   // nullopt unless 16 bytes
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/uuid.h"

namespace brelo::core {

using platform::base::Uuid;

template <class Tag>
class TypedId {
 public:
  using Bytes = Uuid::Bytes;

  constexpr TypedId() = default;
  constexpr explicit TypedId(Uuid uuid) : uuid_(uuid) {}
  constexpr explicit TypedId(const Bytes& bytes) : uuid_(bytes) {}

  static constexpr TypedId from_u128(platform::base::u128 v) { return TypedId(Uuid::from_u128(v)); }
  static std::optional<TypedId> from_blob(std::span<const std::uint8_t> bytes) {
    auto uuid = Uuid::from_slice(bytes);
    if (!uuid) return std::nullopt;
    return TypedId(*uuid);
  }

  constexpr const Uuid& uuid() const { return uuid_; }
  constexpr const Bytes& bytes() const { return uuid_.bytes(); }
  std::string text() const { return uuid_.to_string(); }
  std::string debug() const { return std::string(Tag::kName) + "(" + text() + ")"; }

  friend constexpr bool operator==(const TypedId&, const TypedId&) = default;
  friend constexpr auto operator<=>(const TypedId&, const TypedId&) = default;

 private:
  Uuid uuid_;
};

struct AccountIdTag { static constexpr std::string_view kName = "AccountId"; };
struct WorkspaceIdTag { static constexpr std::string_view kName = "WorkspaceId"; };
struct KnowledgeBaseIdTag { static constexpr std::string_view kName = "KnowledgeBaseId"; };
struct KnowledgeNodeIdTag { static constexpr std::string_view kName = "KnowledgeNodeId"; };

using AccountId = TypedId<AccountIdTag>;
using WorkspaceId = TypedId<WorkspaceIdTag>;
using KnowledgeBaseId = TypedId<KnowledgeBaseIdTag>;
using KnowledgeNodeId = TypedId<KnowledgeNodeIdTag>;

// The fixed ids of the seed rows and of every launch's start scope.
inline constexpr AccountId kLocalAccountId = AccountId::from_u128(3);
inline constexpr WorkspaceId kFirstWorkspaceId = WorkspaceId::from_u128(1);
inline constexpr KnowledgeBaseId kFirstKnowledgeBaseId = KnowledgeBaseId::from_u128(2);

}  // namespace brelo::core

template <class Tag>
struct std::hash<brelo::core::TypedId<Tag>> {
  std::size_t operator()(const brelo::core::TypedId<Tag>& id) const noexcept {
    return std::hash<platform::base::Uuid>{}(id.uuid());
  }
};
