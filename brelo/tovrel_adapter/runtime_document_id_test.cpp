// Tests of the stored runtime document id check.
#include "brelo/tovrel_adapter/runtime_document_id.h"

#include <gtest/gtest.h>

namespace brelo::tovrel_adapter {
namespace {

TEST(RuntimeDocumentIdTest, RuntimeDocumentIdCheck) {
  EXPECT_EQ(check_runtime_document_id(1).value(), 1u);
  EXPECT_EQ(display(check_runtime_document_id(0).error()), "corrupt storage data: invalid runtime document id 0");
  EXPECT_EQ(display(check_runtime_document_id(-7).error()), "corrupt storage data: invalid runtime document id -7");
}

}  // namespace
}  // namespace brelo::tovrel_adapter
