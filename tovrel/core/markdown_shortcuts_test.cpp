#include "tovrel/core/markdown_shortcuts.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrel::core {
namespace {

using V = RichBlockKind::Variant;
using Kind = std::optional<RichBlockKind>;

const Kind kNone = std::nullopt;
Kind K(V v) { return RichBlockKind(v); }
Kind H(std::uint8_t level) { return RichBlockKind::heading(level); }
Kind T(bool checked) { return RichBlockKind::todo(checked); }
Kind C(CalloutVariant v) { return RichBlockKind::callout(v); }

struct MarkerCase {
  std::string text;
  Kind want;
};

// Every marker of the table, then the near misses around them.
const MarkerCase kMarkerCases[] = {
    {"#", H(1)},
    {"##", H(2)},
    {"###", H(3)},
    {"####", H(4)},
    {"#####", H(5)},
    {"######", H(6)},
    {"-", K(V::BulletedList)},
    {"*", K(V::BulletedList)},
    {"+", K(V::BulletedList)},
    {"[ ]", T(false)},
    {"- [ ]", T(false)},
    {"[x]", T(true)},
    {"[X]", T(true)},
    {"- [x]", T(true)},
    {"- [X]", T(true)},
    {">", K(V::Quote)},
    {"> [!NOTE]", C(CalloutVariant::Note)},
    {"> [!TIP]", C(CalloutVariant::Tip)},
    {"> [!IMPORTANT]", C(CalloutVariant::Important)},
    {"> [!WARNING]", C(CalloutVariant::Warning)},
    {"> [!CAUTION]", C(CalloutVariant::Caution)},
    {"1.", K(V::NumberedList)},
    {"42.", K(V::NumberedList)},
    {"0007.", K(V::NumberedList)},
    {"---", K(V::Separator)},
    {"***", K(V::Separator)},
    {"___", K(V::Separator)},
    // near misses
    {"", kNone},
    {"#######", kNone},
    {"# #", kNone},
    {"#a", kNone},
    {" #", kNone},
    {"# ", kNone},
    {"[y]", kNone},
    {"[]", kNone},
    {"- [y]", kNone},
    {"-- [ ]", kNone},
    {"> [!note]", kNone},
    {"> [!INFO]", kNone},
    {">  [!NOTE]", kNone},
    {"> [!NOTE] ", kNone},
    {"[!NOTE]", kNone},
    {">>", kNone},
    {".", kNone},
    {"1", kNone},
    {"12", kNone},
    {"1.2", kNone},
    {"1..", kNone},
    {"a1.", kNone},
    {" 1.", kNone},
    {"1)", kNone},
    {"\xD9\xA1.", kNone},          // ARABIC-INDIC DIGIT ONE
    {"\xEF\xBC\x91.", kNone},      // FULLWIDTH DIGIT ONE
    {"--", kNone},
    {"----", kNone},
    {"-*-", kNone},
    {"**", kNone},
    {"\xC2\xA0-", kNone},          // NO-BREAK SPACE before a bullet
};

TEST(MarkdownMarkerKind, Table) {
  for (const auto& c : kMarkerCases) EXPECT_EQ(markdown_marker_kind(c.text), c.want) << '"' << c.text << '"';
}

// A space typed after the text converts only when text + space is a whole
// marker; the same table applies, since the marker is the text itself.
TEST(MarkdownSpaceShortcutKind, MatchesTheMarkerTableExactly) {
  for (const auto& c : kMarkerCases) EXPECT_EQ(markdown_space_shortcut_kind(c.text), c.want) << '"' << c.text << '"';
}

TEST(MarkdownSpaceShortcutKind, TextBeyondTheMarkerIsNoShortcut) {
  const std::string texts[] = {"# word", "- [x] a", "> [!NOTE] x", "12. x", "1.2", "#\t", "-\xC2\xA0"};
  for (const auto& t : texts) EXPECT_EQ(markdown_space_shortcut_kind(t), kNone) << '"' << t << '"';
}

TEST(MarkdownBlockMarkerLength, LongestMarkerTheCandidateStartsWith) {
  struct Case {
    std::string candidate;
    std::optional<std::size_t> want;
  };
  const Case cases[] = {
      {"# ", 2},
      {"# # ", 2},
      {"###### x", 7},
      {"####### ", std::nullopt},
      {"- [ ] ", 6},
      {"- [x] task", 6},
      {"- [y] ", 2},  // only the bullet matches
      {"- ", 2},
      {"* ", 2},
      {"*** ", 4},
      {"--- ", 4},
      {"___ ", 4},
      {"[X] ", 4},
      {"> [!IMPORTANT] body", 15},
      {"> [!note] ", 2},  // only the quote matches
      {"> ", 2},
      {"123. ", 5},
      {"1. 2. ", 3},
      {"1.2 ", std::nullopt},
      {"1.", std::nullopt},
      {". ", std::nullopt},
      {"#", std::nullopt},
      {"", std::nullopt},
      {" # ", std::nullopt},
      {"-\t", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(markdown_block_marker_length(c.candidate), c.want) << '"' << c.candidate << '"';
}

TEST(ParseCalloutMarker, Table) {
  struct Case {
    std::string text;
    std::optional<CalloutVariant> want;
  };
  const Case cases[] = {
      {"[!NOTE]", CalloutVariant::Note},
      {"[!TIP]", CalloutVariant::Tip},
      {"[!IMPORTANT]", CalloutVariant::Important},
      {"[!WARNING]", CalloutVariant::Warning},
      {"[!CAUTION]", CalloutVariant::Caution},
      {"  [!TIP]\t", CalloutVariant::Tip},
      {"\n[!WARNING] ", CalloutVariant::Warning},
      {"\xE3\x80\x80[!NOTE]\xC2\xA0", CalloutVariant::Note},  // IDEOGRAPHIC SPACE, NO-BREAK SPACE
      {"[!note]", std::nullopt},
      {"[!Tip]", std::nullopt},
      {"[!INFO]", std::nullopt},
      {"[!SUCCESS]", std::nullopt},
      {"[!DANGER]", std::nullopt},
      {"[! NOTE]", std::nullopt},
      {"[NOTE]", std::nullopt},
      {"[!NOTE", std::nullopt},
      {"> [!NOTE]", std::nullopt},
      {"[!NOTE] x", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_callout_marker(c.text), c.want) << '"' << c.text << '"';
}

TEST(ParseCodeFenceMarker, Table) {
  const Kind no_language = RichBlockKind::code(std::nullopt);
  auto lang = [](const char* l) -> Kind { return RichBlockKind::code(std::string(l)); };
  const std::string dots = "\xC2\xB7\xC2\xB7\xC2\xB7";
  const MarkerCase cases[] = {
      {"```", no_language},
      {"```  ", no_language},
      {"```sql", lang("sql")},
      {"```SQL", lang("sql")},
      {"```  Rust ", lang("rust")},
      {"```c++", lang("c++")},
      {"````", lang("`")},
      {"```\xC3\x89t\xC3\xA9", lang("\xC3\x89t\xC3\xA9")},  // only ASCII letters are lowered
      {dots, no_language},
      {dots + "Python", lang("python")},
      {dots + "\xC2\xA0js\xE3\x80\x80", lang("js")},
      {"```two words", kNone},
      {"```a\tb", kNone},
      {"```a\xC2\xA0" "b", kNone},
      {"``", kNone},
      {"`", kNone},
      {"", kNone},
      {" ```", kNone},
      {"``sql", kNone},
      {"~~~", kNone},
      {"\xC2\xB7\xC2\xB7", kNone},
      {"\xC2\xB7\xC2\xB7" "`", kNone},
      {"\xC2\xB7``", kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_code_fence_marker(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tovrel::core
