// Which payloads to ask for when the view scrolls, the requests in flight,
// settling loads, and the snapshot of resident payloads for saving.
#include <algorithm>

#include "platform/base/saturating.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

std::vector<BlockId> DocumentRuntime::payload_window_candidates(std::uint64_t start, std::uint64_t end) const {
  std::vector<BlockId> out;
  if (selection_.focused_block()) out.push_back(*selection_.focused_block());
  auto add_once = [&](BlockId id) {
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  };
  if (!selection_.selected_blocks().empty()) {
    add_once(*selection_.selected_blocks().begin());
    add_once(*selection_.selected_blocks().rbegin());
  }
  const std::size_t leading = out.size();
  for (std::uint64_t p = start; p < end && p < structure_.visible().count(); ++p) {
    const BlockId id = structure_.visible().ids[p];
    if (std::find(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(leading), id) ==
        out.begin() + static_cast<std::ptrdiff_t>(leading)) {
      out.push_back(id);
    }
  }
  return out;
}

std::optional<PayloadWindowPlan> DocumentRuntime::plan_payload_window(std::uint64_t start, std::uint64_t end) {
  const std::uint64_t count = structure_.visible().count();
  const std::uint64_t s = std::min(start, count), e = std::min(end, count);
  const std::vector<BlockId> candidates = payload_window_candidates(s, e);
  std::vector<BlockId> load;
  for (BlockId id : candidates) {
    if (payloads_.residency().is_resident(id)) continue;
    if (auto it = payloads_.residency().in_flight.find(id);
        it != payloads_.residency().in_flight.end() && it->second.second != PayloadRequestKind::Prefetch) {
      continue;
    }
    if (auto it = payloads_.residency().miss_counts.find(id); it != payloads_.residency().miss_counts.end() && it->second >= 3) continue;
    load.push_back(id);
  }
  for (BlockId id : candidates) payloads_.edit_residency().touch(id);
  if (load.empty()) return std::nullopt;
  const std::uint64_t g = payloads_.next_request_generation();
  for (BlockId id : load) payloads_.edit_residency().mark_in_flight(id, g, PayloadRequestKind::Window);
  return PayloadWindowPlan{std::move(load), g, s, e};
}

GenerationMismatch DocumentRuntime::settle_payload_load(PayloadLoadResult result, bool skip_miss_counting) {
  const std::uint64_t c = payloads_.request_generation();
  const std::uint64_t g = result.generation;
  for (auto& [handle, bytes] : result.loaded) {
    const BlockId id = handle->block_id;
    if (!payloads_.edit_residency().finish_in_flight(id, g)) continue;  // superseded: released unused
    const std::uint64_t version = handle->content_version;
    payloads_.edit_residency().record_resident(std::move(handle), bytes);
    payloads_.edit_residency().record_loaded_version(id, version);
  }
  for (BlockId id : result.missing) {
    const bool finished = payloads_.edit_residency().finish_in_flight(id, g);
    if (finished && !skip_miss_counting) payloads_.edit_residency().record_missing(id);
  }
  if (c == g) return std::nullopt;
  return std::pair{c, g};
}

GenerationMismatch DocumentRuntime::cancel_payload_load(const std::vector<BlockId>& ids, std::uint64_t generation) {
  for (BlockId id : ids) payloads_.edit_residency().finish_in_flight(id, generation);
  if (payloads_.request_generation() == generation) return std::nullopt;
  return std::pair{payloads_.request_generation(), generation};
}

std::vector<core::BlockPayloadRecord> DocumentRuntime::resident_payload_snapshot() const {
  std::vector<core::BlockPayloadRecord> out;
  out.reserve(payloads_.residency().resident.size());
  for (const auto& [id, handle] : payloads_.residency().resident) {
    core::BlockPayloadRecord r = *handle;
    if (r.kind.is(core::RichBlockKind::Variant::Table)) {
      if (auto it = data_.table_runtimes().find(id); it != data_.table_runtimes().end()) r.payload = *it->second->payload;
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::uint64_t DocumentRuntime::changed_resident_payload_count() const {
  std::uint64_t n = 0;
  for (const auto& [id, handle] : payloads_.residency().resident) {
    auto it = payloads_.residency().loaded_versions.find(id);
    if (it == payloads_.residency().loaded_versions.end() || it->second != handle->content_version) ++n;
  }
  return n;
}

}  // namespace tovrel::runtime
