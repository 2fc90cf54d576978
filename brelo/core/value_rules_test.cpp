#include <gtest/gtest.h>

#include "brelo/core/domain_error.h"
#include "brelo/core/name_rule.h"
#include "brelo/core/order_key.h"
#include "brelo/core/version.h"

namespace brelo::core {
namespace {

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

TEST(NameRule, TrimsAndCountsCharacters) {
  struct Case {
    std::string input;
    std::expected<std::string, ValueError> (*rule)(std::string_view);
    std::string expected;  // trimmed result, or the error text
    bool ok;
  };
  const Case cases[] = {
      {"  Plan \t", check_workspace_name, "Plan", true},
      {" \t\u3000 ", check_workspace_name, "workspace name cannot be empty", false},
      {"\u00a0a b\u2028", check_node_name, "a b", true},
      {repeat("界", 255), check_node_name, repeat("界", 255), true},
      {repeat("x", 256), check_node_name, "node name exceeds the maximum length of 255 characters", false},
      {repeat("k", 121), validate_knowledge_base_name,
       "knowledge base name exceeds the maximum length of 120 characters", false},
      {"  " + repeat("w", 100) + "  ", check_workspace_name, repeat("w", 100), true},
      // Overlong forms and surrogates are no characters: an overlong space or
      // no-break space is not trimmed, and each byte of them counts alone.
      {"\xC0\xA0" "a" "\xE0\x82\xA0", check_workspace_name, "\xC0\xA0" "a" "\xE0\x82\xA0", true},
      {repeat("\xED\xA0\x80", 34), check_workspace_name,
       "workspace name exceeds the maximum length of 100 characters", false},
      {repeat("\xED\xA0\x80", 33), check_workspace_name, repeat("\xED\xA0\x80", 33), true},
  };
  for (const Case& c : cases) {
    auto r = c.rule(c.input);
    ASSERT_EQ(r.has_value(), c.ok) << c.input;
    EXPECT_EQ(c.ok ? *r : display(r.error()), c.expected);
  }
  EXPECT_EQ(display(TagName::make(repeat("t", 101)).error()),
            "tag name exceeds the maximum length of 100 characters");
  EXPECT_EQ(TagName::make(" red ")->str(), "red");
}

TEST(OrderKey, ParsesAndFormats) {
  EXPECT_EQ(OrderKey::parse("80000000000000000000000000000000")->value(), u128{1} << 127);
  EXPECT_EQ(OrderKey::parse("ABCDEF00000000000000000000000000"),
            OrderKey::parse("abcdef00000000000000000000000000"));
  for (std::string_view bad : {"8000000000000000000000000000000", "800000000000000000000000000000000",
                               "+0000000000000000000000000000000", "g0000000000000000000000000000000",
                               " 8000000000000000000000000000000"}) {
    auto r = OrderKey::parse(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(display(r.error()), "invalid order key");
  }
  EXPECT_EQ(OrderKey(0).text(), std::string(32, '0'));
  EXPECT_EQ(OrderKey(~u128{0}).text(), std::string(32, 'f'));
}

TEST(OrderKey, EvenlySpacedKeys) {
  auto texts = [](std::size_t n) {
    std::vector<std::string> out;
    for (const OrderKey& k : evenly_spaced_order_keys(n)) out.push_back(k.text());
    return out;
  };
  EXPECT_EQ(texts(1), std::vector<std::string>{"7fffffffffffffffffffffffffffffff"});
  EXPECT_EQ(texts(2), (std::vector<std::string>{"55555555555555555555555555555555",
                                                "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}));
  EXPECT_EQ(texts(3), (std::vector<std::string>{"3fffffffffffffffffffffffffffffff",
                                                "7ffffffffffffffffffffffffffffffe",
                                                "bffffffffffffffffffffffffffffffd"}));
}

TEST(Version, StepsAndOverflows) {
  EXPECT_EQ(Version(0).next()->value(), 1u);
  auto r = Version(UINT64_MAX).next();
  ASSERT_FALSE(r);
  EXPECT_EQ(display(r.error()), "version overflow");
}

TEST(DomainError, Texts) {
  EXPECT_EQ(display(DomainError::version_conflict(Version(3), Version(4))),
            "aggregate version conflict: expected Version(3), actual Version(4)");
  EXPECT_EQ(display(DomainError::missing_node(KnowledgeNodeId::from_u128(1))),
            "knowledge node 00000000-0000-0000-0000-000000000001 does not exist");
  EXPECT_EQ(display(DomainError::invalid_value(ValueError::of(ValueError::Kind::InvalidOrderKey))),
            "invalid order key");
  DomainError member = DomainError::of(DomainError::Kind::MissingWorkspaceMember);
  member.workspace_id = WorkspaceId::from_u128(1);
  member.account_id = AccountId::from_u128(0xab);
  EXPECT_EQ(display(member),
            "account 00000000-0000-0000-0000-0000000000ab is not a member of workspace "
            "00000000-0000-0000-0000-000000000001");
  EXPECT_EQ(WorkspaceId::from_u128(1).debug(), "WorkspaceId(00000000-0000-0000-0000-000000000001)");
  EXPECT_EQ(display(ValueError::version_conflict(2, 5)), "version conflict: expected 2, actual 5");
}

}  // namespace
}  // namespace brelo::core
