// Fuzz target: top-level segmentation and the Markdown import. Segments stay
// in order and inside the text, every non-blank byte belongs to one of them,
// and the import always yields blocks, each verbatim block with its source.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovrel/import_export/markdown_blocks.h"
#include "tovrel/import_export/markdown_segments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrel::import_export;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t covered = 0;
  for (const auto& seg : markdown_segments(text)) {
    if (seg.start < covered || seg.start > seg.end || seg.end > text.size()) __builtin_trap();
    for (std::size_t i = covered; i < seg.start; ++i)
      if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') __builtin_trap();
    covered = seg.end;
  }
  for (std::size_t i = covered; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') __builtin_trap();

  const MarkdownBlocks blocks = parse_markdown_document(text, 1, 1);
  if (blocks.blocks.empty() || blocks.root_ids.empty()) __builtin_trap();
  for (const auto& b : blocks.blocks)
    if (b.kind.is(tovrel::core::RichBlockKind::Variant::RawMarkdown) &&
        (!b.markdown_source || b.payload.plain_text() != *b.markdown_source))
      __builtin_trap();
  return 0;
}
