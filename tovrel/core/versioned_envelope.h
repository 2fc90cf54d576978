// tovrel/core/versioned_envelope.h — a body with its domain and schema version.
//
// The envelope never interprets its body, which it holds as the exact JSON
// text it was read from; whoever opens it names the domain it expects and
// judges the version.
//
//   {"domain":"operation","version":{"major":1,"minor":1},"body":{...}}
//
//   auto env = VersionedEnvelope::wrap(EnvelopeDomain::Operation, {1, 1}, body_text);
//   auto opened = env.open(EnvelopeDomain::BlockPayload);
//   // display(opened.error()): "domain mismatch: expected BlockPayload, got Operation"
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tovrel::core {

enum class EnvelopeDomain : std::uint8_t {
  DocumentFormat, BlockPayload, Operation, Clipboard, PluginManifest, SqliteSchema, PostgresSchema
};

// The JSON names, declaration order ("document_format" … "postgres_schema").
inline constexpr std::string_view kEnvelopeDomainNames[] = {"document_format", "block_payload",   "operation",
                                                            "clipboard",       "plugin_manifest", "sqlite_schema",
                                                            "postgres_schema"};
// JSON name, and diagnostic name (`Operation`, `BlockPayload`, …).
std::string_view envelope_domain_json_name(EnvelopeDomain d);
std::string_view envelope_domain_debug_name(EnvelopeDomain d);
// EnvelopeDomain::from_str: the domain of an exact, case-sensitive JSON name.
std::optional<EnvelopeDomain> envelope_domain_from_str(std::string_view name);

struct SchemaVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  friend bool operator==(const SchemaVersion&, const SchemaVersion&) = default;
};
// "1.10"
std::string to_string(SchemaVersion v);
// "SchemaVersion { major: 1, minor: 0 }", or the four-line form when `alternate`.
std::string debug_string(SchemaVersion v, bool alternate = false);

namespace envelope_error {
struct Body {
  std::string message;  // the JSON error's text
  friend bool operator==(const Body&, const Body&) = default;
};
struct DomainMismatch {
  EnvelopeDomain expected = EnvelopeDomain::Operation;
  EnvelopeDomain got = EnvelopeDomain::Operation;
  friend bool operator==(const DomainMismatch&, const DomainMismatch&) = default;
};
}  // namespace envelope_error
using EnvelopeError = std::variant<envelope_error::Body, envelope_error::DomainMismatch>;
// "envelope body error: …" or "domain mismatch: expected Operation, got BlockPayload".
std::string display(const EnvelopeError& e);

struct VersionedEnvelope {
  EnvelopeDomain domain = EnvelopeDomain::DocumentFormat;
  SchemaVersion version;
  std::string body;  // one complete JSON value, held byte for byte

  // wrap: an envelope around body text that its producer already wrote.
  static VersionedEnvelope wrap(EnvelopeDomain domain, SchemaVersion version, std::string body_json) {
    body_json.shrink_to_fit();
    return {domain, version, std::move(body_json)};
  }
  // open: the version and the body, or DomainMismatch without looking at the body.
  [[nodiscard]] std::expected<std::pair<SchemaVersion, std::string_view>, EnvelopeError> open(
      EnvelopeDomain expected) const;

  friend bool operator==(const VersionedEnvelope&, const VersionedEnvelope&) = default;
};

}  // namespace tovrel::core
