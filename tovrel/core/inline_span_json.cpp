#include "tovrel/core/inline_span_json.h"

namespace tovrel::core {

namespace pj = platform::json;

namespace {

struct Href {
  std::string href;
};
constexpr auto kHrefFields = std::tuple{pj::field("href", &Href::href)};

constexpr std::string_view kLinkExpecting[] = {"struct variant InlineMark::Link",
                                               "struct variant InlineMark::DocumentLink"};

constexpr auto kSpanSchema = pj::record("InlineSpan", pj::field("text", &InlineSpan::text),
                                        pj::field("marks", &InlineSpan::marks));

}  // namespace

pj::Result<std::size_t> inline_mark_tag_from_str(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kInlineMarkNames); ++i)
    if (kInlineMarkNames[i] == name) return i;
  return std::unexpected(pj::unknown_variant(name, kInlineMarkNames));
}

}  // namespace tovrel::core

namespace platform::json {

using tovrel::core::InlineMark;
using tovrel::core::InlineSpan;

Status Codec<InlineMark>::read(Reader& r, InlineMark& out) {
  return r.read_enum(tovrel::core::inline_mark_tag_from_str, [&](std::size_t i, VariantAccess& va) -> Status {
    out.kind = static_cast<InlineMark::Kind>(i);
    out.value.clear();
    switch (out.kind) {
      case InlineMark::Kind::Link:
      case InlineMark::Kind::DocumentLink: {
        tovrel::core::Href href;
        const Expecting exp(tovrel::core::kLinkExpecting[i == 5 ? 0 : 1]);
        PLATFORM_TRY_VOID(va.struct_variant(
            exp, [&](MapAccess& map) { return detail::read_fields_map(map, href, tovrel::core::kHrefFields, false); },
            [&](SeqAccess& seq) { return detail::read_fields_seq(seq, href, tovrel::core::kHrefFields, exp); }));
        out.value = std::move(href.href);
        return {};
      }
      case InlineMark::Kind::Color:
      case InlineMark::Kind::Background:
        return va.newtype(out.value);
      default:
        return va.unit();
    }
  });
}

void Codec<InlineMark>::write(Writer& w, const InlineMark& m) {
  const std::string_view name = tovrel::core::inline_mark_name(m.kind);
  switch (m.kind) {
    case InlineMark::Kind::Link:
    case InlineMark::Kind::DocumentLink:
      w.begin_object();
      w.key(name);
      w.begin_object();
      w.key("href");
      w.string(m.value);
      w.end_object();
      w.end_object();
      return;
    case InlineMark::Kind::Color:
    case InlineMark::Kind::Background:
      w.begin_object();
      w.key(name);
      w.string(m.value);
      w.end_object();
      return;
    default:
      w.string(name);
  }
}

Status Codec<InlineSpan>::read(Reader& r, InlineSpan& out) { return tovrel::core::kSpanSchema.read(r, out); }
void Codec<InlineSpan>::write(Writer& w, const InlineSpan& s) { tovrel::core::kSpanSchema.write(w, s); }

}  // namespace platform::json

namespace tovrel::core {

namespace {

// The `Rich` alternative: an object whose "spans" holds a span array (other
// keys skipped), or — tolerated on read — a bare span array.
[[nodiscard]] pj::Status read_rich_alternative(pj::Reader& r, std::vector<InlineSpan>& out) {
  if (r.peek_ws() == '[') return pj::Codec<std::vector<InlineSpan>>::read(r, out);
  return r.read_map("struct Rich", [&](pj::MapAccess& map) -> pj::Status {
    bool seen = false;
    for (;;) {
      PLATFORM_TRY(auto key, map.next_key());
      if (!key) break;
      if (*key != "spans") {
        PLATFORM_TRY_VOID(map.skip_value());
        continue;
      }
      if (seen) return std::unexpected(pj::duplicate_field("spans"));
      seen = true;
      PLATFORM_TRY_VOID(map.next_value(out));
    }
    if (!seen) return std::unexpected(pj::missing_field("spans"));
    return {};
  });
}

}  // namespace

pj::Status RichTextContentCodec::read(pj::Reader& r, std::vector<InlineSpan>& out) {
  PLATFORM_TRY(std::string_view raw, r.capture_raw());
  pj::Reader sub(raw);
  out.clear();
  if (sub.peek_ws() == '"') {
    std::string text;
    if (sub.read_string(text)) {
      out.push_back(InlineSpan{std::move(text), {}});
      return {};
    }
  } else {
    out.clear();
    if (read_rich_alternative(sub, out) && sub.end()) return {};
  }
  out.clear();
  return r.fail(pj::Error::custom("data did not match any variant of untagged enum RichTextContentRepr"));
}

void RichTextContentCodec::write(pj::Writer& w, const std::vector<InlineSpan>& spans) {
  if (rich_text_has_marks(spans)) {
    w.begin_object();
    w.key("spans");
    w.value(spans);
    w.end_object();
    return;
  }
  if (spans.size() == 1) {
    w.string(spans.front().text);
    return;
  }
  w.string(rich_text_plain_text(spans));
}

}  // namespace tovrel::core
