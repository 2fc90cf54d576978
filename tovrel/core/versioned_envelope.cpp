#include "tovrel/core/versioned_envelope.h"

#include "platform/base/format.h"
#include "tovrel/core/versioned_envelope_json.h"

namespace tovrel::core {

namespace pj = platform::json;

namespace {
constexpr std::string_view kDebugNames[] = {"DocumentFormat", "BlockPayload",   "Operation",     "Clipboard",
                                            "PluginManifest", "SqliteSchema", "PostgresSchema"};
}  // namespace

std::string_view envelope_domain_json_name(EnvelopeDomain d) { return kEnvelopeDomainNames[static_cast<int>(d)]; }
std::string_view envelope_domain_debug_name(EnvelopeDomain d) { return kDebugNames[static_cast<int>(d)]; }

std::optional<EnvelopeDomain> envelope_domain_from_str(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kEnvelopeDomainNames); ++i)
    if (kEnvelopeDomainNames[i] == name) return static_cast<EnvelopeDomain>(i);
  return std::nullopt;
}

std::string to_string(SchemaVersion v) { return fmt::format("{}.{}", v.major, v.minor); }

std::string debug_string(SchemaVersion v, bool alternate) {
  if (alternate) return fmt::format("SchemaVersion {{\n    major: {},\n    minor: {},\n}}", v.major, v.minor);
  return fmt::format("SchemaVersion {{ major: {}, minor: {} }}", v.major, v.minor);
}

std::string display(const EnvelopeError& e) {
  if (const auto* body = std::get_if<envelope_error::Body>(&e)) return "envelope body error: " + body->message;
  const auto& mismatch = std::get<envelope_error::DomainMismatch>(e);
  return fmt::format("domain mismatch: expected {}, got {}", envelope_domain_debug_name(mismatch.expected),
                     envelope_domain_debug_name(mismatch.got));
}

std::expected<std::pair<SchemaVersion, std::string_view>, EnvelopeError> VersionedEnvelope::open(
    EnvelopeDomain expected) const {
  if (domain != expected) {
    return std::unexpected(envelope_error::DomainMismatch{expected, domain});
  }
  return std::make_pair(version, std::string_view(body));
}

namespace {

constexpr std::string_view kEnvelopeFields[] = {"domain", "version", "body"};

[[nodiscard]] pj::Status read_member(pj::Reader& r, std::size_t index, VersionedEnvelope& out) {
  switch (index) {
    case 0: return pj::Codec<EnvelopeDomain>::read(r, out.domain);
    case 1: return pj::Codec<SchemaVersion>::read(r, out.version);
    default: {
      PLATFORM_TRY(std::string_view body, r.capture_raw());
      out.body.assign(body);
      return {};
    }
  }
}

}  // namespace

pj::Status versioned_envelope_deserialize(pj::Reader& r, VersionedEnvelope& out) {
  static constexpr pj::Expecting kExpecting("struct VersionedEnvelope");
  return r.read_struct(
      kExpecting,
      [&](pj::MapAccess& map) -> pj::Status {
        bool seen[3] = {false, false, false};
        for (;;) {
          PLATFORM_TRY(auto key, map.next_key());
          if (!key) break;
          std::size_t i = 0;
          while (i < 3 && kEnvelopeFields[i] != *key) ++i;
          if (i == 3) {
            PLATFORM_TRY_VOID(map.skip_value());
            continue;
          }
          if (seen[i]) return std::unexpected(pj::duplicate_field(kEnvelopeFields[i]));
          seen[i] = true;
          PLATFORM_TRY_VOID(map.colon());
          PLATFORM_TRY_VOID(read_member(r, i, out));
        }
        for (std::size_t i = 0; i < 3; ++i)
          if (!seen[i]) return std::unexpected(pj::missing_field(kEnvelopeFields[i]));
        return {};
      },
      [&](pj::SeqAccess& seq) -> pj::Status {
        for (std::size_t i = 0; i < 3; ++i) {
          PLATFORM_TRY(bool more, seq.next());
          if (!more) return std::unexpected(pj::invalid_length(i, "struct VersionedEnvelope with 3 elements"));
          PLATFORM_TRY_VOID(read_member(r, i, out));
        }
        return {};
      });
}

void versioned_envelope_serialize(pj::Writer& w, const VersionedEnvelope& env) {
  w.begin_object();
  w.key("domain");
  w.string(envelope_domain_json_name(env.domain));
  w.key("version");
  w.value(env.version);
  w.key("body");
  w.raw(env.body);
  w.end_object();
}

pj::Result<VersionedEnvelope> parse_versioned_envelope(std::string_view text) {
  return pj::from_json<VersionedEnvelope>(text);
}

std::string versioned_envelope_to_json(const VersionedEnvelope& env) { return pj::to_json(env); }

}  // namespace tovrel::core
