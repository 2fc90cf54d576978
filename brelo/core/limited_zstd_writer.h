// brelo/core/limited_zstd_writer.h — a byte sink that compresses into one
// in-memory zstd frame and refuses more than a fixed number of input bytes.
//
// A serializer writes its record straight into the sink, so a record that
// outgrows its safety budget is stopped while it is produced; afterwards the
// creator reads exceeded() to report the budget rather than a generic fault.
//
//   auto w = LimitedZstdWriter::create(/*limit=*/1 << 20, /*level=*/3);
//   ZSTD_CCtx_setParameter(w->context(), ZSTD_c_checksumFlag, 1);   // optional settings
//   if (auto r = w->write(bytes); !r) { if (w->exceeded()) ...budget...; }
//   PLATFORM_TRY(std::vector<std::uint8_t> frame, w->finish());
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct ZSTD_CCtx_s;

namespace brelo::core {

// An I/O failure as a byte sink reports it.
struct IoError {
  enum class Kind : std::uint8_t { Other, Interrupted };
  Kind kind = Kind::Other;
  std::string message;
  const std::string& display() const { return message; }
};

class LimitedZstdWriter {
 public:
  static constexpr std::string_view kLimitMessage = "serialized object exceeds its safety limit";
  static constexpr std::string_view kFinishedMessage = "encoder is finished";

  // A writer with an empty output, nothing written and the budget `limit`;
  // fails with the library's error name when the level is refused.
  [[nodiscard]] static std::expected<LimitedZstdWriter, IoError> create(std::uint64_t limit, int level);

  LimitedZstdWriter(LimitedZstdWriter&&) noexcept;
  LimitedZstdWriter& operator=(LimitedZstdWriter&&) noexcept;
  ~LimitedZstdWriter();

  // Takes every byte or fails. A call that does not fit the remaining budget
  // as a whole is refused before any of it is compressed and sets exceeded().
  [[nodiscard]] std::expected<void, IoError> write(std::span<const std::uint8_t> bytes);
  [[nodiscard]] std::expected<void, IoError> write(std::string_view text);

  // Ends the frame and hands over the compressed bytes; later writes fail
  // with "encoder is finished".
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, IoError> finish();

  // The compression context, for the creator's own parameters before writing.
  ZSTD_CCtx_s* context() { return context_.get(); }
  std::uint64_t written() const { return written_; }  // saturates at 2^64 - 1
  std::uint64_t limit() const { return limit_; }
  bool exceeded() const { return exceeded_; }         // never cleared
  bool finished() const { return finished_; }

 private:
  struct FreeContext {
    void operator()(ZSTD_CCtx_s* context) const;
  };
  LimitedZstdWriter(std::unique_ptr<ZSTD_CCtx_s, FreeContext> context, std::uint64_t limit);

  std::unique_ptr<ZSTD_CCtx_s, FreeContext> context_;
  std::vector<std::uint8_t> output_;
  std::uint64_t written_ = 0;
  std::uint64_t limit_ = 0;
  bool exceeded_ = false;
  bool finished_ = false;
};

}  // namespace brelo::core
