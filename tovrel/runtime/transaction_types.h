// tovrel/runtime/transaction_types.h — what applying an edit transaction answers.
//
// `DocumentRuntime::apply_transaction` answers an `AppliedTransaction` (what
// changed, for the view to refresh exactly those blocks) or a
// `TransactionError` (why nothing changed). The error's display text is what
// most callers pass on:
//   display(transaction_error::PreconditionFailed{0, "document revision is 12, expected 11"})
//     → "transaction precondition #0 failed: document revision is 12, expected 11"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovrel::runtime {

enum class TransactionPermission : std::uint8_t { EditDocument, ManageCollection, Comment, ManageAssets };
inline constexpr std::string_view kTransactionPermissionNames[] = {"EditDocument", "ManageCollection", "Comment",
                                                                   "ManageAssets"};

namespace transaction_error {
// "transaction requires ManageAssets permission"
struct MissingPermission {
  TransactionPermission permission = TransactionPermission::EditDocument;
  friend bool operator==(const MissingPermission&, const MissingPermission&) = default;
};
// "transaction precondition #0 failed: <message>"
struct PreconditionFailed {
  std::uint64_t index = 0;
  std::string message;
  friend bool operator==(const PreconditionFailed&, const PreconditionFailed&) = default;
};
// "transaction op #2 precondition failed: <message>"
struct OperationPreconditionFailed {
  std::uint64_t index = 0;
  std::string message;
  friend bool operator==(const OperationPreconditionFailed&, const OperationPreconditionFailed&) = default;
};
// "transaction produces invalid structure: <message>"
struct InvalidStructure {
  std::string message;
  friend bool operator==(const InvalidStructure&, const InvalidStructure&) = default;
};
}  // namespace transaction_error
using TransactionError =
    std::variant<transaction_error::MissingPermission, transaction_error::PreconditionFailed,
                 transaction_error::OperationPreconditionFailed, transaction_error::InvalidStructure>;
std::string display(const TransactionError& e);

struct AppliedTransaction {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> changed_range;  // [start, end) in the new structure
  std::vector<std::uint64_t> changed_blocks;                              // ascending
  std::vector<std::pair<std::uint64_t, std::uint64_t>> content_versions;  // resident changed blocks
  std::vector<std::pair<std::uint64_t, std::uint64_t>> layout_versions;   // changed blocks in the structure
  std::uint64_t transaction_id = 0;
  std::uint64_t revision = 0;
  std::uint64_t structure_version = 0;
  bool structure_changed = false;
  bool history_recorded = false;
};

}  // namespace tovrel::runtime
