// platform/ui/image.h — decoded images and SVG sources the renderer draws.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace platform::ui {

struct ImageId {
  std::uint64_t value = 0;
  friend bool operator==(ImageId, ImageId) = default;
};

struct ImageFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;  // premultiplied, rows of width*4 bytes
  std::chrono::milliseconds delay{0};
};

// An image ready to paint: one or more BGRA frames under a process-wide id
// (the renderer caches per id).
class RenderImage {
 public:
  explicit RenderImage(std::vector<ImageFrame> frames);
  ImageId id() const { return id_; }
  const std::vector<ImageFrame>& frames() const { return frames_; }
  Size size(std::size_t frame = 0) const;

 private:
  ImageId id_;
  std::vector<ImageFrame> frames_;
};

struct ImageError {
  std::string message;
};

// Decodes PNG, JPEG, GIF (all frames), WebP, BMP or TIFF bytes.
[[nodiscard]] std::expected<std::shared_ptr<RenderImage>, ImageError> decode_image(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<std::shared_ptr<RenderImage>, ImageError> load_image(const std::filesystem::path& path);

// SVG text identified by a key (an asset path); masks are cached by key and
// size, so two sources with one key must hold the same picture.
struct SvgSource {
  std::string key;
  std::string data;
};

}  // namespace platform::ui
