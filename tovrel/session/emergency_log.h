// tovrel/session/emergency_log.h — reading back the editor's emergency log.
//
// After a crash the emergency log holds committed transactions that the saved
// document does not yet contain. The cold start reads the stored rows here,
// checks them against the recovery limits and gets the transactions to
// replay, or learns that a newer editor wrote the log (the document then opens
// read-only and nothing is replayed).
//
//   auto decoded = decode_emergency_log(std::move(rows));
//   if (!decoded) { ... display(decoded.error()) ... }
//   else if (const auto* log = std::get_if<emergency_log::Decoded>(&*decoded)) { ... replay log->transactions ... }
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "tovrel/core/edit_transaction.h"
#include "tovrel/core/edit_transaction_json.h"
#include "tovrel/core/versioned_envelope.h"

namespace tovrel::session {

// One stored row: a transaction's envelope with its place in the log.
struct EmergencyLogRow {
  std::uint64_t sequence = 0;        // strictly increasing over the log
  std::uint64_t transaction_id = 0;  // the id of the transaction in `body`
  std::string body;                  // the envelope's JSON body: one transaction
  std::uint32_t schema_major = 0;
  std::uint32_t schema_minor = 0;
  core::EnvelopeDomain domain = core::EnvelopeDomain::Operation;
  friend bool operator==(const EmergencyLogRow&, const EmergencyLogRow&) = default;
};

// The limits bound the work and memory of one recovery.
inline constexpr std::size_t kEmergencyLogMaxRows = 4096;
inline constexpr std::uint64_t kEmergencyLogMaxBytes = 67108864;  // sum of body lengths, 64 MiB
inline constexpr std::size_t kEmergencyLogMaxAffectedBlocks = 16384;

namespace emergency_log {
struct Decoded {
  bool had_rows = false;
  std::uint64_t last_sequence = 0;                     // the last row's, when had_rows
  std::vector<core::EditTransaction> transactions;     // in log order
  std::vector<std::uint64_t> affected_blocks;          // distinct, ascending
  friend bool operator==(const Decoded&, const Decoded&) = default;
};
// A row written by a later transaction schema; nothing before it is kept.
struct NewerSchema {
  std::uint64_t sequence = 0;
  std::uint32_t major = 0;
  friend bool operator==(const NewerSchema&, const NewerSchema&) = default;
};
}  // namespace emergency_log
using DecodedEmergencyLog = std::variant<emergency_log::Decoded, emergency_log::NewerSchema>;

// Why a log is refused; nothing of it is replayed then.
namespace emergency_log_error {
struct TooManyRows {
  std::size_t count = 0;
  friend bool operator==(const TooManyRows&, const TooManyRows&) = default;
};
struct SequenceNotIncreasing {
  friend bool operator==(const SequenceNotIncreasing&, const SequenceNotIncreasing&) = default;
};
struct ByteCountOverflow {
  friend bool operator==(const ByteCountOverflow&, const ByteCountOverflow&) = default;
};
struct TooManyBytes {
  std::uint64_t total = 0;
  friend bool operator==(const TooManyBytes&, const TooManyBytes&) = default;
};
// The row's envelope or body (never NewerMajor: that is a result, not a refusal).
struct Transaction {
  core::TransactionDecodeError error;
  friend bool operator==(const Transaction&, const Transaction&) = default;
};
struct IdentityMismatch {
  std::uint64_t row_id = 0;
  std::uint64_t decoded_id = 0;
  friend bool operator==(const IdentityMismatch&, const IdentityMismatch&) = default;
};
struct TooManyAffectedBlocks {
  friend bool operator==(const TooManyAffectedBlocks&, const TooManyAffectedBlocks&) = default;
};
}  // namespace emergency_log_error
using EmergencyLogError =
    std::variant<emergency_log_error::TooManyRows, emergency_log_error::SequenceNotIncreasing,
                 emergency_log_error::ByteCountOverflow, emergency_log_error::TooManyBytes,
                 emergency_log_error::Transaction, emergency_log_error::IdentityMismatch,
                 emergency_log_error::TooManyAffectedBlocks>;
// "emergency log has 4097 entries, limit is 4096",
// "transaction envelope error: domain mismatch: expected Operation, got Clipboard", …
std::string display(const EmergencyLogError& e);

// The rows are owned while decoding and freed whatever the outcome.
[[nodiscard]] std::expected<DecodedEmergencyLog, EmergencyLogError> decode_emergency_log(
    std::vector<EmergencyLogRow> rows);

}  // namespace tovrel::session
