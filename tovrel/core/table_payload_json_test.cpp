#include "tovrel/core/table_payload_json.h"

#include <gtest/gtest.h>

#include "tovrel/core/json_testing.h"

namespace tovrel::core {
namespace {

using testing::read_error;
using testing::rewrite;

constexpr const char* kEmptyTable =
    R"({"rows":[],"columns":[],"header_rows":0,"header_cols":0,"header_style":{"row_background_color":null,"column_background_color":null}})";

TEST(TableJson, WriterOutput) {
  EXPECT_EQ(platform::json::to_json(TablePayload{}), kEmptyTable);
  TablePayload t;
  TableCellPayload origin;
  origin.spans = {{"a", {InlineMark::bold()}}};
  origin.merge = TableCellMerge::origin(1, 2);
  origin.align = TableCellAlign::Center;
  origin.style.background_color = "";
  TableCellPayload covered;
  covered.merge = TableCellMerge::covered(0, 0);
  t.rows.push_back({{origin, covered}, TableLength::pixels(65535)});
  t.columns = {{TableLength::automatic()}, {TableLength::pixels(0)}};
  t.header_rows = 1;
  t.header_style.row_background_color = "#f1f1ef";
  EXPECT_EQ(platform::json::to_json(t),
            R"({"rows":[{"cells":[{"spans":[{"text":"a","marks":["Bold"]}],"align":"Center","merge":{"Origin":{"row_span":1,"col_span":2}},"style":{"background_color":""}},)"
            R"({"spans":[],"align":"Left","merge":{"Covered":{"origin_row":0,"origin_col":0}},"style":{"background_color":null}}],"height":{"Px":65535}}],)"
            R"("columns":[{"width":"Auto"},{"width":{"Px":0}}],"header_rows":1,"header_cols":0,"header_style":{"row_background_color":"#f1f1ef","column_background_color":null}})");
  EXPECT_TRUE(testing::round_trips(t));
}

TEST(TableJson, ReaderForms) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([[],[],0,0,{}])", kEmptyTable},
      {R"({"rows":[{"cells":[{"spans":[],"align":{"Right":null},"merge":{"Unmerged":null},"style":{},"x":[1]}],"height":{"Auto":null}}],"columns":[],"header_rows":5,"header_cols":0,"header_style":[null,"c"]})",
       R"({"rows":[{"cells":[{"spans":[],"align":"Right","merge":"Unmerged","style":{"background_color":null}}],"height":"Auto"}],"columns":[],"header_rows":5,"header_cols":0,"header_style":{"row_background_color":null,"column_background_color":"c"}})"},
      {R"({"rows":[{"cells":[[[],"Left",{"Origin":[9,9]},[null]]],"height":"Auto"}],"columns":[],"header_rows":0,"header_cols":0,"header_style":{}})",
       R"({"rows":[{"cells":[{"spans":[],"align":"Left","merge":{"Origin":{"row_span":9,"col_span":9}},"style":{"background_color":null}}],"height":"Auto"}],"columns":[],"header_rows":0,"header_cols":0,"header_style":{"row_background_color":null,"column_background_color":null}})"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite<TablePayload>(in), out) << in;
}

TEST(TableJson, Refusals) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"rows":[],"columns":[],"header_rows":0,"header_cols":0})", "missing field `header_style` at line 1 column 56"},
      {R"({"rows":[],"columns":[],"header_rows":0,"header_cols":0,"header_style":null})",
       "invalid type: null, expected struct TableHeaderStyle at line 1 column 75"},
      {R"([[],[],0,0])", "invalid length 4, expected struct TablePayload with 5 elements at line 1 column 11"},
      {R"({"rows":[{"cells":[],"height":{"Px":65536}}],"columns":[],"header_rows":0,"header_cols":0,"header_style":{}})",
       "invalid value: integer `65536`, expected u16 at line 1 column 41"},
      {R"({"rows":[{"cells":[],"height":{"Px":-1}}],"columns":[],"header_rows":0,"header_cols":0,"header_style":{}})",
       "invalid value: integer `-1`, expected u16 at line 1 column 38"},
      {R"({"rows":[{"cells":[],"height":{"Px":160.0}}],"columns":[],"header_rows":0,"header_cols":0,"header_style":{}})",
       "invalid type: floating point `160.0`, expected u16 at line 1 column 41"},
      {R"({"rows":[{"cells":[],"height":"Px"}],"columns":[],"header_rows":0,"header_cols":0,"header_style":{}})",
       "invalid type: unit variant, expected newtype variant at line 1 column 35"},
      {R"({"rows":[{"cells":[],"height":"Tall"}],"columns":[],"header_rows":0,"header_cols":0,"header_style":{}})",
       "unknown variant `Tall`, expected `Auto` or `Px` at line 1 column 36"},
      {R"({"rows":[{"cells":[],"height":{}}],"columns":[],"header_rows":0,"header_cols":0,"header_style":{}})",
       "expected value at line 1 column 32"},
      {R"({"rows":[],"columns":[{"width":"Auto"}],"header_rows":0,"header_cols":0,"header_style":{"row_background_color":1}})",
       "invalid type: integer `1`, expected a string at line 1 column 112"},
      {R"({"rows":[],"columns":[],"header_rows":"1","header_cols":0,"header_style":{}})",
       "invalid type: string \"1\", expected u64 at line 1 column 41"},
      {R"({"rows":[{"cells":[{"spans":[],"align":"Left","merge":"Covered","style":{}}],"height":"Auto"}],"columns":[],"header_rows":0,"header_cols":0,"header_style":{}})",
       "invalid type: unit variant, expected struct variant at line 1 column 63"},
      {R"({"rows":[{"cells":[{"spans":[],"align":"Left","merge":{"Origin":[1]},"style":{}}],"height":"Auto"}],"columns":[],"header_rows":0,"header_cols":0,"header_style":{}})",
       "invalid length 1, expected struct variant TableCellMerge::Origin with 2 elements at line 1 column 67"},
      {R"({"rows":[{"cells":[],"height":"Auto"}],"rows":[],"columns":[],"header_rows":0,"header_cols":0,"header_style":{}})",
       "duplicate field `rows` at line 1 column 45"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(read_error<TablePayload>(in), out) << in;
}

}  // namespace
}  // namespace tovrel::core
