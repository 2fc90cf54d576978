// The product's log filter, read by the platform's filter parser.
#include "brelo/core/product_names.h"

#include <gtest/gtest.h>

#include "platform/base/log.h"

namespace brelo::core {
namespace {

using platform::base::log::Filter;
using platform::base::log::Level;

TEST(ProductNames, LogFilterShowsRepositoryWorkAtDebugLevel) {
  const Filter f = Filter::parse(kLogFilter);
  EXPECT_EQ(f.level_for("brelo_repository::stream"), Level::Debug);
  EXPECT_EQ(f.level_for("brelo_storage_sqlite"), Level::Info);
}

}  // namespace
}  // namespace brelo::core
