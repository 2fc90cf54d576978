#include "brelo/core/limited_zstd_writer.h"

#include <zstd.h>

#include <limits>

#include "platform/base/result.h"

namespace brelo::core {

namespace {

std::unexpected<IoError> other(std::string message) {
  return std::unexpected(IoError{IoError::Kind::Other, std::move(message)});
}

std::unexpected<IoError> library_error(std::size_t code) {
  return other(ZSTD_getErrorName(code));
}

// One encoder call: room for its output is made at the end of `output`,
// then trimmed to what it wrote. Gives the library's "bytes left" hint.
[[nodiscard]] std::expected<std::size_t, IoError> encoder_step(ZSTD_CCtx* context, std::vector<std::uint8_t>& output,
                                                 ZSTD_inBuffer& in, ZSTD_EndDirective directive) {
  const std::size_t start = output.size();
  output.resize(start + ZSTD_CStreamOutSize());
  ZSTD_outBuffer out{output.data() + start, output.size() - start, 0};
  const std::size_t rc = ZSTD_compressStream2(context, &out, &in, directive);
  output.resize(start + out.pos);
  if (ZSTD_isError(rc)) return library_error(rc);
  return rc;
}

}  // namespace

void LimitedZstdWriter::FreeContext::operator()(ZSTD_CCtx_s* context) const { ZSTD_freeCCtx(context); }

LimitedZstdWriter::LimitedZstdWriter(std::unique_ptr<ZSTD_CCtx_s, FreeContext> context, std::uint64_t limit)
    : context_(std::move(context)), limit_(limit) {}
LimitedZstdWriter::LimitedZstdWriter(LimitedZstdWriter&&) noexcept = default;
LimitedZstdWriter& LimitedZstdWriter::operator=(LimitedZstdWriter&&) noexcept = default;
LimitedZstdWriter::~LimitedZstdWriter() = default;

std::expected<LimitedZstdWriter, IoError> LimitedZstdWriter::create(std::uint64_t limit, int level) {
  std::unique_ptr<ZSTD_CCtx_s, FreeContext> context(ZSTD_createCCtx());
  if (!context) return other("Allocation error : not enough memory");
  if (std::size_t rc = ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, level); ZSTD_isError(rc)) {
    return library_error(rc);
  }
  return LimitedZstdWriter(std::move(context), limit);
}

std::expected<void, IoError> LimitedZstdWriter::write(std::string_view text) {
  return write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::expected<void, IoError> LimitedZstdWriter::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::uint64_t remaining = written_ >= limit_ ? 0 : limit_ - written_;
    if (remaining < bytes.size()) {
      exceeded_ = true;
      return other(std::string(kLimitMessage));
    }
    if (finished_) return other(std::string(kFinishedMessage));
    // One encoder step: make room for its pending output, then let it take
    // input until it has consumed at least one byte.
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    while (in.pos == 0) {
      auto step = encoder_step(context_.get(), output_, in, ZSTD_e_continue);
      if (!step) return std::unexpected(std::move(step.error()));
    }
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    written_ = in.pos > max - written_ ? max : written_ + in.pos;
    bytes = bytes.subspan(in.pos);
  }
  return {};
}

std::expected<std::vector<std::uint8_t>, IoError> LimitedZstdWriter::finish() {
  if (finished_) return other(std::string(kFinishedMessage));
  ZSTD_inBuffer in{nullptr, 0, 0};
  for (;;) {
    PLATFORM_TRY(std::size_t left, encoder_step(context_.get(), output_, in, ZSTD_e_end));
    if (left == 0) break;
  }
  finished_ = true;
  return std::move(output_);
}

}  // namespace brelo::core
