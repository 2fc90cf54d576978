// Tests of the ordered value tree, with nlohmann-json as an oracle for what
// a text means.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <string>

#include "platform/json/json.h"

namespace platform::json {
namespace {

TEST(JsonValue, KeepsInsertionOrderAndLastValueOfARepeatedKey) {
  auto v = parse(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->to_json(), R"({"b":3,"a":2})");
  // Many keys take the hashing path.
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k3\":\"x\"}";
  auto big = parse(text);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->size(), 40u);
  EXPECT_EQ(*(*big)["k3"].as_string(), "x");
  EXPECT_EQ(big->as_object()->begin()[3].first, "k3");
}

TEST(JsonValue, NumbersKeepTheirKind) {
  auto v = parse("[0,-1,18446744073709551615,-9223372036854775808,1.0,-0]");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[0].kind(), Value::Kind::UInt);
  EXPECT_EQ((*v)[1].kind(), Value::Kind::Int);
  EXPECT_EQ(*(*v)[2].as_u64(), 18446744073709551615u);
  EXPECT_FALSE((*v)[2].as_i64());
  EXPECT_EQ(*(*v)[3].as_i64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ((*v)[4].kind(), Value::Kind::Double);
  EXPECT_EQ((*v)[5].kind(), Value::Kind::Double);
  EXPECT_EQ(v->to_json(), "[0,-1,18446744073709551615,-9223372036854775808,1.0,-0.0]");
  EXPECT_EQ(Value(5), Value(std::uint64_t{5}));
  EXPECT_FALSE(Value(5) == Value(5.0));
}

TEST(JsonValue, Lookups) {
  auto v = parse(R"({"a":{"b":[10,{"c~/":true}]},"s":"x"})");
  ASSERT_TRUE(v);
  EXPECT_EQ(*(*v)["a"]["b"][0].as_u64(), 10u);
  EXPECT_TRUE((*v)["a"]["zz"]["q"][3].is_null());
  EXPECT_TRUE((*v)["s"][0].is_null());
  EXPECT_EQ(v->find("zz"), nullptr);
  EXPECT_EQ(*v->pointer("/a/b/1/c~0~1")->as_bool(), true);
  EXPECT_EQ(v->pointer("/a/b/01"), nullptr);
  EXPECT_EQ(v->pointer("/a/b/2"), nullptr);
  EXPECT_EQ(v->pointer(""), &*v);
}

TEST(JsonValue, Building) {
  Value v;
  v["name"] = "x";
  v["list"].push_back(1);
  v["list"].push_back(Value::array({true, nullptr}));
  v["name"] = 2.5;
  EXPECT_EQ(v.to_json(), R"({"name":2.5,"list":[1,[true,null]]})");
  EXPECT_TRUE(v.as_object()->erase("name"));
  EXPECT_FALSE(v.as_object()->erase("name"));
  EXPECT_EQ(v.to_json(), R"({"list":[1,[true,null]]})");
  Object o{{"z", 1}, {"a", 2}};
  EXPECT_EQ(Value(o).to_json(), R"({"z":1,"a":2})");
  EXPECT_EQ(Value(Object{{"a", 2}, {"z", 1}}), Value(o));  // object equality ignores order
}

// Random documents: our reading and nlohmann's agree on every value, and our
// written text reads back to the same tree.
std::string random_doc(std::mt19937& rng, int depth) {
  std::uniform_int_distribution<int> pick(0, depth > 4 ? 5 : 7);
  auto chance = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng) == 0; };
  switch (pick(rng)) {
    case 0: return "null";
    case 1: return chance(2) ? "true" : "false";
    case 2: {
      // Unsigned arithmetic wraps, so the product is defined for any draw;
      // the conversion keeps every bit, giving the whole i64 range.
      auto product = static_cast<std::int64_t>(static_cast<std::uint64_t>(rng()) * rng() * (chance(2) ? 1u : ~0ull));
      return std::to_string(product);
    }
    case 3: {
      std::uniform_real_distribution<double> d(-1e6, 1e6);
      double x = d(rng) * std::pow(10.0, std::uniform_int_distribution<int>(-300, 300)(rng) / 3);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*g", std::uniform_int_distribution<int>(1, 17)(rng), x);
      return buf;
    }
    case 4:
    case 5: {
      static const char* pieces[] = {"a", "\\n", "\\u00e9", "\\ud83d\\ude00", "é", "\\\"", "\\\\", "/", "\\/", " ", "日"};
      std::string s = "\"";
      for (int n = std::uniform_int_distribution<int>(0, 6)(rng); n > 0; --n) s += pieces[rng() % 11];
      return s + "\"";
    }
    case 6: {
      std::string s = "[";
      for (int n = std::uniform_int_distribution<int>(0, 4)(rng), i = 0; i < n; ++i)
        s += (i ? "," : "") + random_doc(rng, depth + 1);
      return s + "]";
    }
    default: {
      std::string s = "{";
      for (int n = std::uniform_int_distribution<int>(0, 4)(rng), i = 0; i < n; ++i)
        s += std::string(i ? "," : "") + "\"k" + std::to_string(rng() % 6) + "\":" + random_doc(rng, depth + 1);
      return s + "}";
    }
  }
}

TEST(JsonValue, AgreesWithNlohmannOnRandomDocuments) {
  std::mt19937 rng(12345);
  for (int i = 0; i < 2000; ++i) {
    std::string doc = random_doc(rng, 0);
    auto ours = parse(doc);
    ASSERT_TRUE(ours) << doc << ": " << ours.error().to_string();
    // Repeated keys: both keep the last value.
    nlohmann::ordered_json theirs = nlohmann::ordered_json::parse(doc);
    nlohmann::ordered_json from_ours = nlohmann::ordered_json::parse(ours->to_json());
    EXPECT_EQ(from_ours, theirs) << doc;
    EXPECT_EQ(*parse(ours->to_json()), *ours) << doc;
    EXPECT_EQ(*parse(ours->to_json_pretty()), *ours) << doc;
  }
}

}  // namespace
}  // namespace platform::json
