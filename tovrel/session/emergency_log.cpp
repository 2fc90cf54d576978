#include "tovrel/session/emergency_log.h"

#include <set>
#include <utility>

#include <fmt/format.h>

namespace tovrel::session {

namespace ele = emergency_log_error;
namespace tde = core::transaction_decode_error;

namespace {

std::string display_transaction(const core::TransactionDecodeError& e) {
  if (const auto* mismatch = std::get_if<tde::DomainMismatch>(&e)) {
    return "transaction envelope error: " + core::display(mismatch->envelope);
  }
  if (const auto* old = std::get_if<tde::NeedsMigration>(&e)) {
    return fmt::format("emergency transaction schema {} requires migration", core::to_string(old->version));
  }
  return core::display(e);
}

struct Display {
  std::string operator()(const ele::TooManyRows& e) const {
    return fmt::format("emergency log has {} entries, limit is {}", e.count, kEmergencyLogMaxRows);
  }
  std::string operator()(const ele::SequenceNotIncreasing&) const {
    return "emergency log sequences must be strictly increasing";
  }
  std::string operator()(const ele::ByteCountOverflow&) const { return "emergency log byte count overflowed"; }
  std::string operator()(const ele::TooManyBytes& e) const {
    return fmt::format("emergency log has {} bytes, limit is {}", e.total, kEmergencyLogMaxBytes);
  }
  std::string operator()(const ele::Transaction& e) const { return display_transaction(e.error); }
  std::string operator()(const ele::IdentityMismatch& e) const {
    return fmt::format("emergency log transaction identity mismatch: row {} contains {}", e.row_id, e.decoded_id);
  }
  std::string operator()(const ele::TooManyAffectedBlocks&) const {
    return fmt::format("emergency log affects more than {} blocks", kEmergencyLogMaxAffectedBlocks);
  }
};

}  // namespace

std::string display(const EmergencyLogError& e) { return std::visit(Display{}, e); }

std::expected<DecodedEmergencyLog, EmergencyLogError> decode_emergency_log(std::vector<EmergencyLogRow> rows) {
  // Refused before any row is read, so an oversized log costs nothing more.
  if (rows.size() > kEmergencyLogMaxRows) return std::unexpected(ele::TooManyRows{rows.size()});

  emergency_log::Decoded out;
  out.transactions.reserve(rows.size());
  // Ordered, so that hydration walks the blocks in ascending id order.
  std::set<std::uint64_t> affected;
  std::uint64_t total_bytes = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EmergencyLogRow& row = rows[i];
    if (i > 0 && row.sequence <= rows[i - 1].sequence) return std::unexpected(ele::SequenceNotIncreasing{});
    if (__builtin_add_overflow(total_bytes, static_cast<std::uint64_t>(row.body.size()), &total_bytes)) {
      return std::unexpected(ele::ByteCountOverflow{});
    }
    if (total_bytes > kEmergencyLogMaxBytes) return std::unexpected(ele::TooManyBytes{total_bytes});

    const auto envelope = core::VersionedEnvelope::wrap(row.domain, {row.schema_major, row.schema_minor},
                                                        std::move(row.body));
    auto tx = core::decode_stored_transaction(envelope);
    if (!tx) {
      // A newer writer is not a fault: the caller opens the document read-only.
      if (const auto* newer = std::get_if<tde::NewerMajor>(&tx.error())) {
        return emergency_log::NewerSchema{row.sequence, newer->version.major};
      }
      return std::unexpected(ele::Transaction{std::move(tx.error())});
    }
    if (tx->id != row.transaction_id) return std::unexpected(ele::IdentityMismatch{row.transaction_id, tx->id});
    affected.insert(tx->affected_blocks.begin(), tx->affected_blocks.end());
    if (affected.size() > kEmergencyLogMaxAffectedBlocks) return std::unexpected(ele::TooManyAffectedBlocks{});
    out.transactions.push_back(std::move(*tx));
  }
  if (!rows.empty()) {
    out.had_rows = true;
    out.last_sequence = rows.back().sequence;
  }
  out.affected_blocks.assign(affected.begin(), affected.end());
  return out;
}

}  // namespace tovrel::session
