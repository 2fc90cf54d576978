// Blocks the editor cannot represent are imported verbatim as RawMarkdown, and
// near misses of those constructs stay ordinary blocks.
#include <gtest/gtest.h>

#include "tovrel/import_export/markdown_blocks.h"
#include "tovrel/import_export/markdown_raw_scan.h"
#include "tovrel/import_export/markdown_segments.h"

namespace tovrel::import_export {
namespace {

using V = core::RichBlockKind::Variant;

struct Imported {
  V kind;
  std::string text;  // the source for RawMarkdown, else the plain text
  friend bool operator==(const Imported&, const Imported&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Imported& b) {
    return os << core::rich_block_kind_name(b.kind) << " \"" << b.text << "\"";
  }
};

std::vector<Imported> import_roots(std::string_view md) {
  auto blocks = parse_markdown_document(md, 1, 1);
  std::vector<Imported> out;
  for (auto id : blocks.root_ids) {
    const BlockRecord& b = blocks.blocks[id - 1];
    if (b.kind.is(V::RawMarkdown)) {
      // A verbatim block is its source both ways: as Markdown source and as its one unmarked span.
      const auto* rich = b.payload.get_if<core::RichTextBody>();
      EXPECT_TRUE(rich && rich->spans.size() == 1 && rich->spans[0].marks.empty() && b.markdown_source &&
                  rich->spans[0].text == *b.markdown_source)
          << md;
      out.push_back({V::RawMarkdown, b.markdown_source.value_or("<no source>")});
    } else {
      EXPECT_FALSE(b.markdown_source) << md;
      out.push_back({b.kind.variant(), b.payload.plain_text()});
    }
  }
  return out;
}

Imported raw(std::string s) { return {V::RawMarkdown, std::move(s)}; }
Imported para(std::string s) { return {V::Paragraph, std::move(s)}; }

// Every listed construct between two ordinary paragraphs comes back as
// RawMarkdown blocks holding exactly its source bytes, so writing the blocks
// back (verbatim sources, blank lines between blocks) gives the input again.
TEST(RawMarkdown, EveryUnrepresentableConstructIsKeptByteForByte) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> raw_blocks;  // empty: the source is one block
  } cases[] = {
      {"html block", "<div class=\"x\">\n  <b>bold</b>\n</div>", {}},
      {"inline html", "Some <span style=\"color:red\">red</span> text", {}},
      {"image", "See ![alt *text*](pic.png \"Title\") here", {}},
      {"inline math", "Area $\\pi r^2$ of a circle", {}},
      {"inline math, escaped dollar inside", "Price $a \\$ b$ as math", {}},
      {"display math block", "$$\nE = mc^2\n$$", {}},
      {"display math in prose", "where $$x + y$$ holds", {}},
      {"math in a list item", "- item with $y$\n- plain", {}},
      {"math in a quote", "> so $x^2$\n> more", {}},
      {"math in a table cell", "| a | b |\n|---|---|\n| 1 | $x$ |", {}},
      {"math in a heading", "## Solve $x$", {}},
      {"footnote reference and definition", "Text[^n] here.\n\n[^n]: The note\n    continues.",
       {"Text[^n] here.", "[^n]: The note\n    continues."}},
      {"footnote definition nothing refers to", "[^lonely]: Nobody cites me.", {}},
      {"reference link", "See [a][x] now.\n\n[x]: https://e.com \"T\"", {"See [a][x] now.", "[x]: https://e.com \"T\""}},
      {"collapsed link", "See [x][] now.\n\n[x]: https://e.com", {"See [x][] now.", "[x]: https://e.com"}},
      {"shortcut link", "See [x] now.\n\n[x]: <https://e.com>", {"See [x] now.", "[x]: <https://e.com>"}},
      {"autolinks", "Mail <me@example.com> or <https://e.com>", {}},
      {"setext heading", "Title\n=====", {}},
      {"setext heading level 2", "Sub *title*\n---", {}},
      {"indented code", "    int x;\n      y();", {}},
      {"tilde code", "~~~python\nprint(1)\n~~~", {}},
      {"definition list", "Apple\n:   A fruit.\n: A company.", {}},
      {"definition list, term on two lines", "Red\napple\n: A fruit.", {}},
      {"loose definition list", "Apple\n\n: A fruit.\n\n: A company.", {}},
      {"definition list in a list item", "- Apple\n  : A fruit.", {}},
      {"definition list in a quote", "> Apple\n> : A fruit.", {}},
      {"heading id and class", "# Intro {#intro .lead}", {}},
      {"heading attribute before closing run", "## Setup {data-x=1} ##", {}},
      {"heading attribute, one word", "### Notes {unnumbered}", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> pieces = c.raw_blocks.empty() ? std::vector<std::string>{c.source} : c.raw_blocks;
    std::vector<Imported> expected{para("Intro.")};
    for (const auto& p : pieces) expected.push_back(raw(p));
    expected.push_back(para("Outro."));
    const std::string input = "Intro.\n\n" + c.source + "\n\nOutro.";
    const auto imported = import_roots(input + "\n");
    EXPECT_EQ(imported, expected);
    std::string written;
    for (const auto& b : imported) written += (written.empty() ? "" : "\n\n") + b.text;
    EXPECT_EQ(written, input);
  }
}

TEST(RawMarkdown, MetadataBlocksOnlyAtTheVeryStart) {
  struct Case {
    const char* source;
    std::vector<Imported> expected;
  } cases[] = {
      {"---\ntitle: x\ntags: [a, b]\n---\n# Body", {raw("---\ntitle: x\ntags: [a, b]\n---"), {V::Heading, "Body"}}},
      {"---\ntitle: x\n...\nBody", {raw("---\ntitle: x\n..."), para("Body")}},
      {"+++\ntitle = \"x\"\ndraft = true\n+++\n\nBody", {raw("+++\ntitle = \"x\"\ndraft = true\n+++"), para("Body")}},
      {"+++\r\ntitle = 1\r\n+++\r\nBody\r\n", {raw("+++\r\ntitle = 1\r\n+++"), para("Body")}},
      // A "+++" block must be closed by "+++"; this one is a setext heading, verbatim for that reason.
      {"+++\ntitle = 1\n---\n", {raw("+++\ntitle = 1\n---")}},
  };
  for (const auto& c : cases) EXPECT_EQ(import_roots(c.source), c.expected) << c.source;

  // Not metadata: "+++" inside the document, a blank first line, four
  // pluses, a line before the opening one. (The inline dialect reads "++"
  // itself, so only the kinds are compared.)
  struct Miss {
    const char* source;
    std::vector<V> kinds;
  } misses[] = {{"Intro\n\n+++\ntitle = 1\n+++\n", {V::Paragraph, V::Paragraph}},
                {"+++\n\nx\n+++", {V::Paragraph, V::Paragraph}},
                {"++++\nx\n++++", {V::Paragraph}},
                {"\n+++\nx\n+++", {V::Paragraph}}};
  for (const auto& m : misses) {
    std::vector<V> kinds;
    for (const auto& b : import_roots(m.source)) kinds.push_back(b.kind);
    EXPECT_EQ(kinds, m.kinds) << m.source;
  }
}

// Near misses of the raw constructs are converted like any other text.
TEST(RawMarkdown, NearMissesStayOrdinary) {
  struct Case {
    const char* source;
    std::vector<Imported> expected;
  } cases[] = {
      {"$5 and $6 today", {para("$5 and $6 today")}},
      {"From $20,000 to $30,000", {para("From $20,000 to $30,000")}},
      {"Escaped \\$x\\$ here", {para("Escaped \\$x\\$ here")}},
      {"Money $ 5 $ here", {para("Money $ 5 $ here")}},
      {"Ends $x $ late", {para("Ends $x $ late")}},
      {"Then $x$5 more", {para("Then $x$5 more")}},
      {"Lone $ sign", {para("Lone $ sign")}},
      {"Cost $x\n\ny$ later", {para("Cost $x"), para("y$ later")}},
      {": not after a term", {para(": not after a term")}},
      {"# Heading\n: after a heading", {{V::Heading, "Heading"}, para(": after a heading")}},
      {"- item\n\n: after a list", {{V::BulletedList, "item"}, para(": after a list")}},
      {"Time: 10:30\n:no blank after the colon", {para("Time: 10:30\n:no blank after the colon")}},
      {"Four spaces\n    : too deep", {para("Four spaces\n    : too deep")}},
      {"# function() {}", {{V::Heading, "function() {}"}}},
      {"# Set \\{a}", {{V::Heading, "Set \\{a}"}}},
      {"# a {b} c", {{V::Heading, "a {b} c"}}},
      {"See https://example.com now", {para("See https://example.com now")}},
      {"A [link](https://e.com) here", {para("A link here")}},
  };
  for (const auto& c : cases) EXPECT_EQ(import_roots(c.source), c.expected) << c.source;
}

TEST(RawMarkdown, CodeSpansAndCodeBlocksHideDollars) {
  EXPECT_EQ(import_roots("Code `$x$` here"), std::vector<Imported>{para("Code $x$ here")});
  auto fenced = parse_markdown_document("```tex\n$x$\n```", 1, 1);
  ASSERT_EQ(fenced.blocks.size(), 1u);
  EXPECT_TRUE(fenced.blocks[0].kind.is(V::Code));
  EXPECT_EQ(fenced.blocks[0].payload.plain_text(), "$x$");
}

TEST(MarkdownSegments, CoverEveryNonBlankByteOnce) {
  const std::string text =
      "---\na: 1\n---\n\n  Intro para\n\n[ref]: https://e.com\n\nTerm\n\n: def $x$\n\n> q\n\n"
      "[^f]: note\n\n    code\n\n| a |\n|---|\n\n# H {#h}\n\nEnd [ref].\n";
  auto segments = markdown_segments(text);
  std::vector<int> owner(text.size(), -1);
  for (std::size_t s = 0; s < segments.size(); ++s) {
    ASSERT_LE(segments[s].start, segments[s].end);
    if (s > 0) {
      EXPECT_LE(segments[s - 1].end, segments[s].start);
    }
    for (std::size_t i = segments[s].start; i < segments[s].end; ++i) owner[i] = static_cast<int>(s);
  }
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\n') {
      EXPECT_NE(owner[i], -1) << "byte " << i << " '" << text[i] << "' is lost";
    }
  EXPECT_EQ(markdown_segments("Term\n: definition\n\n# H\n"),
            (std::vector<MarkdownSegment>{{0, 17, MarkdownSegment::Kind::Paragraph, true},
                                          {19, 22, MarkdownSegment::Kind::Other, false}}));
}

