#include "tovrel/core/document_links.h"

#include <algorithm>

namespace tovrel::core {

namespace {

std::optional<std::uint64_t> parse_id(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

void scan_spans(const std::vector<InlineSpan>& spans, std::vector<DocumentLinkRef>& out) {
  for (const auto& span : spans)
    for (const auto& mark : span.marks)
      if (mark.has_href())
        if (auto t = parse_document_link_url(mark.value))
          out.push_back({t->document_id, t->block_id, DocumentLinkKind::InlineLink});
}

}  // namespace

std::optional<DocumentLinkTarget> parse_document_link_url(std::string_view text) {
  if (!text.starts_with(kDocumentLinkPrefix)) return std::nullopt;
  std::string_view rest = text.substr(kDocumentLinkPrefix.size());
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t slash = rest.find('/');
    pieces.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  auto doc = parse_id(pieces[0]);
  if (!doc) return std::nullopt;
  if (pieces.size() == 1) return DocumentLinkTarget{*doc, std::nullopt};
  if (pieces.size() != 3 || pieces[1] != "block") return std::nullopt;
  auto block = parse_id(pieces[2]);
  if (!block) return std::nullopt;
  return DocumentLinkTarget{*doc, *block};
}

std::string_view document_link_kind_text(DocumentLinkKind k) {
  return k == DocumentLinkKind::InlineLink ? "inline_link" : "embed";
}

std::vector<DocumentLinkRef> collect_document_links(const BlockPayload& payload) {
  std::vector<DocumentLinkRef> out;
  if (const auto* embed = payload.get_if<EmbedPayload>()) {
    if (auto t = parse_document_link_url(embed->url)) out.push_back({t->document_id, t->block_id, DocumentLinkKind::Embed});
    return out;
  }
  if (const auto* rt = payload.get_if<RichTextBody>()) {
    scan_spans(rt->spans, out);
  } else if (const auto* table = payload.get_if<TablePayload>()) {
    for (const auto& row : table->rows)
      for (const auto& cell : row.cells) scan_spans(cell.spans, out);
  } else if (const auto* image = payload.get_if<ImagePayload>()) {
    scan_spans(image->caption, out);
  } else if (const auto* collection = payload.get_if<CollectionPayload>()) {
    scan_spans(collection->title, out);
  }
  if (out.size() > 1) {
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  return out;
}

}  // namespace tovrel::core
