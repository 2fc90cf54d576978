// tovrel/import_export/clipboard_plan.h — deciding what a pasted clipboard holds.
//
// An exact selection copied from this editor (checked through its envelope),
// a table written as tab- or comma-separated text, Markdown, or plain text:
// every candidate is prepared and counted against the import limits. Planning
// never changes a document and never fails; problems become diagnostics.
//
//   auto plan = import_clipboard_envelope("a\tb", std::nullopt, ctx, 100, ImportLimits{});
//   plan.clipboard.table   → one row of two cells; plan.clipboard.markdown → none
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tovrel/core/clipboard_selection.h"
#include "tovrel/import_export/import_plan.h"

namespace tovrel::import_export {

struct ClipboardImportPlan {
  std::string text;
  std::optional<core::TablePayload> table;
  std::optional<MarkdownBlocks> markdown;
  std::optional<core::ClipboardSelection> selection;
};

struct ClipboardPlan {
  PasteContext context;
  ImportReport report;
  ClipboardImportPlan clipboard;
  ImportLimits limits;
  ImportSource source = ImportSource::Clipboard;
};

ClipboardPlan import_clipboard_envelope(std::string_view text, std::optional<std::string_view> metadata,
                                        const PasteContext& context, std::uint64_t next_block_id,
                                        const ImportLimits& limits);
// Whether one line reads as Markdown rather than plain words.
bool line_looks_like_markdown(std::string_view line);

}  // namespace tovrel::import_export
