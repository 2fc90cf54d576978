#include "brelo/core/limited_zstd_writer.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <string>

namespace brelo::core {
namespace {

LimitedZstdWriter make(std::uint64_t limit) {
  auto w = LimitedZstdWriter::create(limit, 3);
  EXPECT_TRUE(w.has_value());
  return std::move(*w);
}

std::string decompress(const std::vector<std::uint8_t>& frame) {
  std::string out(ZSTD_getFrameContentSize(frame.data(), frame.size()) == ZSTD_CONTENTSIZE_UNKNOWN ? 1 << 20 : 0,
                  '\0');
  const std::size_t n = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
  EXPECT_FALSE(ZSTD_isError(n)) << ZSTD_getErrorName(n);
  out.resize(ZSTD_isError(n) ? 0 : n);
  return out;
}

TEST(LimitedZstdWriterTest, WritesUpToTheBudgetAndTheFrameRoundTrips) {
  auto w = make(10);
  ASSERT_TRUE(w.write("abcdef").has_value());
  ASSERT_TRUE(w.write("ghij").has_value());
  EXPECT_EQ(w.written(), 10u);
  auto over = w.write("k");
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "serialized object exceeds its safety limit");
  EXPECT_EQ(over.error().kind, IoError::Kind::Other);
  EXPECT_TRUE(w.exceeded());
  EXPECT_EQ(w.written(), 10u);
  EXPECT_EQ(decompress(w.finish().value()), "abcdefghij");
}

TEST(LimitedZstdWriterTest, AWriteThatDoesNotFitIsRefusedWhole) {
  auto w = make(10);
  EXPECT_FALSE(w.write("abcdefghijk").has_value());
  EXPECT_EQ(w.written(), 0u);
  EXPECT_TRUE(w.exceeded());
  // The flag stays set although the next write fits.
  ASSERT_TRUE(w.write("abc").has_value());
  EXPECT_TRUE(w.exceeded());
  EXPECT_EQ(decompress(w.finish().value()), "abc");
}

TEST(LimitedZstdWriterTest, EmptyWritesAndWritesAfterFinish) {
  auto w = make(10);
  ASSERT_TRUE(w.write("").has_value());
  EXPECT_EQ(w.written(), 0u);
  EXPECT_FALSE(w.exceeded());
  ASSERT_TRUE(w.write("ab").has_value());
  ASSERT_TRUE(w.finish().has_value());
  auto late = w.write("c");
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().message, "encoder is finished");
  EXPECT_FALSE(w.exceeded());
  EXPECT_EQ(w.written(), 2u);
  // Over the budget the budget is reported first.
  auto over = w.write("0123456789");
  EXPECT_EQ(over.error().message, "serialized object exceeds its safety limit");
  EXPECT_TRUE(w.exceeded());
  EXPECT_TRUE(w.write("").has_value());
}

TEST(LimitedZstdWriterTest, LargeInputPassesThroughManyEncoderSteps) {
  std::string text;
  for (int i = 0; i < 200'000; ++i) text += static_cast<char>('a' + (i * 7919) % 26);
  auto w = make(text.size());
  ASSERT_TRUE(w.write(text).has_value());
  EXPECT_EQ(w.written(), text.size());
  EXPECT_EQ(decompress(w.finish().value()), text);
}

TEST(LimitedZstdWriterTest, LibraryFailuresCarryTheLibraryErrorName) {
  auto w = make(100);
  // The creator's own settings apply; a frame that breaks them fails by name.
  ASSERT_FALSE(ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(w.context(), 1)));
  auto wrote = w.write("abcde");
  auto finished = wrote ? w.finish() : std::unexpected(wrote.error());
  ASSERT_FALSE(finished.has_value());
  EXPECT_EQ(finished.error().message, "Src size is incorrect");
}

}  // namespace
}  // namespace brelo::core
