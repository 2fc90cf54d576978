#include "platform/base/uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/base/debug_format.h"
#include "platform/base/manual_clock_testing.h"
#include "platform/base/sequential_ids_testing.h"
#include "platform/base/time.h"

namespace platform::base {
namespace {

constexpr std::string_view kText = "67e55044-10b1-426f-9247-bb680e5fe0c8";

TEST(Uuid, ParsesEveryFormInEitherCase) {
  const char* forms[] = {
      "67e55044-10b1-426f-9247-bb680e5fe0c8",
      "67E55044-10B1-426F-9247-BB680E5FE0C8",
      "67e5504410b1426f9247bb680e5fe0c8",
      "67E5504410B1426F9247BB680E5FE0C8",
      "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
      "{67E55044-10b1-426F-9247-bb680e5fe0c8}",
      "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
      "urn:uuid:67E55044-10B1-426F-9247-BB680E5FE0C8",
  };
  for (const char* f : forms) {
    auto id = Uuid::parse(f);
    ASSERT_TRUE(id.has_value()) << f << ": " << id.error().display();
    EXPECT_EQ(id->to_string(), kText) << f;
  }
}

TEST(Uuid, ParseErrorsExplainTheFault) {
  struct Case {
    std::string in;
    const char* message;
  };
  const Case cases[] = {
      {"", "invalid length: expected length 32 for simple format, found 0"},
      {"67e5504410b1426f9247bb680e5fe0c", "invalid length: expected length 32 for simple format, found 31"},
      {"67e5504410b1426f9247bb680e5fe0c8a1b2", "invalid length: expected length 32 for simple format, found 36"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c", "invalid group length in group 4: expected 12, found 11"},
      {"67e5504-410b1-426f-9247-bb680e5fe0c8", "invalid group length in group 0: expected 8, found 7"},
      {"67e55044-10b1-426f9-247-bb680e5fe0c8", "invalid group length in group 2: expected 4, found 5"},
      {"67e55044-10b1-426f-9247", "invalid group count: expected 5, found 4"},
      {"67e55044-10b1-426f-9247-bb68-0e5fe0c8", "invalid group count: expected 5, found 6"},
      {"urn:uuid:67e5504410b1426f9247bb680e5fe0c8", "invalid group count: expected 5, found 1"},
      {"67e550g4-10b1-426f-9247-bb680e5fe0c8",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `g` at 7"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0c8",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `{` at 1"},
      {"URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `U` at 1"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0cz}",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `z` at 37"},
      {"67e55044-10b1-426f-9247-bb680e5f\u00e90c8",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `\u00e9` at 33"},
      {" 67e55044-10b1-426f-9247-bb680e5fe0c8",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found ` ` at 1"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c8\xff", "non-UTF8 input"},
  };
  for (const auto& c : cases) {
    auto id = Uuid::parse(c.in);
    ASSERT_FALSE(id.has_value()) << c.in;
    EXPECT_EQ(id.error().display(), c.message) << c.in;
  }
}

TEST(Uuid, FormsBytesAndNil) {
  const Uuid id = *Uuid::parse(kText);
  EXPECT_EQ(id.simple(), "67e5504410b1426f9247bb680e5fe0c8");
  EXPECT_EQ(id.braced(), "{67e55044-10b1-426f-9247-bb680e5fe0c8}");
  EXPECT_EQ(id.urn(), "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8");
  EXPECT_EQ(fmt::format("{}", id), kText);
  EXPECT_EQ(debug(id), kText);
  EXPECT_EQ(debug(std::optional<Uuid>(id)), "Some(67e55044-10b1-426f-9247-bb680e5fe0c8)");
  EXPECT_EQ(id.bytes()[0], 0x67);
  EXPECT_EQ(id.bytes()[15], 0xc8);
  EXPECT_EQ(Uuid::from_slice(id.bytes()), id);
  const std::vector<std::uint8_t> short_blob(15, 0), long_blob(17, 0);
  EXPECT_FALSE(Uuid::from_slice(short_blob));
  EXPECT_FALSE(Uuid::from_slice(long_blob));
  EXPECT_TRUE(Uuid().is_nil());
  EXPECT_EQ(Uuid::nil().to_string(), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(Uuid::max().to_string(), "ffffffff-ffff-ffff-ffff-ffffffffffff");
  EXPECT_EQ(Uuid::from_u128(101).to_string(), "00000000-0000-0000-0000-000000000065");
  EXPECT_EQ(Uuid::from_u128(id.as_u128()), id);
}

TEST(Uuid, OrderIsByteOrderAndHashWorks) {
  std::vector<Uuid> ids;
  for (int i = 0; i < 200; ++i) ids.push_back(Uuid::new_v4());
  auto by_text = ids;
  std::sort(ids.begin(), ids.end());
  std::sort(by_text.begin(), by_text.end(), [](const Uuid& a, const Uuid& b) { return a.to_string() < b.to_string(); });
  EXPECT_EQ(ids, by_text);
  std::unordered_set<Uuid> set(ids.begin(), ids.end());
  EXPECT_EQ(set.size(), ids.size());
  EXPECT_TRUE(set.contains(ids[17]));
}

TEST(Uuid, V4IsRandomWithVersionAndVariant) {
  const Uuid a = Uuid::new_v4(), b = Uuid::new_v4();
  EXPECT_NE(a, b);
  EXPECT_EQ(a.version(), 4);
  EXPECT_EQ(a.bytes()[8] & 0xc0, 0x80);
  EXPECT_EQ(a.to_string()[14], '4');
}

TEST(Uuid, V7CarriesTimeAndStaysMonotonicWhenClockStepsBack) {
  // Far in the future so that earlier draws in this process do not pin the
  // timestamp.
  const std::int64_t base = now_ms() + 1'000'000'000;
  ManualClock clock(base);
  ScopedClockOverride use(clock);

  std::vector<Uuid> ids;
  for (int i = 0; i < 1000; ++i) ids.push_back(Uuid::now_v7());
  EXPECT_EQ(ids.front().version(), 7);
  EXPECT_EQ(ids.front().bytes()[8] & 0xc0, 0x80);
  EXPECT_EQ(ids.front().v7_unix_ms(), base);

  clock.set_ms(base - 60'000);  // the wall clock steps back a minute
  for (int i = 0; i < 1000; ++i) ids.push_back(Uuid::now_v7());
  EXPECT_EQ(ids.back().v7_unix_ms(), base);  // the last timestamp is kept

  clock.set_ms(base + 5);
  ids.push_back(Uuid::now_v7());
  EXPECT_EQ(ids.back().v7_unix_ms(), base + 5);

  for (std::size_t i = 1; i < ids.size(); ++i) ASSERT_LT(ids[i - 1], ids[i]) << i;
  EXPECT_EQ(Uuid::new_v4().v7_unix_ms(), std::nullopt);
}

TEST(Uuid, V7IsMonotonicAcrossThreads) {
  constexpr int kThreads = 4, kPerThread = 2000;
  std::vector<std::vector<Uuid>> drawn(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&drawn, t] {
        for (int i = 0; i < kPerThread; ++i) drawn[static_cast<std::size_t>(t)].push_back(Uuid::now_v7());
      });
    }
  }
  std::unordered_set<Uuid> all;
  for (const auto& list : drawn) {
    for (std::size_t i = 1; i < list.size(); ++i) ASSERT_LT(list[i - 1], list[i]);
    all.insert(list.begin(), list.end());
  }
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST(Uuid, V7AtGivenTime) {
  const Uuid id = Uuid::v7_at(0x0123456789ab);
  EXPECT_EQ(id.to_string().substr(0, 13), "01234567-89ab");
  EXPECT_EQ(id.v7_unix_ms(), 0x0123456789ab);
  EXPECT_EQ(Uuid::v7_at(-5).v7_unix_ms(), 0);
}

TEST(IdSource, SequentialIdsForTests) {
  SequentialIdSource ids(1);
  IdSource& source = ids;
  EXPECT_EQ(source.new_v7().to_string(), "00000000-0000-0000-0000-000000000001");
  EXPECT_EQ(source.new_v4().to_string(), "00000000-0000-0000-0000-000000000002");
  EXPECT_EQ(system_id_source().new_v7().version(), 7);
  EXPECT_EQ(system_id_source().new_v4().version(), 4);
}

}  // namespace
}  // namespace platform::base