TEST(MarkdownRawScan, DollarMath) {
  struct Case {
    const char* source;
    bool math;
  } cases[] = {
      {"$x$", true},           {"a$b$c", true},          {"$x+y = z$.", true},    {"$a\nb$", true},
      {"$$x$$", true},         {"$$\nx\n$$", true},      {"$$ $$", true},         {"\\\\$x$", true},
      {"$`x`$", true},         {"$x$ and $5", true},     {"$$x$", true},          {"", false},
      {"$", false},            {"$$", false},            {"$$$$", false},         {"$5 and $6", false},
      {"$ x$", false},         {"$x $", false},          {"$x$1", false},         {"\\$x$", false},
      {"\\$x\\$", false},      {"`$x$`", false},         {"``$x` $y$``", false},  {"$x\n\ny$", false},
      {"$$x\n\ny$$", false},   {"`` ` $x$", true},       {"$x\n$", false},
  };
  for (const auto& c : cases) EXPECT_EQ(contains_dollar_math(c.source), c.math) << c.source;
}

TEST(MarkdownRawScan, MetadataHeadingAttributesAndDefinitions) {
  EXPECT_EQ(metadata_block_end("+++\ntitle = 1\n+++\n# A"), 17u);
  EXPECT_EQ(metadata_block_end("--- \nx\n---  \ny"), 12u);
  EXPECT_EQ(metadata_block_end("---\nx\n"), 0u);      // never closed
  EXPECT_EQ(metadata_block_end("---\n  \nx\n---"), 0u);  // blank first line
  EXPECT_EQ(metadata_block_end("+++\nx\n..."), 0u);   // "..." closes only the "---" form
  EXPECT_EQ(metadata_block_end("---"), 0u);

  for (const char* yes : {"# A {#a}", "# A {.b}", "# A {k=v}", "#  A {#a} #", "{#only}", "## Setup {#s}  ## "})
    EXPECT_TRUE(heading_has_attributes(yes)) << yes;
  for (const char* no : {"# A", "# A {}", "# A { }", "# A \\{#a}", "# {a} b", "# A {#a}x", "# A {#a}##"})
    EXPECT_FALSE(heading_has_attributes(no)) << no;

  for (const char* yes : {": a", ":\ta", "   : a"}) EXPECT_TRUE(is_definition_marker(yes)) << yes;
  for (const char* no : {":a", "    : a", ":", "a: b", "::"}) EXPECT_FALSE(is_definition_marker(no)) << no;

  for (const char* yes : {"[a](b)", "[a `]` b](c)", "[a \\] b](c)", "[[a]](b) x"})
    EXPECT_TRUE(is_inline_link_source(yes)) << yes;
  for (const char* no : {"[a][b]", "[a][]", "[a]", "[a] (b)", "<https://e.com>", "[a", ""})
    EXPECT_FALSE(is_inline_link_source(no)) << no;
}

}  // namespace
}  // namespace tovrel::import_export
