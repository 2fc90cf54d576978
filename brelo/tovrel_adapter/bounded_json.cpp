// brelo/tovrel_adapter/bounded_json.cpp — the capped zstd byte source of JSON parses.
#include "brelo/tovrel_adapter/bounded_json.h"

#include <zstd.h>

#include <algorithm>
#include <vector>

namespace brelo::tovrel_adapter {

using platform::json::Error;

// A streaming decoder over one compressed buffer, keeping its output buffer
// between reads.
struct BoundedJsonReader::Decoder {
  ZSTD_DStream* stream = ZSTD_createDStream();
  ZSTD_inBuffer in{};
  std::vector<char> buffer = std::vector<char>(ZSTD_DStreamOutSize());
  std::size_t pos = 0;
  std::size_t end = 0;
  bool finished = false;  // the input is used up and the last frame is complete
  std::size_t last_hint = 1;

  explicit Decoder(std::span<const std::byte> compressed) {
    in.src = compressed.data();
    in.size = compressed.size();
    ZSTD_initDStream(stream);
  }
  ~Decoder() { ZSTD_freeDStream(stream); }

  // Refills the output buffer; 0 bytes at the end of the stream.
  std::expected<std::size_t, Error> fill() {
    while (pos == end && !finished) {
      if (in.pos == in.size && last_hint == 0) {
        finished = true;  // every frame complete and flushed
        break;
      }
      ZSTD_outBuffer out{buffer.data(), buffer.size(), 0};
      const std::size_t hint = ZSTD_decompressStream(stream, &out, &in);
      if (ZSTD_isError(hint)) return std::unexpected(Error::io(ZSTD_getErrorName(hint)));
      last_hint = hint;
      pos = 0;
      end = out.pos;
      if (end == 0 && in.pos == in.size && hint != 0) return std::unexpected(Error::io("zstd stream is truncated"));
    }
    return end - pos;
  }

  std::expected<std::size_t, Error> read(std::span<char> dst) {
    if (dst.empty()) return 0;
    PLATFORM_TRY(std::size_t available, fill());
    const std::size_t n = std::min(available, dst.size());
    std::copy_n(buffer.data() + pos, n, dst.data());
    pos += n;
    return n;
  }
};

BoundedJsonReader::BoundedJsonReader(std::span<const std::byte> compressed, std::uint64_t cap)
    : inner_(std::make_unique<Decoder>(compressed)), remaining_(cap) {}

BoundedJsonReader::~BoundedJsonReader() = default;

std::expected<std::size_t, Error> BoundedJsonReader::read(std::span<char> out) {
  if (out.empty()) return 0;
  if (remaining_ > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, out.size()));
    PLATFORM_TRY(std::size_t n, inner_->read(out.first(want)));
    remaining_ -= n;
    return n;
  }
  char probe = 0;
  PLATFORM_TRY(std::size_t n, inner_->read(std::span<char>(&probe, 1)));
  if (n == 0) return 0;  // a stream exactly as long as the cap
  exceeded_ = true;
  return std::unexpected(Error::io(std::string(kDecodedJsonLimitText)));
}

namespace detail {

std::expected<std::string, Error> pull_bounded(BoundedJsonReader& reader, bool& budget_spent) {
  std::string text;
  char chunk[4096];
  while (reader.remaining() > 0) {
    PLATFORM_TRY(std::size_t n, reader.read(std::span<char>(chunk, sizeof chunk)));
    if (n == 0) {
      budget_spent = false;
      return text;
    }
    text.append(chunk, n);
  }
  budget_spent = true;
  return text;
}

std::expected<void, Error> probe_end(BoundedJsonReader& reader) {
  char probe = 0;
  PLATFORM_TRY(std::size_t n, reader.read(std::span<char>(&probe, 1)));
  (void)n;  // with the budget spent, read() only returns 0 or an error
  return {};
}

}  // namespace detail
}  // namespace brelo::tovrel_adapter
