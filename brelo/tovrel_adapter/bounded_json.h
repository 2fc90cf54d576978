// brelo/tovrel_adapter/bounded_json.h — reading zstd-compressed JSON from
// storage the program does not control, with a cap on the decoded bytes.
//
// Compressed input can expand far beyond its stored size. The reader hands
// out decoded bytes until the cap is spent; one more byte (the probe) tells
// whether the stream ends there. A parse never sees more than the cap, and
// the caller never receives a partial value:
//
//   BoundedJsonReader reader(compressed, 16 << 20);
//   auto v = read_bounded_json<RepositoryIndex>(reader);
//   if (reader.exceeded()) return limit_error("repository index", 16 << 20);  // whatever v holds
//   if (!v) return serialization_error(v.error());
//
// Every decoded byte counts: whitespace, values under unknown keys that are
// skipped, trailing whitespace. Compressed bytes and the refused probe do not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "platform/json/json.h"

namespace brelo::tovrel_adapter {

inline constexpr std::string_view kDecodedJsonLimitText = "decoded JSON exceeds its safety limit";

class BoundedJsonReader {
 public:
  // `compressed` is borrowed for the reader's life.
  BoundedJsonReader(std::span<const std::byte> compressed, std::uint64_t cap);
  ~BoundedJsonReader();
  BoundedJsonReader(const BoundedJsonReader&) = delete;
  BoundedJsonReader& operator=(const BoundedJsonReader&) = delete;

  // Reads at most `out.size()` bytes, never more than the remaining budget:
  // the count read (0: end of the decoded stream), or an I/O error — the
  // decoder's own, or, when the budget is spent and the stream goes on,
  // kDecodedJsonLimitText (and exceeded() becomes true).
  [[nodiscard]] std::expected<std::size_t, platform::json::Error> read(std::span<char> out);

  bool exceeded() const { return exceeded_; }
  std::uint64_t remaining() const { return remaining_; }

 private:
  [[nodiscard]] std::expected<std::size_t, platform::json::Error> read_inner(std::span<char> out);

  struct Decoder;
  std::unique_ptr<Decoder> inner_;
  std::uint64_t remaining_;
  bool exceeded_ = false;
};

namespace detail {
// Pulls decoded bytes through `reader` until the stream ends or the budget is
// spent (without probing past it). `budget_spent` tells which.
[[nodiscard]] std::expected<std::string, platform::json::Error> pull_bounded(BoundedJsonReader& reader,
                                                                             bool& budget_spent);
// After a parse that wanted more than the budget gave: the probe. Success
// when the stream ends there, else the limit (or decoder) error.
[[nodiscard]] std::expected<void, platform::json::Error> probe_end(BoundedJsonReader& reader);
}  // namespace detail

// Parses one JSON value of type T (then only whitespace up to the end) from
// the reader. On failure, test reader.exceeded() first: when it is true the
// failure was the cap, whatever error is returned.
template <class T>
[[nodiscard]] platform::json::Result<T> read_bounded_json(BoundedJsonReader& reader) {
  bool budget_spent = false;
  auto text = detail::pull_bounded(reader, budget_spent);
  if (!text) return std::unexpected(text.error());
  auto value = platform::json::from_json<T>(*text);
  if (!budget_spent) return value;
  // A parse that succeeded still reads up to the end of the stream, and one
  // that ran out of input asks for more: either would pull the probe byte.
  // A parse that failed inside the bytes it had never got that far.
  if (value || value.error().category() == platform::json::Category::Eof ||
      value.error().code() == platform::json::ErrorCode::UnexpectedEndOfHexEscape) {
    if (auto end = detail::probe_end(reader); !end) return std::unexpected(end.error());
  }
  return value;
}

}  // namespace brelo::tovrel_adapter
