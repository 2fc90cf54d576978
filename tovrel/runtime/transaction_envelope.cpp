#include "tovrel/runtime/transaction_envelope.h"

#include "tovrel/core/edit_transaction_json.h"

namespace tovrel::runtime {

std::expected<TransactionEnvelopeOutcome, WrongEnvelopeDomain> decode_transaction_envelope(
    const core::VersionedEnvelope& envelope) {
  using K = TransactionEnvelopeOutcome::Kind;
  if (envelope.domain != core::EnvelopeDomain::Operation) {
    return std::unexpected(WrongEnvelopeDomain{core::EnvelopeDomain::Operation, envelope.domain});
  }
  TransactionEnvelopeOutcome out;
  out.version = envelope.version;
  if (envelope.version.major == 0) {
    out.kind = K::VersionTooOld;
    return out;
  }
  if (envelope.version.major >= 2) {
    out.kind = K::VersionTooNew;
    return out;
  }
  auto parsed = core::edit_transaction_from_json(envelope.body);
  if (!parsed) {
    out.kind = K::BodyError;
    out.message = parsed.error().to_string();
    return out;
  }
  out.transaction = std::move(*parsed);
  return out;
}

core::BlockAttrs strip_volatile_custom_attrs(core::BlockAttrs attrs) {
  attrs.folded = false;
  for (const char* key : {"fold", "heading-fold", "updated"}) attrs.custom.erase(key);
  return attrs;
}

}  // namespace tovrel::runtime
