#include "tovrel/core/inline_span_json.h"

#include <gtest/gtest.h>

#include "tovrel/core/json_testing.h"

namespace tovrel::core {
namespace {

using testing::rewrite;
using Spans = std::vector<InlineSpan>;

struct Content {
  Spans spans;
  friend bool operator==(const Content&, const Content&) = default;
};

}  // namespace
}  // namespace tovrel::core

template <>
struct platform::json::Codec<tovrel::core::Content> {
  static Status read(Reader& r, tovrel::core::Content& c) { return tovrel::core::RichTextContentCodec::read(r, c.spans); }
  static void write(Writer& w, const tovrel::core::Content& c) { tovrel::core::RichTextContentCodec::write(w, c.spans); }
};

namespace tovrel::core {
namespace {

TEST(SpanJson, ReadAndWriteTable) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"text":"a","marks":[]}])", R"([{"text":"a","marks":[]}])"},
      {R"([{"marks":["Bold"],"id":7,"text":"a"}])", R"([{"text":"a","marks":["Bold"]}])"},
      {R"([["a",["Bold"]]])", R"([{"text":"a","marks":["Bold"]}])"},
      {R"([{"text":"a","marks":[{"Bold":null},"Bold"]}])", R"([{"text":"a","marks":["Bold","Bold"]}])"},
      {R"([{"text":"a","marks":[{"Link":["u"]}]}])", R"([{"text":"a","marks":[{"Link":{"href":"u"}}]}])"},
      {R"([{"text":"a","marks":[{"Link":{"href":"u","x":1}}]}])", R"([{"text":"a","marks":[{"Link":{"href":"u"}}]}])"},
      {R"([{"text":"a","marks":[{"Color":"#F00\/"}]}])", R"([{"text":"a","marks":[{"Color":"#F00/"}]}])"},
      {R"([{"text":"\u0001\t\"é","marks":[{"DocumentLink":{"href":"tovrel://document/1"}},{"Background":"b"}]}])",
       R"([{"text":"\u0001\t\"é","marks":[{"DocumentLink":{"href":"tovrel://document/1"}},{"Background":"b"}]}])"},
      {R"([])", R"([])"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite<Spans>(in), out) << in;
}

TEST(SpanJson, Refusals) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"text":"a"}])", "ERR: missing field `marks` at line 1 column 13"},
      {R"([{"marks":[]}])", "ERR: missing field `text` at line 1 column 13"},
      {R"([["a"]])", "ERR: invalid length 1, expected struct InlineSpan with 2 elements at line 1 column 6"},
      {R"([5])", "ERR: invalid type: integer `5`, expected struct InlineSpan at line 1 column 2"},
      {R"({"text":"a"})", "ERR: invalid type: map, expected a sequence at line 1 column 0"},
      {R"([{"text":"a","marks":["Link"]}])", "ERR: invalid type: unit variant, expected struct variant at line 1 column 29"},
      {R"([{"text":"a","marks":["Color"]}])",
       "ERR: invalid type: unit variant, expected newtype variant at line 1 column 30"},
      {R"([{"text":"a","marks":["bold"]}])",
       "ERR: unknown variant `bold`, expected one of `Bold`, `Italic`, `Underline`, `Strike`, `Code`, `Link`, "
       "`DocumentLink`, `Color`, `Background` at line 1 column 28"},
      {R"([{"text":"a","marks":[{"Bold":{}}]}])", "ERR: invalid type: map, expected unit at line 1 column 30"},
      {R"([{"text":"a","marks":[{"Link":[]}]}])",
       "ERR: invalid length 0, expected struct variant InlineMark::Link with 1 element at line 1 column 32"},
      {R"([{"text":"a","marks":[{"Bold":null,"Italic":null}]}])", "ERR: expected value at line 1 column 34"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite<Spans>(in), out) << in;
}

TEST(RichTextContentJson, Table) {
  const std::string kNoMatch = "ERR: data did not match any variant of untagged enum RichTextContentRepr";
  const std::pair<const char*, std::string> cases[] = {
      {R"("")", R"("")"},
      {R"("abc")", R"("abc")"},
      {R"({"spans":[]})", R"("")"},
      {R"({"spans":[{"text":"a","marks":["Bold"]},["b",[]]],"extra":1})",
       R"({"spans":[{"text":"a","marks":["Bold"]},{"text":"b","marks":[]}]})"},
      // a bare span array is tolerated on read
      {R"([{"text":"a","marks":[]},{"text":"b","marks":[]}])", R"("ab")"},
      {R"(42)", kNoMatch + " at line 1 column 2"},
      {R"(null)", kNoMatch + " at line 1 column 4"},
      {R"({"spans":[{"text":"a","marks":["Nope"]}]})", kNoMatch + " at line 1 column 41"},
      {R"({"spans":[],"spans":[]})", kNoMatch + " at line 1 column 23"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite<Content>(in), out) << in;
  auto empty = platform::json::from_json<Content>(R"("")");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->spans, (Spans{{"", {}}}));
  EXPECT_EQ(platform::json::to_json(Content{}), R"("")");
  EXPECT_EQ(platform::json::to_json(Content{{{"a", {}}, {"b", {}}}}), R"("ab")");
  EXPECT_EQ(platform::json::to_json(Content{{{"a", {InlineMark::bold()}}, {"b", {}}}}),
            R"({"spans":[{"text":"a","marks":["Bold"]},{"text":"b","marks":[]}]})");
}

}  // namespace
}  // namespace tovrel::core
