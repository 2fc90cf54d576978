#include "platform/ui/image.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/ui/image_qt.h"

namespace platform::ui {

namespace {
std::atomic<std::uint64_t> next_image_id{1};
}

RenderImage::RenderImage(std::vector<ImageFrame> frames)
    : id_{next_image_id.fetch_add(1, std::memory_order_relaxed)}, frames_(std::move(frames)) {}

Size RenderImage::size(std::size_t frame) const {
  if (frame >= frames_.size()) return {};
  return {static_cast<float>(frames_[frame].width), static_cast<float>(frames_[frame].height)};
}

std::vector<std::uint8_t> packed_bgra(const QImage& image) {
  const auto row = static_cast<std::size_t>(image.width()) * 4;
  std::vector<std::uint8_t> out(row * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(out.data() + row * static_cast<std::size_t>(y), image.constScanLine(y), row);
  }
  return out;
}

std::expected<std::shared_ptr<RenderImage>, ImageError> decode_image(std::span<const std::uint8_t> bytes) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  std::vector<ImageFrame> frames;
  for (;;) {
    QImage img = reader.read();
    if (img.isNull()) break;
    // ARGB32_Premultiplied is BGRA in memory on little-endian machines.
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ImageFrame f;
    f.width = img.width();
    f.height = img.height();
    f.bgra = packed_bgra(img);
    f.delay = std::chrono::milliseconds(std::max(0, reader.nextImageDelay()));
    frames.push_back(std::move(f));
    if (!reader.supportsAnimation() || !reader.canRead()) break;
  }
  if (frames.empty()) return std::unexpected(ImageError{"cannot decode image: " + reader.errorString().toStdString()});
  return std::make_shared<RenderImage>(std::move(frames));
}

std::expected<std::shared_ptr<RenderImage>, ImageError> load_image(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(ImageError{"cannot open image " + path.string()});
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decode_image(bytes);
}

}  // namespace platform::ui
