// Which payloads to ask for when the view scrolls, the requests in flight,
// settling loads, and the snapshot of resident payloads for saving.
#include <algorithm>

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
  return payloads_.plan_window(candidates, s, e);
}

GenerationMismatch DocumentRuntime::settle_payload_load(PayloadLoadResult result, bool skip_miss_counting) {
  return payloads_.settle_load(std::move(result), skip_miss_counting);
}

GenerationMismatch DocumentRuntime::cancel_payload_load(const std::vector<BlockId>& ids, std::uint64_t generation) {
  return payloads_.cancel_load(ids, generation);
}

std::vector<core::BlockPayloadRecord> DocumentRuntime::resident_payload_snapshot() const {
  std::vector<core::BlockPayloadRecord> out;
  out.reserve(payloads_.residency().resident.size());
  for (const auto& [id, handle] : payloads_.residency().resident) {
    core::BlockPayloadRecord r = *handle;
    if (r.kind.is(core::RichBlockKind::Variant::Table)) {
      if (auto it = data_.table_runtimes().find(id); it != data_.table_runtimes().end())
        r.payload = *it->second->payload;
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::uint64_t DocumentRuntime::changed_resident_payload_count() const { return payloads_.changed_count(); }

}  // namespace tovrel::runtime
