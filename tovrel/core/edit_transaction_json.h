// tovrel/core/edit_transaction_json.h — transactions as the journal, undo blobs
// and the emergency log keep them.
//
//   auto env = edit_transaction_to_envelope(tx);   // domain operation, version 1.1
//   auto back = decode_stored_transaction(env);    // the transaction, or why it is refused
//   EditTransaction::deserialize: edit_transaction_from_json(text)
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "platform/json/json.h"
#include "tovrel/core/codec_macros.h"
#include "tovrel/core/edit_operation_json.h"
#include "tovrel/core/edit_transaction.h"
#include "tovrel/core/versioned_envelope_json.h"

namespace tovrel::core {

constexpr auto json_schema(platform::json::Tag<TransactionOrigin>) {
  return platform::json::unit_enum<TransactionOrigin>("TransactionOrigin", kTransactionOriginNames);
}
constexpr auto json_schema(platform::json::Tag<TransactionKind>) {
  return platform::json::unit_enum<TransactionKind>("TransactionKind", kTransactionKindNames);
}

// EditTransaction::serialize_json as text, and wrapped in its envelope.
std::string edit_transaction_to_json(const EditTransaction& tx);
void edit_transaction_serialize(platform::json::Writer& w, const EditTransaction& tx);
VersionedEnvelope edit_transaction_to_envelope(const EditTransaction& tx);
// EditTransaction::deserialize: one whole transaction text.
[[nodiscard]] platform::json::Result<EditTransaction> edit_transaction_from_json(std::string_view text);

// Why a stored transaction is not read.
namespace transaction_decode_error {
struct DomainMismatch {
  EnvelopeError envelope;
  friend bool operator==(const DomainMismatch&, const DomainMismatch&) = default;
};
struct UnknownOperation {
  SchemaVersion version;  // the written version
  std::string message;    // the reader's message with its position
  friend bool operator==(const UnknownOperation&, const UnknownOperation&) = default;
};
struct NeedsMigration {
  SchemaVersion version;
  friend bool operator==(const NeedsMigration&, const NeedsMigration&) = default;
};
struct NewerMajor {
  SchemaVersion version;
  friend bool operator==(const NewerMajor&, const NewerMajor&) = default;
};
}  // namespace transaction_decode_error
using TransactionDecodeError =
    std::variant<transaction_decode_error::DomainMismatch, transaction_decode_error::UnknownOperation,
                 transaction_decode_error::NeedsMigration, transaction_decode_error::NewerMajor>;
// UnknownOperation: "transaction from schema 1.4 contains unknown operation,
// rejecting whole transaction: <message>"; DomainMismatch: the envelope's
// text; the others by their debug form.
std::string display(const TransactionDecodeError& e);
// NeedsMigration { version: SchemaVersion { major: 0, minor: 3 } } and the like.
std::string debug_string(const TransactionDecodeError& e);

// The decoder of stored transactions: operation envelopes of major version 1
// (any minor) are read; 0 needs migration; later majors are not read.
[[nodiscard]] std::expected<EditTransaction, TransactionDecodeError> decode_stored_transaction(
    const VersionedEnvelope& env);

}  // namespace tovrel::core

TOVREL_DECLARE_CODEC(tovrel::core::TransactionPrecondition);
TOVREL_DECLARE_CODEC(tovrel::core::EditTransaction);
