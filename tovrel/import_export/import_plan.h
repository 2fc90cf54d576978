// tovrel/import_export/import_plan.h — Markdown import planned within limits.
//
// Planning never refuses: oversize input, too many blocks and unsafe resource
// targets become error diagnostics beside the converted blocks, and the
// runtime refuses a plan that holds any.
//
//   auto plan = import_markdown_with_limits(ctx, text, ImportSource::MarkdownImport, 42, ImportLimits{});
//   plan.report.has_errors()
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tovrel/import_export/markdown_blocks.h"

namespace tovrel::import_export {

struct ImportLimits {
  std::uint64_t max_input_bytes = 8388608;
  std::uint64_t max_blocks = 100000;
  std::uint64_t max_spans = 1000000;
  std::uint64_t max_table_cells = 1000000;
  std::uint64_t max_media = 10000;
  std::uint16_t max_depth = 64;
};

struct ImportDiagnostic {
  std::string message;
  std::string_view code;
  std::uint8_t severity = 2;  // 1 warning, 2 error
  friend bool operator==(const ImportDiagnostic&, const ImportDiagnostic&) = default;
};

struct ImportReport {
  std::vector<ImportDiagnostic> diagnostics;
  std::uint64_t input_bytes = 0;
  std::uint64_t blocks = 0;
  std::uint64_t spans = 0;
  std::uint64_t table_cells = 0;
  std::uint64_t media = 0;
  std::uint64_t unsafe_resources = 0;
  std::uint16_t max_depth = 0;
  bool has_errors() const;
};

enum class ImportSource : std::uint8_t { Clipboard, AiApply, MarkdownImport };

struct PasteContext {
  bool focus_present = false;
  std::uint64_t focused_block_id = 0;
  std::uint64_t document_id = 0;
  std::uint64_t document_revision = 0;
};

struct ImportPlan {
  PasteContext context;
  ImportReport report;
  MarkdownBlocks blocks;
  ImportLimits limits;
  ImportSource source = ImportSource::MarkdownImport;
};

bool is_safe_resource_url(std::string_view target);
// Counts blocks, spans, table cells, media and the deepest depth into `report`.
void count_import_blocks(const std::vector<BlockRecord>& blocks, ImportReport& report);
void count_unsafe_resources(const std::vector<BlockRecord>& blocks, ImportReport& report);
void check_import_limits(const ImportLimits& limits, ImportReport& report);
ImportPlan import_markdown_with_limits(const PasteContext& context, std::string_view text, ImportSource source,
                                       std::uint64_t next_block_id, const ImportLimits& limits);

}  // namespace tovrel::import_export
