#include "tovrel/core/edit_transaction.h"

#include <cmath>

#include "platform/base/format.h"
#include "tovrel/core/edit_transaction_json.h"

namespace tovrel::core {

namespace pj = platform::json;

SharedOperations make_shared_operations(std::vector<EditOperation> ops) {
  return std::make_shared<const std::vector<EditOperation>>(std::move(ops));
}

std::optional<ScrollAnchor> ScrollAnchor::make(std::uint64_t block_id, double offset_in_block, double viewport_y) {
  ScrollAnchor a{block_id, offset_in_block, viewport_y};
  if (!a.is_finite()) return std::nullopt;
  return a;
}

bool ScrollAnchor::is_finite() const { return std::isfinite(offset_in_block) && std::isfinite(viewport_y); }

namespace {
bool same_ops(const SharedOperations& a, const SharedOperations& b) {
  if (a == b) return true;
  if (!a || !b) return (!a || a->empty()) && (!b || b->empty());
  return *a == *b;
}
}  // namespace

bool operator==(const EditTransaction& a, const EditTransaction& b) {
  return a.id == b.id && a.origin == b.origin && a.preconditions == b.preconditions && same_ops(a.ops, b.ops) &&
         same_ops(a.inverse_ops, b.inverse_ops) && a.affected_blocks == b.affected_blocks &&
         a.before_selection == b.before_selection && a.after_selection == b.after_selection &&
         a.before_selected_blocks == b.before_selected_blocks && a.after_selected_blocks == b.after_selected_blocks &&
         a.before_anchor == b.before_anchor && a.after_anchor == b.after_anchor && a.timestamp == b.timestamp &&
         a.kind == b.kind;
}

namespace {

using pj::field;

struct ContentVersionFields {
  std::uint64_t block_id = 0, version = 0;
};
constexpr auto kContentVersionFields =
    std::tuple{field("block_id", &ContentVersionFields::block_id), field("version", &ContentVersionFields::version)};

[[nodiscard]] pj::Result<std::size_t> match_precondition(std::string_view s) {
  for (std::size_t i = 0; i < std::size(kTransactionPreconditionNames); ++i)
    if (kTransactionPreconditionNames[i] == s) return i;
  return std::unexpected(pj::unknown_variant(s, kTransactionPreconditionNames));
}

// A scroll offset that an older writer may have left as null (it had no JSON
// form for NaN); read as NaN so that the anchor can be dropped as a whole.
struct NullableOffsetCodec {
  static pj::Status read(pj::Reader& r, double& out) {
    if (r.peek_ws() == 'n') {
      PLATFORM_TRY_VOID(r.read_unit());
      out = std::nan("");
      return {};
    }
    return pj::Codec<double>::read(r, out);
  }
  static void write(pj::Writer& w, double v) { w.f64(v); }
};

constexpr auto kAnchor =
    pj::record("ScrollAnchor", field("block_id", &ScrollAnchor::block_id),
               field("offset_in_block", &ScrollAnchor::offset_in_block).with<NullableOffsetCodec>(),
               field("viewport_y", &ScrollAnchor::viewport_y).with<NullableOffsetCodec>());

// An optional anchor: null is absent; a stored anchor whose offsets are null
// (an earlier writer's form of a non-finite value) reads as absent instead of
// failing the whole transaction; a non-finite anchor is written as null.
struct OptionalAnchorCodec {
  static pj::Status read(pj::Reader& r, std::optional<ScrollAnchor>& out) {
    PLATFORM_TRY(bool some, r.read_option());
    if (!some) {
      out.reset();
      return {};
    }
    ScrollAnchor a;
    PLATFORM_TRY_VOID(kAnchor.read(r, a));
    if (a.is_finite()) out = a;
    else out.reset();
    return {};
  }
  static void write(pj::Writer& w, const std::optional<ScrollAnchor>& v) {
    if (v && v->is_finite()) kAnchor.write(w, *v);
    else w.null();
  }
};

struct SharedOpsCodec {
  static pj::Status read(pj::Reader& r, SharedOperations& out) {
    std::vector<EditOperation> ops;
    PLATFORM_TRY_VOID(pj::Codec<std::vector<EditOperation>>::read(r, ops));
    out = make_shared_operations(std::move(ops));
    return {};
  }
  static void write(pj::Writer& w, const SharedOperations& v) {
    w.begin_array();
    if (v)
      for (const auto& op : *v) w.value(op);
    w.end_array();
  }
};

constexpr auto kTransaction = pj::record(
    "EditTransaction", field("id", &EditTransaction::id), field("origin", &EditTransaction::origin).or_default(),
    field("preconditions", &EditTransaction::preconditions).or_default(),
    field("ops", &EditTransaction::ops).with<SharedOpsCodec>(),
    field("inverse_ops", &EditTransaction::inverse_ops).with<SharedOpsCodec>(),
    field("affected_blocks", &EditTransaction::affected_blocks),
    field("before_selection", &EditTransaction::before_selection),
    field("after_selection", &EditTransaction::after_selection),
    field("before_selected_blocks", &EditTransaction::before_selected_blocks).or_default(),
    field("after_selected_blocks", &EditTransaction::after_selected_blocks).or_default(),
    field("before_anchor", &EditTransaction::before_anchor).with<OptionalAnchorCodec>(),
    field("after_anchor", &EditTransaction::after_anchor).with<OptionalAnchorCodec>(),
    field("timestamp", &EditTransaction::timestamp), field("kind", &EditTransaction::kind));

}  // namespace

void edit_transaction_serialize(pj::Writer& w, const EditTransaction& tx) { kTransaction.write(w, tx); }

std::string edit_transaction_to_json(const EditTransaction& tx) {
  std::string out;
  out.reserve(256);
  pj::Writer w(out);
  kTransaction.write(w, tx);
  return out;
}

VersionedEnvelope edit_transaction_to_envelope(const EditTransaction& tx) {
  return VersionedEnvelope::wrap(EnvelopeDomain::Operation, {kTransactionSchemaMajor, kTransactionSchemaMinor},
                                 edit_transaction_to_json(tx));
}

pj::Result<EditTransaction> edit_transaction_from_json(std::string_view text) {
  pj::Reader r(text);
  EditTransaction tx;
  PLATFORM_TRY_VOID(kTransaction.read(r, tx));
  PLATFORM_TRY_VOID(r.end());
  return tx;
}

namespace {

namespace tde = transaction_decode_error;

std::string debug_of(const tde::DomainMismatch& e) {
  if (const auto* body = std::get_if<envelope_error::Body>(&e.envelope)) {
    return fmt::format("DomainMismatch {{ body: \"{}\" }}", body->message);
  }
  const auto& mismatch = std::get<envelope_error::DomainMismatch>(e.envelope);
  return fmt::format("DomainMismatch {{ expected: {}, got: {} }}", envelope_domain_debug_name(mismatch.expected),
                     envelope_domain_debug_name(mismatch.got));
}
std::string debug_of(const tde::UnknownOperation& e) {
  return fmt::format("UnknownOperation {{ version: {}, message: \"{}\" }}", debug_string(e.version), e.message);
}
std::string debug_of(const tde::NeedsMigration& e) {
  return fmt::format("NeedsMigration {{ version: {} }}", debug_string(e.version));
}
std::string debug_of(const tde::NewerMajor& e) {
  return fmt::format("NewerMajor {{ version: {} }}", debug_string(e.version));
}

}  // namespace

std::string display(const TransactionDecodeError& e) {
  if (const auto* unknown = std::get_if<tde::UnknownOperation>(&e)) {
    return fmt::format("transaction from schema {} contains unknown operation, rejecting whole transaction: {}",
                       to_string(unknown->version), unknown->message);
  }
  if (const auto* mismatch = std::get_if<tde::DomainMismatch>(&e)) return display(mismatch->envelope);
  return debug_string(e);
}

std::string debug_string(const TransactionDecodeError& e) {
  return std::visit([](const auto& alternative) { return debug_of(alternative); }, e);
}

std::expected<EditTransaction, TransactionDecodeError> decode_stored_transaction(const VersionedEnvelope& env) {
  auto opened = env.open(EnvelopeDomain::Operation);
  if (!opened) return std::unexpected(tde::DomainMismatch{opened.error()});
  const auto [version, body] = *opened;
  if (version.major == 0) return std::unexpected(tde::NeedsMigration{version});
  if (version.major > kTransactionSchemaMajor) return std::unexpected(tde::NewerMajor{version});
  auto tx = edit_transaction_from_json(body);
  if (!tx) return std::unexpected(tde::UnknownOperation{version, tx.error().to_string()});
  return std::move(*tx);
}

}  // namespace tovrel::core

