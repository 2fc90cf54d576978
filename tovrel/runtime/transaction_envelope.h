// tovrel/runtime/transaction_envelope.h — reading stored transactions back, and
// the attribute normalisation used when snapshots are compared.
//
//   decode_transaction_envelope(env)   // Decoded / VersionTooNew / VersionTooOld / BodyError, or WrongDomain
//   strip_volatile_custom_attrs(attrs) // folded=false, without "fold", "heading-fold", "updated"
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "tovrel/core/block_attrs.h"
#include "tovrel/core/edit_transaction.h"
#include "tovrel/core/versioned_envelope.h"

namespace tovrel::runtime {

struct TransactionEnvelopeOutcome {
  enum class Kind : std::uint8_t { Decoded, VersionTooNew, VersionTooOld, BodyError };
  Kind kind = Kind::Decoded;
  core::EditTransaction transaction;  // Decoded
  core::SchemaVersion version;        // the written version
  std::string message;                // BodyError: the parser's text with line and column
};
struct WrongEnvelopeDomain {
  core::EnvelopeDomain expected = core::EnvelopeDomain::Operation;
  core::EnvelopeDomain found = core::EnvelopeDomain::Operation;
  friend bool operator==(const WrongEnvelopeDomain&, const WrongEnvelopeDomain&) = default;
};

[[nodiscard]] std::expected<TransactionEnvelopeOutcome, WrongEnvelopeDomain> decode_transaction_envelope(
    const core::VersionedEnvelope& envelope);

core::BlockAttrs strip_volatile_custom_attrs(core::BlockAttrs attrs);

}  // namespace tovrel::runtime
