// tovrel/core/versioned_envelope_json.h — the JSON form of a versioned envelope.
//
//   {"domain":"operation","version":{"major":1,"minor":1},"body":<body text>}
// Read also as an array [domain, version, body]; the domain also as
// {"operation":null}. The body is copied in and out byte for byte.
#pragma once

#include "platform/json/json.h"
#include "tovrel/core/versioned_envelope.h"

namespace tovrel::core {

constexpr auto json_schema(platform::json::Tag<EnvelopeDomain>) {
  return platform::json::unit_enum<EnvelopeDomain>("EnvelopeDomain", kEnvelopeDomainNames);
}

constexpr auto json_schema(platform::json::Tag<SchemaVersion>) {
  using namespace platform::json;
  return record("SchemaVersion", field("major", &SchemaVersion::major), field("minor", &SchemaVersion::minor));
}

// versioned_envelope_deserialize / versioned_envelope_serialize.
[[nodiscard]] platform::json::Status versioned_envelope_deserialize(platform::json::Reader& r, VersionedEnvelope& out);
void versioned_envelope_serialize(platform::json::Writer& w, const VersionedEnvelope& env);
// A whole envelope text (only whitespace may follow the value).
[[nodiscard]] platform::json::Result<VersionedEnvelope> parse_versioned_envelope(std::string_view text);
std::string versioned_envelope_to_json(const VersionedEnvelope& env);

}  // namespace tovrel::core

template <>
struct platform::json::Codec<tovrel::core::VersionedEnvelope> {
  [[nodiscard]] static Status read(Reader& r, tovrel::core::VersionedEnvelope& out) {
    return tovrel::core::versioned_envelope_deserialize(r, out);
  }
  static void write(Writer& w, const tovrel::core::VersionedEnvelope& e) {
    tovrel::core::versioned_envelope_serialize(w, e);
  }
};