namespace platform::json {
using namespace tovrel::core;

Status Codec<TransactionPrecondition>::read(Reader& r, TransactionPrecondition& out) {
  return r.read_enum(match_precondition, [&](std::size_t i, VariantAccess& va) -> Status {
    out.kind = static_cast<TransactionPrecondition::Kind>(i);
    out.version = 0;
    if (out.kind != TransactionPrecondition::Kind::BlockContentVersion) return va.newtype(out.value);
    ContentVersionFields f;
    const Expecting exp("struct variant TransactionPrecondition::BlockContentVersion");
    PLATFORM_TRY_VOID(va.struct_variant(
        exp, [&](MapAccess& map) { return detail::read_fields_map(map, f, kContentVersionFields, false); },
        [&](SeqAccess& seq) { return detail::read_fields_seq(seq, f, kContentVersionFields, exp); }));
    out.value = f.block_id;
    out.version = f.version;
    return {};
  });
}

void Codec<TransactionPrecondition>::write(Writer& w, const TransactionPrecondition& p) {
  w.begin_object();
  w.key(kTransactionPreconditionNames[static_cast<int>(p.kind)]);
  if (p.kind == TransactionPrecondition::Kind::BlockContentVersion) {
    w.begin_object();
    w.key("block_id");
    w.u64(p.value);
    w.key("version");
    w.u64(p.version);
    w.end_object();
  } else {
    w.u64(p.value);
  }
  w.end_object();
}

TOVREL_SCHEMA_CODEC(EditTransaction, kTransaction)

}  // namespace platform::json
