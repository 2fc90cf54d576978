// brelo/core/domain_error.h — refusals of the product domain's rules.
//
//   display(DomainError::missing_node(id))
//     == "knowledge node 00000000-0000-0000-0000-000000000001 does not exist"
//   display(DomainError::invalid_value(ValueError::of(ValueError::Kind::VersionOverflow)))
//     == "version overflow"
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "brelo/core/ids.h"
#include "brelo/core/name_rule.h"
#include "brelo/core/value_error.h"
#include "brelo/core/version.h"

namespace brelo::core {

struct DomainError {
  enum class Kind : std::uint8_t {
    InvalidValue,
    VersionConflict,
    TimestampRegression,
    DeletedAggregate,
    DuplicateWorkspaceMember,
    MissingWorkspaceMember,
    OwnerMembershipRequired,
    OwnerRoleRequiresTransfer,
    CannotRemoveWorkspaceOwner,
    DuplicateKnowledgeBaseMember,
    MissingKnowledgeBaseMember,
    KnowledgeBaseMemberOutsideWorkspace,
    DuplicateKnowledgeNode,
    MissingKnowledgeNode,
    CrossBoundaryParent,
    KnowledgeNodeCycle,
    DocumentSubtypeKindMismatch,
    DuplicateTag,
  };

  Kind kind = Kind::InvalidValue;
  ValueError value{};                 // InvalidValue
  Version expected{}, actual{};       // VersionConflict
  WorkspaceId workspace_id{};         // member variants, DuplicateTag
  AccountId account_id{};             // member variants
  KnowledgeBaseId knowledge_base_id{};
  KnowledgeNodeId node_id{};          // DuplicateKnowledgeNode, MissingKnowledgeNode
  std::optional<TagName> tag_name;    // DuplicateTag

  static DomainError of(Kind kind) {
    DomainError e;
    e.kind = kind;
    return e;
  }
  static DomainError invalid_value(ValueError v) {
    DomainError e;
    e.value = v;
    return e;
  }
  static DomainError version_conflict(Version expected, Version actual) {
    DomainError e = of(Kind::VersionConflict);
    e.expected = expected;
    e.actual = actual;
    return e;
  }
  static DomainError duplicate_node(KnowledgeNodeId id) {
    DomainError e = of(Kind::DuplicateKnowledgeNode);
    e.node_id = id;
    return e;
  }
  static DomainError missing_node(KnowledgeNodeId id) {
    DomainError e = of(Kind::MissingKnowledgeNode);
    e.node_id = id;
    return e;
  }
};

// The fixed display text of the error.
std::string display(const DomainError& error);

}  // namespace brelo::core
