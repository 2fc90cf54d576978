// Tests of the query-index hit error texts.
#include "brelo/tovrel_adapter/search_hit_errors.h"

#include <gtest/gtest.h>

namespace brelo::tovrel_adapter {
namespace {

TEST(SearchHitErrorsTest, DisplayTexts) {
  EXPECT_EQ(display(substring_result_without_binding()),
            "corrupt storage data: workspace substring result has no binding");
}

}  // namespace
}  // namespace brelo::tovrel_adapter
