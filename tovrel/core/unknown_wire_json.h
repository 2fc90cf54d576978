// tovrel/core/unknown_wire_json.h — the lenient read that keeps what it cannot read.
//
//   return read_or_keep_unknown(r, out, read_in_place, read_whole_text, as_unknown);
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/json/json.h"
#include "tovrel/core/unknown_wire.h"

namespace tovrel::core {

// A value that `read_in_place(reader, value)` reads is read in place, in one
// pass. Anything else is captured (its strings checked as read ones are: the
// text is written back as it is) and read again by `read_text(text)`, for its
// exact text and the reader's message; what fails there too becomes
// `as_unknown(UnknownWire)`.
template <class T, class ReadInPlace, class ReadText, class AsUnknown>
[[nodiscard]] platform::json::Status read_or_keep_unknown(platform::json::Reader& r, T& out,
                                                          ReadInPlace&& read_in_place, ReadText&& read_text,
                                                          AsUnknown&& as_unknown) {
  {
    platform::json::Reader in_place(r.rest());
    T value;
    if (read_in_place(in_place, value)) {
      r.advance(in_place.offset());
      out = std::move(value);
      return {};
    }
  }
  PLATFORM_TRY(std::string_view raw, r.capture_kept_raw());
  auto strict = read_text(raw);
  if (strict) {
    out = std::move(*strict);
  } else {
    out = as_unknown(UnknownWire{platform::json::tag_probe(raw), std::string(raw), strict.error().to_string()});
  }
  return {};
}

}  // namespace tovrel::core
