// platform/ui/image_qt.h — internal: moving pixels between QImage and our
// BGRA buffers. Included only by this module's .cpp files.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace platform::ui {

// The rows of an ARGB32_Premultiplied image (BGRA in memory on
// little-endian machines), packed without padding.
std::vector<std::uint8_t> packed_bgra(const QImage& image);

}  // namespace platform::ui
