// tovrel/runtime/demo_document.h — the built-in 100,000-block demonstration document.
//
// Exercises virtual scrolling, residency and height estimation at scale: every
// block kind in a 36-block cycle with mixed Chinese, English and emoji text.
// The structure is built whole; payloads are generated from a block's position.
//
//   build_demo_block(1, 0)    → a level-1 heading naming chapter 1
//   build_demo_runtime()      → 100,000 blocks, 512 payloads resident
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tovrel/core/block_records.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

inline constexpr std::uint64_t kDemoBlockCount = 100000;
inline constexpr std::uint64_t kDemoDocumentId = 100000;
inline constexpr std::uint64_t kDemoInitialPayloads = 512;

core::RichBlockKind demo_block_kind(std::uint64_t position);
core::BlockPayloadRecord build_demo_block(std::uint64_t id, std::uint64_t position);
core::TableRowPayload demo_table_row(const std::vector<std::string>& texts);
std::vector<core::BlockIndexRecord> demo_index_records(std::uint64_t count);
[[nodiscard]] std::expected<DocumentRuntime, RuntimeError> build_demo_runtime(std::uint64_t count = kDemoBlockCount);

}  // namespace tovrel::runtime
