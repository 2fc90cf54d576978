#include "tovrel/core/clipboard_envelope.h"

namespace tovrel::core {

namespace pj = platform::json;

namespace {

using pj::field;
using E = TovrelClipboardEnvelope;

constexpr auto kEnvelope =
    pj::record("TovrelClipboardEnvelope", field("schema", &E::schema), field("version", &E::version),
               field("source_document", &E::source_document), field("selection", &E::selection),
               field("checksum", &E::checksum));

bool selection_rules_hold(const ClipboardSelection& selection, std::string_view text) {
  if (const auto* s = std::get_if<InlineSelection>(&selection)) {
    if (s->spans.size() > kClipboardMaxSpans) return false;
    for (const auto& span : s->spans)
      for (const auto& m : span.marks)
        if (m.has_href() && !is_safe_link_target(m.value)) return false;
    return true;
  }
  if (const auto* s = std::get_if<DocumentLinkSelection>(&selection))
    return !s->label.empty() && s->label.size() <= kClipboardMaxTextBytes && s->href == text &&
           is_safe_link_target(s->href);
  if (const auto* s = std::get_if<TextFragmentsSelection>(&selection)) {
    const auto& f = s->fragments;
    if (f.size() < 2 || f.size() > kClipboardMaxFragments) return false;
    std::uint64_t spans = 0;
    for (const auto& fragment : f)
      if (__builtin_add_overflow(spans, fragment.spans.size(), &spans)) return false;
    if (spans > kClipboardMaxSpans) return false;
    if (f.front().boundary != FragmentBoundary::StartPartial || f.back().boundary != FragmentBoundary::EndPartial)
      return false;
    for (std::size_t i = 1; i + 1 < f.size(); ++i)
      if (f[i].boundary != FragmentBoundary::Full || !f[i].starts_at_block_start || !f[i].ends_at_block_end)
        return false;
    return fragments_within_clipboard_limits(f) && fragments_form_tree(f);
  }
  if (const auto* s = std::get_if<BlocksSelection>(&selection)) {
    if (s->blocks.empty() || s->blocks.size() > kClipboardMaxBlocks) return false;
    return blocks_form_tree(s->blocks) && blocks_within_clipboard_limits(s->blocks);
  }
  ClipboardCounts counts;
  return table_within_clipboard_limits(std::get<TableSelection>(selection).table, counts);
}

void distrust_html(ClipboardSelection& selection) {
  if (auto* s = std::get_if<BlocksSelection>(&selection))
    for (auto& block : s->blocks)
      if (auto* html = block.payload.get_if<HtmlBody>()) html->sanitized = false;
}

}  // namespace

std::string display(ClipboardEnvelopeError e) {
  static constexpr std::string_view kNames[] = {"TooLarge",           "Malformed",        "UnknownSchema",
                                                "UnsupportedVersion", "ChecksumMismatch", "InvalidSelection"};
  return std::string(kNames[static_cast<int>(e)]);
}

BuiltClipboardEnvelope build_clipboard_envelope(const ClipboardSelection& selection,
                                                std::optional<std::uint64_t> source_document) {
  BuiltClipboardEnvelope out;
  out.text = selection.plain_text();
  const TovrelClipboardEnvelope env{std::string(kClipboardSchema), kClipboardVersion, source_document, selection,
                                    selection.checksum(out.text)};
  out.metadata_json = pj::to_json(env);
  return out;
}

std::expected<ClipboardSelection, ClipboardEnvelopeError> read_clipboard_envelope(std::string_view metadata_json,
                                                                                  std::string_view clipboard_text) {
  using Err = ClipboardEnvelopeError;
  if (metadata_json.size() > kClipboardMaxMetadataBytes) return std::unexpected(Err::TooLarge);
  auto env = pj::from_json<TovrelClipboardEnvelope>(metadata_json);
  if (!env) return std::unexpected(Err::Malformed);
  if (env->schema != kClipboardSchema) return std::unexpected(Err::UnknownSchema);
  if (env->version != kClipboardVersion) return std::unexpected(Err::UnsupportedVersion);
  if (env->selection.plain_text() != clipboard_text) return std::unexpected(Err::InvalidSelection);
  if (!selection_rules_hold(env->selection, clipboard_text)) return std::unexpected(Err::InvalidSelection);
  if (env->selection.checksum(clipboard_text) != env->checksum) return std::unexpected(Err::ChecksumMismatch);
  distrust_html(env->selection);
  return std::move(env->selection);
}

}  // namespace tovrel::core

namespace platform::json {
using namespace tovrel::core;
TOVREL_SCHEMA_CODEC(TovrelClipboardEnvelope, kEnvelope)
}  // namespace platform::json
