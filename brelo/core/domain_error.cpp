#include "brelo/core/domain_error.h"

#include "platform/base/format.h"

namespace brelo::core {

std::string display(const DomainError& e) {
  using K = DomainError::Kind;
  switch (e.kind) {
    case K::InvalidValue: return display(e.value);
    case K::VersionConflict:
      return fmt::format("aggregate version conflict: expected {}, actual {}", e.expected.debug(),
                         e.actual.debug());
    case K::TimestampRegression: return "updated timestamp cannot move backwards";
    case K::DeletedAggregate: return "aggregate is deleted";
    case K::DuplicateWorkspaceMember:
      return fmt::format("account {} is already a member of workspace {}", e.account_id.text(),
                         e.workspace_id.text());
    case K::MissingWorkspaceMember:
      return fmt::format("account {} is not a member of workspace {}", e.account_id.text(),
                         e.workspace_id.text());
    case K::OwnerMembershipRequired:
      return "the workspace owner must remain a member with the owner role";
    case K::OwnerRoleRequiresTransfer: return "only ownership transfer may assign the owner role";
    case K::CannotRemoveWorkspaceOwner: return "the current workspace owner cannot be removed";
    case K::DuplicateKnowledgeBaseMember:
      return fmt::format("account {} is already authorized for knowledge base {}",
                         e.account_id.text(), e.knowledge_base_id.text());
    case K::MissingKnowledgeBaseMember:
      return fmt::format("account {} is not explicitly authorized for knowledge base {}",
                         e.account_id.text(), e.knowledge_base_id.text());
    case K::KnowledgeBaseMemberOutsideWorkspace:
      return "knowledge base membership requires workspace membership";
    case K::DuplicateKnowledgeNode:
      return fmt::format("knowledge node {} already exists", e.node_id.text());
    case K::MissingKnowledgeNode:
      return fmt::format("knowledge node {} does not exist", e.node_id.text());
    case K::CrossBoundaryParent:
      return "parent node belongs to a different workspace or knowledge base";
    case K::KnowledgeNodeCycle: return "moving the node would create a cycle";
    case K::DocumentSubtypeKindMismatch: return "document subtype requires a document node";
    case K::DuplicateTag:
      return fmt::format("tag {} already exists in workspace {}",
                         e.tag_name ? e.tag_name->str() : std::string(), e.workspace_id.text());
  }
  return "domain error";
}

}  // namespace brelo::core
