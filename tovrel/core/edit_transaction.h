// tovrel/core/edit_transaction.h — the unit of change of a document.
//
// Fourteen fields, written in declaration order with `kind` last:
//   {"id":1,"origin":"user","preconditions":[],"ops":[…],"inverse_ops":[…],"affected_blocks":[7],
//    "before_selection":null,"after_selection":null,"before_selected_blocks":[],
//    "after_selected_blocks":[],"before_anchor":null,"after_anchor":null,"timestamp":1,"kind":"Typing"}
// Stored as the body of an operation envelope of version 1.1.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "tovrel/core/edit_operation.h"
#include "tovrel/core/surface_id.h"

namespace tovrel::core {

enum class TransactionOrigin : std::uint8_t { User, Ime, Undo, Redo, Remote, Ai, Plugin, Host, Import, Migration };
inline constexpr std::string_view kTransactionOriginNames[] = {"user", "ime",    "undo", "redo",   "remote",
                                                               "ai",   "plugin", "host", "import", "migration"};

enum class TransactionKind : std::uint8_t {
  Typing, CompositionCommit, Paste, AiApply, DragDrop, Format, ExplicitCommand, BlockStructureChange
};
inline constexpr std::string_view kTransactionKindNames[] = {"Typing",   "CompositionCommit", "Paste",
                                                             "AiApply",  "DragDrop",          "Format",
                                                             "ExplicitCommand", "BlockStructureChange"};

struct TransactionPrecondition {
  enum class Kind : std::uint8_t { DocumentRevision, StructureVersion, BlockContentVersion, BlockExists, BlockAbsent };
  Kind kind = Kind::DocumentRevision;
  std::uint64_t value = 0;    // revision, version or block id
  std::uint64_t version = 0;  // BlockContentVersion only (value holds block_id)
  friend bool operator==(const TransactionPrecondition&, const TransactionPrecondition&) = default;
};
inline constexpr std::string_view kTransactionPreconditionNames[] = {
    "DocumentRevision", "StructureVersion", "BlockContentVersion", "BlockExists", "BlockAbsent"};

// Where the viewport stood. The offsets have no JSON form unless finite, so
// `make` refuses anything else instead of producing an unreadable record.
struct ScrollAnchor {
  std::uint64_t block_id = 0;
  double offset_in_block = 0.0;
  double viewport_y = 0.0;
  static std::optional<ScrollAnchor> make(std::uint64_t block_id, double offset_in_block, double viewport_y);
  bool is_finite() const;
  friend bool operator==(const ScrollAnchor&, const ScrollAnchor&) = default;
};

// The operation lists are shared between copies (atomic reference counts).
using SharedOperations = std::shared_ptr<const std::vector<EditOperation>>;
SharedOperations make_shared_operations(std::vector<EditOperation> ops);

struct EditTransaction {
  std::uint64_t id = 0;
  TransactionOrigin origin = TransactionOrigin::User;
  std::vector<TransactionPrecondition> preconditions;
  SharedOperations ops = make_shared_operations({});
  SharedOperations inverse_ops = make_shared_operations({});
  std::vector<std::uint64_t> affected_blocks;
  std::optional<DocumentSelection> before_selection;
  std::optional<DocumentSelection> after_selection;
  std::vector<std::uint64_t> before_selected_blocks;
  std::vector<std::uint64_t> after_selected_blocks;
  std::optional<ScrollAnchor> before_anchor;
  std::optional<ScrollAnchor> after_anchor;
  std::uint64_t timestamp = 0;
  TransactionKind kind = TransactionKind::Typing;

  // Lists compare by content, not by handle.
  friend bool operator==(const EditTransaction& a, const EditTransaction& b);
};

// The envelope version under which transactions are written.
inline constexpr std::uint32_t kTransactionSchemaMajor = 1;
inline constexpr std::uint32_t kTransactionSchemaMinor = 1;

}  // namespace tovrel::core
