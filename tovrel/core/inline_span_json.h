// tovrel/core/inline_span_json.h — the JSON forms of marks, spans and rich-text content.
//
//   mark:   "Bold" | {"Link":{"href":"u"}} | {"Color":"#f00"}   (also {"Bold":null}, {"Link":["u"]})
//   span:   {"text":"a","marks":["Bold"]}                         (also ["a",["Bold"]])
//   content (captions, titles, comment bodies): "plain text" when no span is
//   marked, else {"spans":[…]}; a bare span array is read too.
#pragma once

#include "platform/json/json.h"
#include "tovrel/core/inline_span.h"

template <>
struct platform::json::Codec<tovrel::core::InlineMark> {
  [[nodiscard]] static Status read(Reader& r, tovrel::core::InlineMark& out);
  static void write(Writer& w, const tovrel::core::InlineMark& m);
};

template <>
struct platform::json::Codec<tovrel::core::InlineSpan> {
  [[nodiscard]] static Status read(Reader& r, tovrel::core::InlineSpan& out);
  static void write(Writer& w, const tovrel::core::InlineSpan& s);
};

namespace tovrel::core {

// The rich-text content form of a span list, for `.with<RichTextContentCodec>()`.
// Reading fails with "data did not match any variant of untagged enum
// RichTextContentRepr" whatever the cause.
struct RichTextContentCodec {
  [[nodiscard]] static platform::json::Status read(platform::json::Reader& r, std::vector<InlineSpan>& out);
  static void write(platform::json::Writer& w, const std::vector<InlineSpan>& spans);
};

// inline_mark_tag_from_str: the index of a mark name, or the unknown-variant
// error listing the nine names.
[[nodiscard]] platform::json::Result<std::size_t> inline_mark_tag_from_str(std::string_view name);

}  // namespace tovrel::core
