#include "tovrel/core/inline_markdown.h"

#include <gtest/gtest.h>

namespace tovrel::core {
namespace {

using Spans = std::vector<InlineSpan>;
const InlineMark B = InlineMark::bold(), I = InlineMark::italic();

TEST(InlineMarkdown, Table) {
  struct Case {
    std::string text;
    Spans spans;
    bool recognized;
  };
  const Case cases[] = {
      {"plain", {{"plain", {}}}, false},
      {"", {{"", {}}}, false},
      {"_it_", {{"it", {I}}}, true},
      {"*it*", {{"it", {I}}}, true},
      {"**b**", {{"b", {B}}}, true},
      {"***bi***", {{"bi", {B, I}}}, true},
      {"__x__", {{"__x__", {}}}, false},
      {"*a**", {{"a*", {I}}}, true},
      {"**b** *", {{"b", {B}}, {" *", {}}}, false},
      {"a ~ b", {{"a ~ b", {}}}, false},
      {"~~s~~", {{"s", {InlineMark::strike()}}}, true},
      {"++u++", {{"u", {InlineMark::underline()}}}, true},
      {"**a `c` b**", {{"a ", {B}}, {"c", {InlineMark::code()}}, {" b", {B}}}, true},
      {"*[t](u)*", {{"t", {I, InlineMark::link("u")}}}, true},
      {"see https://x.org.", {{"see ", {}}, {"https://x.org", {InlineMark::link("https://x.org")}}, {".", {}}}, true},
      {"![a](b)", {{"![a](b)", {}}}, false},
      {"![a](b) **x**", {{"![a](b) ", {}}, {"x", {B}}}, true},
      {"````", {}, true},
      {"[t](u) and `c`", {{"t", {InlineMark::link("u")}}, {" and ", {}}, {"c", {InlineMark::code()}}}, true},
  };
  for (const auto& c : cases) {
    auto scan = scan_inline_markdown(c.text);
    EXPECT_EQ(scan.spans, c.spans) << c.text;
    EXPECT_EQ(scan.recognized, c.recognized) << c.text;
    EXPECT_EQ(scan_inline_markdown_if_recognized(c.text).has_value(), c.recognized) << c.text;
  }
}

}  // namespace
}  // namespace tovrel::core
