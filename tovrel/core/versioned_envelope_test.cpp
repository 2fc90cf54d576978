#include "tovrel/core/versioned_envelope.h"

#include <gtest/gtest.h>

#include "tovrel/core/json_testing.h"
#include "tovrel/core/versioned_envelope_json.h"

namespace tovrel::core {
namespace {

using testing::read_error;
using testing::rewrite;

TEST(VersionedEnvelopeJson, BodyIsKeptByteForByte) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"domain":"operation","version":{"major":1,"minor":1},"body": {"b" : 1,  "a":[ 2 ]} })",
       R"({"domain":"operation","version":{"major":1,"minor":1},"body":{"b" : 1,  "a":[ 2 ]}})"},
      {R"({"body":"a\u0041\"","version":{"minor":2,"major":1},"domain":"block_payload"})",
       R"({"domain":"block_payload","version":{"major":1,"minor":2},"body":"a\u0041\""})"},
      {R"(["clipboard",{"major":0,"minor":0},null])",
       R"({"domain":"clipboard","version":{"major":0,"minor":0},"body":null})"},
      {R"({"domain":{"operation":null},"version":[4294967295,0],"body":-1.50e3,"checksum":{"x":[1]}})",
       R"({"domain":"operation","version":{"major":4294967295,"minor":0},"body":-1.50e3})"},
      {R"({"domain":"sqlite_schema","version":{"major":1,"minor":0,"patch":9},"body":[]})",
       R"({"domain":"sqlite_schema","version":{"major":1,"minor":0},"body":[]})"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite<VersionedEnvelope>(in), out) << in;
}

TEST(VersionedEnvelopeJson, Refusals) {
  const std::string names =
      "expected one of `document_format`, `block_payload`, `operation`, `clipboard`, `plugin_manifest`, "
      "`sqlite_schema`, `postgres_schema`";
  const std::pair<const char*, std::string> cases[] = {
      {R"({"domain":"Operation","version":[1,0],"body":1})", "unknown variant `Operation`, " + names + " at line 1 column 21"},
      {R"({"domain":"tovrel-emergency-operations","version":[1,0],"body":1})",
       "unknown variant `tovrel-emergency-operations`, " + names + " at line 1 column 39"},
      {R"({"domain":"operation"})", "missing field `version` at line 1 column 22"},
      {R"({})", "missing field `domain` at line 1 column 2"},
      {R"({"domain":"operation","domain":"operation","version":[1,0],"body":1})",
       "duplicate field `domain` at line 1 column 30"},
      {R"(["operation",[1,0]])", "invalid length 2, expected struct VersionedEnvelope with 3 elements at line 1 column 19"},
      {R"(["operation",[1,0],1,2])", "trailing characters at line 1 column 22"},
      {R"({"domain":"operation","version":{"major":4294967296,"minor":0},"body":1})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 51"},
      {R"({"domain":"operation","version":{"major":-1,"minor":0},"body":1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 43"},
      {R"({"domain":"operation","version":{"major":1.5,"minor":0},"body":1})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 44"},
      {R"({"domain":"operation","version":{"major":1},"body":1})", "missing field `minor` at line 1 column 43"},
      {R"({"domain":"operation","version":[1],"body":1})",
       "invalid length 1, expected struct SchemaVersion with 2 elements at line 1 column 35"},
      {R"({"domain":"operation","version":[1,0],"body":{"a":}})", "expected value at line 1 column 51"},
      {R"("operation")", "invalid type: string \"operation\", expected struct VersionedEnvelope at line 1 column 11"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(read_error<VersionedEnvelope>(in), out) << in;
}

TEST(VersionedEnvelope, OpenAndTextForms) {
  const auto env = VersionedEnvelope::wrap(EnvelopeDomain::BlockPayload, {1, 10}, "{}");
  auto mismatch = env.open(EnvelopeDomain::Operation);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(display(mismatch.error()), "domain mismatch: expected Operation, got BlockPayload");
  auto ok = env.open(EnvelopeDomain::BlockPayload);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->second, "{}");
  EXPECT_EQ(to_string(SchemaVersion{1, 10}), "1.10");
  EXPECT_NE((SchemaVersion{1, 10}), (SchemaVersion{1, 1}));
  EXPECT_EQ(debug_string(SchemaVersion{1, 0}), "SchemaVersion { major: 1, minor: 0 }");
  EXPECT_EQ(debug_string(SchemaVersion{1, 0}, true), "SchemaVersion {\n    major: 1,\n    minor: 0,\n}");
  EXPECT_EQ(envelope_domain_from_str("postgres_schema"), EnvelopeDomain::PostgresSchema);
  EXPECT_EQ(envelope_domain_from_str("RichText"), std::nullopt);
  EXPECT_EQ(display(envelope_error::Body{"boom at line 1 column 2"}), "envelope body error: boom at line 1 column 2");
}

}  // namespace
}  // namespace tovrel::core
